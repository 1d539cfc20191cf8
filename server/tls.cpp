/*
 * Makes a self-signed certificate for local use when none is there, and sets up the server's TLS
 * context. ensureSelfSignedCertificate keeps an existing pair unless the certificate is one of its
 * own that could act as an authority; otherwise it builds key and certificate in memory, signs,
 * and then writes both files. configureServerTls loads such a pair from disk, so the files must
 * exist before it is called. Failures are thrown as std::runtime_error.
 */
#include "server/tls.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace server {

namespace {

// Turns an OpenSSL free function into a deleter type, so that a key or certificate is released
// even when a later check throws.
template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("certificate: ") + what);
}

// The certificate is passed as both issuer and subject because it signs itself. The "hash" value
// reads the subject's public key through this context, so the key must be set before. X509_add_ext
// stores a copy, hence the free.
void addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

/// Opens a new file for writing with the given mode, replacing an older one.
std::FILE* createFile(const std::filesystem::path& file, mode_t mode) {
    std::filesystem::remove(file);
    // The mode counts only when open creates the file, which is why an older one is removed first;
    // O_EXCL fails if the name has come back since.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    check(fd >= 0, "cannot create a file in the data folder");
    std::FILE* f = ::fdopen(fd, "w");
    if (!f) ::close(fd);
    check(f != nullptr, "cannot create a file in the data folder");
    return f;
}

/// The certificates that earlier versions generated were their own CA, so that whoever trusted
/// one trusted everything its key signed; those are made again.
bool madeAsAuthority(const std::filesystem::path& certFile) {
    std::FILE* f = std::fopen(certFile.c_str(), "r");
    if (!f) return false;
    Cert cert(PEM_read_X509(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    if (!cert) return false;
    char organisation[64] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(cert.get()), NID_organizationName, organisation,
                              sizeof organisation);
    // Both conditions are needed: an authority certificate that carries another organisation
    // belongs to the operator and is left alone. A missing organisation leaves the zeroed buffer,
    // an empty string.
    return X509_check_ca(cert.get()) != 0 && std::string(organisation) == "varnholt-server";
}

}  // namespace

bool ensureSelfSignedCertificate(const std::filesystem::path& certFile,
                                 const std::filesystem::path& keyFile) {
    // Key and certificate only work as a pair, so if either is missing both are made anew.
    if (std::filesystem::exists(certFile) && std::filesystem::exists(keyFile) &&
        !madeAsAuthority(certFile)) {
        return false;
    }
    std::filesystem::create_directories(certFile.parent_path());
    std::filesystem::create_directories(keyFile.parent_path());

    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    Cert cert(X509_new());
    check(cert != nullptr, "allocation");
    // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    check(RAND_bytes(serial, sizeof serial) == 1, "random serial");
    // Clearing the top bit keeps the serial within 16 bytes when encoded, with no zero byte added
    // to mark it positive: 0xE3 becomes 0x63.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Starting an hour in the past tolerates a client whose clock runs slightly behind. The end is
    // 63,072,000 seconds, 730 days, from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("varnholt-server"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // The issuer is copied from the subject, so this has to follow the name entries.
    X509_set_issuer_name(cert.get(), name);
    // A leaf that signs nothing else: a client that trusts this file (curl --cacert, the
    // game's --ca-file) trusts this one server and nothing more.
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    // Clients match the host against these names, so a connection under any other name or address
    // fails their check.
    addExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
    addExtension(cert.get(), NID_subject_key_identifier, "hash");
    // The signature covers all fields and extensions, so nothing may be changed after it.
    check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing");

    std::FILE* k = createFile(keyFile, 0600);
    const bool keyOk = PEM_write_PrivateKey(k, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    // Closed before the check, which may throw and would otherwise leave the file open.
    std::fclose(k);
    check(keyOk, "writing the key");
    std::FILE* c = createFile(certFile, 0644);
    const bool certOk = PEM_write_X509(c, cert.get());
    std::fclose(c);
    check(certOk, "writing the certificate");
    return true;
}

void configureServerTls(boost::asio::ssl::context& context, const std::filesystem::path& certFile,
                        const std::filesystem::path& keyFile) {
    namespace ssl = boost::asio::ssl;
    context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                        ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 |
                        ssl::context::no_compression);
    SSL_CTX* ctx = context.native_handle();
    // The widely used "intermediate" profile: forward secrecy and authenticated encryption
    // only, which every client of the last decade speaks.
    constexpr const char* tls12Ciphers =
        "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
        "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
        "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
    // OpenSSL keeps the TLS 1.3 suites apart from the older cipher list, so each needs its own
    // call below.
    constexpr const char* tls13Suites =
        "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";
    if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_cipher_list(ctx, tls12Ciphers) != 1 ||
        SSL_CTX_set_ciphersuites(ctx, tls13Suites) != 1 ||
        SSL_CTX_set1_groups_list(ctx, "X25519:prime256v1:secp384r1") != 1) {
        throw std::runtime_error("the TLS library refuses the cipher settings");
    }
    try {
        // The certificate goes first, so that loading the key also fails when the two do not
        // belong together.
        context.use_certificate_chain_file(certFile.string());
        context.use_private_key_file(keyFile.string(), ssl::context::pem);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot use the certificate " + certFile.string() +
                                 " with the key " + keyFile.string() + ": " + e.what());
    }
}

}  // namespace server
