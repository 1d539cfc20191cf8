#include "server/access_log.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "server/private_files.h"

namespace server {

AccessLog::AccessLog(const std::filesystem::path& file) {
    // Client addresses are personal data: the log is the owner's alone, whatever the umask.
    makePrivateFile(file);
    fd_ = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::runtime_error("cannot open the access log " + file.string());
}

AccessLog::~AccessLog() { ::close(fd_); }

void AccessLog::record(std::string_view client, std::string_view method, std::string_view path,
                       unsigned status, std::size_t bytes, std::chrono::microseconds elapsed) {
    // The time text changes once a second; each thread keeps the one it made last.
    thread_local std::time_t cachedSecond = -1;
    thread_local char stamp[32];
    if (const std::time_t now = std::time(nullptr); now != cachedSecond) {
        std::tm utc{};
        gmtime_r(&now, &utc);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
        cachedSecond = now;
    }
    fmt::memory_buffer line;
    fmt::format_to(std::back_inserter(line), "{} {} {} \"", stamp, client, method);
    // Paths are printed escaped so that a crafted request cannot forge a log line.
    for (char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '"' || c == '\\') {
            fmt::format_to(std::back_inserter(line), "\\x{:02x}", u);
        } else {
            line.push_back(c);
        }
    }
    fmt::format_to(std::back_inserter(line), "\" {} {} {:.3f}ms\n", status, bytes,
                   static_cast<double>(elapsed.count()) / 1000.0);
    // The page cache keeps what write(2) took through a crash of the process. A line is far
    // below a page, so a short write only comes from a full disk: said once, and the answer
    // goes out all the same.
    ssize_t written;
    do {
        written = ::write(fd_, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(line.size()) && !warned_.exchange(true)) {
        std::fprintf(stderr, "varnholt-server: cannot write to the access log: %s\n",
                     written < 0 ? std::strerror(errno) : "short write");
    }
}

}  // namespace server
