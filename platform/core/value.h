#pragma once
/// @file The inspector's values: what `print` shows and `set`/`expect` accept.
///
/// Written form: numbers in decimal, booleans true/false, text in double quotes
/// with backslash escapes, vectors as (x, y, z), lists as [a, b], references
/// to objects as <Name>, an empty reference as null.

#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

struct Value;
using ValueList = std::vector<Value>;

/// The name of a referenced object, printed as <Name>.
struct ObjectName {
    std::string name;
    bool operator==(const ObjectName&) const = default;
};

struct Value {
    std::variant<std::monostate, bool, std::int64_t, double, std::string, glm::vec3, ObjectName,
                 ValueList>
        data;

    Value() = default;
    Value(bool b) : data(b) {}
    Value(std::int64_t i) : data(i) {}
    Value(int i) : data(std::int64_t(i)) {}
    Value(double d) : data(d) {}
    Value(float f) : data(double(f)) {}
    Value(std::string s) : data(std::move(s)) {}
    Value(const char* s) : data(std::string(s)) {}
    Value(glm::vec3 v) : data(v) {}
    Value(ObjectName n) : data(std::move(n)) {}
    Value(ValueList l) : data(std::move(l)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(data); }
    std::optional<double> number() const;
    const std::string* text() const { return std::get_if<std::string>(&data); }
    bool operator==(const Value& other) const;
};

/// The written form of a value.
std::string formatValue(const Value& value);
/// Text in double quotes with backslash escapes.
std::string quote(std::string_view text);

/// Parses one written value. Returns nothing (and sets `error`) for malformed text.
std::optional<Value> parseValue(std::string_view text, std::string* error = nullptr);

/// True when `actual` holds what `expected` says: numbers compare by value
/// (floats to single precision), everything else exactly.
bool valuesMatch(const Value& actual, const Value& expected);

}  // namespace engine
