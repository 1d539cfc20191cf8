// varnholt-server: the game's web server. With no command it serves; `generate-content`
// remakes the content pack and `admin` runs operator commands on the database.
#include <CLI/CLI.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl/context.hpp>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include "server/access_log.h"
#include "server/admin.h"
#include "server/content_pack.h"
#include "server/descriptors.h"
#include "server/http_server.h"
#include "server/metrics.h"
#include "server/passwords.h"
#include "server/private_files.h"
#include "server/rate_limiter.h"
#include "server/routes.h"
#include "server/settings.h"
#include "server/storage.h"
#include "server/tls.h"
#include "server/web_files.h"

namespace {

namespace net = boost::asio;
using namespace server;

/// Draws the pack: always when `again`, else only when it is missing.
void makeContentPack(const std::filesystem::path& dir, bool again) {
    if (!again && contentPackComplete(dir)) return;
    std::fprintf(stderr, "varnholt-server: drawing and composing the content pack in %s\n",
                 dir.c_str());
    if (again) {
        generateContentPack(dir);
    } else {
        ensureContentPack(dir);
    }
}

std::unique_ptr<Storage> openStorage(const Settings& s) {
    return server::openStorage(s.database, s.databasePath(), s.databasePool);
}

/// What /metrics shows beside the requests, each read when it is scraped.
void describeMetrics(MetricsRegistry& m, const HttpServer& server, const ServerLimits& limits,
                     SlowLane& lane, const Routes& routes, Storage& storage, const AccessLog& log) {
    using Type = MetricsRegistry::Type;
    // Taken once and captured by value, so each scrape shows the same start time. The other
    // readers hold references instead: the server, limits, lane, routes, storage and log have to
    // outlive any rendering of the page, and serve() keeps them as locals around run().
    const auto started =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    m.add("process_start_time_seconds", "Start time of the process since the Unix epoch.",
          Type::gauge, [started] { return started; });
    m.add("varnholt_connections_open", "Connections open now.", Type::gauge,
          [&server] { return static_cast<double>(server.openConnections()); });
    m.add("varnholt_connections_max", "Connections open at most, as the descriptors allow.",
          Type::gauge, [&limits] { return static_cast<double>(limits.maxConnections); });
    m.add("varnholt_connections_accepted_total", "Connections taken into the table.", Type::counter,
          [&server] { return static_cast<double>(server.counts().accepted); });
    m.addFamily("varnholt_connections_refused_total",
                "Connections closed at once, by why: the table full of busy connections, the "
                "address or its prefix at its share, no descriptor left.",
                Type::counter, [&server] {
                    const auto& c = server.counts();
                    return std::vector<MetricsRegistry::Sample>{
                        {"reason=\"full\"", static_cast<double>(c.refusedFull)},
                        {"reason=\"client_share\"", static_cast<double>(c.refusedClientShare)},
                        {"reason=\"prefix_share\"", static_cast<double>(c.refusedPrefixShare)},
                        {"reason=\"no_descriptor\"", static_cast<double>(c.refusedNoDescriptor)}};
                });
    m.add("varnholt_connections_evicted_total",
          "Idle connections closed to make room for newcomers.", Type::counter,
          [&server] { return static_cast<double>(server.counts().evicted); });
    m.add("varnholt_hash_queue_waiting", "Password hashing requests waiting.", Type::gauge,
          [&lane] { return static_cast<double>(lane.stats().waiting); });
    m.add("varnholt_hash_queue_running", "Password hashing requests running.", Type::gauge,
          [&lane] { return static_cast<double>(lane.stats().running); });
    m.addFamily("varnholt_hash_queue_shed_total",
                "Password hashing requests answered 503: refused at once, or displaced by a "
                "lighter client.",
                Type::counter, [&lane] {
                    const auto st = lane.stats();
                    return std::vector<MetricsRegistry::Sample>{
                        {"how=\"refused\"", static_cast<double>(st.refused)},
                        {"how=\"displaced\"", static_cast<double>(st.displaced)}};
                });
    m.add("varnholt_sign_in_account_limited_total",
          "Sign-ins held back by the limits on one account.", Type::counter,
          [&routes] { return static_cast<double>(routes.accountLimitsHit()); });
    m.add("varnholt_database_pool_open", "Database connections open.", Type::gauge,
          [&storage] { return static_cast<double>(storage.stats().open); });
    m.add("varnholt_database_pool_in_use", "Database connections lent out now.", Type::gauge,
          [&storage] { return static_cast<double>(storage.stats().inUse); });
    m.addFamily("varnholt_database_errors_total",
                "Statements that failed, by whether the database was out of reach for a while "
                "(answered 503) or not (500).",
                Type::counter, [&storage] {
                    const auto st = storage.stats();
                    return std::vector<MetricsRegistry::Sample>{
                        {"kind=\"unavailable\"", static_cast<double>(st.failed)},
                        {"kind=\"other\"", static_cast<double>(st.otherErrors)}};
                });
    m.add("varnholt_access_log_lines_lost_total",
          "Answers sent whose access log line could not be written (a full disk).", Type::counter,
          [&log] { return static_cast<double>(log.linesLost()); });
}

// Builds the server from locals in order of need, then blocks in run() until the server has
// stopped. Locals are destroyed in reverse, so each goes before those it refers to, and a new one
// belongs after everything it uses. A step that throws ends the start, and main() turns that into
// exit code 1.
int serve(const Settings& s) {
    makePrivateDirectory(s.dataDir);
    makePrivateDirectory(s.outboxDir());
    // Has to precede the PasswordHasher further down, whose constructor already hashes through
    // libsodium.
    initialiseCrypto();
    // A setting of 0 asks for one thread per hardware thread; hardware_concurrency() may itself
    // return 0 when it cannot tell, and the maximum turns that into 1.
    const unsigned threads =
        s.threads ? s.threads : std::max(1u, std::thread::hardware_concurrency());
    // Before the database opens, so that its pool finds the limit raised. An SQLite
    // connection holds the file, its write-ahead log and the log's index.
    DescriptorNeeds needs;
    // On PostgreSQL, one more connection listens for the other processes' board changes.
    needs.database = s.database.empty() ? s.databasePool * 3 : s.databasePool + 1;
    needs.threads = threads;
    // With a pool of 4 the database is counted at 12 descriptors on SQLite and 5 on PostgreSQL.
    // The connections of the resulting plan, not s.maxConnections, become the server's limit
    // further down.
    const auto descriptors = planDescriptors(s.maxConnections, needs);
    // First, so that a database out of reach stops the start before anything slow.
    const auto storage = openStorage(s);
    makeContentPack(s.contentPath(), false);
    const ContentFiles content(s.contentPath());

    // The certificate setting alone decides: when it is empty both paths are replaced, so a
    // self-signed certificate is not paired with a configured key.
    auto certFile = s.tlsCert, keyFile = s.tlsKey;
    if (certFile.empty()) {
        makePrivateDirectory(s.dataDir / "tls");
        certFile = s.dataDir / "tls" / "cert.pem";
        keyFile = s.dataDir / "tls" / "key.pem";
        if (ensureSelfSignedCertificate(certFile, keyFile)) {
            std::printf("varnholt-server: made a self-signed certificate for localhost\n");
        }
        std::printf("varnholt-server: certificate %s\n",
                    std::filesystem::absolute(certFile).c_str());
    }
    net::ssl::context tls(net::ssl::context::tls_server);
    configureServerTls(tls, certFile, keyFile);

    // The constructor computes one hash at these costs, so a memory cost the machine cannot
    // provide stops the start here and not at somebody's first sign-in.
    const PasswordHasher hasher(s.argonOps, s.argonMemory);
    MemoryRateLimiter limiter(rateRules(s));
    BoardCache board(*storage, std::chrono::milliseconds(s.boardMaxAgeMs));
    // The callback holds `board` by reference, and the storage, declared earlier, outlives the
    // board; without the guard that follows, a change reported during the teardown could reach a
    // destroyed cache.
    storage->watchLeaderboard([&board] { board.invalidate(); });
    // Ends the watching before the board it tells is gone, however serve() ends.
    const struct WatchGuard {
        Storage& storage;
        ~WatchGuard() { storage.stopWatching(); }
    } watching{*storage};
    const WebFiles web(s.webDir.empty() ? WebFiles::defaultRoot() : s.webDir,
                       s.crossOriginIsolation == "yes");
    Routes routes(s, *storage, board, content, hasher, limiter, &web);
    AccessLog log(s.dataDir / "access.log");

    SlowLane slowLane({s.hashThreads, s.hashQueue});
    // The shard count has to match limits.threads below. With fewer shards record() would wrap
    // round, two threads would write the same counters, and increments would be lost.
    RequestMetrics requestMetrics(routes.labels(), threads);
    MetricsRegistry metrics(requestMetrics);
    ServerLimits limits;
    limits.threads = threads;
    limits.maxConnections = descriptors.connections;
    limits.maxClientConnections = s.maxClientConnections;
    limits.maxPrefixConnections = s.maxPrefixConnections;
    limits.firstByteTimeout = std::chrono::seconds(s.firstByteTimeoutSeconds);
    limits.idleTimeout = std::chrono::seconds(s.idleTimeoutSeconds);
    limits.readTimeout = std::chrono::seconds(s.readTimeoutSeconds);
    limits.maxTargetLength = s.maxTargetLength;
    limits.maxHeaderBytes = s.maxHeaderBytes;
    HttpServer httpServer(tls, routes, log, limits, slowLane, &requestMetrics);
    describeMetrics(metrics, httpServer, limits, slowLane, routes, *storage, log);
    // The parts need each other in a ring: the counters need the labels of the routes, the server
    // needs both, and the page needs the server. Routes therefore gets the page last, as a
    // callback, before the listeners are opened.
    routes.setMetrics([&metrics] { return metrics.render(); });

    const auto address = net::ip::make_address(s.bindAddress);
    const auto https = httpServer.listen(Listener::https, {address, s.httpsPort});
    const auto http = httpServer.listen(Listener::http, {address, s.httpPort});
    const auto metricsAt =
        httpServer.listen(Listener::metrics, {net::ip::make_address(s.metricsBind), s.metricsPort});
    // Possible only now, since a configured port of 0 is replaced by the one the system picked;
    // done before run(), so that requests are answered with the bases in place.
    routes.setBases(baseUrl("https", s.hostForUrls(), https.port()),
                    baseUrl("http", s.hostForUrls(), http.port()));

    // After a stop signal, requests in flight get a few seconds to be answered.
    std::mutex doneMutex;
    // The mutex, this signal, the flag and the thread are captured by reference in the stop
    // handler or the watchdog, so they are declared before both. `done` is read and written under
    // doneMutex.
    std::condition_variable doneSignal;
    bool done = false;
    std::thread watchdog;
    // SIGHUP: the access log was rotated; lines go to a file of its name again.
    net::signal_set hangUps(httpServer.context(), SIGHUP);
    // async_wait reports one signal and is then spent, so the handler arms it again. The type is
    // spelled out as std::function because a lambda held in `auto` cannot refer to itself in its
    // own initialiser.
    std::function<void()> awaitHangUp = [&] {
        hangUps.async_wait([&](const boost::system::error_code& ec, int) {
            if (ec) return;
            log.reopen();
            awaitHangUp();
        });
    };
    awaitHangUp();
    net::signal_set signals(httpServer.context(), SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code& ec, int) {
        if (ec) return;
        // A wait still pending counts as work for the event loop and would keep it from running
        // dry after the last connection closed.
        hangUps.cancel();
        std::fprintf(stderr, "varnholt-server: stopping\n");
        httpServer.shutdown();
        // The grace period is waited out on a thread of its own, because the event loop must go on
        // answering the requests in flight.
        watchdog = std::thread([&] {
            std::unique_lock lock(doneMutex);
            // wait_for returns the value of the predicate, so false means that the time ran out
            // with `done` unset. With a grace of 5 seconds, a server finished after 2 wakes this
            // thread and stop() is skipped; one still busy after 5 is cut off.
            if (!doneSignal.wait_for(lock, std::chrono::seconds(s.stopGraceSeconds),
                                     [&] { return done; })) {
                httpServer.stop();
            }
        });
    });

