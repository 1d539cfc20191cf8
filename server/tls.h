#pragma once

#include <boost/asio/ssl/context.hpp>
#include <filesystem>

namespace server {

/// Makes a self-signed leaf certificate for localhost, 127.0.0.1 and ::1 (EC P-256, valid for
/// two years, for server authentication only) with its key, unless both files already exist
/// and the certificate is not one that an earlier version made as its own CA. True when it
/// made them.
bool ensureSelfSignedCertificate(const std::filesystem::path& certFile,
                                 const std::filesystem::path& keyFile);

/// The server side of TLS 1.2 and 1.3 with the "intermediate" cipher profile, serving this
/// certificate chain and key. Throws, naming both files, when they cannot be used.
void configureServerTls(boost::asio::ssl::context& context, const std::filesystem::path& certFile,
                        const std::filesystem::path& keyFile);

}  // namespace server
