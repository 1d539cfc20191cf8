// Hostile and broken input, connection limits, TLS and shutdown.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "client.h"

namespace {

using servertest::Client;
using servertest::RawConnection;
using servertest::statusOf;
using testsupport::LiveServer;

class BadInput : public servertest::BackendTest {};
class Limits : public servertest::BackendTest {};
class Tls : public servertest::BackendTest {};
class Shutdown : public servertest::BackendTest {};
INSTANTIATE_FOR_EACH_BACKEND(BadInput);
INSTANTIATE_FOR_EACH_BACKEND(Limits);
INSTANTIATE_FOR_EACH_BACKEND(Tls);
INSTANTIATE_FOR_EACH_BACKEND(Shutdown);

/// Everything the server keeps, to show that a refused request changed none of it.
std::string snapshot(const LiveServer& server) {
    servertest::Database db(server);
    return db.query("SELECT slot, player, character, score FROM leaderboard ORDER BY slot") + "\n" +
           db.query(
               "SELECT (SELECT count(*) FROM slot_writes), (SELECT count(*) FROM accounts), "
               "(SELECT count(*) FROM reset_codes), (SELECT count(*) FROM upload_reports), "
               "(SELECT count(*) FROM test_scores), (SELECT count(*) FROM settings)");
}

TEST_P(BadInput, IsRefusedWith4xxAndChangesNothing) {
    LiveServer server(on());
    Client c(server);
    ASSERT_EQ(c.https("/register.php?name=b@e.com*Before*secret1*Male*13-27*1*Varnholt").body,
              "ok");
    const auto before = snapshot(server);
    const std::string slot = "/game/leaderboard/slot1.php?name=";
    const std::vector<std::pair<bool, std::string>> cases{
        {false, slot + std::string(3000, 'A') + "*Kai*5"},  // oversized URL
        {false, slot + std::string(9000, 'A') + "*Kai*5"},  // beyond the header limit
        {false, slot + "Ann%4*Kai*5"},                      // broken escapes
        {false, slot + "Ann%G1*Kai*5"},
        {false, slot + "Ann*Kai*5%"},
        {false, slot + "Ann%FF*Kai*5"},  // not UTF-8
        {false, slot + "Ann%00*Kai*5"},  // NUL byte
        {false, slot + "Ann*Kai%0A*5"},  // control character
        {false, slot + "Ann*Kai"},       // wrong field counts
        {false, slot + "Ann*Kai*5*6"},
        {false, "/game/leaderboard/slot1.php"},
        {false, "/game/leaderboard/slot1.php?name=Ann*Kai*5&name=Bo*Kai*6"},
        {false, slot + "Ann*Kai*abc"},  // non-numeric scores
        {false, slot + "Ann*Kai*12.5"},
        {false, slot + "Ann*Kai*"},
        {false, slot + "Ann*Kai*1%20OR%201%3D1"},  // SQL in a number
        {false, slot + "Ann*Kai*5%27%3B%20DELETE%20FROM%20leaderboard%3B--"},
        {false, slot + "Ann*Kai*2147483648"},  // out of range
        {false, slot + "Ann*Kai*-2147483649"},
        {false, slot + std::string(41, 'n') + "*Kai*5"},  // a field too long
        {false, "/games/Varnholt/lastUpload.php?name=1e9*x*Kai"},
        {false, "/games/Varnholt/lastUpload.php?name=5*x"},
        {false, "/plexa_test/addscore.php?name=Probe&score=2&hash=00"},
        {false, "/plexa_test/addscore.php?name=Probe&score=x&hash=00"},
        {true, "/games/Varnholt/login.php?name=Before*secret1"},
        {true, "/games/Varnholt/login.php?name=Before*secret1*Varnholt*x"},
        {true, "/games/Varnholt/login.php?name=Before*secret1*Varnholt%00"},
        {true, "/games/Varnholt/verify.php?name=" + std::string(100, 'a')},
        {true, "/games/Varnholt/forgotpass.php?name=b%40e.com*x"},
        {true, "/newpass.php?name=short1"},
        {true, "/newpass.php?name=nodigits*ABCDEFGH1JK00"},
        {true,
         "/register.php?name=x%27%29%3B%20DROP%20TABLE%20accounts%3B--@e.com*Bob%27%29--*secret1*"
         "Male*13-27*1*Varnholt"},
    };
    for (const auto& [https, target] : cases) {
        const auto reply = https ? c.https(target) : c.http(target);
        EXPECT_GE(reply.status, 400) << target.substr(0, 120) << " " << reply.error;
        EXPECT_LT(reply.status, 500) << target.substr(0, 120);
    }
    // Requests no client library would send.
    for (const std::string& raw : {
             std::string(
                 "GET /game/leaderboard/slot1.php?name=A\0B*Kai*5 HTTP/1.1\r\nHost: x\r\n\r\n", 62),
             std::string("POST /game/leaderboard/slot1.php?name=Ann*Kai*5 HTTP/1.1\r\nHost: x\r\n"
                         "Content-Length: 0\r\n\r\n"),
             std::string("GET /game/leaderboard/slot1.php?name=Ann*Kai*5 HTTP/1.1\r\nHost: x\r\n"
                         "X-Big: " +
                         std::string(9000, 'x') + "\r\n\r\n"),
             std::string(
                 "GET game/leaderboard/slot1.php?name=Ann*Kai*5 HTTP/1.1\r\nHost: x\r\n\r\n"),
             std::string("NONSENSE\r\n\r\n"),
         }) {
        RawConnection conn(server.httpPort());
        conn.send(raw);
        const int status = statusOf(conn.receive());
        EXPECT_GE(status, 400) << raw.substr(0, 60);
        EXPECT_LT(status, 500) << raw.substr(0, 60);
    }
    EXPECT_EQ(snapshot(server), before);
    EXPECT_EQ(c.https("/games/Varnholt/login.php?name=Before*secret1*Varnholt").status, 200);
}

TEST_P(Limits, SlowAndIdleConnectionsAreClosed) {
    LiveServer server(on(testsupport::withArgs(
        {"--read-timeout", "1", "--idle-timeout", "1", "--max-connections", "3"})));
    // A client that starts a request and never finishes it.
    RawConnection slow(server.httpPort());
    slow.send("GET /game/leaderboard/scores.php HTTP/1.1\r\nHo");
    const auto start = std::chrono::steady_clock::now();
    slow.receive(5000);
    EXPECT_TRUE(slow.closedByPeer());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    // A kept-alive connection left idle.
    RawConnection idle(server.httpPort());
    idle.send("GET /game/leaderboard/scores.php HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(statusOf(idle.receive(4000)), 200);
    EXPECT_TRUE(idle.closedByPeer());
}

TEST_P(Limits, ConnectionsOverTheCapAreClosedAtOnce) {
    // Long timeouts here: on a loaded machine a short idle timeout would free a
    // held slot before the surplus connection arrives.
    LiveServer server(on(testsupport::withArgs(
        {"--read-timeout", "30", "--idle-timeout", "30", "--max-connections", "3"})));
    // Over the cap, new connections are closed at once; the ones held keep working.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<RawConnection>(server.httpPort()));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RawConnection surplus(server.httpPort());
    surplus.send("GET /game/leaderboard/scores.php HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(surplus.receive(2000), "");
    EXPECT_TRUE(surplus.closedByPeer());
    held[0]->send(
        "GET /game/leaderboard/scores.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(statusOf(held[0]->receive(2000)), 200);
}

TEST_P(Tls, TheGeneratedCertificateIsTrustedForLocalhostAndLoopback) {
    LiveServer server(on());
    ASSERT_TRUE(std::filesystem::exists(server.certificate()));
    EXPECT_EQ(server.certificate(), server.dataDir() / "tls" / "cert.pem");
    EXPECT_NE(server.standardOutput().find(server.certificate().string()), std::string::npos);
    const auto path = "/games/Varnholt/shootout_plexa_newbox.php";
    const auto port = std::to_string(server.httpsPort());
    EXPECT_EQ(servertest::get("https://127.0.0.1:" + port + path, server.certificate()).body,
              "yes");
    EXPECT_EQ(servertest::get("https://localhost:" + port + path, server.certificate()).body,
              "yes");
    // Without the certificate in the trust store the client refuses: the check is real.
    EXPECT_FALSE(servertest::get("https://127.0.0.1:" + port + path, "/dev/null").error.empty());
    // The key is for the server's eyes only.
    const auto perms = std::filesystem::status(server.dataDir() / "tls" / "key.pem").permissions();
    EXPECT_EQ(perms & std::filesystem::perms::others_read, std::filesystem::perms::none);
    // Plain HTTP on the TLS port gets no answer the game could read as success.
    RawConnection plain(server.httpsPort());
    plain.send("GET /games/Varnholt/shootout.php HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(statusOf(plain.receive(3000)), 200);
}

TEST_P(Shutdown, AnswersTheRequestInFlightThenExits) {
    // Costly hashing keeps a sign-in in flight long enough to send the stop signal meanwhile.
    LiveServer server(
        on(testsupport::withArgs({"--argon-ops", "10", "--argon-memory", "268435456"})));
    Client c(server);
    ASSERT_EQ(c.https("/register.php?name=s@e.com*Stopper*secret1*Male*13-27*1*Varnholt").body,
              "ok");
    servertest::Reply reply;
    std::thread signIn(
        [&] { reply = c.https("/games/Varnholt/login.php?name=Stopper*secret1*Varnholt"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(server.pid(), SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_THROW(RawConnection(server.httpPort()), std::runtime_error) << "still accepting";
    signIn.join();
    EXPECT_EQ(reply.status, 200) << reply.error;
    EXPECT_NE(reply.body.find("*Stopper*1"), std::string::npos);
    EXPECT_EQ(server.waitForExit(), 0);
}

}  // namespace
