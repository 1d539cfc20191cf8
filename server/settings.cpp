/*
 * Holds one table of the server's options and derives the defaults, the command-line flags and the
 * environment variables from it. Constructing a Settings writes the table's defaults into its
 * members; addOptions then ties those same members to a CLI11 parser, which overwrites them when
 * it parses; validateSettings looks at the result afterwards. That order matters, because the help
 * text takes its defaults from the members as they stand when addOptions runs. Limits on a single
 * option may sit in the table as CLI11 checks, while the remaining ones, and those spanning two
 * options, are in validateSettings.
 */
#include "server/settings.h"

#include <CLI/CLI.hpp>
#include <boost/asio/ip/address.hpp>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <variant>
#include <vector>

#include "server/query.h"
#include "server/storage.h"

namespace server {

// Tries XDG_DATA_HOME, then HOME, then a folder relative to the working directory. With
// HOME=/srv/game and no XDG_DATA_HOME the result is /srv/game/.local/share/varnholt-server. The
// path is only composed here, not created.
std::filesystem::path defaultDataDir() {
    // A variable that is set but empty counts as unset; otherwise the path would become relative
    // to the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::filesystem::path(xdg) / "varnholt-server";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local/share/varnholt-server";
    }
    return "varnholt-server-data";
}

namespace {

/// A member of Settings with the value it has when no flag or variable sets it.
template <class T>
struct Bound {
    // A pointer to member names no particular object, so one static table can serve every Settings
    // instance.
    T Settings::*field;
    // Has the member's own type, so the constructor can assign it without a conversion.
    T fallback;
};
using Field = std::variant<Bound<std::string>, Bound<std::filesystem::path>, Bound<std::uint16_t>,
                           Bound<unsigned>, Bound<std::size_t>, Bound<unsigned long long>>;

/// One option: its name (the flag is --name, the variable VARNHOLT_SERVER_NAME in capitals
/// with "_" for "-"), the member it sets with its default, its help, whether --help shows the
/// default, and the check CLI11 makes of a value.
struct Option {
    std::string name;
    Field field;
    std::string help;
    // False for, among others, options whose stored default is empty and stands for something
    // else: public-host stores "" while its help names --bind as the default.
    bool showDefault = true;
    // Runs inside CLI11's parsing, on values from flags and variables alike. validateSettings does
    // not repeat these checks, so a Settings filled in by other code skips them.
    std::optional<CLI::Validator> check = std::nullopt;
};

// The table is built on the first call and kept for the life of the process, so defaultDataDir
// reads the environment once; later changes to HOME do not move the default. A new option needs
// its member in Settings and one row here, and the flag, variable and default follow from that
// row.
const std::vector<Option>& options() {
    using S = Settings;
    using Path = std::filesystem::path;
    // The type given to Bound must match the member's type exactly and be one of the alternatives
    // of Field, or the row does not compile. Braces also reject a constant that does not fit, such
    // as 70000 for a port. The argon-memory default works out to 19 * 1024 * 1024 = 19922944
    // bytes.
    static const std::vector<Option> table{
        {"data-dir", Bound<Path>{&S::dataDir, defaultDataDir()},
         "Folder of the database, content and outbox"},
        {"database", Bound<std::string>{&S::database, ""},
         "postgresql:// URL of a database shared by several server processes (default: "
         "DATA/varnholt.db)",
         false},
        {"database-pool", Bound<std::size_t>{&S::databasePool, 16},
         "Database connections per process at most", true,
         CLI::Range(std::size_t{1}, std::size_t{1000})},
        {"bind", Bound<std::string>{&S::bindAddress, "127.0.0.1"},
         "Address both listeners bind to"},
        {"https-port", Bound<std::uint16_t>{&S::httpsPort, 8443},
         "HTTPS port (0 picks a free one)"},
        {"http-port", Bound<std::uint16_t>{&S::httpPort, 8080}, "HTTP port (0 picks a free one)"},
        {"metrics-bind", Bound<std::string>{&S::metricsBind, "127.0.0.1"},
         "Address of the listener for /metrics, /healthz and /readyz"},
        {"metrics-port", Bound<std::uint16_t>{&S::metricsPort, 9180},
         "Port of the metrics listener (0 picks a free one)"},
        {"public-host", Bound<std::string>{&S::publicHost, ""},
         "Host named in the lists' URLs (default: --bind)", false},
        {"tls-cert", Bound<Path>{&S::tlsCert, ""},
         "PEM certificate chain (default: a generated one)", false},
        {"tls-key", Bound<Path>{&S::tlsKey, ""}, "PEM private key of --tls-cert", false},
        {"content-dir", Bound<Path>{&S::contentDir, ""},
         "Content pack folder (default: DATA/content)", false},
        {"web-dir", Bound<Path>{&S::webDir, ""},
         "The game's browser build, served at /play/ (default: the web build beside this "
         "server's build)",
         false},
        {"cross-origin-isolation", Bound<std::string>{&S::crossOriginIsolation, "yes"},
         "Send Cross-Origin-Opener-Policy and -Embedder-Policy with /play/ (yes|no)", true,
         CLI::IsMember({"yes", "no"})},
        {"threads", Bound<unsigned>{&S::threads, 0}, "Worker threads (0: one per core)"},
        {"argon-ops", Bound<unsigned long long>{&S::argonOps, 2}, "Argon2id passes"},
        {"argon-memory", Bound<std::size_t>{&S::argonMemory, 19u * 1024u * 1024u},
         "Argon2id memory in bytes"},
        {"auth-rate", Bound<unsigned>{&S::authRatePerMinute, 10},
         "Sign-in, registration and reset requests per client and minute, each"},
        {"account-failures", Bound<unsigned>{&S::failedSignInsPerAccount, 10},
         "Failed sign-ins on one account, from all clients together, before its failures are "
         "slowed down"},
        {"hash-threads", Bound<unsigned>{&S::hashThreads, 2}, "Password hashing threads"},
        {"hash-queue", Bound<std::size_t>{&S::hashQueue, 8},
         "Requests that may wait for or run password hashing at once; more are refused with "
         "503"},
        {"newbox", Bound<std::string>{&S::newbox, "yes"},
         "Eighth slot offered until an admin sets it (yes|no)", true, CLI::IsMember({"yes", "no"})},
        {"slots", Bound<std::string>{&S::slots, "1*2*3*2*1*3*2*1*2"},
         "Body build per character slot, *-separated"},
        {"beards", Bound<std::string>{&S::beards, "1*2*3*1*2*3*1*2*3"},
         "Beard style per character slot, *-separated"},
        {"hair", Bound<std::string>{&S::hair, "2*3*4*1*2*3*4*2*3"},
         "Hair style per character slot, *-separated"},
        {"names",
         Bound<std::string>{&S::names, "Aldo*Brynn*Cato*Dagny*Eskil*Freya*Gunnar*Hedda*Ivar"},
         "Character names, *-separated"},
        {"info-text",
         Bound<std::string>{
             &S::infoText,
             "Varnholt\n\nRun, aim and shoot: 22 points for every second you survive and 300 "
             "for every falling enemy you bring down. Coins, hearts and ammunition fall from "
             "the sky; every 115 seconds the enemies come faster.\n\nThe five best scores go "
             "to the online leaderboard. Good luck!"},
         "Text of the information page", false},
        {"shared-key", Bound<std::string>{&S::sharedKey, "Varnholtkey"},
         "Key of the test client's score hash", false},
        {"max-connections", Bound<std::size_t>{&S::maxConnections, 1024},
         "Open connections at most"},
        {"max-client-connections", Bound<std::size_t>{&S::maxClientConnections, 64},
         "Open connections of one client address at most"},
        {"max-prefix-connections", Bound<std::size_t>{&S::maxPrefixConnections, 256},
         "Open connections of one address prefix (IPv4 /24, IPv6 /64) at most"},
        {"board-max-age", Bound<unsigned>{&S::boardMaxAgeMs, 1000},
         "Milliseconds the leaderboard held in memory may lag another process's writes (0: "
         "read the database for every answer)"},
        {"first-byte-timeout", Bound<unsigned>{&S::firstByteTimeoutSeconds, 5},
         "Seconds a new connection has for its TLS handshake and first request byte"},
        {"idle-timeout", Bound<unsigned>{&S::idleTimeoutSeconds, 30},
         "Seconds a kept-alive connection may idle", false},
        {"read-timeout", Bound<unsigned>{&S::readTimeoutSeconds, 10},
         "Seconds a client has to send one request", false},
        {"stop-grace", Bound<unsigned>{&S::stopGraceSeconds, 10},
         "Seconds the requests in flight have to be answered after SIGINT or SIGTERM"},
    };
    return table;
}

// Turns "data-dir" into VARNHOLT_SERVER_DATA_DIR. Renaming an option in the table therefore
// renames its variable too.
std::string variableOf(std::string_view name) {
    std::string variable = "VARNHOLT_SERVER_";
    for (char c : name) {
        variable.push_back(
            c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return variable;
}

}  // namespace

// Gives each member named in the table its default, even when no command line is ever parsed. The
// VARNHOLT_SERVER_ variables play no part until CLI11 parses.
Settings::Settings() {
    for (const auto& option : options()) {
        std::visit([this](const auto& bound) { this->*bound.field = bound.fallback; },
                   option.field);
    }
}

// The parser keeps references to the members of `settings`, so that object must stay alive and in
// place until parsing is done.
void addOptions(CLI::App& app, Settings& settings) {
    for (const auto& option : options()) {
        // The lambda is instantiated for each alternative of Field, and std::visit needs the same
        // return type from all of them; add_option gives a CLI::Option pointer whatever the
        // member's type.
        auto* added = std::visit(
            [&](const auto& bound) {
                return app.add_option("--" + option.name, settings.*bound.field, option.help);
            },
            option.field);
        if (option.check) added->check(*option.check);
        // CLI11 consults the variable only when the flag is absent, so the command line wins over
        // the environment.
        added->envname(variableOf(option.name));
        // Captures the member's present value as text for --help, which is the table's default as
        // long as nothing has changed `settings` since its construction.
        if (option.showDefault) added->capture_default_str();
    }
}

// Returns the first problem found, worded for the operator, or "" when there is none. The numeric
// members compared with 1 are unsigned, so those tests reject exactly zero.
std::string validateSettings(const Settings& s) {
    for (const auto& [flag, list] :
         {std::pair{"--slots", &s.slots}, {"--beards", &s.beards}, {"--hair", &s.hair}}) {
        // A list may end in "*", as the game's lists commonly do: its last, empty
        // entry is where the game's reading stops.
        auto entries = splitFields(*list);
        // Drops one trailing empty entry at most: "1*2*" is checked as 1 and 2, while "1*2**"
        // still has an empty entry to be parsed. The size test keeps a lone empty entry in place,
        // so an empty list is not skipped.
        if (entries.size() > 1 && entries.back().empty()) entries.pop_back();
        for (const auto& entry : entries) {
            if (!parseInt32(entry))
                return std::string(flag) + " must be decimal numbers joined by *";
        }
    }
    if (auto problem = databaseUrlProblem(s.database); !problem.empty()) return problem;
    // Compares emptiness only: both unset selects the generated certificate, both set uses the
    // operator's files, and one without the other is refused.
    if (s.tlsCert.empty() != s.tlsKey.empty()) return "--tls-cert and --tls-key go together";
    // Zero is refused here and in the tests below, but deliberately not for threads, board-max-age
    // or the ports, where the table gives 0 a meaning of its own.
    if (s.argonOps < 1) return "--argon-ops must be at least 1";
    if (s.argonMemory < 8192) return "--argon-memory must be at least 8192";
    if (s.authRatePerMinute < 1) return "--auth-rate must be at least 1";
    if (s.idleTimeoutSeconds < 1 || s.readTimeoutSeconds < 1 || s.firstByteTimeoutSeconds < 1)
        return "timeouts must be at least 1 s";
    if (s.failedSignInsPerAccount < 1) return "--account-failures must be at least 1";
    // The queue limit counts requests being hashed as well as those waiting, so at zero no request
    // could be hashed at all.
    if (s.hashThreads < 1 || s.hashQueue < 1)
        return "--hash-threads and --hash-queue must be at least 1";
    if (s.maxConnections < 1 || s.maxClientConnections < 1 || s.maxPrefixConnections < 1)
        return "connection limits must be at least 1";
    for (const auto& [flag, address] :
         {std::pair{"--bind", &s.bindAddress}, {"--metrics-bind", &s.metricsBind}}) {
        boost::system::error_code notAnAddress;
        // This overload reports a bad address through the error code instead of throwing. It
        // parses literals and does no name lookup, so "::1" passes and "localhost" is refused.
        boost::asio::ip::make_address(*address, notAnAddress);
        if (notAnAddress) {
            return std::string(flag) + " " + *address + " is not an IPv4 or IPv6 address";
        }
    }
    return "";
}

}  // namespace server
