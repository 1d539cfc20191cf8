/*
 * Works out which server address a request goes to and checks addresses given as settings. Each
 * role has a host setting of its own and a default scheme; when that host is empty, the shared
 * HTTPS or HTTP base is used instead. The `check` functions return an empty text for an acceptable
 * value and otherwise the reason for refusing it. The overloads without a settings argument take
 * the current world's settings, or default ones when there is no world.
 */
#include "state/server_index.h"

#include <array>
#include <cctype>
#include <filesystem>

#include "platform/core/world.h"

namespace game {

namespace {

// One row of `kRoles`, which is indexed by the number of a `ServerRole`: the rows must stay in
// that enum's order.
struct RoleInfo {
    const engine::Setting* host;
    bool https;
};

// Content and accounts are reached over TLS, since the account requests carry
// passwords in the query; the leaderboard, upload log and test server over HTTP.
constexpr std::array<RoleInfo, 5> kRoles{{
    {&settings::contentHost, true},
    {&settings::accountHost, true},
    {&settings::leaderboardHost, false},
    {&settings::uploadLogHost, false},
    {&settings::localTestHost, false},
}};

// The settings that `serverSettings` hands out; a new one has to be added here to be in that
// table.
constexpr std::array<const engine::Setting*, 8> kSettings{
    &settings::httpsBase,     &settings::httpBase,      &settings::caFile,
    &settings::contentHost,   &settings::accountHost,   &settings::leaderboardHost,
    &settings::uploadLogHost, &settings::localTestHost,
};

// Removes every slash at the end, so that a path with its own leading slash can be appended
// without doubling it. The result is a view into the caller's text.
std::string_view trimSlash(std::string_view base) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    return base;
}

/// A role's host as given, with its scheme: a bare host:port takes the role's own.
std::string withScheme(std::string_view host, bool https) {
    std::string out(trimSlash(host));
    if (out.find("://") == std::string::npos) out = (https ? "https://" : "http://") + out;
    return out;
}

}  // namespace

// Accepts a scheme, a host and an optional port. A path is refused without a test of its own,
// because '/' is neither a host character nor a digit.
std::string checkBase(std::string_view base) {
    base = trimSlash(base);
    std::string_view rest;
    if (base.starts_with("https://"))
        rest = base.substr(8);
    else if (base.starts_with("http://"))
        rest = base.substr(7);
    else
        return "it must start with http:// or https://";
    std::string_view host = rest, port;
    bool hasPort = false;
    // Brackets are handled first because an IPv6 address itself contains colons: "[::1]:8080"
    // splits into host "[::1]" and port "8080".
    if (rest.starts_with('[')) {
        std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return "the IPv6 address has no closing bracket";
        host = rest.substr(0, close + 1);
        std::string_view after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return "only a port may follow the host";
            port = after.substr(1);
            hasPort = true;
        }
        for (char c : host.substr(1, host.size() - 2))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return "the IPv6 address holds a character it cannot";
    } else {
        // Splits at the first colon; a second one lands in the port and fails the digit test.
        if (std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
            host = rest.substr(0, colon);
            port = rest.substr(colon + 1);
            hasPort = true;
        }
        for (char c : host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
                return "the host may hold only letters, digits, '.' and '-', and nothing may "
                       "follow it but a port";
    }
    // Reached with an empty host when a port directly follows the scheme, as in ":80".
    if (host.empty() || host == "[]") return "it names no host";
    if (hasPort) {
        long value = 0;
        // At most five digits keeps `value` at 99999 or below, so it cannot overflow. "70000" then
        // fails the range test, and a colon with nothing after it fails here.
        bool digits = !port.empty() && port.size() <= 5;
        for (char c : port) {
            digits = digits && std::isdigit(static_cast<unsigned char>(c));
            if (digits) value = value * 10 + (c - '0');
        }
        if (!digits || value < 1 || value > 65535)
            return "the port must be a number from 1 to 65535";
    }
    return "";
}

// The scheme is added before the check, so a bare "host:8080" passes as well as a full base.
std::string checkHttpsHost(std::string_view host) { return checkBase(withScheme(host, true)); }
std::string checkHttpHost(std::string_view host) { return checkBase(withScheme(host, false)); }

std::string checkCaFile(std::string_view path) {
    // With an error code, a failed lookup gives false instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path), ec))
        return "it is not a file that can be read";
    return "";
}

engine::SettingTable serverSettings() { return kSettings; }

std::string serverBase(const engine::Settings& s, ServerRole role) {
    const RoleInfo& r = kRoles[std::size_t(role)];
    std::string host = s.text(*r.host);
    if (!host.empty()) return withScheme(host, r.https);
    return std::string(trimSlash(s.text(r.https ? settings::httpsBase : settings::httpBase)));
}

// Plain joining: `path` must bring its own leading slash.
std::string serverUrl(const engine::Settings& s, ServerRole role, std::string_view path) {
    return serverBase(s, role) + std::string(path);
}

engine::HttpOptions httpOptions(const engine::Settings& s) {
    engine::HttpOptions options;
    options.caFile = s.text(settings::caFile);
    return options;
}

std::string serverBase(ServerRole role) {
    // Built once, on the first call, and kept, so addresses can be asked for before a world
    // exists.
    static const engine::Settings kCompiledIn;
    return serverBase(engine::World::exists() ? engine::World::current().settings() : kCompiledIn,
                      role);
}

std::string serverUrl(ServerRole role, std::string_view path) {
    return serverBase(role) + std::string(path);
}

}  // namespace game
