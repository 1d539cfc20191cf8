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
    const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) fail("create", file);
    const bool narrowed = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!narrowed) fail("restrict", file);
}

void narrowToOwner(const std::filesystem::path& file) {
    if (::chmod(file.c_str(), 0600) != 0 && errno != ENOENT) fail("restrict", file);
}

}  // namespace server