    std::printf("varnholt-server: %s\n", descriptors.describe(s.maxConnections).c_str());
    std::printf("varnholt-server: metrics on %s/metrics\n",
                baseUrl("http", s.metricsBind, metricsAt.port()).c_str());
    if (web.present()) {
        std::printf("varnholt-server: the browser build in %s at %s/play/\n", web.root().c_str(),
                    baseUrl("https", s.hostForUrls(), https.port()).c_str());
    } else {
        std::printf(
            "varnholt-server: no browser build in %s; /play/ says so until one is "
            "there\n",
            web.root().c_str());
    }
    std::printf("varnholt-server listening on %s and %s\n",
                baseUrl("https", s.bindAddress, https.port()).c_str(),
                baseUrl("http", s.bindAddress, http.port()).c_str());
    // Into a pipe or a file stdout is buffered in full, and without the flush these lines could
    // stay unseen while run() blocks.
    std::fflush(stdout);

    httpServer.run();
    slowLane.join();
    {
        // Changing the flag under the mutex keeps it from falling between the watchdog's test and
        // its sleep; the wake-up would then be missed and the join below would last the whole
        // grace period.
        std::lock_guard lock(doneMutex);
        done = true;
    }
    doneSignal.notify_all();
    // Not joinable when run() ended without a stop signal. A std::thread destroyed while joinable
    // terminates the process, so the join cannot be left out.
    if (watchdog.joinable()) watchdog.join();
    std::fprintf(stderr, "varnholt-server: stopped\n");
    return 0;
}

}  // namespace

