#include "platform/sys/files.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

fs::path defaultDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return fs::path(xdg) / "varnholt";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "varnholt";
    return fs::current_path() / "varnholt-data";
}

Files::Files(fs::path folder) : folder_(std::move(folder)) {}

fs::path Files::pathOf(std::string_view name) const {
    // The folder's own path followed by "/name", as the save file's location is defined.
    return fs::path(folder_.string() + "/" + std::string(name));
}

bool Files::exists(std::string_view name) const {
    std::error_code ec;
    return fs::is_regular_file(pathOf(name), ec);
}

std::optional<std::string> Files::read(std::string_view name, std::size_t maxBytes,
                                       std::string* error) const {
    fs::path path = pathOf(name);
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) {
        if (error) *error = ec.message();
        return std::nullopt;
    }
    if (size > maxBytes) {
        if (error) *error = "file is " + std::to_string(size) + " bytes, larger than any valid one";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes(size, '\0');
    in.read(bytes.data(), std::streamsize(size));
    if (std::size_t(in.gcount()) != size) {
        if (error) *error = "short read";
        return std::nullopt;
    }
    return bytes;
}

std::string Files::ensureFolder() {
    std::error_code ec;
    if (fs::is_directory(folder_, ec)) return {};
    fs::create_directories(folder_, ec);
    if (ec && !fs::is_directory(folder_))
        return "cannot create " + folder_.string() + ": " + ec.message();
    // Only a folder made here is made the owner's alone; one that was there is left as it is.
    if (ownerOnly_) fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace, ec);
    return {};
}

std::string Files::writeAtomic(std::string_view name, std::string_view bytes) {
    if (std::string error = ensureFolder(); !error.empty()) return error;
    fs::path target = pathOf(name);
    fs::path temp = pathOf(std::string(name) + ".tmp");
    auto fail = [&](const char* what) {
        return std::string(what) + " " + temp.string() + ": " + std::strerror(errno);
    };
    int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ownerOnly_ ? 0600 : 0644);
    if (fd < 0) return fail("cannot create");
    // The mode of open() passes through the umask, and an old temporary file keeps its own.
    if (ownerOnly_) ::fchmod(fd, 0600);
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            ::unlink(temp.c_str());
            return fail("cannot write");
        }
        written += std::size_t(n);
    }
    if (::fsync(fd) != 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail("cannot flush");
    }
    ::close(fd);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return fail("cannot rename");
    }
    // Make the rename itself durable.
    int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    changed();
    return {};
}

std::string Files::checkWritable() {
    if (std::string error = ensureFolder(); !error.empty()) return error;
    fs::path probe = pathOf(".write-test-" + std::to_string(::getpid()));
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && ::write(fd, "1", 1) == 1;
    std::string error;
    if (!ok) error = "cannot write in " + folder_.string() + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    ::unlink(probe.c_str());
    return error;
}

bool Files::remove(std::string_view name) {
    std::error_code ec;
    const bool removed = fs::remove(pathOf(name), ec);
    if (removed) changed();
    return removed;
}

void Files::changed() {
    if (onChanged) onChanged();
}

std::vector<std::string> Files::names() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec))
        if (entry.is_regular_file(ec)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<std::string> Files::keepAside(std::string_view name, std::string_view suffix) {
    std::error_code ec;
    for (int i = 0; i < 1000; ++i) {
        std::string aside =
            std::string(name) + std::string(suffix) + (i ? fmt::format(".{}", i) : "");
        if (fs::exists(pathOf(aside), ec)) continue;
        fs::rename(pathOf(name), pathOf(aside), ec);
        if (ec) return std::nullopt;
        changed();
        return aside;
    }
    return std::nullopt;
}

}  // namespace engine
