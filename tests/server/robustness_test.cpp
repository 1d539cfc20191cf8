// Hostile and broken input, connection limits, TLS and shutdown.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "client.h"

namespace {

using servertest::Client;
using servertest::RawConnection;
using servertest::statusOf;
using testsupport::LiveServer;

// The fixtures add nothing to BackendTest; separate types only give each topic its own suite. A
// parameterised suite runs only once it is instantiated, so a new fixture needs its own line in
// the list below as well.
class BadInput : public servertest::BackendTest {};
class Limits : public servertest::BackendTest {};
class Tls : public servertest::BackendTest {};
class Shutdown : public servertest::BackendTest {};
class Framing : public servertest::BackendTest {};
class AccessLog : public servertest::BackendTest {};
INSTANTIATE_FOR_EACH_BACKEND(BadInput);
INSTANTIATE_FOR_EACH_BACKEND(Limits);
INSTANTIATE_FOR_EACH_BACKEND(Tls);
INSTANTIATE_FOR_EACH_BACKEND(Shutdown);
INSTANTIATE_FOR_EACH_BACKEND(Framing);
INSTANTIATE_FOR_EACH_BACKEND(AccessLog);

/// Everything the server keeps, to show that a refused request changed none of it.
std::string snapshot(const LiveServer& server) {
    servertest::Database db(server);
    // The board is compared row by row, in slot order so that equal contents give equal text. The
    // other tables are compared by their row counts.
    return db.query("SELECT slot, player, character, score FROM leaderboard ORDER BY slot") + "\n" +
           db.query(
               "SELECT (SELECT count(*) FROM slot_writes), (SELECT count(*) FROM accounts), "
               "(SELECT count(*) FROM reset_codes), (SELECT count(*) FROM upload_reports), "
               "(SELECT count(*) FROM test_scores), (SELECT count(*) FROM settings)");
}

TEST_P(BadInput, IsRefusedWith4xxAndChangesNothing) {
    LiveServer server(on());
    // The account is made before the snapshot, so that its row belongs to the expected state and
    // the sign-in cases below have an existing name and password to go with their malformed
    // fields.
    Client c(server);
    ASSERT_EQ(c.https("/register.php?name=b@e.com*Before*secret1*Male*13-27*1*Varnholt").body,
              "ok");
    const auto before = snapshot(server);
    const std::string slot = "/game/leaderboard/slot1.php?name=";
    // The flag chooses the port: true sends the target over HTTPS, false over plain HTTP.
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
        // Both bounds matter: below 400 the input was accepted, and 500 or more would mean that it
        // got far enough to make the server itself fail.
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
        // Each raw request has its own connection, because the server may close one after a bad
        // request and leftover bytes must not run into the next case.
        RawConnection conn(server.httpPort());
        conn.send(raw);
        const int status = statusOf(conn.receive());
        EXPECT_GE(status, 400) << raw.substr(0, 60);
        EXPECT_LT(status, 500) << raw.substr(0, 60);
    }
    EXPECT_EQ(snapshot(server), before);
    // The snapshot only counts accounts, so this sign-in shows that the stored one still works
    // after the attempts on its table.
    EXPECT_EQ(c.https("/games/Varnholt/login.php?name=Before*secret1*Varnholt").status, 200);
}

