#include "server/settings.h"

#include <CLI/CLI.hpp>
#include <boost/asio/ip/address.hpp>
#include <cstdlib>

#include "server/query.h"
#include "server/storage.h"

namespace server {

std::filesystem::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::filesystem::path(xdg) / "varnholt-server";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local/share/varnholt-server";
    }
    return "varnholt-server-data";
}

void addDataDirOption(CLI::App& app, Settings& settings) {
    settings.dataDir = defaultDataDir();
    app.add_option("--data-dir", settings.dataDir, "Folder of the database, content and outbox")
        ->envname("VARNHOLT_SERVER_DATA_DIR")
        ->capture_default_str();
}

void addDatabaseOptions(CLI::App& app, Settings& s) {
    app.add_option("--database", s.database,
                   "postgresql:// URL of a database shared by several server processes "
                   "(default: DATA/varnholt.db)")
        ->envname("VARNHOLT_SERVER_DATABASE");
    app.add_option("--database-pool", s.databasePool, "Database connections per process at most")
        ->envname("VARNHOLT_SERVER_DATABASE_POOL")
        ->check(CLI::Range(std::size_t{1}, std::size_t{1000}))
        ->capture_default_str();
}

void addServeOptions(CLI::App& app, Settings& s) {
    app.add_option("--bind", s.bindAddress, "Address both listeners bind to")
        ->envname("VARNHOLT_SERVER_BIND")
        ->capture_default_str();
    app.add_option("--https-port", s.httpsPort, "HTTPS port (0 picks a free one)")
        ->envname("VARNHOLT_SERVER_HTTPS_PORT")
        ->capture_default_str();
    app.add_option("--http-port", s.httpPort, "HTTP port (0 picks a free one)")
        ->envname("VARNHOLT_SERVER_HTTP_PORT")
        ->capture_default_str();
    app.add_option("--public-host", s.publicHost, "Host named in the lists' URLs (default: --bind)")
        ->envname("VARNHOLT_SERVER_PUBLIC_HOST");
    app.add_option("--tls-cert", s.tlsCert, "PEM certificate chain (default: a generated one)")
        ->envname("VARNHOLT_SERVER_TLS_CERT");
    app.add_option("--tls-key", s.tlsKey, "PEM private key of --tls-cert")
        ->envname("VARNHOLT_SERVER_TLS_KEY");
    app.add_option("--content-dir", s.contentDir, "Content pack folder (default: DATA/content)")
        ->envname("VARNHOLT_SERVER_CONTENT_DIR");
    app.add_option("--threads", s.threads, "Worker threads (0: one per core)")
        ->envname("VARNHOLT_SERVER_THREADS")
        ->capture_default_str();
    app.add_option("--argon-ops", s.argonOps, "Argon2id passes")
        ->envname("VARNHOLT_SERVER_ARGON_OPS")
        ->capture_default_str();
    app.add_option("--argon-memory", s.argonMemory, "Argon2id memory in bytes")
        ->envname("VARNHOLT_SERVER_ARGON_MEMORY")
        ->capture_default_str();
    app.add_option("--auth-rate", s.authRatePerMinute,
                   "Sign-in, registration and reset requests per client and minute, each")
        ->envname("VARNHOLT_SERVER_AUTH_RATE")
        ->capture_default_str();
    app.add_option("--account-failures", s.failedSignInsPerAccount,
                   "Failed sign-ins per account and quarter hour, from all clients together")
        ->envname("VARNHOLT_SERVER_ACCOUNT_FAILURES")
        ->capture_default_str();
    app.add_option("--hash-threads", s.hashThreads, "Password hashing threads")
        ->envname("VARNHOLT_SERVER_HASH_THREADS")
        ->capture_default_str();
    app.add_option("--hash-queue", s.hashQueue,
                   "Requests that may wait for or run password hashing at once; more are "
                   "refused with 503")
        ->envname("VARNHOLT_SERVER_HASH_QUEUE")
        ->capture_default_str();
    app.add_option("--newbox", s.newbox, "Eighth slot offered until an admin sets it (yes|no)")
        ->envname("VARNHOLT_SERVER_NEWBOX")
        ->check(CLI::IsMember({"yes", "no"}))
        ->capture_default_str();
    app.add_option("--slots", s.slots, "Body build per character slot, *-separated")
        ->envname("VARNHOLT_SERVER_SLOTS")
        ->capture_default_str();
    app.add_option("--beards", s.beards, "Beard style per character slot, *-separated")
        ->envname("VARNHOLT_SERVER_BEARDS")
        ->capture_default_str();
    app.add_option("--hair", s.hair, "Hair style per character slot, *-separated")
        ->envname("VARNHOLT_SERVER_HAIR")
        ->capture_default_str();
    app.add_option("--names", s.names, "Character names, *-separated")
        ->envname("VARNHOLT_SERVER_NAMES")
        ->capture_default_str();
    app.add_option("--info-text", s.infoText, "Text of the information page")
        ->envname("VARNHOLT_SERVER_INFO_TEXT");
    app.add_option("--shared-key", s.sharedKey, "Key of the test client's score hash")
        ->envname("VARNHOLT_SERVER_SHARED_KEY");
    app.add_option("--max-connections", s.maxConnections, "Open connections at most")
        ->envname("VARNHOLT_SERVER_MAX_CONNECTIONS")
        ->capture_default_str();
    app.add_option("--max-client-connections", s.maxClientConnections,
                   "Open connections of one client address at most")
        ->envname("VARNHOLT_SERVER_MAX_CLIENT_CONNECTIONS")
        ->capture_default_str();
    app.add_option("--first-byte-timeout", s.firstByteTimeoutSeconds,
                   "Seconds a new connection has for its TLS handshake and first request byte")
        ->envname("VARNHOLT_SERVER_FIRST_BYTE_TIMEOUT")
        ->capture_default_str();
    app.add_option("--idle-timeout", s.idleTimeoutSeconds,
                   "Seconds a kept-alive connection may idle")
        ->envname("VARNHOLT_SERVER_IDLE_TIMEOUT");
    app.add_option("--read-timeout", s.readTimeoutSeconds,
                   "Seconds a client has to send one request")
        ->envname("VARNHOLT_SERVER_READ_TIMEOUT");
}

