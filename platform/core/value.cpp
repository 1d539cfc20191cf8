/*
 * Writes inspector values as text, reads them back and compares them. formatValue picks the
 * written form by the variant's alternative and calls itself for list items; parseValue runs a
 * Parser whose cursor moves through the text, also recursing for lists, and accepts the result
 * only if nothing but blanks follows. A whole double below 1e15 is written without a fraction, so
 * 3.0 prints as 3 and reads back as an integer. valuesMatch treats the two as equal, while
 * operator== does not.
 */
#include "platform/core/value.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

namespace engine {

// Integers and doubles count as numbers; a bool does not, so true never matches 1.
std::optional<double> Value::number() const {
    if (auto* i = std::get_if<std::int64_t>(&data)) return double(*i);
    if (auto* d = std::get_if<double>(&data)) return *d;
    return std::nullopt;
}

bool Value::operator==(const Value& other) const {
    // The alternative must agree as well as the text: Value(1) and Value(1.0) both print 1 but are
    // not equal.
    return data.index() == other.data.index() && formatValue(*this) == formatValue(other);
}

std::string quote(std::string_view text) {
    std::string out = "\"";
    // The unsigned type matters: as signed chars, bytes from 0x80 up would be negative, fall below
    // 0x20 and be escaped. This way UTF-8 text passes through unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20 || c == 0x7f)
                    out += fmt::format("\\x{:02x}", c);
                else
                    out += char(c);
        }
    }
    return out + "\"";
}

static std::string formatNumber(double d) {
    // The 1e15 limit keeps the cast to long long in range; larger whole numbers take the
    // floating-point forms below.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return fmt::format("{}", (long long)d);
    // Single precision is what the game stores; print its shortest form.
    float f = float(d);
    // A float 0.1 widened to double is 0.10000000149011612; it survives the round trip through
    // float, so it prints as 0.1. A double that float cannot hold exactly prints with its own
    // shortest digits.
    if (double(f) == d) return fmt::format("{}", f);
    return fmt::format("{}", d);
}

std::string formatValue(const Value& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int64_t i) const { return fmt::format("{}", i); }
        std::string operator()(double d) const { return formatNumber(d); }
        std::string operator()(const std::string& s) const { return quote(s); }
        std::string operator()(glm::vec3 v) const {
            return fmt::format("({}, {}, {})", formatNumber(v.x), formatNumber(v.y),
                               formatNumber(v.z));
        }
        std::string operator()(const ObjectName& n) const { return "<" + n.name + ">"; }
        std::string operator()(const ValueList& l) const {
            std::string out = "[";
            for (std::size_t i = 0; i < l.size(); ++i) {
                if (i) out += ", ";
                out += formatValue(l[i]);
            }
            return out + "]";
        }
    };
    return std::visit(Visitor{}, value.data);
}

namespace {
// A recursive-descent reader over one string. Each parsing step starts at `pos` and moves it past
// what it read; on false, `error` says why and `pos` has no further use.
struct Parser {
    std::string_view s;
    std::size_t pos = 0;
    std::string error;
    std::string lastNumber;

