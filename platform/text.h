#pragma once
/// @file Text helpers that several parts of the game count or check with.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

/// Length of UTF-8 text in UTF-16 code units, the unit our servers count name and
/// password limits in: a character beyond the Basic Multilingual Plane counts
/// two. A byte that is not part of a well-formed sequence counts one.
std::size_t utf16Length(std::string_view utf8);

/// The MD5 digest (RFC 1321) of the bytes, as 32 lower-case hexadecimal digits.
std::string md5Hex(std::string_view bytes);

}  // namespace engine
