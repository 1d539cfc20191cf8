#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/render/text.h"

namespace server {

/// Argon2id password hashes in libsodium's self-describing string form, so a later change of
/// cost still verifies the hashes stored before it.
class PasswordHasher {
public:
    PasswordHasher(unsigned long long opsLimit, std::size_t memLimit);

    std::string hash(std::string_view password) const;
    bool verify(const std::string& storedHash, std::string_view password) const;
    /// Spends the time of one verification, so an unknown name answers as slowly as a known one.
    void verifyNothing(std::string_view password) const;

private:
    unsigned long long opsLimit_;
    std::size_t memLimit_;
    std::string dummyHash_;
};

/// Calls sodium_init once; throws when the library cannot start.
void initialiseCrypto();

/// Random opaque account identifier: 32 lower-case hexadecimal digits (128 bits).
std::string newAccountId();

/// Reset codes: 13 symbols of the Crockford alphabet (65 bits), which has no I, L, O or U.
std::string newResetCode();
/// Reads a typed code: case is ignored, blanks and dashes are dropped and the look-alikes
/// O, I and L count as 0, 1 and 1. Empty when the text cannot be a code.
std::optional<std::string> normaliseResetCode(std::string_view typed);
/// What the database keeps of a code.
std::string hashResetCode(std::string_view normalisedCode);

/// MD5 (RFC 1321) as 32 lower-case hexadecimal digits: the game's own digest, so the
/// test client's hash is checked by the code that makes it.
using engine::md5Hex;
bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace server
