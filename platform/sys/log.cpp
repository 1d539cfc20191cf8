/*
 * Passes every message through one writer, which sends it to standard error if wanted, to the file
 * if one is open, and to a bounded list in memory that the searches read.
 */
#include "platform/sys/log.h"

#include <algorithm>
#include <iostream>

namespace engine {

namespace {
constexpr std::size_t kMaxLines = 200000;
constexpr int kGuardReportsPerSite = 3;
}  // namespace

Log::Log() = default;

Log::~Log() {
    if (file_) std::fclose(file_);
}

// A file already open is closed first, even if the new one then fails; after a failure, lines
// still reach memory and the terminal.
bool Log::openFile(const std::filesystem::path& path) {
    if (file_) std::fclose(file_);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
}

void Log::write(std::string_view line, bool toTerminal) {
    // One line per entry: a newline inside a message would fake a second entry.
    std::string clean(line);
    std::replace(clean.begin(), clean.end(), '\n', ' ');
    if (echo_ && toTerminal) std::cerr << clean << '\n';
    if (file_) {
        std::fwrite(clean.data(), 1, clean.size(), file_);
        std::fputc('\n', file_);
        // Flushed line by line, so that the last messages before a crash are in the file.
        std::fflush(file_);
    }
    lines_.push_back(std::move(clean));
    // One line comes in per call, so dropping one is enough to hold the limit.
    if (lines_.size() > kMaxLines) lines_.pop_front();
}

void Log::info(std::string_view line) { write(line, verbose_); }
void Log::notice(std::string_view line) { write(line, true); }
void Log::warning(std::string_view line) { write(line, true); }
void Log::error(std::string_view line) { write(line, true); }

void Log::guardFailure(std::string_view site, std::string_view what) {
    int& count = guardCounts_[std::string(site)];
    // Counted per site: failures one and two are logged plainly, the third adds the closing note,
    // and from the fourth on nothing is written.
    if (++count > kGuardReportsPerSite) return;
    std::string line = "Error in " + std::string(site) + ": " + std::string(what);
    if (count == kGuardReportsPerSite) line += " (further errors here are not logged)";
    write(line, true);
}

bool Log::contains(std::string_view text) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// Counts lines equal to `text` as a whole, where contains() is content with a part of one.
std::size_t Log::count(std::string_view text) const {
    return std::size_t(std::count_if(lines_.begin(), lines_.end(),
                                     [&](const std::string& l) { return l == text; }));
}

}  // namespace engine
