/*
 * Turns the preferences into text of "name = value" lines and back. One table, kEntries, drives
 * both directions: the writer prints each row, and the reader finds a line's row by name and lets
 * set() check and store the value. Bad lines are reported and skipped, so reading always yields a
 * usable set built on the one the caller passed in.
 */
#include "state/preferences.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace game {

namespace {

/// A file of a few lines; anything longer is no preferences file of ours.
constexpr std::size_t kMaxPreferencesBytes = 4096;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // The carriage return goes too, so a file with CRLF line ends reads the same.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The number must fill the text: "3x", "+3", an empty text and a value too big for int all give
// nothing.
std::optional<int> whole(std::string_view text) {
    int value = 0;
    auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (fault != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<float> share(std::string_view text) {
    // strtof needs its end: a copy ends the text where the line's value does.
    const std::string copy(text);
    char* end = nullptr;
    const float value = std::strtof(copy.c_str(), &end);
    if (copy.empty() || end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

/// One preference: its name in the file, its field, and the values it takes.
struct Entry {
    const char* name;
    // Each row sets just one of the two pointers, and set() and the writer choose by whether this
    // one is null; the bounds count only for whole numbers, as shares run from 0 to 1.
    int Preferences::*whole = nullptr;
    float Preferences::*share = nullptr;
    int lowest = 0, highest = 0;
};
constexpr Entry kEntries[] = {
    {"character", &Preferences::character, nullptr, 1, 9},
    {"character2", &Preferences::character2, nullptr, 0, 9},
    {"sound-effects", nullptr, &Preferences::soundEffects},
    {"music", nullptr, &Preferences::music},
};

/// Sets the entry from `value`; false when the value is not one it takes.
bool set(const Entry& e, std::string_view value, Preferences& p) {
    if (e.whole) {
        auto n = whole(value);
        if (!n || *n < e.lowest || *n > e.highest) return false;
        p.*e.whole = *n;
        return true;
    }
    auto v = share(value);
    // strtof also reads "nan", which would pass both comparisons, so the finite check has to stay.
    if (!v || !std::isfinite(*v) || *v < 0.0f || *v > 1.0f) return false;
    p.*e.share = *v;
    return true;
}

}  // namespace

std::string writePreferences(const Preferences& p) {
    std::string out = "# Varnholt's preferences: the characters chosen and the volumes.\n";
    for (const Entry& e : kEntries)
        out += e.whole ? fmt::format("{} = {}\n", e.name, p.*e.whole)
                       : fmt::format("{} = {}\n", e.name, p.*e.share);
    return out;
}

// `p` is a copy that lines overwrite: a preference that is absent or refused keeps its value, and
// of two good lines for one name the later wins.
Preferences readPreferences(std::string_view text, Preferences p,
                            std::vector<std::string>* problems) {
    auto complain = [&](std::string what) {
        if (problems) problems->push_back(std::move(what));
    };
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = trimmed(text.substr(0, end));
        // The clamp covers a last line without a newline: for "a=1", end is 3 and 3 characters go,
        // not 4.
        text.remove_prefix(std::min(end + 1, text.size()));
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;
        const std::size_t equals = line.find('=');
        const std::string_view name = trimmed(line.substr(0, equals));
        const Entry* entry = nullptr;
        for (const Entry& e : kEntries)
            if (name == e.name) entry = &e;
        // Without "=" the name is the whole line, so a bare "music" finds its row and still has to
        // be turned away here.
        if (equals == std::string_view::npos || !entry) {
            complain(fmt::format("line {} names no preference", lineNumber));
            continue;
        }
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (!set(*entry, value, p))
            complain(fmt::format("line {}: {} cannot be {}", lineNumber, entry->name, value));
    }
    return p;
}

// A missing file is normal and passes silently; an unreadable one is logged, and both return `p`
// unchanged.
Preferences readPreferencesFile(engine::World& world, const Preferences& p) {
    if (!world.files().exists(kPreferencesFileName)) return p;
    std::string error;
    auto text = world.files().read(kPreferencesFileName, kMaxPreferencesBytes, &error);
    if (!text) {
        world.log().warning(
            fmt::format("The preferences in {} could not be read ({}); the game "
                        "goes on with the ones it has",
                        kPreferencesFileName, error));
        return p;
    }
    std::vector<std::string> problems;
    Preferences read = readPreferences(*text, p, &problems);
    for (const std::string& problem : problems)
        world.log().warning(fmt::format("{}: {}; left as it was", kPreferencesFileName, problem));
    return read;
}

}  // namespace game
