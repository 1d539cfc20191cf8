#pragma once
/// @file The game's log: plain text lines to standard error and to a log file in
/// the data folder, kept in memory as well so that tests and scripts can read them.

#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

class Log {
public:
    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void info(std::string_view line);
    void error(std::string_view line);
    /// A failure caught around a callback or routine step: logged at most a few
    /// times per site, so a broken behaviour cannot flood the log.
    void guardFailure(std::string_view site, std::string_view what);

    /// Lines so far (the oldest are dropped past a large cap).
    const std::deque<std::string>& lines() const { return lines_; }
    bool contains(std::string_view text) const;
    std::size_t count(std::string_view text) const;

    void setEcho(bool echo) { echo_ = echo; }
    /// Starts writing to `path` (truncated). Returns false if it cannot be opened.
    bool openFile(const std::filesystem::path& path);

private:
    void write(std::string_view line);
    std::deque<std::string> lines_;
    std::unordered_map<std::string, int> guardCounts_;
    std::FILE* file_ = nullptr;
    bool echo_ = true;
};

}  // namespace engine
