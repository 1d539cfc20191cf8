#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace server {

/// One line per request, appended to a file. Lines are gathered in memory and written by a
/// background thread a few times a second, so request threads never wait on the disk.
class AccessLog {
public:
    explicit AccessLog(const std::filesystem::path& file);
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    /// `path` must already be cut at the query: queries carry passwords and codes.
    void record(std::string_view client, std::string_view method, std::string_view path,
                unsigned status, std::size_t bytes, std::chrono::microseconds elapsed);
    void flush();

private:
    void run();

    std::FILE* file_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string pending_;
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace server
