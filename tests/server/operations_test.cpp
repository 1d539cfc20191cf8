// What the operator runs the server with: the metrics page and its scrape by a real
// Prometheus, the health checks a load balancer asks, an online backup, and the access log
// reopened after a rotation.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "client.h"

namespace {

using servertest::Client;
using servertest::sample;
using servertest::shell;
using testsupport::LiveServer;
using testsupport::readFile;

class Operations : public servertest::BackendTest {};
INSTANTIATE_FOR_EACH_BACKEND(Operations);

// Makes a known number of requests, fetches the metrics page once and compares its figures with
// that number. Requests added before the fetch change the expected counts.
TEST_P(Operations, MetricsCountWhatWasAnsweredOnALoopbackListenerOfTheirOwn) {
    LiveServer server(on(testsupport::withArgs({"--account-failures", "1"})));
    Client c(server);
    ASSERT_EQ(c.https("/register.php?name=m@e.com*Metered*secret1*Male*13-27*1*Varnholt").body,
              "ok");
    for (int i = 0; i < 3; ++i) c.http("/game/leaderboard/scores.php");
    // A path the server does not know is counted under route="other", so made-up paths do not each
    // add a series to the page.
    c.http("/game/leaderboard/nowhere.php");
    // With --account-failures at 1, this wrong password uses up the allowance, and the next
    // attempt is turned away with 429.
    c.https("/games/Varnholt/login.php?name=Metered*wrong1*Varnholt");
    EXPECT_EQ(c.https("/games/Varnholt/login.php?name=Metered*wrong2*Varnholt").status, 429);

    // rfind with position 0 can only match at the very start, so this is a test for the prefix:
    // the listener is bound to the loopback address.
    ASSERT_EQ(server.metricsUrl().rfind("http://127.0.0.1:", 0), 0u) << server.metricsUrl();
    // All the figures below are read from this one copy, so the later requests for /metrics on the
    // game's listeners do not disturb the 404 count.
    const auto reply = servertest::get(server.metricsUrl() + "/metrics");
    ASSERT_EQ(reply.status, 200) << reply.error;
    EXPECT_EQ(reply.contentType, "text/plain; version=0.0.4; charset=utf-8");
    const auto& page = reply.body;
    EXPECT_EQ(
        sample(
            page,
            R"(varnholt_http_requests_total{route="/game/leaderboard/scores.php",status="200"})"),
        3);
    EXPECT_EQ(sample(page, R"(varnholt_http_requests_total{route="other",status="404"})"), 1);
    EXPECT_EQ(
        sample(
            page,
            R"(varnholt_http_request_duration_seconds_count{route="/game/leaderboard/scores.php"})"),
        3);
    // Buckets are cumulative and "+Inf" holds every observation, so it must equal the count above.
    EXPECT_EQ(
        sample(
            page,
            R"(varnholt_http_request_duration_seconds_bucket{route="/game/leaderboard/scores.php",le="+Inf"})"),
        3);
    EXPECT_GE(sample(page, "varnholt_sign_in_account_limited_total"), 1);
    // Seven requests came before the page was fetched: one registration, three for the scores, one
    // unknown path and two sign-ins. The bound reckons with a connection for each and leaves room
    // for others.
    EXPECT_GE(sample(page, "varnholt_connections_accepted_total"), 7);
    EXPECT_GT(sample(page, "varnholt_connections_max"), 0);
    EXPECT_GE(sample(page, "varnholt_database_pool_open"), 1);
    EXPECT_EQ(sample(page, "varnholt_access_log_lines_lost_total"), 0);
    const auto started = sample(page, "process_start_time_seconds");
    const auto now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The start time must be in seconds since the epoch. The window runs from ten minutes ago to
    // one second ahead, which leaves some slack for rounding.
    EXPECT_GT(started, now - 600);
    EXPECT_LE(started, now + 1);

    // The format as Prometheus itself checks it.
    testsupport::TempDir dir;
    { std::ofstream(dir.path() / "page") << page; }
    // The stream that wrote the page is already destroyed, and so flushed, when promtool reads the
    // file. promtool has to be on the PATH.
    const auto [status, said] =
        shell("promtool check metrics < '" + (dir.path() / "page").string() + "'");
    EXPECT_EQ(status, 0) << said;

    // The game's listeners do not show it.
    EXPECT_EQ(c.http("/metrics").status, 404);
    EXPECT_EQ(c.https("/metrics").status, 404);
}

TEST_P(Operations, HealthChecksAnswerOnEveryListener) {
    LiveServer server(on());
    Client c(server);
    // The plain game listener and the metrics listener are asked here, the TLS listener below.
    for (const auto& base : {server.httpUrl(), server.metricsUrl()}) {
        EXPECT_EQ(servertest::get(base + "/healthz").body, "ok\n") << base;
        EXPECT_EQ(servertest::get(base + "/readyz").body, "ready\n") << base;
    }
    EXPECT_EQ(c.https("/healthz").body, "ok\n");
    EXPECT_EQ(c.https("/readyz").body, "ready\n");
    // The rest needs a database that can be taken away from outside, so other back ends stop here.
    // The name to drop is what follows the last '/' of the database URL. WITH (FORCE) ends the
    // sessions the server still holds open, which would otherwise make PostgreSQL refuse the drop.
    if (GetParam() != servertest::Backend::postgresql) return;
    // The database gone: the process still serves, but is no longer ready.
    servertest::postgresQuery(servertest::PostgresCluster::shared().url(),
                              "DROP DATABASE " +
                                  server.database().substr(server.database().rfind('/') + 1) +
                                  " WITH (FORCE)");
    const auto notReady = c.http("/readyz");
    // 503 takes the server out of a balancer's rotation, while /healthz stays good because the
    // process itself needs no restart.
    EXPECT_EQ(notReady.status, 503) << notReady.body;
    EXPECT_NE(notReady.headers.find("Retry-After: "), std::string::npos);
    EXPECT_EQ(c.http("/healthz").body, "ok\n");
}

// The server is started through a small shell script that sets the limit, then gets more requests
// than its log has room for. Every request must still be answered, and each line missing from the
// file must appear in the metric.
TEST_P(Operations, AnswersGoOutWhenTheLogCannotBeWrittenAndTheLostLinesAreCounted) {
    // A file size limit stands for a full disk: writes past it fail as they would there.
    // On SQLite the database file itself would meet the limit first.
    if (GetParam() == servertest::Backend::sqlite) GTEST_SKIP() << "PostgreSQL keeps no file";
    testsupport::TempDir dir;
    const auto wrapper = dir.path() / "full-disk";
    {
        std::ofstream out(wrapper);
        // Going over the limit raises SIGXFSZ, which by default ends the process. An ignored
        // signal stays ignored across exec, so the server sees a failed write instead. In blocks
        // of 512 bytes the limit is 4096 bytes, and 300 lines that each hold the 28 characters of
        // the path need at least 8400. exec keeps the process id, so signals reach the server and
        // not a shell in between.
        out << "#!/bin/sh\ntrap '' XFSZ\nulimit -f 8\nexec '" << VARNHOLT_SERVER_BIN
            << "' \"$@\"\n";
    }
    // A file written through a stream is not executable, and the script is started as a program.
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    // The content is made beforehand without the wrapper, since a process under the limit cannot
    // write files larger than it.
    auto options = on(testsupport::withArgs(
        {"--content-dir", LiveServer::sharedContent(VARNHOLT_SERVER_BIN).string()}));
    options.binary = wrapper;
    LiveServer server(options);
    // One connection carries all the requests: HTTP/1.1 keeps it open as long as neither side asks
    // to close it.
    servertest::RawConnection conn(server.httpPort());
    constexpr int requests = 300;
    int answered = 0;
    for (int i = 0; i < requests; ++i) {
        conn.send("GET /game/leaderboard/scores.php HTTP/1.1\r\nHost: x\r\n\r\n");
        std::string reply;
        // An answer may arrive in pieces, so reading goes on until 7500, the last score of the
        // body, is there. An empty piece ends the wait, and the request then counts as unanswered
        // unless its status line had come.
        while (reply.find("7500") == std::string::npos) {
            const auto more = conn.receiveSome();
            if (more.empty()) break;
            reply += more;
        }
        answered += servertest::statusOf(reply) == 200;
    }
    EXPECT_EQ(answered, requests);
    const auto page = servertest::get(server.metricsUrl() + "/metrics").body;
    const auto log = readFile(server.dataDir() / "access.log");
    // Each log line ends in a newline, so this counts the complete lines that reached the file.
    const auto written = std::count(log.begin(), log.end(), '\n');
    // Shows that the limit was really met. Without this, the next check would also pass with
    // nothing lost and a metric stuck at 0.
    EXPECT_LT(written, requests);
    // No line may vanish uncounted: if 50 lines were written, the metric must say 250.
    EXPECT_EQ(sample(page, "varnholt_access_log_lines_lost_total"), requests - written);
    // Said once, however many lines are lost.
    const auto said = server.standardError();
    const std::string warning = "cannot write to the access log";
    EXPECT_NE(said.find(warning), std::string::npos) << said;
    // The first and the last occurrence are the same, so there is exactly one. The check above is
    // needed too, since both searches also agree when the text is absent.
    EXPECT_EQ(said.find(warning), said.rfind(warning)) << said;
}

// Once, on the data folder's database: the page is the same whichever the back end.
TEST(Prometheus, ScrapesTheMetrics) {
    LiveServer server;
    // Gives the request counter a series for this route, which is what the query below waits for.
    Client(server).http("/game/leaderboard/scores.php");
    testsupport::TempDir dir;
    // Prometheus wants a target as host and port, without the scheme.
    const auto target = server.metricsUrl().substr(std::string("http://").size());
    {
        // The short interval keeps the wait below short. The timeout has to be set with it,
        // because Prometheus rejects one that is longer than the interval, as its default would
        // be.
        std::ofstream(dir.path() / "prometheus.yml")
            << "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
            << "scrape_configs:\n  - job_name: varnholt\n    static_configs:\n"
            << "      - targets: ['" << target << "']\n";
    }
    // A port of its own for Prometheus' web side, asked of the kernel.
    const auto [portStatus, port] = shell(
        "python3 -c 'import socket; s=socket.socket(); s.bind((\"127.0.0.1\",0)); "
        "print(s.getsockname()[1])'");
    ASSERT_EQ(portStatus, 0);
    // The port is printed with a newline after it, which would break the command line and the URL.
    // The probing socket is closed by now, so the port is free for Prometheus to take.
    const auto web = "127.0.0.1:" + port.substr(0, port.find('\n'));
    // The shell starts Prometheus in the background and prints its process id. Its own output goes
    // to a log file, so the id is all that comes back, and the log can be shown if the test fails.
    const auto [started, pid] =
        shell("prometheus --config.file='" + (dir.path() / "prometheus.yml").string() +
              "' --storage.tsdb.path='" + (dir.path() / "data").string() +
              "' --web.listen-address=" + web + " > '" + (dir.path() / "log").string() +
              "' 2>&1 & echo $!");
    ASSERT_EQ(started, 0) << pid;
    const auto prometheus = std::stoi(pid);
    // Until it has scraped: the target up and a figure of ours in its store.
    const auto query = "http://" + web +
                       "/api/v1/query?query=varnholt_http_requests_total%7Bjob%3D%22varnholt%22%7D";
    std::string answer;
    // Prometheus needs time to start, scrape and store. Until it listens, the request fails and
    // the answer lacks the route, so the loop simply tries again every 250 ms for up to a minute.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        answer = servertest::get(query).body;
        if (answer.find("/game/leaderboard/scores.php") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // Asked before the signal below ends Prometheus, as nothing would answer afterwards.
    const auto up = servertest::get("http://" + web + "/api/v1/query?query=up").body;
    ::kill(prometheus, SIGTERM);
    EXPECT_NE(answer.find("\"route\":\"/game/leaderboard/scores.php\""), std::string::npos)
        << answer << "\n"
        << readFile(dir.path() / "log");
    EXPECT_NE(up.find("\"value\":["), std::string::npos) << up;
    // The sample of `up` is [time, "1"]: the scrape worked.
    EXPECT_NE(up.find(",\"1\"]"), std::string::npos) << up;
}

TEST_P(Operations, ABackupIsTakenBesideTheRunningServer) {
    LiveServer server(on());
    Client c(server);
    // This path writes the row with slot = 2, the one read back from the copy below.
    ASSERT_EQ(c.http("/game/leaderboard/slot2.php?name=Kept*Kai*4242").body, "ok");
    testsupport::TempDir dir;
    const auto file = dir.path() / "backup.db";
    const auto [status, said] = servertest::admin(server, "backup '" + file.string() + "'");
    if (GetParam() == servertest::Backend::postgresql) {
        // PostgreSQL's own tool does it there, and the command says so.
        EXPECT_NE(status, 0);
        EXPECT_NE(said.find("pg_dump"), std::string::npos) << said;
        return;
    }
    ASSERT_EQ(status, 0) << said;
    // Writes go on while and after it is taken; the copy is the database as it was.
    ASSERT_EQ(c.http("/game/leaderboard/slot2.php?name=After*Kai*5151").body, "ok");
    // The copy is opened directly with SQLite and read-only, so the check neither goes through the
    // server nor changes the file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT player, score FROM leaderboard WHERE slot = 2", -1,
                                 &stmt, nullptr),
              SQLITE_OK);
    // There must be a row before its columns may be read.
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The text belongs to the statement and is gone once that is finalized, so it is compared
    // while the statement is open. "Kept" and 4242, not "After" and 5151, show that the later
    // write did not reach the copy.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "Kept");
    EXPECT_EQ(sqlite3_column_int(stmt, 1), 4242);
    // The statement goes first: sqlite3_close refuses to close a connection that still has one
    // open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "it holds the password hashes";
    // An existing file is never overwritten.
    EXPECT_NE(servertest::admin(server, "backup '" + file.string() + "'").first, 0);
}

