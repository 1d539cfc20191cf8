#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace CLI {
class App;
}

namespace server {

/// Everything the operator can change. Flags win over VARNHOLT_SERVER_* variables, which win
/// over the defaults written here.
struct Settings {
    std::filesystem::path dataDir;
    /// A postgresql:// URL that several server processes share; empty means the data
    /// folder's SQLite file.
    std::string database;
    /// Database connections each process keeps open at most.
    std::size_t databasePool = 16;
    std::string bindAddress = "127.0.0.1";
    std::uint16_t httpsPort = 8443;
    std::uint16_t httpPort = 8080;
    /// Host named in the URLs of the lists; empty means the bind address.
    std::string publicHost;
    std::filesystem::path tlsCert;
    std::filesystem::path tlsKey;
    /// Where the content pack is read from; empty means DATA/content.
    std::filesystem::path contentDir;
    unsigned threads = 0;

    // Accounts. OWASP's minimum for Argon2id: 19 MiB of memory and two passes.
    unsigned long long argonOps = 2;
    std::size_t argonMemory = 19u * 1024u * 1024u;
    unsigned authRatePerMinute = 10;
    /// Failed sign-ins per account in a quarter of an hour, from all clients together.
    unsigned failedSignInsPerAccount = 10;
    /// Threads that hash passwords, and how many hashing requests may wait or run at once.
    /// Each hash fills 19 MiB, and beyond two at a time on one machine they mostly slow each
    /// other down on the memory bus; two keep a sign-in within tens of milliseconds under load.
    unsigned hashThreads = 2;
    std::size_t hashQueue = 8;

    // Character data and pages.
    std::string newbox = "yes";
    std::string slots = "1*2*3*2*1*3*2*1*2";
    std::string beards = "1*2*3*1*2*3*1*2*3";
    std::string hair = "2*3*4*1*2*3*4*2*3";
    std::string names = "Aldo*Brynn*Cato*Dagny*Eskil*Freya*Gunnar*Hedda*Ivar";
    std::string infoText =
        "Varnholt\n\nRun, aim and shoot: 22 points for every second you survive and 300 for "
        "every falling enemy you bring down. Coins, hearts and ammunition fall from the sky; "
        "every 115 seconds the enemies come faster.\n\nThe five best scores go to the online "
        "leaderboard. Good luck!";

    // The key that the old test client mixes into its score hash.
    std::string sharedKey = "Varnholtkey";

    // Limits.
    std::size_t maxConnections = 1024;
    std::size_t maxClientConnections = 64;
    unsigned firstByteTimeoutSeconds = 5;
    unsigned idleTimeoutSeconds = 30;
    unsigned readTimeoutSeconds = 10;
    std::size_t maxTargetLength = 2048;
    std::size_t maxHeaderBytes = 8192;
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

/// Registers --data-dir on any command.
void addDataDirOption(CLI::App& app, Settings& settings);
/// Registers --database and --database-pool on any command.
void addDatabaseOptions(CLI::App& app, Settings& settings);
/// Registers the options of the serving command.
void addServeOptions(CLI::App& app, Settings& settings);
/// Checks the values that the option parser cannot; returns an error message or "".
std::string validateSettings(const Settings& settings);

}  // namespace server