    void skipBlanks() {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
    }
    // Keeps the first message, the one nearest the cause, and returns false so that callers can
    // write `return fail(...)`.
    bool fail(std::string message) {
        if (error.empty()) error = std::move(message);
        return false;
    }
    // Expects `pos` on the opening quote, which parse() has checked, and leaves it just after the
    // closing one.
    bool parseText(std::string& out) {
        ++pos;  // opening quote
        while (pos < s.size()) {
            char c = s[pos++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            // A lone backslash at the end of the input is reported as a missing closing quote.
            if (pos >= s.size()) break;
            char e = s[pos++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case 'x': {
                    if (pos + 2 > s.size()) return fail("broken \\x escape");
                    std::string hex(s.substr(pos, 2));
                    char* end = nullptr;
                    long v = std::strtol(hex.c_str(), &end, 16);
                    // strtol must use up both characters: \x41 gives 'A', while \x4g stops after
                    // one digit and fails.
                    if (end != hex.c_str() + 2) return fail("broken \\x escape");
                    out += char(v);
                    pos += 2;
                    break;
                }
                default:
                    return fail(std::string("unknown escape \\") + e);
            }
        }
        return fail("text without its closing double quote");
    }
    bool parseNumber(double& d, bool& integral) {
        std::size_t start = pos;
        if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) ++pos;
        // Takes the whole run of letters, digits and dots, so 12abc fails as one bad number
        // instead of leaving abc behind. A sign inside the run is accepted only after an exponent
        // letter, as in 1e-5. A leading sign is already consumed, so s[pos - 1] never reaches back
        // before `start`.
        while (pos < s.size() &&
               (std::isalnum((unsigned char)s[pos]) || s[pos] == '.' ||
                ((s[pos] == '-' || s[pos] == '+') && (s[pos - 1] == 'e' || s[pos - 1] == 'E'))))
            ++pos;
        std::string text(s.substr(start, pos - start));
        if (text.empty()) return fail("expected a value");
        char* end = nullptr;
        d = std::strtod(text.c_str(), &end);
        if (end != text.c_str() + text.size()) return fail("not a number: " + text);
        // A dot or an exponent makes the number a double, so 1e3 is not an integer; the letter n
        // does the same for inf and nan.
        integral = text.find_first_of(".eEnN") == std::string::npos;
        lastNumber = text;
        return true;
    }
    // The first character decides the kind of value. `out` is assigned only once a whole value has
    // been read.
    bool parse(Value& out) {
        skipBlanks();
        if (pos >= s.size()) return fail("expected a value");
        char c = s[pos];
        if (c == '"') {
            std::string text;
            if (!parseText(text)) return false;
            out = Value(std::move(text));
            return true;
        }
        if (c == '(') {
            ++pos;
            float parts[3];
            for (int i = 0; i < 3; ++i) {
                skipBlanks();
                double d;
                bool integral;
                // Components go straight to parseNumber, so only numbers can stand inside a
                // vector.
                if (!parseNumber(d, integral)) return false;
                parts[i] = float(d);
                skipBlanks();
                char want = i < 2 ? ',' : ')';
                if (pos >= s.size() || s[pos] != want)
                    return fail(std::string("expected '") + want + "' in vector");
                ++pos;
            }
            out = Value(glm::vec3(parts[0], parts[1], parts[2]));
            return true;
        }
        if (c == '[') {
            ++pos;
            ValueList list;
            skipBlanks();
            // The empty list is handled before the loop, because after a comma the loop requires
            // another item: [] is valid and [1, ] is not.
            if (pos < s.size() && s[pos] == ']') {
                ++pos;
                out = Value(std::move(list));
                return true;
            }
            while (true) {
                Value item;
                if (!parse(item)) return false;
                list.push_back(std::move(item));
                skipBlanks();
                if (pos < s.size() && s[pos] == ',') {
                    ++pos;
                    continue;
                }
                if (pos < s.size() && s[pos] == ']') {
                    ++pos;
                    break;
                }
                return fail("expected ',' or ']' in list");
            }
            out = Value(std::move(list));
            return true;
        }
        if (c == '<') {
            // The name runs to the first '>' and knows no escapes, so a name containing '>' cannot
            // be written this way.
            auto close = s.find('>', pos);
            if (close == std::string_view::npos) return fail("object name without its closing '>'");
            out = Value(ObjectName{std::string(s.substr(pos + 1, close - pos - 1))});
            pos = close + 1;
            return true;
        }
        for (auto [word, value] : {std::pair{"true", Value(true)}, std::pair{"false", Value(false)},
                                   std::pair{"null", Value()}}) {
            std::string_view w(word);
            // The word must not run on into a letter or digit: nullable is not read as null but
            // goes on to parseNumber and fails there.
            if (s.substr(pos, w.size()) == w &&
                (pos + w.size() == s.size() || !std::isalnum((unsigned char)s[pos + w.size()]))) {
                pos += w.size();
                out = value;
                return true;
            }
        }
        double d;
        bool integral;
        if (!parseNumber(d, integral)) return false;
        // The digits are read again as an integer because a double is exact only up to 2^53:
        // 9007199254740993 would become 9007199254740992. The limit lies just under the int64_t
        // maximum of about 9.223e18; beyond it the value stays a double.
        if (integral && std::fabs(d) < 9.2e18)
            out = Value(std::int64_t(std::strtoll(lastNumber.c_str(), nullptr, 10)));
        else
            out = Value(d);
        return true;
    }
};
}  // namespace

std::optional<Value> parseValue(std::string_view text, std::string* error) {
    Parser p;
    p.s = text;
    Value v;
    if (!p.parse(v)) {
        if (error) *error = p.error;
        return std::nullopt;
    }
    p.skipBlanks();
    // One value must fill the whole text: "1 2" fails and reports 2 as unexpected. `error` is
    // written only on failure.
    if (p.pos != text.size()) {
        if (error) *error = "unexpected text after the value: " + std::string(text.substr(p.pos));
        return std::nullopt;
    }
    return v;
}

bool valuesMatch(const Value& actual, const Value& expected) {
    auto a = actual.number();
    auto e = expected.number();
    if (a && e) {
        if (*a == *e) return true;
        // Fields hold single-precision floats; compare at that precision.
        return float(*a) == float(*e) ||
               std::fabs(*a - *e) <= 1e-6 * std::max(1.0, std::max(std::fabs(*a), std::fabs(*e)));
    }
    if (auto* av = std::get_if<glm::vec3>(&actual.data)) {
        auto* ev = std::get_if<glm::vec3>(&expected.data);
        if (!ev) return false;
        // Components are compared as numbers, so each gets the tolerance above; list items below
        // go through the same function.
        for (int i = 0; i < 3; ++i)
            if (!valuesMatch(Value(double((*av)[i])), Value(double((*ev)[i])))) return false;
        return true;
    }
    if (auto* al = std::get_if<ValueList>(&actual.data)) {
        auto* el = std::get_if<ValueList>(&expected.data);
        if (!el || el->size() != al->size()) return false;
        for (std::size_t i = 0; i < al->size(); ++i)
            if (!valuesMatch((*al)[i], (*el)[i])) return false;
        return true;
    }
    // A reference may be expected by its name in quotes.
    if (auto* an = std::get_if<ObjectName>(&actual.data))
        if (auto* et = expected.text()) return an->name == *et;
    return actual.data.index() == expected.data.index() &&
           formatValue(actual) == formatValue(expected);
}

}  // namespace engine