TEST_P(Operations, TheAccessLogIsOpenedAgainOnHangUp) {
    LiveServer server(on());
    Client c(server);
    c.http("/game/leaderboard/scores.php");
    const auto log = server.dataDir() / "access.log";
    const auto rotated = server.dataDir() / "access.log.1";
    // Renaming changes the name only. The server's open descriptor still refers to the same file,
    // so its next line lands under the new name, just as after a log rotation.
    std::filesystem::rename(log, rotated);
    c.http("/game/leaderboard/names.php");  // still into the renamed file
    ASSERT_EQ(::kill(server.pid(), SIGHUP), 0);
    // The signal is taken on the server's loop; a request after it lands in the new file.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Sending the signal does not wait for its effect. The old name coming back shows that the
    // server has opened a new file; after ten seconds the test goes on and fails in the checks
    // below.
    while (!std::filesystem::exists(log) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    c.http("/game/leaderboard/history.php");
    // Both files are read right after the last answer, so a request's line has to be in the file
    // by the time the client has its reply.
    const auto before = readFile(rotated), after = readFile(log);
    EXPECT_NE(before.find("/game/leaderboard/scores.php"), std::string::npos) << before;
    EXPECT_NE(before.find("/game/leaderboard/names.php"), std::string::npos) << before;
    EXPECT_NE(after.find("/game/leaderboard/history.php"), std::string::npos) << after;
    // The new file starts empty: the lines from before the signal stay in the renamed one and are
    // not carried over.
    EXPECT_EQ(after.find("/game/leaderboard/names.php"), std::string::npos) << after;
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // By default SIGHUP ends a process, so a clean exit status here shows that the server was
    // still running and took the stop signal in its usual way.
    EXPECT_EQ(server.stop(), 0) << "a hang-up does not stop it";
}

/// A copy of a file of server/deploy with its paths replaced, in `dir`.
std::filesystem::path deployCopy(const std::string& name, const std::filesystem::path& dir,
                                 const std::vector<std::pair<std::string, std::string>>& paths) {
    // The file is read from the source tree, so the tests check what is shipped and not a sample
    // of their own.
    auto text = readFile(std::filesystem::path(VARNHOLT_SOURCE_DIR) / "server/deploy" / name);
    for (const auto& [from, to] : paths) {
        // The search goes on behind the inserted text. Otherwise a new path that contains the old
        // one would be found and replaced again without end. The pairs are applied in order, so a
        // later pair also sees what an earlier one put in.
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
            text.replace(at, from.size(), to);
            at += to.size();
        }
    }
    const auto copy = dir / name;
    // The temporary stream is closed at the end of this statement, so the copy is complete when a
    // tool opens it.
    std::ofstream(copy) << text;
    return copy;
}

