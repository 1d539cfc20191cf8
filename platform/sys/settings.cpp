/*
 * Checks setting values as text and stores them by name, turning them into switches or numbers
 * only when they are read. Start-up resolution and single changes go through the same check, so a
 * stored value has fitted its setting's kind and range. Defaults are not stored but looked up at
 * each read.
 */
#include "platform/sys/settings.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>

namespace engine {

namespace {

/// Digits only: no sign, no blanks, nothing beyond 64 bits.
std::optional<std::uint64_t> wholeNumber(std::string_view text) {
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The parse must end where the text ends: "12" passes, while "12a", "-1" and
    // 18446744073709551616, one past the largest 64-bit number, do not.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

std::string checkCount(const Setting& s, std::string_view value) {
    if (auto n = wholeNumber(value); n && *n >= s.min && *n <= s.max) return "";
    // Without an upper limit the message leaves out the maximum, which would only be a
    // twenty-digit number.
    if (s.max == std::numeric_limits<std::uint64_t>::max())
        return fmt::format("it must be a whole number, {} or more", s.min);
    return fmt::format("it must be a whole number from {} to {}", s.min, s.max);
}

/// Why `value` cannot be the setting's, or "".
std::string problemWith(const Setting& s, std::string_view value) {
    switch (s.kind) {
        case SettingKind::Switch:
            return value == "1" || value == "0" ? "" : "it must be 1 (on) or 0 (off)";
        case SettingKind::Count:
            return checkCount(s, value);
        case SettingKind::Text:
            return s.check ? s.check(value) : "";
    }
    return "";
}

}  // namespace

std::optional<std::string> processVariable(std::string_view name) {
    if (const char* value = std::getenv(std::string(name).c_str())) return std::string(value);
    return std::nullopt;
}

// Works on a copy that replaces this object only at the end, so one bad value discards the good
// ones before it too. A setting given by neither flag nor variable keeps what the object already
// held.
std::string Settings::resolve(SettingTable table, const std::map<std::string, std::string>& flags,
                              const VariableReader& environment) {
    Settings resolved = *this;
    for (const Setting* s : table) {
        std::string origin, value;
        if (auto flag = flags.find(std::string(s->name)); flag != flags.end()) {
            origin = "--" + std::string(s->name);
            value = flag->second;
        }
        // An empty flag falls through to here, and `origin` is then overwritten so that an error
        // names the source really used.
        if (value.empty() && !s->variable.empty()) {
            origin = std::string(s->variable);
            value = environment(s->variable).value_or("");
        }
        if (value.empty()) continue;
        if (std::string why = resolved.set(*s, value); !why.empty())
            return fmt::format("{} \"{}\": {}", origin, value, why);
    }
    *this = std::move(resolved);
    return "";
}

std::string Settings::set(const Setting& setting, std::string_view value) {
    if (value.empty()) {
        values_.erase(std::string(setting.name));
        return "";
    }
    if (std::string why = problemWith(setting, value); !why.empty()) return why;
    values_.insert_or_assign(std::string(setting.name), std::string(value));
    return "";
}

// The fallback is returned as declared, without the check that set() makes.
std::string Settings::text(const Setting& setting) const {
    auto it = values_.find(setting.name);
    return it != values_.end() ? it->second : std::string(setting.fallback);
}

bool Settings::on(const Setting& setting) const { return text(setting) == "1"; }

// Parsed anew at each call; no value and no default leaves an empty text, which is no number and
// so gives nothing.
std::optional<std::uint64_t> Settings::count(const Setting& setting) const {
    return wholeNumber(text(setting));
}

// A switch with a variable and the default 0 ends in "(also NAME=1; default 0)"; with neither, the
// description stands alone.
std::string Settings::help(const Setting& setting) {
    std::string out(setting.description);
    std::string notes;
    if (!setting.variable.empty())
        notes = "also " + std::string(setting.variable) +
                (setting.kind == SettingKind::Switch ? "=1" : "");
    if (!setting.fallback.empty())
        notes += (notes.empty() ? "default " : "; default ") + std::string(setting.fallback);
    return notes.empty() ? out : out + " (" + notes + ")";
}

}  // namespace engine
