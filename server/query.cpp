/*
 * Turns the raw query text of a request into checked values and splits or joins the "*" separated
 * lists that the game exchanges. parseQuery cuts the query at "&" and "=" first and decodes each
 * piece afterwards, so an escaped separator stays part of its value. Malformed input gives an
 * empty optional, never a partial result. The functions keep no state between calls.
 */
#include "server/query.h"

#include <charconv>
#include <limits>

#include "platform/render/text.h"

namespace server {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%41" passes with i = 0 and size 3, "%4" fails
            // with size 2.
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            // "%41" gives 4 * 16 + 1 = 65, the letter A.
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+') {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<std::map<std::string, std::string>> parseQuery(std::string_view query) {
    std::map<std::string, std::string> result;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const auto pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        // Stray separators are harmless: "a=1&&b" gives a = "1" and b = "".
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        auto key = percentDecode(pair.substr(0, eq));
        auto value =
            percentDecode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
        if (!key || !value) return std::nullopt;
        if (!isValidUtf8(*value) || hasControlCharacters(*value)) return std::nullopt;
        // Keys are compared after decoding, so "a=1&%61=2" counts as a duplicate and is refused.
        if (!result.emplace(std::move(*key), std::move(*value)).second) return std::nullopt;
    }
    return result;
}

// Returns at least one field: "" gives one empty field, and "a**b" gives "a", "" and "b".
std::vector<std::string> splitFields(std::string_view text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const auto star = text.find('*', start);
        if (star == std::string_view::npos) {
            fields.emplace_back(text.substr(start));
            return fields;
        }
        fields.emplace_back(text.substr(start, star - start));
        start = star + 1;
    }
}

// Undoes splitFields as long as no field holds a "*" itself, since nothing is escaped.
std::string joinFields(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out.push_back('*');
        out += fields[i];
    }
    return out;
}

std::optional<std::int32_t> parseInt32(std::string_view text) {
    const auto digits = !text.empty() && text.front() == '-' ? text.substr(1) : text;
    // The limit of 11 digits keeps the value well inside 64 bits, so from_chars cannot overflow.
    // It counts leading zeros too.
    if (digits.empty() || digits.size() > 11) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The sign is applied in 64 bits before the range check, so -2147483648 is accepted and
    // 2147483648 is not.
    if (text.front() == '-') value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

bool isValidUtf8(std::string_view text) { return engine::isValidUtf8(text); }

bool hasControlCharacters(std::string_view text) {
    for (char c : text) {
        // Where char is signed, the bytes of multi-byte UTF-8 characters are negative and would
        // pass for control characters without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return true;
    }
    return false;
}

std::size_t utf16Length(std::string_view text) { return engine::utf16Length(text); }

}  // namespace server
