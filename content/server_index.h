#pragma once
/// Where the game's five servers live. The hosts are compiled in and default to
/// a local varnholt-server (https://127.0.0.1:8443 and http://127.0.0.1:8080);
/// for development and deployment they can be moved, most specific first:
///   VARNHOLT_<ROLE>_HOST          one role (CONTENT, ACCOUNT, LEADERBOARD,
///                                 UPLOAD_LOG, LOCAL_TEST)
///   --https-base / --http-base    every role of that scheme
///   VARNHOLT_HTTPS_BASE / VARNHOLT_HTTP_BASE
/// and --ca-file (VARNHOLT_CA_FILE) names a certificate file to trust besides
/// the system's, so the game can talk to a local server's own certificate.

#include <string>
#include <string_view>

#include "platform/http.h"

namespace game {

enum class ServerRole { content, account, leaderboard, uploadLog, localTest };

/// Command-line values; empty means "not given".
struct ServerIndexFlags {
    std::string httpsBase;
    std::string httpBase;
    std::string caFile;
};

/// Settles the index from the flags, the environment and the compiled-in hosts,
/// and gives the running HTTP client its options. Call it before the first scene
/// is built: the content store takes its addresses when it is made.
/// Returns an error text naming the bad value (and changes nothing), or "".
std::string configureServerIndex(const ServerIndexFlags& flags);

/// "scheme://host:port" of a role, without a trailing slash.
const std::string& serverBase(ServerRole role);
/// The base of `role` followed by `path` ("/games/...").
std::string serverUrl(ServerRole role, std::string_view path);
/// The HTTP client's options that follow from the index (the CA file).
engine::HttpOptions httpOptions();

/// Checks a base address given from outside: http:// or https://, a host, an
/// optional port, nothing after. Returns an error text or "".
std::string checkBase(std::string_view base);

}  // namespace game
