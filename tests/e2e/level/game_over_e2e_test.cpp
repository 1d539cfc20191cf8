// Game over against a live server: the score the panel shows is the score the
// leaderboard component and the upload log receive, and the best score saved.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/live_server.h"
#include "support/run_game.h"

using namespace testing_support;

namespace {

/// The scores of the upload reports the server stored, oldest first.
std::vector<int> storedReports(const std::filesystem::path& database) {
    std::vector<int> scores;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return scores;
    }
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT score FROM upload_reports ORDER BY id", -1, &query,
                           nullptr) == SQLITE_OK)
        while (sqlite3_step(query) == SQLITE_ROW) scores.push_back(sqlite3_column_int(query, 0));
    sqlite3_finalize(query);
    sqlite3_close(db);
    return scores;
}

/// The lines that `print` wrote, without the quotes of a text.
std::vector<std::string> printedLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
            line = line.substr(1, line.size() - 2);
        lines.push_back(line);
    }
    return lines;
}

TEST(GameOver, TheScoreShownIsTheScoreSentAndTheBestSaved) {
    testsupport::LiveServer server;
    TempDir dir;
    const std::vector<std::string> env{
        "VARNHOLT_HTTPS_BASE=" + server.httpsUrl(), "VARNHOLT_HTTP_BASE=" + server.httpUrl(),
        "VARNHOLT_CA_FILE=" + shellQuote(server.certificate().string())};
    // Standing still on the last heart: the first enemy that lands ends the
    // game, in a contact, between two frames' score steps.
    auto r = runScript(dir, R"(
        frames 2
        set Player.PlayerMovement.HP 1
        frames 600
        expect Player.PlayerMovement.HP 0
        settle
        print "Game Over Score".Text.text
        print SceneHandler.ScoreUploading.score
        click "Main Menu Button"
        frames 2
    )",
                       {"--scene", "City"}, env);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    auto lines = printedLines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    const std::string shown = lines[0];
    ASSERT_GT(std::stoi(shown), 0) << "the game ran a while";
    EXPECT_EQ(lines[1], shown) << "handed to the leaderboard component";

    auto reports = storedReports(server.dataDir() / "varnholt.db");
    ASSERT_EQ(reports.size(), 1u) << "one last-upload report";
    EXPECT_EQ(std::to_string(reports[0]), shown) << "the score the upload log stored";

    auto saved = runProgram(VARNHOLT_BIN,
                            {"save", "show", (dir.path() / "data" / "Varnholt.data").string()});
    EXPECT_NE(saved.out.find("highestScore: " + shown + "\n"), std::string::npos) << saved.out;
}

}  // namespace

namespace {

// A game ended without the menu's buttons keeps its best score all the same: closed
// at the game-over panel, or stopped by a signal with a best that nothing saved yet.
TEST(GameOver, TheBestScoreOutlivesAGameThatIsClosedOrStopped) {
    {
        TempDir dir;
        auto r = runScript(dir, R"(
            frames 2
            set Player.PlayerMovement.HP 1
            frames 900
            expect Player.PlayerMovement.HP 0
            print "Game Over Score".Text.text
            quit
        )",
                           {"--scene", "City"});
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        auto lines = printedLines(r.out);
        ASSERT_EQ(lines.size(), 1u) << r.out;
        auto saved = runProgram(VARNHOLT_BIN,
                                {"save", "show", (dir.path() / "data" / "Varnholt.data").string()});
        EXPECT_NE(saved.out.find("highestScore: " + lines[0] + "\n"), std::string::npos)
            << saved.out;
    }
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        const std::filesystem::path script = dir.path() / "script.txt", out = dir.path() / "out";
        std::ofstream(script) << "frames 2\nset SceneHandler.SceneHandler.highScore 4321\n"
                                 "print SceneHandler.SceneHandler.highScore\nseconds 10000000\n";
        const std::string data = (dir.path() / "data").string();
        const pid_t game = ::fork();
        if (game == 0) {
            ::freopen(out.c_str(), "w", stdout);
            ::freopen("/dev/null", "w", stderr);
            ::execl(VARNHOLT_BIN, VARNHOLT_BIN, "--headless", "--scene", "Menu", "--data-dir",
                    data.c_str(), "--script", script.c_str(), nullptr);
            ::_exit(127);
        }
        ASSERT_GT(game, 0);
        // Stopped once the best is in the record, and nothing has saved it.
        for (int i = 0; i < 1000 && slurp(out).find("4321") == std::string::npos; ++i)
            ::usleep(10000);
        ::kill(game, signal);
        int status = 0;
        ::waitpid(game, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the game ended by itself";
        auto saved = runProgram(VARNHOLT_BIN,
                                {"save", "show", (dir.path() / "data" / "Varnholt.data").string()});
        EXPECT_NE(saved.out.find("highestScore: 4321\n"), std::string::npos) << saved.out;
    }
}

}  // namespace
