// Several server processes on one PostgreSQL database: what one process promises must hold
// when a peer serves the same accounts and board at the same time, and when a peer or the
// database itself goes down.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <latch>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "client.h"
#include "slot_load.h"

namespace {

using servertest::Client;
using servertest::encode;
using servertest::Reply;
using testsupport::LiveServer;

class ScaleOut : public servertest::BackendTest {};
INSTANTIATE_TEST_SUITE_P(Backends, ScaleOut, testing::Values(servertest::Backend::postgresql),
                         servertest::backendName);

std::string registration(const std::string& email, const std::string& name) {
    return "/register.php?name=" + encode(email) + "*" + name + "*secret1*Male*13-27*1*Varnholt";
}

/// One request to each server over HTTPS, sent at the same moment; their answers.
std::pair<std::string, std::string> atOnce(const Client& a, const std::string& toA, const Client& b,
                                           const std::string& toB) {
    std::latch start(2);
    std::pair<std::string, std::string> answers;
    std::thread first([&] {
        start.arrive_and_wait();
        answers.first = a.https(toA).body;
    });
    std::thread second([&] {
        start.arrive_and_wait();
        answers.second = b.https(toB).body;
    });
    first.join();
    second.join();
    return answers;
}

/// The two answers, whichever came from where.
std::set<std::string> either(const std::pair<std::string, std::string>& answers) {
    return {answers.first, answers.second};
}

std::set<std::string> lines(const std::string& text) {
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.insert(line);
    return out;
}

TEST_P(ScaleOut, AnAccountMadeOnOneProcessIsKnownToTheOther) {
    LiveServer a(on()), b(on());
    Client onA(a), onB(b);
    ASSERT_EQ(onA.https(registration("peer@e.com", "Peer")).body, "ok");
    const auto signIn = onB.https("/games/Varnholt/login.php?name=Peer*secret1*Varnholt").body;
    const auto id = signIn.substr(0, signIn.find('*'));
    EXPECT_EQ(signIn, id + "*Peer*1");
    EXPECT_EQ(onB.https(registration("other@e.com", "Peer")).body, "um");
    EXPECT_EQ(onA.https("/games/Varnholt/verify.php?name=" + id).body, "yes");
    // The operator's commands reach the shared database through its URL.
    EXPECT_EQ(servertest::admin(b, "delete-account Peer").first, 0);
    EXPECT_EQ(onA.https("/games/Varnholt/verify.php?name=" + id).body, "no");
}

TEST_P(ScaleOut, ANameOrAddressRegisteredOnBothAtOnceIsTakenOnce) {
    // Hashing that takes a while keeps both requests past the server's early look-up, so
    // that the database's constraints are what decides.
    const auto options = on(testsupport::withArgs({"--argon-memory", "33554432"}));
    LiveServer a(options), b(options);
    Client onA(a), onB(b);
    constexpr int rounds = 6;
    for (int r = 0; r < rounds; ++r) {
        const auto n = std::to_string(r);
        EXPECT_EQ(either(atOnce(onA, registration("n" + n + "a@e.com", "Racer" + n), onB,
                                registration("n" + n + "b@e.com", "Racer" + n))),
                  (std::set<std::string>{"ok", "um"}))
            << "round " << r;
        EXPECT_EQ(either(atOnce(onA, registration("e" + n + "@e.com", "MailA" + n), onB,
                                registration("e" + n + "@e.com", "MailB" + n))),
                  (std::set<std::string>{"em", "ok"}))
            << "round " << r;
    }
    servertest::Database db(a);
    EXPECT_EQ(db.query("SELECT count(*) FROM accounts"), std::to_string(2 * rounds));
}

TEST_P(ScaleOut, AResetCodeUsedOnBothAtOnceChangesThePasswordOnce) {
    LiveServer a(on()), b(on());
    Client onA(a), onB(b);
    ASSERT_EQ(onA.https(registration("reset@e.com", "Resetter")).body, "ok");
    for (int r = 0; r < 5; ++r) {
        ASSERT_EQ(onA.https("/games/Varnholt/forgotpass.php?name=reset%40e.com").body, "sent");
        const auto code = servertest::lastMail(a.dataDir() / "outbox").second;
        ASSERT_EQ(code.size(), 13u);
        const auto viaA = "ViaA" + std::to_string(r) + "x", viaB = "ViaB" + std::to_string(r) + "x";
        const auto [answerA, answerB] = atOnce(onA, "/newpass.php?name=" + viaA + "*" + code, onB,
                                               "/newpass.php?name=" + viaB + "*" + code);
        ASSERT_TRUE((answerA == "changed" && answerB == "no") ||
                    (answerA == "no" && answerB == "changed"))
            << answerA << " " << answerB;
        const auto& winner = answerA == "changed" ? viaA : viaB;
        const auto& loser = answerA == "changed" ? viaB : viaA;
        EXPECT_NE(onB.https("/games/Varnholt/login.php?name=Resetter*" + winner + "*Varnholt").body,
                  "no");
        // From an address of its own each round: repeated failures from one are paced.
        EXPECT_EQ(onA.https("/games/Varnholt/login.php?name=Resetter*" + loser + "*Varnholt",
                            servertest::sentFrom("127.0." + std::to_string(r + 2) + ".1"))
                      .body,
                  "no");
    }
}

TEST_P(ScaleOut, SlotWritesSpreadOverBothKeepTheLastOfEachSlot) {
    LiveServer a(on()), b(on());
    servertest::writeSlotsConcurrently({&a, &b});
}

TEST_P(ScaleOut, ABoardWriteOnOneProcessIsToldToTheOthers) {
    // Boards held for ten minutes: only the database's change notice can bring them up to
    // date within the test.
    const auto held = testsupport::withArgs({"--board-max-age", "600000"});
    LiveServer a(on(held)), b(on(held));
    Client onA(a), onB(b);
    ASSERT_EQ(onB.http("/game/leaderboard/scores.php").body, "1500*3000*4500*6000*7500");
    ASSERT_EQ(servertest::writeSlot(onA, 2, "Told", "Kai", "5555"), "ok");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(
        servertest::settledAnswer(onB, "/game/leaderboard/scores.php", "1500*3000*5555*6000*7500"),
        "1500*3000*5555*6000*7500");
    std::printf("a write on one process showed on the other after %.0f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
    // The operator's reset, from a process of its own, likewise.
    ASSERT_EQ(servertest::admin(a, "reset-leaderboard").first, 0);
    for (const auto* server : {&a, &b}) {
        EXPECT_EQ(servertest::settledAnswer(Client(*server), "/game/leaderboard/scores.php",
                                            "1500*3000*4500*6000*7500"),
                  "1500*3000*4500*6000*7500");
    }
}

TEST_P(ScaleOut, AKilledProcessLosesNoAcknowledgedWriteAndItsPeerServesOn) {
    LiveServer a(on()), b(on());
    std::atomic<bool> killed{false}, stop{false};
    std::mutex mutex;
    std::vector<std::string> acknowledged;
    std::atomic<int> peerFailures{0}, peerAnswersAfterKill{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; !stop; ++i) {
                const bool toPeer = i % 2 == 1;
                const bool afterKill = killed;
                const auto score = std::to_string(t * 1000000 + i);
                const auto reply = Client(toPeer ? b : a)
                                       .http("/game/leaderboard/slot" + std::to_string(i % 5) +
                                             ".php?name=Load*T" + std::to_string(t) + "*" + score);
                const bool ok = reply.status == 200 && reply.body == "ok";
                if (ok) {
                    std::lock_guard lock(mutex);
                    acknowledged.push_back(score);
                }
                if (toPeer && !ok) ++peerFailures;
                if (toPeer && ok && afterKill) ++peerAnswersAfterKill;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(a.kill(), 128 + SIGKILL);
    killed = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    stop = true;
    for (auto& t : threads) t.join();

    EXPECT_EQ(peerFailures, 0);
    EXPECT_GT(peerAnswersAfterKill, 0);
    servertest::Database db(b);
    const auto stored = lines(db.query("SELECT score FROM slot_writes"));
    ASSERT_FALSE(acknowledged.empty());
    for (const auto& score : acknowledged) EXPECT_TRUE(stored.count(score)) << score;
}

TEST_P(ScaleOut, ARestartedDatabaseFailsRequestsCleanlyThenServesAgain) {
    // A cluster of its own: restarting the shared one would cut the other tests off.
    servertest::PostgresCluster cluster;
    servertest::TestDatabase database(cluster);
    testsupport::LiveServerOptions options;
    options.database = database.url();
    LiveServer server(options);

    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<std::string> acknowledged, unclean;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            Client c(server);
            for (int i = 0; !stop; ++i) {
                const auto score = std::to_string(t * 1000000 + i);
                const bool writing = i % 2 == 0;
                const auto reply = writing
                                       ? c.http("/game/leaderboard/slot" + std::to_string(t % 5) +
                                                ".php?name=Load*T*" + score)
                                       : c.http("/game/leaderboard/scores.php");
                std::lock_guard lock(mutex);
                if (reply.status == 200 &&
                    (writing ? reply.body == "ok" : server::splitFields(reply.body).size() == 5)) {
                    if (writing) acknowledged.push_back(score);
                } else if (reply.status == 503 &&
                           reply.headers.find("Retry-After: ") != std::string::npos) {
                    ++failures;
                } else {
                    unclean.push_back(std::to_string(reply.status) + " " + reply.error + " " +
                                      reply.body);
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    cluster.restart();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    stop = true;
    for (auto& t : threads) t.join();

    // Failed requests were answered "try again shortly", never left hanging or cut off.
    EXPECT_TRUE(unclean.empty()) << unclean.front();
    Client c(server);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(
            c.http("/game/leaderboard/slot0.php?name=After*Restart*" + std::to_string(i)).body,
            "ok");
    }
    servertest::Database db(server);
    const auto stored = lines(db.query("SELECT score FROM slot_writes"));
    for (const auto& score : acknowledged) EXPECT_TRUE(stored.count(score)) << score;
    EXPECT_EQ(server.stop(), 0);
    std::printf("restart under load: %zu writes acknowledged, %d requests failed with 503\n",
                acknowledged.size(), failures.load());
}

TEST_P(ScaleOut, AnUnreachableDatabaseStopsTheStartWithOneLine) {
    testsupport::TempDir dir;
    const auto [status, out] = servertest::shell(
        "'" + std::string(VARNHOLT_SERVER_BIN) + "' --data-dir '" + (dir.path() / "data").string() +
        "' --database 'postgresql://varnholt:Secret99@127.0.0.1:1/none'");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(out.rfind("varnholt-server: cannot reach the database "
                        "postgresql://varnholt@127.0.0.1:1/none: ",
                        0),
              0u)
        << out;
    EXPECT_EQ(out.find("Secret99"), std::string::npos) << "no password in messages";
}

TEST_P(ScaleOut, ProcessesStartingTogetherOnAnEmptyContentFolderShareOnePack) {
    testsupport::TempDir shared;
    const auto pack = shared.path() / "pack";
    const auto options = on(testsupport::withArgs({"--content-dir", pack.string()}));
    std::unique_ptr<LiveServer> servers[2];
    std::string errors[2];
    std::vector<std::thread> starting;
    for (int i = 0; i < 2; ++i) {
        starting.emplace_back([&, i] {
            try {
                servers[i] = std::make_unique<LiveServer>(options);
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        });
    }
    for (auto& t : starting) t.join();
    ASSERT_TRUE(servers[0] && servers[1]) << errors[0] << errors[1];
    EXPECT_TRUE(std::filesystem::exists(pack / "pack-complete"));
    const auto png = "/content/enemies/t1.png";
    const auto first = Client(*servers[0]).https(png), second = Client(*servers[1]).https(png);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, second.body);
    EXPECT_EQ(first.body, testsupport::readFile(pack / "enemies" / "t1.png"));
}

}  // namespace
