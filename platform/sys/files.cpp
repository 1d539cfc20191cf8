/*
 * Resolves names inside one data folder and does the reading, replacing, deleting and shelving of
 * files there, and holds a lock that keeps a second game out of it. Writing first makes the folder
 * if it is missing, then goes through a temporary file and a rename; a successful write or
 * removal, and each attempt to move a file aside, ends in the change callback. Failures come back
 * as text, a false or an empty optional. The lock stands apart from the file calls, which do not
 * look at it, so a caller takes it before writing.
 */
#include "platform/sys/files.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

// A variable that is set but empty counts as unset, since joining onto it would give a path
// relative to wherever the game was started.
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

// The size is checked before any memory is taken, so a huge file costs nothing but the refusal. An
// empty file is a success and gives an empty string, which callers must tell apart from nothing.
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
    // The file may have shrunk since its size was taken; a part of it is never passed off as the
    // whole.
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
    // Beside the target, hence on the same file system, which rename() needs to swap the files in
    // one step. The name is fixed, so a leftover from an earlier crash is simply truncated and
    // used again.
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
    // write() may take fewer bytes than offered: if 4096 of 10000 go out, the next turn offers the
    // remaining 5904 from offset 4096. An interrupted call has written nothing and is tried again.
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
    // The data must be on disk before the rename, or a power cut could leave the final name on a
    // file whose content never arrived.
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
    // The new file is already in place here, so a folder that cannot be opened for flushing does
    // not turn the write into a failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    changed();
    return {};
}

std::string Files::checkWritable() {
    if (std::string error = ensureFolder(); !error.empty()) return error;
    // The process id in the name keeps two processes probing one folder from removing each other's
    // file.
    fs::path probe = pathOf(".write-test-" + std::to_string(::getpid()));
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && ::write(fd, "1", 1) == 1;
    std::string error;
    // The message is put together before the clean-up calls below, which may overwrite errno.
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

// Order matters for callers that go through the result, as a directory is listed in no particular
// order. The sort is by character, so "a.10" comes before "a.2".
std::vector<std::string> Files::names() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec))
        if (entry.is_regular_file(ec)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// With `keep` 3, "save" and ".bad", the files end up as save.bad, save.bad.1 and save.bad.2,
// newest first. A `keep` below 1 counts as 1, since the file moved now always stays.
std::optional<std::string> Files::keepAside(std::string_view name, std::string_view suffix,
                                            int keep) {
    const std::string newest = std::string(name) + std::string(suffix);
    auto older = [&](int age) { return age ? fmt::format("{}.{}", newest, age) : newest; };
    std::error_code ec;
    // Past the limit, the oldest go first, numbered as high as an earlier game
    // may have numbered them.
    const int last = std::max(keep, 1) - 1;
    // The list is a copy made beforehand, so deleting files does not disturb the loop.
    for (const std::string& file : names()) {
        if (!file.starts_with(newest + ".")) continue;
        std::string_view age = std::string_view(file).substr(newest.size() + 1);
        int n = 0;
        auto [end, fault] = std::from_chars(age.data(), age.data() + age.size(), n);
        // The number must fill the whole rest of the name: with `last` 2, ".2" and ".7" go, while
        // ".2x" is somebody else's file and stays.
        if (fault == std::errc() && end == age.data() + age.size() && n >= last)
            fs::remove(pathOf(file), ec);
    }
    // From the oldest down, so that each file moves into a place just vacated; counting up would
    // overwrite ".1" before it had moved to ".2".
    for (int age = last - 1; age >= 0; --age)
        if (fs::exists(pathOf(older(age)), ec))
            fs::rename(pathOf(older(age)), pathOf(older(age + 1)), ec);
    fs::rename(pathOf(name), pathOf(newest), ec);
    changed();
    // A rename that works clears `ec`, so only the last one, of the file itself, decides the
    // result; trouble with the older copies is passed over.
    if (ec) return std::nullopt;
    return newest;
}

// ---- one game a folder ------------------------------------------------------------

FolderLock::~FolderLock() {
    // Closing the descriptor is what releases the lock. A moved-from object holds -1 and releases
    // nothing.
    if (fd_ >= 0) ::close(fd_);
}

// The folder must exist already, as only the lock file is created here. That file stays behind
// after the game; the lock on it counts, not its presence.
std::optional<FolderLock> FolderLock::take(const fs::path& folder, std::string* error) {
    const fs::path path = folder / "varnholt.lock";
    // Opened without truncating, because at this point the content may be the process id of a game
    // that holds the lock.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = "cannot open " + path.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // Does not wait: a folder in use is reported at once.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // The holder wrote its process id there as it took the lock.
        char holder[32] = {};
        ssize_t n = ::pread(fd, holder, sizeof holder - 1, 0);
        std::string pid = n > 0 ? std::string(holder, std::size_t(n)) : std::string();
        pid.erase(std::remove_if(pid.begin(), pid.end(), [](char c) { return c < '0' || c > '9'; }),
                  pid.end());
        if (error)
            *error = pid.empty() ? std::string("another game uses it")
                                 : "another game uses it (process " + pid + ")";
        ::close(fd);
        return std::nullopt;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // The lock holds all the same; only the message of a second game is the poorer.
    }
    return FolderLock(fd);
}

}  // namespace engine
