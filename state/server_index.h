#pragma once
/// Where the game's five servers live. The hosts are compiled in and default to
/// a local varnholt-server (https://127.0.0.1:8443 and http://127.0.0.1:8080);
/// for development and deployment they can be moved, most specific first:
///   --<role>-host / VARNHOLT_<ROLE>_HOST   one role (CONTENT, ACCOUNT,
///                                          LEADERBOARD, UPLOAD_LOG, LOCAL_TEST)
///   --https-base / VARNHOLT_HTTPS_BASE     every role of that scheme
///   --http-base / VARNHOLT_HTTP_BASE
/// and --ca-file (VARNHOLT_CA_FILE) names a certificate file to trust besides
/// the system's, so the game can talk to a local server's own certificate.
/// The addresses are read from the world's settings, which refuse values that
/// cannot be used.

#include <string>
#include <string_view>

#include "platform/net/http.h"
#include "platform/sys/settings.h"

namespace game {

enum class ServerRole { content, account, leaderboard, uploadLog, localTest };

/// Checks a base address given from outside: http:// or https://, a host, an
/// optional port, nothing after (trailing slashes aside). Returns an error text or "".
std::string checkBase(std::string_view base);
/// As checkBase for one role's host: a bare host:port takes the role's scheme.
std::string checkHttpsHost(std::string_view host);
std::string checkHttpHost(std::string_view host);
/// A certificate file must be a file that can be read.
std::string checkCaFile(std::string_view path);

namespace settings {
inline constexpr engine::Setting httpsBase{.name = "https-base",
                                           .variable = "VARNHOLT_HTTPS_BASE",
                                           .fallback = "https://127.0.0.1:8443",
                                           .description = "Base address of every HTTPS server role",
                                           .check = checkBase};
inline constexpr engine::Setting httpBase{.name = "http-base",
                                          .variable = "VARNHOLT_HTTP_BASE",
                                          .fallback = "http://127.0.0.1:8080",
                                          .description = "Base address of every HTTP server role",
                                          .check = checkBase};
inline constexpr engine::Setting caFile{
    .name = "ca-file",
    .variable = "VARNHOLT_CA_FILE",
    .description = "Certificate file to trust besides the system's, e.g. a local server's",
    .check = checkCaFile};
// One role each; unset, a role is reached at the base of its scheme.
inline constexpr engine::Setting contentHost{
    .name = "content-host",
    .variable = "VARNHOLT_CONTENT_HOST",
    .description = "Content server, host:port or a base address; by default the HTTPS base",
    .check = checkHttpsHost};
inline constexpr engine::Setting accountHost{
    .name = "account-host",
    .variable = "VARNHOLT_ACCOUNT_HOST",
    .description = "Account server, host:port or a base address; by default the HTTPS base",
    .check = checkHttpsHost};
inline constexpr engine::Setting leaderboardHost{
    .name = "leaderboard-host",
    .variable = "VARNHOLT_LEADERBOARD_HOST",
    .description = "Leaderboard server, host:port or a base address; by default the HTTP base",
    .check = checkHttpHost};
inline constexpr engine::Setting uploadLogHost{
    .name = "upload-log-host",
    .variable = "VARNHOLT_UPLOAD_LOG_HOST",
    .description = "Upload-log server, host:port or a base address; by default the HTTP base",
    .check = checkHttpHost};
inline constexpr engine::Setting localTestHost{
    .name = "local-test-host",
    .variable = "VARNHOLT_LOCAL_TEST_HOST",
    .description = "Local test server, host:port or a base address; by default the HTTP base",
    .check = checkHttpHost};
}  // namespace settings

/// The settings of the index, for the game's table.
engine::SettingTable serverSettings();

/// "scheme://host:port" of a role, without a trailing slash.
std::string serverBase(const engine::Settings& settings, ServerRole role);
/// The base of `role` followed by `path` ("/games/...").
std::string serverUrl(const engine::Settings& settings, ServerRole role, std::string_view path);
/// The HTTP client's options that follow from the settings (the CA file).
engine::HttpOptions httpOptions(const engine::Settings& settings);
/// As above, with the current world's settings (the compiled-in hosts without a world).
std::string serverBase(ServerRole role);
std::string serverUrl(ServerRole role, std::string_view path);

}  // namespace game
