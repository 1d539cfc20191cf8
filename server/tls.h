#pragma once

#include <filesystem>

namespace server {

/// Makes a self-signed certificate for localhost, 127.0.0.1 and ::1 (EC P-256, valid for two
/// years) with its key, unless both files already exist. True when it made them.
bool ensureSelfSignedCertificate(const std::filesystem::path& certFile,
                                 const std::filesystem::path& keyFile);

}  // namespace server
