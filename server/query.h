#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

/// Decodes one query component: "%XX" escapes and "+" as a blank. Empty on a broken escape.
std::optional<std::string> percentDecode(std::string_view text);

/// Query of a request as decoded key/value pairs. Empty when an escape is broken, a key
/// appears twice or a decoded value is not clean UTF-8 text without control characters.
std::optional<std::map<std::string, std::string>> parseQuery(std::string_view query);

/// The game's field split: on every "*", empty fields kept, nothing trimmed.
std::vector<std::string> splitFields(std::string_view text);

std::string joinFields(const std::vector<std::string>& fields);

/// Strict decimal 32-bit signed integer: an optional "-" and digits, nothing else.
std::optional<std::int32_t> parseInt32(std::string_view text);

bool isValidUtf8(std::string_view text);
bool hasControlCharacters(std::string_view text);
/// Length as the game counts it, in UTF-16 code units; the text must be valid UTF-8.
std::size_t utf16Length(std::string_view text);

}  // namespace server
