/*
 * Hashes a byte string with OpenSSL's one-shot digest call and spells the result in lower-case
 * hex, throwing when that call fails.
 */
#include "platform/render/text.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace engine {

std::string md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * size);
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: byte 0x0A becomes "0a".
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0xF]);
    }
    return out;
}

}  // namespace engine
