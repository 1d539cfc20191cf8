#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace CLI {
class App;
}

namespace server {

/// Everything the operator can change. Flags win over VARNHOLT_SERVER_* variables, which win
/// over the defaults. Each option is declared once, with its default and help, in the table
/// of settings.cpp; a Settings made here holds those defaults.
struct Settings {
    Settings();

    std::filesystem::path dataDir;
    /// A postgresql:// URL that several server processes share; empty means the data
    /// folder's SQLite file.
    std::string database;
    /// Database connections each process keeps open at most.
    std::size_t databasePool;
    std::string bindAddress;
    std::uint16_t httpsPort;
    std::uint16_t httpPort;
    /// The operator's listener for /metrics, /healthz and /readyz: loopback unless asked.
    std::string metricsBind;
    std::uint16_t metricsPort;
    /// Host named in the URLs of the lists; empty means the bind address.
    std::string publicHost;
    std::filesystem::path tlsCert;
    std::filesystem::path tlsKey;
    /// Where the content pack is read from; empty means DATA/content.
    std::filesystem::path contentDir;
    /// The browser build served at /play/; empty means the one beside the server's build.
    std::filesystem::path webDir;
    /// Whether /play/ answers make the page cross-origin isolated ("yes" or "no").
    std::string crossOriginIsolation;
    unsigned threads;

    // Accounts. OWASP's minimum for Argon2id: 19 MiB of memory and two passes.
    unsigned long long argonOps;
    std::size_t argonMemory;
    unsigned authRatePerMinute;
    /// Failed sign-ins on one account, from all clients together, before its failures are
    /// slowed down.
    unsigned failedSignInsPerAccount;
    /// Threads that hash passwords, and how many hashing requests may wait or run at once.
    /// Each hash fills 19 MiB, and beyond two at a time on one machine they mostly slow each
    /// other down on the memory bus; two keep a sign-in within tens of milliseconds under load.
    unsigned hashThreads;
    std::size_t hashQueue;

    // Character data and pages.
    std::string newbox;
    std::string slots;
    std::string beards;
    std::string hair;
    std::string names;
    std::string infoText;

    // The key that the old test client mixes into its score hash.
    std::string sharedKey;

    // Limits.
    std::size_t maxConnections;
    std::size_t maxClientConnections;
    std::size_t maxPrefixConnections;
    unsigned firstByteTimeoutSeconds;
    unsigned idleTimeoutSeconds;
    unsigned readTimeoutSeconds;
    /// After a stop signal, how long the requests in flight have to be answered before the
    /// server ends anyway.
    unsigned stopGraceSeconds;
    std::size_t maxTargetLength = 2048;
    std::size_t maxHeaderBytes = 8192;
    /// How long a board served from memory may lag the writes of other processes and of the
    /// operator's commands; 0 reads the database for every answer.
    unsigned boardMaxAgeMs;
    /// Entries of the write history returned by the full-data download.
    std::size_t historyLimit = 1000;

    std::filesystem::path databasePath() const { return dataDir / "varnholt.db"; }
    std::filesystem::path outboxDir() const { return dataDir / "outbox"; }
    std::filesystem::path contentPath() const {
        return contentDir.empty() ? dataDir / "content" : contentDir;
    }
    std::string hostForUrls() const { return publicHost.empty() ? bindAddress : publicHost; }
};

std::filesystem::path defaultDataDir();

/// Registers every option of the table on `app`, bound to `settings`, each with the variable
/// named after its flag (`--https-port` is VARNHOLT_SERVER_HTTPS_PORT).
void addOptions(CLI::App& app, Settings& settings);
/// Checks the values that the option parser cannot; returns an error message or "".
std::string validateSettings(const Settings& settings);

}  // namespace server
