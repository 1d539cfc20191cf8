/*
 * Creates files and folders with a fixed mode and narrows existing ones. The process umask can
 * clear bits of a mode given at creation, and an existing entry ignores that mode, so the code
 * follows creation with chmod or fchmod. System call failures go through fail(), which reads
 * errno, so nothing may disturb errno before it is called. writeGroupFile first prepares the
 * parent folder through makeGroupDirectory.
 */
#include "server/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace server {

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path) {
    throw std::runtime_error(std::string("cannot ") + what + " " + path.string() + ": " +
                             std::strerror(errno));
}

/// Creates `dir` and the missing folders above it, each with mode 0750. A folder above it
/// that exists is not the server's (a shared /srv, the temporary folder itself) and is left
/// as it is.
void createGroupDirectories(const std::filesystem::path& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return;
    // The recursion stops at the root, whose parent is itself, and at a relative name without a
    // parent.
    if (dir.has_parent_path() && dir.parent_path() != dir) {
        createGroupDirectories(dir.parent_path());
    }
    // EEXIST means another process made the folder after the stat above, which is as good as
    // making it here.
    if (::mkdir(dir.c_str(), 0750) != 0 && errno != EEXIST) fail("create the folder", dir);
    if (::chmod(dir.c_str(), 0750) != 0) fail("restrict the folder", dir);
}

}  // namespace

void makePrivateDirectory(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        throw std::runtime_error("cannot create the folder " + dir.string() + ": " + ec.message());
    }
    if (::chmod(dir.c_str(), 0700) != 0) fail("restrict the folder", dir);
}

void makePrivateFile(const std::filesystem::path& file) {
    // Without O_TRUNC an existing file keeps its contents.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) fail("create", file);
    const bool narrowed = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!narrowed) fail("restrict", file);
}

void makeGroupDirectory(const std::filesystem::path& dir) {
    if (dir.empty()) return;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            // stat succeeded, so errno has to be set by hand for fail() to report a reason.
            errno = ENOTDIR;
            fail("use the folder", dir);
        }
        // For example, 0775 has the extra bits 0025 and becomes 0750, while 0700 has none and is
        // not touched.
        if ((st.st_mode & 07777 & ~0750u) != 0 && ::chmod(dir.c_str(), st.st_mode & 0750) != 0) {
            fail("restrict the folder", dir);
        }
        return;
    }
    createGroupDirectories(dir);
}

void writeGroupFile(const std::filesystem::path& file, std::string_view body) {
    makeGroupDirectory(file.parent_path());
    const auto temporary = std::filesystem::path(file.string() + ".part");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
    if (fd < 0) fail("create", temporary);
    bool ok = ::fchmod(fd, 0640) == 0;
    // write may take only part of the body, so the loop goes on from `done`; a signal repeats the
    // call, and a result of 0 counts as failure.
    for (std::size_t done = 0; ok && done < body.size();) {
        const auto n = ::write(fd, body.data() + done, body.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // close may overwrite errno, and the message below needs the value from the failed call.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    if (!ok) fail("write", temporary);
    std::filesystem::rename(temporary, file);
}

void narrowToOwner(const std::filesystem::path& file) {
    if (::chmod(file.c_str(), 0600) != 0 && errno != ENOENT) fail("restrict", file);
}

}  // namespace server
