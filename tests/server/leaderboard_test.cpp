// The five-slot leaderboard, the upload log and the test scores: round trips, many writers at
// once, and what survives a restart or a crash.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "client.h"
#include "server/passwords.h"
#include "server/query.h"
#include "slot_load.h"

namespace {

using servertest::Client;
using servertest::writeSlot;
using testsupport::LiveServer;
using testsupport::TempDir;

class Leaderboard : public servertest::BackendTest {};
INSTANTIATE_FOR_EACH_BACKEND(Leaderboard);

// The names hold what could break on the way through URL, SQL or the '*'-separated answer: spaces,
// '&', quotes, a literal "%41+", characters of several bytes, and nothing at all.
TEST_P(Leaderboard, RoundTripsAnyText) {
    LiveServer server(on());
    Client c(server);
    // The position in this list is the slot the entry is written to, so it needs one entry for
    // each of the five slots.
    const std::vector<std::pair<std::string, std::string>> names{
        {"Ann Marie", "Kai & Co"},
        {"Zoë", "Ødegård"},
        {"O'Brien\"; DROP TABLE leaderboard;--", "%41+"},
        {"日本語", "😀 x"},
        {"", ""},
    };
    for (int slot = 0; slot < 5; ++slot) {
        const auto& [player, character] = names[static_cast<std::size_t>(slot)];
        // Scores run from -100 for slot 0 to 3900 for slot 4, so a negative number makes the round
        // trip too.
        ASSERT_EQ(writeSlot(c, slot, player, character, std::to_string(-100 + slot * 1000)), "ok");
    }
    EXPECT_EQ(c.http("/game/leaderboard/scores.php").body, "-100*900*1900*2900*3900");
    // names.php answers player and character in turn, slot by slot, which makes ten fields.
    // Comparing the split list also shows that the two empty names of the last slot keep their
    // places.
    std::vector<std::string> expected;
    for (const auto& [p, ch] : names) {
        expected.push_back(p);
        expected.push_back(ch);
    }
    EXPECT_EQ(server::splitFields(c.http("/game/leaderboard/names.php").body), expected);

    // The full data is the write history, oldest first: time, slot, player, character, score.
    const auto history = server::splitFields(c.http("/game/leaderboard/history.php").body);
    // Five writes of five fields each. The seeded board leaves no entries in the history, or there
    // would be more.
    ASSERT_EQ(history.size(), 25u);
    // Fields 1 to 4 of the first write; field 0 is its time, of which only the length can be
    // foretold.
    EXPECT_EQ(std::vector<std::string>(history.begin() + 1, history.begin() + 5),
              (std::vector<std::string>{"0", "Ann Marie", "Kai & Co", "-100"}));
    EXPECT_EQ(history[0].size(), 20u);  // 2026-12-23T09:00:00Z

    // The old test client's write goes to the best slot and its read shows all five.
    ASSERT_EQ(c.http("/game/leaderboard/game_input5.php?name=TESTENTRY*QA*99999").body, "ok");
    // game_output.php has three fields for each slot, so index 12 is 4 * 3, the player of slot 4:
    // game_input5.php writes the last slot.
    EXPECT_EQ(server::splitFields(c.http("/game/leaderboard/game_output.php").body)[12],
              "TESTENTRY");
}

TEST_P(Leaderboard, AnAnswerAfterAnAcknowledgedWriteHoldsIt) {
    // The board is served from memory; a long age limit shows that it is the write itself,
    // not the age, that brings the board up to date, on whichever thread the read lands.
    LiveServer server(on(testsupport::withArgs({"--board-max-age", "600000"})));
    std::vector<std::thread> writers;
    std::atomic<int> checked{0};
    for (int slot = 0; slot < 5; ++slot) {
        // slot is captured by value because the loop goes on changing its variable while the
        // threads run. The rest is captured by reference, which holds because the threads are
        // joined before the test goes on.
        writers.emplace_back([&, slot] {
            Client c(server);
            for (int i = 1; i <= 30; ++i) {
                // Each slot has one writer and each write a score of its own, such as 2007 for the
                // seventh write to slot 2. An answer that lags by even one write therefore shows a
                // different number.
                const auto score = std::to_string(slot * 1000 + i);
                // A failed ASSERT leaves only this thread's function; the missing checks then show
                // in the total after the join.
                ASSERT_EQ(writeSlot(c, slot, "W", "Kai", score), "ok");
                const auto paths = {"/game/leaderboard/scores.php",
                                    "/game/leaderboard/game_output.php"};
                for (const char* path : paths) {
                    const auto fields = server::splitFields(c.http(path).body);
                    // scores.php has five fields, one for each slot, while game_output.php has
                    // three for each slot with the score last. For slot 2 that gives index 2 or 2
                    // * 3 + 2 = 8.
                    const std::size_t at = fields.size() == 5 ? slot : slot * 3 + 2;
                    ASSERT_GT(fields.size(), at);
                    EXPECT_EQ(fields[at], score) << path;
                    ++checked;
                }
            }
        });
    }
    for (auto& t : writers) t.join();
    // Five slots, 30 writes each, two paths read after each write.
    EXPECT_EQ(checked, 300);
    // A write that another process makes is seen only once the board is read again.
    servertest::Database db(server);
    // This goes straight to the database, so the server is not told. It goes on answering 30, the
    // last score written to slot 0 through it, because the age limit is far off.
    db.query("UPDATE leaderboard SET score = 7 WHERE slot = 0");
    EXPECT_EQ(server::splitFields(Client(server).http("/game/leaderboard/scores.php").body)[0],
              "30");
}

TEST_P(Leaderboard, ConcurrentSlotWritesAllLand) {
    LiveServer server(on());
    // The helper drives the load and takes a list of servers; here the list holds one. What
    // follows looks at the database it leaves behind.
    servertest::writeSlotsConcurrently({&server});
    servertest::Database db(server);
    if (GetParam() == servertest::Backend::sqlite) {
        EXPECT_EQ(db.query("PRAGMA integrity_check"), "ok");
    }
    // Writes replace the row of their slot, so the table still has five rows however many writes
    // there were.
    EXPECT_EQ(db.query("SELECT count(*) FROM leaderboard"), "5");
}

// Three servers take turns on one data folder. Each block ends its server before the next one
// starts, first by a stop signal and then by a kill.
TEST_P(Leaderboard, RestartAndCrashKeepEverything) {
    TempDir dir;
    const auto data = dir.path() / "data";
    std::string signIn;
    {
        LiveServer server(on(testsupport::inDataDir(data)));
        Client c(server);
        ASSERT_EQ(c.https("/register.php?name=r@e.com*Restart*secret1*Male*13-27*1*Varnholt").body,
                  "ok");
        signIn = c.https("/games/Varnholt/login.php?name=Restart*secret1*Varnholt").body;
        ASSERT_EQ(writeSlot(c, 2, "Before", "Stop", "5000"), "ok");
        ASSERT_EQ(c.http("/games/Varnholt/lastUpload.php?name=77*x*Kai").body, "ok");
        const auto hash = server::md5Hex("Keep5Varnholtkey");
        ASSERT_EQ(c.http("/plexa_test/addscore.php?name=Keep&score=5&hash=" + hash).body, "ok");
        EXPECT_EQ(server.stop(), 0) << "a stop signal ends the server cleanly";
    }
    {
        LiveServer server(on(testsupport::inDataDir(data)));
        Client c(server);
        EXPECT_EQ(c.https("/games/Varnholt/login.php?name=Restart*secret1*Varnholt").body, signIn);
        // Only slot 2 differs from the seeded scores, so starting on existing data does not seed
        // the board over it.
        EXPECT_EQ(c.http("/game/leaderboard/scores.php").body, "1500*3000*5000*6000*7500");
        EXPECT_EQ(c.http("/plexa_test/display.php").body, "Keep*5");
        // What was acknowledged before a crash is there after it.
        ASSERT_EQ(writeSlot(c, 0, "Before", "Crash", "100"), "ok");
        // SIGKILL cannot be caught, so no shutdown code runs. What the next server finds must have
        // been stored before the write was answered. The expected status is 128 + 9 = 137, as a
        // shell reports it.
        EXPECT_EQ(server.kill(), 128 + SIGKILL);
    }
    {
        LiveServer server(on(testsupport::inDataDir(data)));
        Client c(server);
        // 100 in slot 0 comes from the killed server and 5000 in slot 2 from the one before it.
        EXPECT_EQ(c.http("/game/leaderboard/scores.php").body, "100*3000*5000*6000*7500");
        EXPECT_EQ(c.http("/game/leaderboard/names.php").body,
                  "Before*Crash*Mira*Brynn*Before*Stop*Jorund*Dagny*Varn*Eskil");
        servertest::Database db(server);
        EXPECT_EQ(db.query("SELECT score, account_id, character FROM upload_reports"), "77|x|Kai");
    }
}

TEST_P(Leaderboard, AdminCommandsWorkBesideTheRunningServer) {
    LiveServer server(on());
    Client c(server);
    auto admin = [&](const std::string& args) { return servertest::admin(server, args); };
    ASSERT_EQ(writeSlot(c, 4, "Top", "Kai", "99999"), "ok");
    auto [status, out] = admin("show-leaderboard");
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("99999"), std::string::npos) << out;
    EXPECT_EQ(admin("reset-leaderboard").first, 0);
    // The board the server holds in memory follows within its age limit (1 s by default).
    EXPECT_EQ(
        servertest::settledAnswer(c, "/game/leaderboard/scores.php", "1500*3000*4500*6000*7500"),
        "1500*3000*4500*6000*7500");
    // The reset clears the write history along with the scores; the write to slot 4 above had put
    // an entry there.
    EXPECT_EQ(c.http("/game/leaderboard/history.php").body, "");

    // Unlike the board, this setting is expected to show in the very next answer, so there is no
    // waiting here.
    EXPECT_EQ(admin("set-newbox no").first, 0);
    EXPECT_EQ(c.https("/games/Varnholt/shootout_plexa_newbox.php").body, "no");
    // A value the command refuses must leave the stored one as it was, which the next request
    // confirms.
    EXPECT_NE(admin("set-newbox maybe").first, 0);
    EXPECT_EQ(c.https("/games/Varnholt/shootout_plexa_newbox.php").body, "no");

    ASSERT_EQ(c.https("/register.php?name=l@e.com*Listed*secret1*Male*13-27*1*Varnholt").body,
              "ok");
    std::tie(status, out) = admin("list-accounts");
    EXPECT_NE(out.find("Listed"), std::string::npos) << out;
    EXPECT_EQ(out.find("argon"), std::string::npos) << "hashes stay in the database";
    EXPECT_NE(admin("delete-account Nobody").first, 0);
}

}  // namespace