std::string validateSettings(const Settings& s) {
    for (const auto& [flag, list] :
         {std::pair{"--slots", &s.slots}, {"--beards", &s.beards}, {"--hair", &s.hair}}) {
        // A list may end in "*", as the game's lists commonly do: its last, empty
        // entry is where the game's reading stops.
        auto entries = splitFields(*list);
        if (entries.size() > 1 && entries.back().empty()) entries.pop_back();
        for (const auto& entry : entries) {
            if (!parseInt32(entry))
                return std::string(flag) + " must be decimal numbers joined by *";
        }
    }
    if (auto problem = databaseUrlProblem(s.database); !problem.empty()) return problem;
    if (s.tlsCert.empty() != s.tlsKey.empty()) return "--tls-cert and --tls-key go together";
    if (s.argonOps < 1) return "--argon-ops must be at least 1";
    if (s.argonMemory < 8192) return "--argon-memory must be at least 8192";
    if (s.authRatePerMinute < 1) return "--auth-rate must be at least 1";
    if (s.idleTimeoutSeconds < 1 || s.readTimeoutSeconds < 1 || s.firstByteTimeoutSeconds < 1)
        return "timeouts must be at least 1 s";
    if (s.failedSignInsPerAccount < 1) return "--account-failures must be at least 1";
    if (s.hashThreads < 1 || s.hashQueue < 1)
        return "--hash-threads and --hash-queue must be at least 1";
    if (s.maxConnections < 1 || s.maxClientConnections < 1)
        return "connection limits must be at least 1";
    boost::system::error_code notAnAddress;
    boost::asio::ip::make_address(s.bindAddress, notAnAddress);
    if (notAnAddress) return "--bind " + s.bindAddress + " is not an IPv4 or IPv6 address";
    return "";
}

}  // namespace server
