#include "server/access_log.h"

#include <fmt/format.h>

#include <ctime>
#include <stdexcept>

#include "server/private_files.h"

namespace server {

AccessLog::AccessLog(const std::filesystem::path& file) {
    // Client addresses are personal data: the log is the owner's alone, whatever the umask.
    makePrivateFile(file);
    file_ = std::fopen(file.c_str(), "a");
    if (!file_) throw std::runtime_error("cannot open the access log " + file.string());
    writer_ = std::thread([this] { run(); });
}

AccessLog::~AccessLog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
    std::fclose(file_);
}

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
    // Paths are printed escaped so that a crafted request cannot forge a log line.
    std::string safePath;
    for (char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '"' || c == '\\') {
            safePath += fmt::format("\\x{:02x}", u);
        } else {
            safePath.push_back(c);
        }
    }
    auto line = fmt::format("{} {} {} \"{}\" {} {} {:.3f}ms\n", stamp, client, method, safePath,
                            status, bytes, elapsed.count() / 1000.0);
    std::lock_guard lock(mutex_);
    pending_ += line;
}

void AccessLog::flush() {
    std::string chunk;
    {
        std::lock_guard lock(mutex_);
        chunk.swap(pending_);
    }
    if (!chunk.empty()) {
        std::fwrite(chunk.data(), 1, chunk.size(), file_);
        std::fflush(file_);
    }
}

void AccessLog::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, std::chrono::milliseconds(200));
        lock.unlock();
        flush();
        lock.lock();
    }
    lock.unlock();
    flush();
}

}  // namespace server
