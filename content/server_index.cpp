/*
 * Works out a base address for each server role, plus an optional CA file, and serves them from
 * one process-wide index. build() merges flags, environment and defaults into a scratch Index and
 * stops at the first value that is rejected; configureServerIndex() installs the result only when
 * the build succeeds. The index also fills itself from the environment on first use, so lookups
 * work before configuration, but addresses copied out by then do not follow a later change.
 */
#include "content/server_index.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace game {

namespace {

// index() can fall back to these without trimSlash() or checkBase(), so they must already be valid
// and end without a slash.
constexpr const char* kDefaultHttpsBase = "https://127.0.0.1:8443";
constexpr const char* kDefaultHttpBase = "http://127.0.0.1:8080";

// The entries of kRoles must stand in the order of ServerRole, because serverBase() uses the enum
// value as a position in the array.
struct RoleInfo {
    const char* envName;
    bool https;
};

// Content and accounts are reached over TLS, since the account requests carry
// passwords in the query; the leaderboard, upload log and test server over HTTP.
constexpr std::array<RoleInfo, 5> kRoles{{
    {"VARNHOLT_CONTENT_HOST", true},
    {"VARNHOLT_ACCOUNT_HOST", true},
    {"VARNHOLT_LEADERBOARD_HOST", false},
    {"VARNHOLT_UPLOAD_LOG_HOST", false},
    {"VARNHOLT_LOCAL_TEST_HOST", false},
}};

struct Index {
    std::array<std::string, 5> bases;
    std::string caFile;
};

// An unset variable and one set to nothing both give an empty string, so either lets the next
// source in line decide.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string trimSlash(std::string base) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// Builds the index, or returns an error text.
std::string build(const ServerIndexFlags& flags, Index& out) {
    auto pick = [](const std::string& flag, const char* envName, const char* fallback) {
        if (!flag.empty()) return flag;
        std::string fromEnv = env(envName);
        return fromEnv.empty() ? std::string(fallback) : fromEnv;
    };
    std::string httpsBase =
        trimSlash(pick(flags.httpsBase, "VARNHOLT_HTTPS_BASE", kDefaultHttpsBase));
    std::string httpBase = trimSlash(pick(flags.httpBase, "VARNHOLT_HTTP_BASE", kDefaultHttpBase));
    if (auto e = checkBase(httpsBase); !e.empty()) return "bad HTTPS base " + httpsBase + ": " + e;
    if (auto e = checkBase(httpBase); !e.empty()) return "bad HTTP base " + httpBase + ": " + e;
    for (std::size_t i = 0; i < kRoles.size(); ++i) {
        std::string role = trimSlash(env(kRoles[i].envName));
        if (role.empty()) {
            out.bases[i] = kRoles[i].https ? httpsBase : httpBase;
            continue;
        }
        // A bare host:port takes the role's own scheme.
        if (role.find("://") == std::string::npos)
            role = std::string(kRoles[i].https ? "https://" : "http://") + role;
        if (auto e = checkBase(role); !e.empty())
            return std::string("bad ") + kRoles[i].envName + " " + role + ": " + e;
        out.bases[i] = role;
    }
    out.caFile = flags.caFile.empty() ? env("VARNHOLT_CA_FILE") : flags.caFile;
    if (!out.caFile.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(out.caFile, ec))
            return "the CA file " + out.caFile + " is not a file that can be read";
    }
    return "";
}

Index& index() {
    static Index current = [] {
        Index fresh;
        if (std::string error = build({}, fresh); !error.empty()) {
            // Bad environment values before configureServerIndex ran: the
            // compiled-in hosts, until the command line settles it.
            std::fprintf(stderr, "varnholt: %s; using the compiled-in servers\n", error.c_str());
            // build() fills the slots one by one, so a failure at the third role leaves two
            // already written; starting again from an empty Index drops them.
            fresh = Index{};
            for (std::size_t i = 0; i < kRoles.size(); ++i)
                fresh.bases[i] = kRoles[i].https ? kDefaultHttpsBase : kDefaultHttpBase;
        }
        return fresh;
    }();
    return current;
}

}  // namespace

std::string checkBase(std::string_view base) {
    std::string_view rest;
    if (base.starts_with("https://"))
        rest = base.substr(8);
    else if (base.starts_with("http://"))
        rest = base.substr(7);
    else
        return "it must start with http:// or https://";
    std::string_view host = rest, port;
    bool hasPort = false;
    if (rest.starts_with('[')) {
        std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return "the IPv6 address has no closing bracket";
        // The brackets stay part of host, which is why an empty address shows up below as "[]" and
        // not as an empty string.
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
    if (host.empty() || host == "[]") return "it names no host";
    if (hasPort) {
        long value = 0;
        // Five characters at most keep value at 99999 or below, so the sum cannot overflow;
        // "70000" gets through here and is turned down by the range test. A colon with nothing
        // after it fails as well.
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

std::string configureServerIndex(const ServerIndexFlags& flags) {
    Index fresh;
    if (std::string error = build(flags, fresh); !error.empty()) return error;
    // httpOptions() reads the CA file from the live index, so the new one must be in place before
    // the client is given its options.
    index() = std::move(fresh);
    // A client made before the command line was read takes the new trust too.
    if (engine::Http* http = engine::Http::instance()) http->setOptions(httpOptions());
    return "";
}

// The reference points into the live index: a later successful configureServerIndex() changes the
// text behind it, so copy the string to keep the old value.
const std::string& serverBase(ServerRole role) { return index().bases[std::size_t(role)]; }

std::string serverUrl(ServerRole role, std::string_view path) {
    return serverBase(role) + std::string(path);
}

engine::HttpOptions httpOptions() {
    engine::HttpOptions options;
    options.caFile = index().caFile;
    return options;
}

}  // namespace game
