#pragma once
/// @file The game's log: plain text lines to a log file in the data folder, kept
/// in memory as well so that tests and scripts can read them. Standard error
/// gets what a player at the terminal needs (notices, warnings and errors); the
/// behaviours' chatter (info) goes there only when verbose.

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

    /// Chatter: what the game does, for the log file.
    void info(std::string_view line);
    /// A line the player needs to see (where a file went, what to do next).
    void notice(std::string_view line);
    /// Something went wrong, and the game goes on.
    void warning(std::string_view line);
    void error(std::string_view line);
    /// A failure caught around a callback or routine step: logged at most a few
    /// times per site, so a broken behaviour cannot flood the log.
    void guardFailure(std::string_view site, std::string_view what);

    /// Lines so far (the oldest are dropped past a large cap).
    const std::deque<std::string>& lines() const { return lines_; }
    bool contains(std::string_view text) const;
    std::size_t count(std::string_view text) const;

    /// Nothing to standard error when off (tests that read the lines themselves).
    void setEcho(bool echo) { echo_ = echo; }
    /// The chatter to standard error too.
    void setVerbose(bool verbose) { verbose_ = verbose; }
    /// Starts writing to `path` (truncated). Returns false if it cannot be opened.
    bool openFile(const std::filesystem::path& path);

private:
    void write(std::string_view line, bool toTerminal);
    std::deque<std::string> lines_;
    std::unordered_map<std::string, int> guardCounts_;
    std::FILE* file_ = nullptr;
    bool echo_ = true;
    bool verbose_ = false;
};

}  // namespace engine
