/*
 * Wraps libsodium for password hashes, account identifiers and reset codes. initialiseCrypto() has
 * to run before the rest. A typed reset code goes through normaliseResetCode() before
 * hashResetCode(), so that different spellings of one code give the same digest.
 */
#include "server/passwords.h"

#include <sodium.h>

#include <stdexcept>

namespace server {

namespace {

std::string toHex(const unsigned char* data, std::size_t size) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(hex[data[i] >> 4]);
        out.push_back(hex[data[i] & 15]);
    }
    return out;
}

constexpr std::string_view crockford = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr std::size_t resetCodeLength = 13;

}  // namespace

void initialiseCrypto() {
    // A repeated call gives 1, which is no failure; only a negative result is.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

PasswordHasher::PasswordHasher(unsigned long long opsLimit, std::size_t memLimit)
    : opsLimit_(opsLimit), memLimit_(memLimit) {
    // Made at the current costs, which verifyNothing() then spends again; the limits must be set
    // before this call.
    dummyHash_ = hash("not a password of anyone");
}

std::string PasswordHasher::hash(std::string_view password) const {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), opsLimit_, memLimit_,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("out of memory while hashing a password");
    }
    return out;
}

bool PasswordHasher::verify(const std::string& storedHash, std::string_view password) const {
    // The costs come from the stored string, not from the members; a malformed string counts as a
    // mismatch.
    return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::verifyNothing(std::string_view password) const {
    (void)verify(dummyHash_, password);
}

std::string newAccountId() {
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    return toHex(bytes, sizeof bytes);
}

std::string newResetCode() {
    std::string code;
    for (std::size_t i = 0; i < resetCodeLength; ++i) {
        // Picks among 32 symbols without bias, 5 bits each, so 13 of them carry 65 bits.
        code.push_back(crockford[randombytes_uniform(static_cast<uint32_t>(crockford.size()))]);
    }
    return code;
}

std::optional<std::string> normaliseResetCode(std::string_view typed) {
    std::string code;
    for (char c : typed) {
        if (c == ' ' || c == '-') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // Upper-casing came first, so one test covers both cases: "o-l7" is read as "017". U is
        // not mapped and is refused below.
        if (c == 'O') c = '0';
        if (c == 'I' || c == 'L') c = '1';
        if (crockford.find(c) == std::string_view::npos) return std::nullopt;
        code.push_back(c);
    }
    if (code.size() != resetCodeLength) return std::nullopt;
    return code;
}

std::string hashResetCode(std::string_view normalisedCode) {
    // The code carries 65 random bits, so a fast keyless hash is enough to keep a copy of the
    // database from being a list of working codes.
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest,
                       reinterpret_cast<const unsigned char*>(normalisedCode.data()),
                       normalisedCode.size(), nullptr, 0);
    return toHex(digest, sizeof digest);
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    // sodium_memcmp takes one length for both, so unequal sizes are settled first; only the
    // contents are compared in constant time.
    if (a.size() != b.size()) return false;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace server