TEST(Deploy, TheUnitFileVerifies) {
    testsupport::TempDir dir;
    // systemd-analyze checks that the program to start exists and is executable, so the installed
    // path gives way to the binary under test.
    const auto unit = deployCopy("varnholt-server.service", dir.path(),
                                 {{"/usr/local/bin/varnholt-server", VARNHOLT_SERVER_BIN}});
    const auto text = readFile(unit);
    // Each setting is searched with a newline before it, so one that is commented out or only
    // mentioned does not count. "LimitNOFILE=" has no value here, so the limit may change without
    // touching the test.
    for (const char* hardening :
         {"DynamicUser=yes", "ProtectSystem=strict", "PrivateTmp=yes", "NoNewPrivileges=yes",
          "StateDirectory=varnholt-server", "LimitNOFILE=", "ExecReload=/bin/kill -HUP $MAINPID"}) {
        EXPECT_NE(text.find(std::string("\n") + hardening), std::string::npos) << hardening;
    }
    // Warnings (an unknown setting, a value it cannot parse) count as failures too.
    const auto [status, said] = shell("systemd-analyze verify --man=no '" + unit.string() + "'");
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said, "");
}

TEST(Deploy, TheBalancerChecksReadinessAndIsValid) {
    testsupport::TempDir dir;
    LiveServer server;  // for a certificate and key
    const auto cert = server.dataDir() / "tls" / "cert.pem";
    const auto combined = dir.path() / "game.pem";
    // HAProxy is given the certificate and its key in one PEM file, while the server keeps them
    // apart, so the two are joined here.
    std::ofstream(combined) << readFile(cert) << readFile(server.dataDir() / "tls" / "key.pem");
    // Both paths are replaced by real files because HAProxy loads the certificates it is told of
    // even when it only checks its configuration.
    const auto config = deployCopy("haproxy.cfg", dir.path(),
                                   {{"/etc/ssl/varnholt/game.pem", combined.string()},
                                    {"/var/lib/varnholt/tls/cert.pem", cert.string()}});
    EXPECT_NE(readFile(config).find("http-check send meth GET uri /readyz"), std::string::npos);
    // With -c HAProxy checks the configuration and exits, so no balancer is left running and no
    // port is taken.
    const auto [status, said] = shell("haproxy -c -f '" + config.string() + "'");
    EXPECT_EQ(status, 0) << said;
    // HAProxy can accept a configuration and still warn about it, so the status alone is not
    // enough.
    EXPECT_EQ(said.find("WARNING"), std::string::npos) << said;
}

}  // namespace