/// Status codes of the answers in a raw reply, in order.
std::vector<int> statusesOf(const std::string& reply) {
    std::vector<int> out;
    std::size_t at = 0;
    while (at < reply.size()) {
        // A head ends at the first blank line. If none follows, the rest is an unfinished answer
        // and is left out of the list.
        const auto end = reply.find("\r\n\r\n", at);
        if (end == std::string::npos) break;
        out.push_back(statusOf(reply.substr(at)));
        const auto header = reply.substr(at, end - at);
        const auto length = header.find("Content-Length: ");
        // Steps over the blank line and the body to the next answer: a head ending at byte 120
        // with a length of 24 puts it at 120 + 4 + 24 = 148. The 16 skips the field name, its
        // colon and the space, and stoul stops by itself at the end of the digits. Without a
        // length the body counts as empty.
        at = end + 4 + (length == std::string::npos ? 0 : std::stoul(header.substr(length + 16)));
    }
    return out;
}
TEST_P(Framing, RequestsAreTakenOnlyWhenTheirFramingIsUnambiguous) {
    LiveServer server(on());
    const auto before = snapshot(server);
    // A slot write hidden where a body could be: it must never be carried out.
    const std::string write =
        "GET /game/leaderboard/slot1.php?name=Smuggled*Kai*99999 HTTP/1.1\r\nHost: x\r\n"
        "Connection: close\r\n\r\n";
    // Only the request line, without a Host, so that each case can supply its own, two of them or
    // none.
    const std::string scores = "GET /game/leaderboard/scores.php HTTP/1.1\r\n";
    // Asking for the close makes the server end the connection after a good answer too, so the
    // check that the peer has closed holds for the accepted cases as well.
    const std::string closing = "Connection: close\r\n\r\n";
    // The slot write follows directly on the refused request. A server that ignored the coding, or
    // read it differently, would take those bytes for a second request and carry them out.
    auto smuggled = [&](const std::string& coding, const std::string& body = "") {
        return scores + "Host: x\r\nTransfer-Encoding: " + coding + "\r\n\r\n" + body + write;
    };
    struct Case {
        std::string what;
        std::string bytes;
        std::vector<int> answers;
        bool tlsPort = false;
    };
    // Some cases show which part wins. The absolute-form target is accepted although its Host
    // field "x y" would be refused on its own, and the slot write after "#" vanishes with the
    // fragment. The chunked body is properly ended, so that 400 is for the coding itself and not
    // for broken chunks.
    const std::vector<Case> cases{
        {"a coding other than chunked", smuggled("gzip"), {400}},
        {"identity", smuggled("identity"), {400}},
        {"a look-alike of chunked", smuggled("xchunked"), {400}},
        {"chunked, then another coding", smuggled("chunked, identity"), {400}},
        {"a chunked body", smuggled("chunked", "0\r\n\r\n"), {400}},
        {"a body by length", scores + "Host: x\r\nContent-Length: 5\r\n\r\nhello" + write, {400}},
        {"an empty body by length", scores + "Host: x\r\nContent-Length: 0\r\n" + closing, {200}},
        {"two Host fields", scores + "Host: a\r\nHost: b\r\n" + closing, {400}},
        {"no Host in HTTP/1.1", scores + closing, {400}},
        {"a Host with a space", scores + "Host: a b\r\n" + closing, {400}},
        {"a Host with a bad port", scores + "Host: a:8x\r\n" + closing, {400}},
        {"no Host in HTTP/1.0", "GET /game/leaderboard/scores.php HTTP/1.0\r\n\r\n", {200}},
        {"a name and port", scores + "Host: example.com:8080\r\n" + closing, {200}},
        {"an IPv6 literal", scores + "Host: [::1]:8080\r\n" + closing, {200}},
        {"an empty Host", scores + "Host:\r\n" + closing, {200}},
        {"blank lines before the request", "\r\n\r\n" + scores + "Host: x\r\n" + closing, {200}},
        {"a bare line feed before it", "\n" + scores + "Host: x\r\n" + closing, {200}},
        {"two requests in a row",
         scores + "Host: x\r\n\r\n" + scores + "Host: x\r\n" + closing,
         {200, 200}},
        {"plain HTTP on the TLS port", scores + "Host: x\r\n" + closing, {400}, true},
        {"a later HTTP/1 version, taken as 1.1",
         "GET /game/leaderboard/scores.php HTTP/1.2\r\nHost: x\r\n" + closing,
         {200}},
        {"HTTP/2 in a request line",
         "GET /game/leaderboard/scores.php HTTP/2.0\r\nHost: x\r\n\r\n",
         {505}},
        {"an absolute-form target",
         "GET http://game.example/game/leaderboard/scores.php HTTP/1.1\r\nHost: x y\r\n" + closing,
         {200}},
        {"an absolute-form target without a host",
         "GET http:///game/leaderboard/scores.php HTTP/1.1\r\nHost: x\r\n" + closing,
         {400}},
        {"an absolute-form target of another scheme",
         "GET ftp://x/game/leaderboard/scores.php HTTP/1.1\r\nHost: x\r\n" + closing,
         {400}},
        {"a fragment after the path",
         "GET /game/leaderboard/scores.php#top HTTP/1.1\r\nHost: x\r\n" + closing,
         {200}},
        {"a fragment that would hide a slot write",
         "GET /game/leaderboard/scores.php#/slot1.php?name=Smuggled*Kai*99999 HTTP/1.1\r\n"
         "Host: x\r\n" +
             closing,
         {200}},
    };
    for (const auto& c : cases) {
        RawConnection conn(c.tlsPort ? server.httpsPort() : server.httpPort());
        conn.send(c.bytes);
        const auto reply = conn.receive(3000);
        // The whole list is compared, so a hidden request that did get answered shows up as a
        // second status even when the first one is right.
        EXPECT_EQ(statusesOf(reply), c.answers) << c.what << "\n" << reply;
        EXPECT_TRUE(conn.closedByPeer()) << c.what;
        // The answer on the TLS port comes back as readable text and names HTTPS, so that somebody
        // who used the wrong scheme can tell.
        if (c.tlsPort) {
            EXPECT_NE(reply.find("HTTPS"), std::string::npos) << reply;
        }
    }
    // One comparison after the loop covers every case: a slot write that got through would change
    // the board or the count of slot writes.
    EXPECT_EQ(snapshot(server), before);
}
TEST_P(Limits, SlowAndIdleConnectionsAreClosed) {
    LiveServer server(on(testsupport::withArgs(
        {"--read-timeout", "1", "--idle-timeout", "1", "--max-connections", "3"})));
    // A client that starts a request and never finishes it.
    RawConnection slow(server.httpPort());
    // The bytes stop inside the name of the Host field, so the head stays incomplete and only the
    // read timeout can end the wait.
    slow.send("GET /game/leaderboard/scores.php HTTP/1.1\r\nHo");
    const auto start = std::chrono::steady_clock::now();
    slow.receive(5000);
    EXPECT_TRUE(slow.closedByPeer());
    // Four seconds lies between the server's one-second timeout and the five seconds that receive
    // may wait, so passing means the server ended it and not the test's own patience.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    // A kept-alive connection left idle.
    RawConnection idle(server.httpPort());
    // Nothing here asks for a close, so after the answer the connection stays open until the idle
    // timeout ends it.
    idle.send("GET /game/leaderboard/scores.php HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(statusOf(idle.receive(4000)), 200);
    EXPECT_TRUE(idle.closedByPeer());
}

// Once, on the data folder's database: the deadline is the connection's, whichever the back end.
TEST(ReadTimeout, NeverCutsAnAnswerTheServerIsStillWorkingOn) {
    LiveServer server(testsupport::withArgs({"--read-timeout", "1"}));
    // The operator's write transaction holds the registration back after its hash, on the
    // hashing thread, until well past the read deadline that began when the request came in.
    servertest::Database db(server);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, not at the first write, so the
    // registration cannot store its row before the COMMIT below. Both statements must go through
    // the same db object, as a transaction belongs to one connection.
    db.query("BEGIN IMMEDIATE");
    // Written by the thread and read here only after the join, so it needs no lock.
    servertest::Reply reply;
    std::thread registration([&] {
        reply = Client(server).https(
            "/register.php?name=late@e.com*Latecomer*secret1*Male*13-27*1*Varnholt");
    });
    // Waiting for the hash to start proves that the request has arrived. Otherwise the two seconds
    // could pass before it was even sent.
    EXPECT_TRUE(servertest::reaches(server, "varnholt_hash_queue_running", 1));
    // Twice the read timeout, so a deadline that kept running while the server worked would have
    // cut the connection by now.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    db.query("COMMIT");
    registration.join();
    EXPECT_EQ(reply.body, "ok") << reply.error;
}

TEST_P(Limits, ANearlyFullTableClosesItsOldestIdlerButNeverARequest) {
    // Long timeouts here: on a loaded machine a short one would free a slot by itself.
    LiveServer server(
        on(testsupport::withArgs({"--max-connections", "3", "--first-byte-timeout", "30",
                                  "--read-timeout", "30", "--idle-timeout", "30"})));
    // Together with the text below this makes one whole request, split in the middle of "Host". A
    // connection that has sent only the first part is in mid-request until the test chooses to
    // finish it.
    const std::string rest = "st: x\r\nConnection: close\r\n\r\n";
    const std::string started = "GET /game/leaderboard/scores.php HTTP/1.1\r\nHo";
    RawConnection idle(server.httpPort());
    // Gives the server time to accept this connection before the others, which makes it the oldest
    // in the table.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Two clients in the middle of their requests; the second fills the table far enough
    // that the connection that has sent nothing makes room.
    RawConnection first(server.httpPort(), "127.0.0.2"), second(server.httpPort(), "127.0.0.3");
    first.send(started);
    second.send(started);
    EXPECT_EQ(idle.receive(3000), "");
    EXPECT_TRUE(idle.closedByPeer());
    // Takes the place that the closed idler gave back, which fills the table with three unfinished
    // requests.
    RawConnection third(server.httpPort(), "127.0.0.5");
    third.send(started);
    // The server must have read the third client's bytes before the newcomer comes. Until then
    // that connection has sent nothing and would itself be the one to make room.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // With nothing left to close, a newcomer is refused at once: a request is never cut.
    RawConnection refused(server.httpPort(), "127.0.0.4");
    // The request is complete, so the empty reply is due to the full table and not to missing
    // bytes.
    refused.send(started + rest);
    EXPECT_EQ(refused.receive(2000), "");
    EXPECT_TRUE(refused.closedByPeer());
    // The held requests are finished only now, which shows that neither the closing of the idler
    // nor the refusal touched them.
    first.send(rest);
    EXPECT_EQ(statusOf(first.receive(2000)), 200);
    second.send(rest);
    EXPECT_EQ(statusOf(second.receive(2000)), 200);
    third.send(rest);
    EXPECT_EQ(statusOf(third.receive(2000)), 200);
    // The address that was refused before is served once there is room, so a refusal is not held
    // against it.
    RawConnection later(server.httpPort(), "127.0.0.4");
    later.send(started + rest);
    EXPECT_EQ(statusOf(later.receive(2000)), 200);
}

TEST_P(Limits, AClientPastItsPrefixShareLeavesOtherPrefixesServed) {
    LiveServer server(
        on(testsupport::withArgs({"--max-prefix-connections", "2", "--first-byte-timeout", "30"})));
    const std::string request =
        "GET /game/leaderboard/scores.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    // Two neighbours in one /24 hold its share; a third address there is closed at once.
    RawConnection a(server.httpPort(), "127.0.5.1"), b(server.httpPort(), "127.0.5.2");
    // Lets the server count both neighbours first, as a third connection that overtook one of them
    // would be accepted in its place.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RawConnection neighbour(server.httpPort(), "127.0.5.3");
    neighbour.send(request);
    EXPECT_EQ(neighbour.receive(2000), "");
    EXPECT_TRUE(neighbour.closedByPeer());
    // Differs from the neighbours in the third number, so it falls into another /24 with a share
    // of its own.
    RawConnection elsewhere(server.httpPort(), "127.0.6.1");
    elsewhere.send(request);
    EXPECT_EQ(statusOf(elsewhere.receive(2000)), 200);
    // A connection within the share is still answered after a neighbour was turned away.
    a.send(request);
    EXPECT_EQ(statusOf(a.receive(2000)), 200);
}

TEST_P(Limits, AClientAtItsShareLeavesEveryOtherClientServed) {
    LiveServer server(
        on(testsupport::withArgs({"--max-client-connections", "3", "--first-byte-timeout", "30",
                                  "--idle-timeout", "30", "--read-timeout", "30"})));
    const std::string request =
        "GET /game/leaderboard/scores.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
        // One of the three goes to the TLS port, so the limit is reached only if both ports count
        // towards the same share. None of them names a source address, so they all come from the
        // same one.
        held.push_back(
            std::make_unique<RawConnection>(i == 0 ? server.httpsPort() : server.httpPort()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Its next connection is closed at once, on either port ...
    RawConnection surplus(server.httpPort());
    surplus.send(request);
    EXPECT_EQ(surplus.receive(2000), "");
    EXPECT_TRUE(surplus.closedByPeer());
    // The connection is closed before any answer, so the client reports a transport error and
    // there is no status to check.
    EXPECT_FALSE(Client(server).https("/games/Varnholt/shootout_plexa_newbox.php").error.empty());
    // ... while other addresses are served on both.
    RawConnection other(server.httpPort(), "127.0.0.2");
    other.send(request);
    EXPECT_EQ(statusOf(other.receive(2000)), 200);
    EXPECT_EQ(
        Client(server)
            .https("/games/Varnholt/shootout_plexa_newbox.php", servertest::sentFrom("127.0.0.3"))
            .body,
        "yes");
    // The held connections still work, and each one given back makes room again.
    held[1]->send(request);
    // This one is on the plain port, where the raw request can be understood; the first one held
    // is on the TLS port and has never begun a handshake.
    EXPECT_EQ(statusOf(held[1]->receive(2000)), 200);
    // Drops the client's end too, and the pause after it lets the server take the connection off
    // the count before the next one arrives.
    held.erase(held.begin() + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RawConnection again(server.httpPort());
    again.send(request);
    EXPECT_EQ(statusOf(again.receive(2000)), 200);
}

TEST_P(Limits, FewDescriptorsShrinkTheTableAndNeverTheDatabase) {
    // The server under a low descriptor limit, hard and soft, as a small container gives it.
    testsupport::TempDir dir;
    // A small script stands in for the server binary. It sets the limit and then uses exec, so the
    // server keeps the script's process id and the signals and exit status of the test reach the
    // server itself.
    const auto wrapper = dir.path() / "limited";
    {
        // The inner scope closes the file, which must be fully written and no longer open for
        // writing when it is run.
        std::ofstream out(wrapper);
        out << "#!/bin/sh\nulimit -n 160\nexec '" << VARNHOLT_SERVER_BIN << "' \"$@\"\n";
    }
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    auto options = on(testsupport::withArgs(
        {"--content-dir", LiveServer::sharedContent(VARNHOLT_SERVER_BIN).string(),
         "--first-byte-timeout", "30", "--idle-timeout", "30", "--threads", "2"}));
    options.binary = wrapper;
    LiveServer server(options);
    const auto out = server.standardOutput();
    const auto said = out.find("descriptors: limit 160,");
    ASSERT_NE(said, std::string::npos) << out;
    const auto most = out.find(" connections at most, below --max-connections 1024", said);
    ASSERT_NE(most, std::string::npos) << out;
    // Reads the number just before the phrase: in "... 90 connections at most" the search goes
    // back from the 0 to the space before the 9, and stoi starts right after it.
    const int cap = std::stoi(out.substr(out.rfind(' ', most - 1) + 1));
    EXPECT_GT(cap, 10);

    // More idle connections than the table holds, from addresses in many prefixes, while
    // requests that need the database keep every pool connection busy.
    std::vector<std::unique_ptr<RawConnection>> idle;
    // Every address lies in a /24 of its own, so the table fills up before any prefix share does.
    // Each connection costs the server a descriptor, so the cap is below 160 and the number stays
    // a valid part of an address.
    for (int i = 0; i < cap + 20; ++i) {
        idle.push_back(std::make_unique<RawConnection>(
            server.httpPort(), ("127.1." + std::to_string(i) + ".1").c_str()));
    }
    std::atomic<int> served{0}, failed{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 16; ++t) {
        clients.emplace_back([&, t] {
            Client c(server);
            for (int i = 0; i < 10; ++i) {
                // Odd rounds read the history and even rounds write a slot, so reads and writes
                // overlap. The threads spread over five slots, and each write has a score of its
                // own.
                const auto reply = i % 2
                                       ? c.http("/game/leaderboard/history.php")
                                       : c.http("/game/leaderboard/slot" + std::to_string(t % 5) +
                                                ".php?name=Few*Kai*" + std::to_string(t * 100 + i));
                // The threads only count, and the checks follow after the join: 16 threads with 10
                // requests each make the 160 expected below.
                ++(reply.status == 200 ? served : failed);
            }
        });
    }
    for (auto& t : clients) t.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(served, 160);
    // The server's error output must be quiet as well, since trouble can be noted there even when
    // the client got its 200.
    EXPECT_EQ(server.standardError().find("failed"), std::string::npos) << server.standardError();
}

TEST_P(Limits, ANewConnectionHasAShortDeadlineForItsFirstByte) {
    // The other two timeouts are set to 30 seconds, so a close within the six seconds checked
    // below can only come from the first-byte deadline.
    LiveServer server(on(testsupport::withArgs(
        {"--first-byte-timeout", "1", "--idle-timeout", "30", "--read-timeout", "30"})));
    RawConnection silentHttp(server.httpPort());
    RawConnection silentHttps(server.httpsPort());
    RawConnection stalledHandshake(server.httpsPort());
    // The five bytes are a TLS record header: a handshake record announcing 0x00c8, or 200, bytes
    // that never follow. Starting a handshake must not count as sending a request.
    stalledHandshake.send(std::string("\x16\x03\x01\x00\xc8", 5));  // a record that never ends
    RawConnection served(server.httpPort());
    served.send("GET /game/leaderboard/scores.php HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto start = std::chrono::steady_clock::now();
    // The three deadlines run side by side, so waiting for the connections one after another still
    // takes about as long as the slowest of them.
    for (auto* conn : {&silentHttp, &silentHttps, &stalledHandshake}) {
        EXPECT_EQ(conn->receive(8000), "");
        EXPECT_TRUE(conn->closedByPeer());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
    // Once a request has come, the connection may idle for the idle timeout.
    EXPECT_EQ(statusOf(served.receive(1500)), 200);
    // By now more than a second has passed since it was opened, so still being open shows that the
    // first-byte deadline ended with the request.
    EXPECT_FALSE(served.closedByPeer());
}
TEST_P(AccessLog, EveryAnswerTheClientHasIsInTheLogAfterAKill) {
    LiveServer server(on());
    RawConnection conn(server.httpPort());
    constexpr int requests = 50;
    for (int i = 0; i < requests; ++i) {
        conn.send("GET /game/leaderboard/scores.php HTTP/1.1\r\nHost: x\r\n\r\n");
        std::string reply;
        // The next request goes out only when this text has arrived, which the loop takes as the
        // sign of a whole answer. At the kill, then, the client holds every answer it asked for.
        while (reply.find("7500") == std::string::npos) {
            const auto more = conn.receiveSome();
            // Nothing more to read means that the connection ended or stalled; leaving the test
            // here keeps the loop from spinning forever.
            ASSERT_FALSE(more.empty()) << "no whole answer";
            reply += more;
        }
    }
    // SIGKILL cannot be caught, so the server gets no chance to flush anything on its way out.
    // Lines still held in its own memory would be lost and missing from the count.
    ASSERT_EQ(server.kill(), 128 + SIGKILL);
    const auto log = testsupport::readFile(server.dataDir() / "access.log");
    // Counting line ends also catches a last line that was only partly written.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), requests);
    EXPECT_NE(log.find(" GET \"/game/leaderboard/scores.php\" 200 24 "), std::string::npos) << log;
}
TEST_P(Tls, TheGeneratedCertificateIsTrustedForLocalhostAndLoopback) {
    LiveServer server(on());
    ASSERT_TRUE(std::filesystem::exists(server.certificate()));
    EXPECT_EQ(server.certificate(), server.dataDir() / "tls" / "cert.pem");
    EXPECT_NE(server.standardOutput().find(server.certificate().string()), std::string::npos);
    const auto path = "/games/Varnholt/shootout_plexa_newbox.php";
    const auto port = std::to_string(server.httpsPort());
    // The certificate has to match both by address and by name, as a client compares the host in
    // its URL with the names listed inside.
    EXPECT_EQ(servertest::get("https://127.0.0.1:" + port + path, server.certificate()).body,
              "yes");
    EXPECT_EQ(servertest::get("https://localhost:" + port + path, server.certificate()).body,
              "yes");
    // Without the certificate in the trust store the client refuses: the check is real.
    EXPECT_FALSE(servertest::get("https://127.0.0.1:" + port + path, "/dev/null").error.empty());
    // The key is for the server's eyes only.
    const auto perms = std::filesystem::status(server.dataDir() / "tls" / "key.pem").permissions();
    EXPECT_EQ(perms & std::filesystem::perms::others_read, std::filesystem::perms::none);
}

// Keeps only whether the exit status was zero and drops the output, so tests that need the text
// call shell themselves.
bool succeeds(const std::string& command) { return servertest::shell(command).first == 0; }

TEST_P(Tls, TheCertificateIsALeafThatVouchesForNothingElse) {
    LiveServer server(on());
    const auto cert = server.dataDir() / "tls" / "cert.pem",
               key = server.dataDir() / "tls" / "key.pem";
    const auto [status, described] =
        servertest::shell("openssl x509 -in '" + cert.string() + "' -noout -text");
    ASSERT_EQ(status, 0) << described;
    EXPECT_NE(described.find("CA:FALSE"), std::string::npos) << described;
    EXPECT_NE(described.find("TLS Web Server Authentication"), std::string::npos);
    EXPECT_EQ(described.find("Certificate Sign"), std::string::npos);
    // The names are matched as one run of text, so an extra name between them or another order
    // fails too. OpenSSL prints ::1 written out in full.
    EXPECT_NE(described.find("DNS:localhost, IP Address:127.0.0.1, IP Address:0:0:0:0:0:0:0:1"),
              std::string::npos);
    // Whoever holds the server's key cannot make a certificate for another host that a client
    // trusting this file would take.
    testsupport::TempDir scratch;
    const auto other = (scratch.path() / "other").string();
    // Makes a key and a signing request for a foreign host; the next command signs it with the
    // server's own key and certificate. Signing works, as nothing stops the holder of a key from
    // doing it, so the refusal has to come from verification.
    ASSERT_TRUE(
        succeeds("openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "
                 "/CN=bank.example -keyout '" +
                 other + ".key' -out '" + other + ".csr'"));
    ASSERT_TRUE(succeeds("openssl x509 -req -in '" + other + ".csr' -CA '" + cert.string() +
                         "' -CAkey '" + key.string() + "' -set_serial 7 -days 1 -out '" + other +
                         ".pem'"));
    // The same command accepts the server's own certificate, which shows that the failure expected
    // next is about the signer and not about a bad file or option.
    EXPECT_TRUE(succeeds("openssl verify -CAfile '" + cert.string() + "' '" + cert.string() + "'"));
    EXPECT_FALSE(succeeds("openssl verify -CAfile '" + cert.string() + "' '" + other + ".pem'"));
}

TEST_P(Tls, ACertificateMadeAsItsOwnAuthorityIsMadeAgain) {
    testsupport::TempDir dir;
    const auto tls = dir.path() / "data" / "tls";
    std::filesystem::create_directories(tls);
    // Puts a certificate marked CA:TRUE, with its key, where the server keeps its own. This must
    // happen before the start, because that is when the server decides whether to keep the pair it
    // finds.
    ASSERT_TRUE(succeeds(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 30 "
        "-subj '/O=varnholt-server/CN=localhost' -addext basicConstraints=critical,CA:TRUE "
        "-keyout '" +
        (tls / "key.pem").string() + "' -out '" + (tls / "cert.pem").string() + "'"));
    const auto old = testsupport::readFile(tls / "cert.pem");
    LiveServer server(on(testsupport::inDataDir(dir.path() / "data")));
    EXPECT_NE(testsupport::readFile(tls / "cert.pem"), old);
    EXPECT_FALSE(succeeds("openssl x509 -in '" + (tls / "cert.pem").string() +
                          "' -noout -text | grep -q CA:TRUE"));
    // The client trusts the new file, so a good answer shows that the key and the certificate were
    // replaced together and fit each other.
    EXPECT_EQ(Client(server).https("/games/Varnholt/shootout_plexa_newbox.php").body, "yes");
}

TEST_P(Tls, OnlyForwardSecretAuthenticatedCiphersAreSpoken) {
    LiveServer server(on());
    const std::vector<std::pair<std::string, bool>> cases{
        {"ECDHE-ECDSA-AES128-GCM-SHA256", true},
        {"ECDHE-ECDSA-AES256-GCM-SHA384", true},
        {"ECDHE-ECDSA-CHACHA20-POLY1305", true},
        {"ECDHE-ECDSA-AES128-SHA", false},  // CBC
        {"ECDHE-ECDSA-AES256-SHA384", false},
        {"ECDHE-ECDSA-AES128-CCM", false},  // AEAD, but outside the profile
    };
    // Each connection offers a single cipher, so the server cannot fall back on a better one: the
    // answer arrives only if it speaks that one. Comparing with the flag checks acceptance and
    // refusal in one line.
    for (const auto& [cipher, spoken] : cases) {
        const auto reply = Client(server).https("/games/Varnholt/shootout_plexa_newbox.php",
                                                servertest::offering(cipher));
        EXPECT_EQ(reply.body == "yes", spoken) << cipher << ": " << reply.error;
    }
}

TEST_P(Shutdown, AnswersTheRequestInFlightThenExits) {
    // Costly hashing keeps a sign-in in flight while the stop signal is sent and taken; the
    // grace after the signal is the time a loaded machine may take to finish that hash.
    LiveServer server(on(testsupport::withArgs(
        {"--argon-ops", "10", "--argon-memory", "268435456", "--stop-grace", "240"})));
    Client c(server);
    ASSERT_EQ(c.https("/register.php?name=s@e.com*Stopper*secret1*Male*13-27*1*Varnholt").body,
              "ok");
    // The registration's hashing is over only once the lane says so, a moment after its answer.
    EXPECT_TRUE(servertest::reaches(server, "varnholt_hash_queue_running", 0));
    servertest::Reply reply;
    std::atomic<bool> answered{false};
    std::thread signIn([&] {
        reply = c.https("/games/Varnholt/login.php?name=Stopper*secret1*Varnholt");
        // Set only after the reply is stored. The main thread reads the flag while this one runs,
        // hence the atomic, but touches the reply only after the join.
        answered = true;
    });
    // The signal may go out only once the sign-in is being hashed, otherwise the server could stop
    // before it had any request in flight.
    EXPECT_TRUE(servertest::reaches(server, "varnholt_hash_queue_running", 1));
    ::kill(server.pid(), SIGTERM);
    // The signal is taken on the server's loop; from then on a newcomer is refused.
    bool refused = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!refused && std::chrono::steady_clock::now() < until) {
        try {
            // The constructor throws when the connection is refused, which is how the loop learns
            // that the server has stopped listening. A probe that does connect is dropped again at
            // the end of the block.
            const RawConnection probe(server.httpPort());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } catch (const std::runtime_error&) {
            refused = true;
        }
    }
    EXPECT_TRUE(refused) << "still accepting";
    // This ties the two events together: newcomers were already being refused while the sign-in
    // still had no answer.
    EXPECT_FALSE(answered) << "answered before the server stopped accepting";
    signIn.join();
    EXPECT_EQ(reply.status, 200) << reply.error << "\n" << server.standardError();
    EXPECT_NE(reply.body.find("*Stopper*1"), std::string::npos);
    // A status of 0 shows that the server ended by itself after the last answer and was not cut
    // down by the signal.
    EXPECT_EQ(server.waitForExit(std::chrono::seconds(240)), 0);
}

}  // namespace
