#include "server/access_log.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "server/private_files.h"

namespace server {

AccessLog::AccessLog(const std::filesystem::path& file) : file_(file) {
    // Client addresses are personal data: the log is the owner's alone, whatever the umask.
    makePrivateFile(file);
    fd_ = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::runtime_error("cannot open the access log " + file.string());
}

void AccessLog::reopen() {
    const int fresh = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fresh < 0 || ::fchmod(fresh, 0600) != 0) {
        std::fprintf(stderr, "varnholt-server: cannot open the access log %s again: %s\n",
                     file_.c_str(), std::strerror(errno));
        if (fresh >= 0) ::close(fresh);
        return;
    }
    // dup2 swaps the file under the same number at once: a write beside it goes whole to
    // the old file or whole to the new one.
    ::dup2(fresh, fd_);
    ::close(fresh);
    warned_ = false;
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
    // below a page, so a short write only comes from a full disk: said once, counted every
    // time, and the answer goes out all the same.
    ssize_t written;
    do {
        written = ::write(fd_, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(line.size())) {
        lost_.fetch_add(1, std::memory_order_relaxed);
        if (!warned_.exchange(true)) {
            std::fprintf(stderr,
                         "varnholt-server: cannot write to the access log, answers go out "
                         "without their lines from now on (counted in /metrics as "
                         "varnholt_access_log_lines_lost_total): %s\n",
                         written < 0 ? std::strerror(errno) : "short write");
        }
    }
}

}  // namespace server
