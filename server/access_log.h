#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace server {

/// One line per request, appended to a file. Each line goes to the file in one write(2) before
/// its answer is sent, so every answer a client has received is in the file even when the
/// process is killed at once; lines of concurrent requests never interleave.
class AccessLog {
public:
    explicit AccessLog(const std::filesystem::path& file);
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    /// `path` must already be cut at the query: queries carry passwords and codes. `elapsed`
    /// is the time from the request's first byte until its answer was ready to send.
    void record(std::string_view client, std::string_view method, std::string_view path,
                unsigned status, std::size_t bytes, std::chrono::microseconds elapsed);

    /// Opens the file by its name again, for log rotation: lines go to the new file from now
    /// on. Safe beside record() on any thread; on failure the old file is kept.
    void reopen();
    /// Lines that could not be written (a full disk), since the start.
    std::uint64_t linesLost() const { return lost_.load(std::memory_order_relaxed); }

private:
    std::filesystem::path file_;
    int fd_ = -1;
    std::atomic<bool> warned_{false};
    std::atomic<std::uint64_t> lost_{0};
};

}  // namespace server