// Parses the command line, then does one of three things: draws the pack, runs an admin command or
// serves. Exit code 0 means success, 1 a missing database or an exception, 2 settings refused by
// validateSettings(); admin commands otherwise return the code of runAdmin(), and usage errors
// that of CLI11.
int main(int argc, char** argv) {
    // Writing to a connection the peer has closed can raise SIGPIPE, which by default ends the
    // process; ignored, the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    CLI::App app{
        "varnholt-server: the Varnholt game web server (content, accounts, leaderboard, "
        "upload log and the local test server)"};
    Settings settings;
    addOptions(app, settings);

    auto* generate =
        app.add_subcommand("generate-content", "Draw and compose the content pack again");
    generate->fallthrough();

    auto* admin = app.add_subcommand("admin", "Operator commands on the database");
    admin->fallthrough();
    // `admin` alone is a usage error, so a callback has set `command` before runAdmin() sees it.
    admin->require_subcommand(1);
    std::string argument;
    AdminCommand command{};
    auto adminCommand = [&](const char* name, const char* help, AdminCommand which) {
        auto* sub = admin->add_subcommand(name, help);
        sub->fallthrough();
        sub->callback([&command, which] { command = which; });
        return sub;
    };
    adminCommand("list-accounts", "List every account", AdminCommand::listAccounts);
    adminCommand("delete-account", "Delete an account by user name or e-mail address",
                 AdminCommand::deleteAccount)
        ->add_option("NAME_OR_EMAIL", argument)
        ->required();
    adminCommand("show-leaderboard", "Print the five slots, best first",
                 AdminCommand::showLeaderboard);
    adminCommand("reset-leaderboard", "Put back the five starting entries",
                 AdminCommand::resetLeaderboard);
    adminCommand("backup",
                 "Copy the SQLite database, as of one moment, to a new file while the server runs",
                 AdminCommand::backup)
        ->add_option("FILE", argument)
        ->required();
    adminCommand("set-newbox", "Offer the eighth character slot or not", AdminCommand::setNewbox)
        ->add_option("yes|no", argument)
        ->required()
        ->check(CLI::IsMember({"yes", "no"}));

    CLI11_PARSE(app, argc, argv);

    try {
        if (*generate) {
            makeContentPack(settings.contentPath(), true);
            std::printf("varnholt-server: content pack ready in %s\n",
                        settings.contentPath().c_str());
            return 0;
        }
        if (*admin) {
            // Only SQLite has a file to look for. The test comes before the opening, so a mistyped
            // path is reported and not taken for a database.
            if (settings.database.empty() && !std::filesystem::exists(settings.databasePath())) {
                std::fprintf(stderr, "varnholt-server: no database at %s\n",
                             settings.databasePath().c_str());
                return 1;
            }
            return runAdmin(*openStorage(settings), command, argument, std::cout, std::cerr);
        }
        if (auto problem = validateSettings(settings); !problem.empty()) {
            std::fprintf(stderr, "varnholt-server: %s\n", problem.c_str());
            return 2;
        }
        return serve(settings);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnholt-server: %s\n", e.what());
        return 1;
    }
}
