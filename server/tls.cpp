/*
 * Creates a P-256 key and a self-signed certificate for local use when either file is missing, and
 * writes both as PEM. The certificate is filled in field by field, then signed, then saved after
 * its key; failed checks throw std::runtime_error.
 */
#include "server/tls.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace server {

namespace {

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("certificate: ") + what);
}

void addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject. The "hash" key identifier is computed from the
    // subject's public key, so the key must be set before extensions are added.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

/// Opens a new file for writing with the given mode, replacing an older one.
std::FILE* createFile(const std::filesystem::path& file, mode_t mode) {
    // The mode applies just to a newly created file, so an old one is removed rather than
    // truncated. O_EXCL makes the open fail if the path exists again by then.
    std::filesystem::remove(file);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    check(fd >= 0, "cannot create a file in the data folder");
    std::FILE* f = ::fdopen(fd, "w");
    if (!f) ::close(fd);
    check(f != nullptr, "cannot create a file in the data folder");
    return f;
}

}  // namespace

bool ensureSelfSignedCertificate(const std::filesystem::path& certFile,
                                 const std::filesystem::path& keyFile) {
    // Both files must exist to be kept; if one is missing, both are made anew, because a key and
    // certificate work only as a pair.
    if (std::filesystem::exists(certFile) && std::filesystem::exists(keyFile)) return false;
    std::filesystem::create_directories(certFile.parent_path());
    std::filesystem::create_directories(keyFile.parent_path());

    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    Cert cert(X509_new());
    check(cert != nullptr, "allocation");
    // Versions count from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    check(RAND_bytes(serial, sizeof serial) == 1, "random serial");
    // Clearing the top bit, for example 0xFF to 0x7F, keeps the serial positive within 16 bytes.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Valid from an hour ago, which tolerates slow client clocks, until 730 days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("varnholt-server"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    // CA:TRUE lets clients take this very certificate as their trust anchor (curl --cacert).
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
    addExtension(cert.get(), NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers all fields set above.
    check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing");

    std::FILE* k = createFile(keyFile, 0600);
    // The result is kept so that the file is closed before check() can throw.
    const bool keyOk = PEM_write_PrivateKey(k, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(k);
    check(keyOk, "writing the key");
    std::FILE* c = createFile(certFile, 0644);
    const bool certOk = PEM_write_X509(c, cert.get());
    std::fclose(c);
    check(certOk, "writing the certificate");
    return true;
}

}  // namespace server
