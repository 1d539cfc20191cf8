// The real game against a live varnholt-server: a signed-in player boots to the
// menu, the bot plays the level, the game ends with a score between the third and
// the second best, and back in the menu the leaderboard panel shows the server's
// new board, which the server's operator command shows as well. And the test
// clients' own scene, with a shared key given to both sides.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>

#include "support/live_server.h"
#include "support/run_game.h"

using namespace testing_support;

namespace {

/// The lines of the output: what the script's `print`s wrote, in order.
std::vector<std::string> lines(const std::string& out) {
    std::vector<std::string> values;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) values.push_back(line);
    return values;
}

/// Registers annie on `server` and leaves her signed in in `dir`'s save.
void signInAnnie(const testsupport::LiveServer& server, const TempDir& dir) {
    const auto curl = [&](const std::string& pathAndQuery) {
        return runProgram("curl", {"-s", "--cacert", server.certificate().string(),
                                   server.httpsUrl() + pathAndQuery})
            .out;
    };
    ASSERT_EQ(curl("/register.php?name=ann%40mail.com*annie*secret1*Female*13-27*0*Varnholt"),
              "ok");
    const std::string reply = curl("/games/Varnholt/login.php?name=annie*secret1*Varnholt");
    const std::string id = reply.substr(0, reply.find('*'));
    ASSERT_FALSE(id.empty()) << reply;
    const auto save = dir.path() / "data" / "Varnholt.data";
    std::filesystem::create_directories(save.parent_path());
    ASSERT_EQ(
        runProgram(VARNHOLT_BIN, {"save", "write", save.string(), "--id", id, "--name", "annie"})
            .status,
        0);
}

/// The server's board as its operator command prints it.
std::string showLeaderboard(const testsupport::LiveServer& server) {
    const RunResult board =
        runProgram(VARNHOLT_SERVER_BIN,
                   {"admin", "--data-dir", server.dataDir().string(), "show-leaderboard"});
    EXPECT_EQ(board.status, 0) << board.err;
    return board.out;
}

TEST(GameOverEndToEnd, AGoodScoreTakesItsPlaceOnTheServerAndInTheMenu) {
    testsupport::LiveServer server;
    TempDir dir("varnholt-leaderboard");
    ASSERT_NO_FATAL_FAILURE(signInAnnie(server, dir));

    // The server starts with 1500, 3000, 4500, 6000 and 7500. The bot plays for a
    // while (D, which runs right, writes no test entry in the level); then the
    // score is set between 4500 and 6000 and the last hit lands.
    const auto shot = dir.path() / "leaderboard.png";
    RunResult run = runScript(dir,
                              fmt::format(R"(
        until Menu 300
        frames 2
        click PlayButton
        until City 30
        key D down
        seconds 8
        key D up
        set Player.PlayerMovement.score 5000.5
        frames 1
        set Player.PlayerMovement.HP 1
        call Player.PlayerMovement.GameOver
        settle
        expect-log Greater than 2
        expect-log Finish.
        print Player.PlayerMovement.scoreInt
        click "Main Menu Button"
        until Menu 30
        frames 2
        click LeaderboardButton
        settle
        frames 2
        screenshot "{}"
        print "Board Rank 1".Text.text
        print "Board Player 1".Text.text
        print "Board Score 1".Text.text
        print "Board Player 2".Text.text
        print "Board Score 2".Text.text
        print "Board Player 3".Text.text
        print "Board Character 3".Text.text
        print "Board Score 3".Text.text
        print "Board Player 4".Text.text
        print "Board Score 4".Text.text
        print "Board Player 5".Text.text
        print "Board Score 5".Text.text
    )",
                                          shot.string()),
                              {"--autoplay"}, server.gameEnvironment());
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    const std::vector<std::string> printed = lines(run.out);
    ASSERT_EQ(printed.size(), 13u) << run.out;
    const std::string score = printed[0];
    const int value = std::stoi(score);
    ASSERT_GT(value, 4500);
    ASSERT_LT(value, 6000);
    const std::string quoted = fmt::format("\"{}\"", score);
    EXPECT_EQ(printed,
              (std::vector<std::string>{score, "\"1.\"", "\"Varn\"", "\"7500\"", "\"Jorund\"",
                                        "\"6000\"", "\"annie\"", "\"Aldo\"", quoted, "\"Tess\"",
                                        "\"4500\"", "\"Mira\"", "\"3000\""}));

    const std::string expected = fmt::format(
        "{:<4}  {:>11}  {:<20}  {}\n"
        "{:<4}  {:>11}  {:<20}  {}\n"
        "{:<4}  {:>11}  {:<20}  {}\n"
        "{:<4}  {:>11}  {:<20}  {}\n"
        "{:<4}  {:>11}  {:<20}  {}\n"
        "{:<4}  {:>11}  {:<20}  {}\n",
        "slot", "score", "player", "character", 4, 7500, "Varn", "Eskil", 3, 6000, "Jorund",
        "Dagny", 2, value, "annie", "Aldo", 1, 4500, "Tess", "Cato", 0, 3000, "Mira", "Brynn");
    EXPECT_EQ(showLeaderboard(server), expected);
    EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST(GameOverEndToEnd, EachGameTakesItsOwnPlaceAndAGameHandedOverAgainNone) {
    // Two games end with the same score, player and character; the first is
    // handed over a second time through the content store's gate.
    testsupport::LiveServer server;
    TempDir dir("varnholt-leaderboard-twice");
    ASSERT_NO_FATAL_FAILURE(signInAnnie(server, dir));
    const std::string endGame = R"(
        settle
        set Player.PlayerMovement.score 5000.5
        set Player.PlayerMovement.HP 1
        call Player.PlayerMovement.GameOver
        settle
    )";
    RunResult run =
        runScript(dir, "until Menu 300\nframes 2\nclick PlayButton\nuntil City 30\n" + endGame + R"(
        call SceneHandler.ServerCommand.Upload
        settle
        expect-log The leaderboard already holds this score.
        click "Retry Button"
        until City 30
    )" + endGame,
                  {}, server.gameEnvironment());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string expected = fmt::format(
        "{:<4}  {:>11}  {:<20}  {}\n"
        "{:<4}  {:>11}  {:<20}  {}\n"
        "{:<4}  {:>11}  {:<20}  {}\n"
        "{:<4}  {:>11}  {:<20}  {}\n"
        "{:<4}  {:>11}  {:<20}  {}\n"
        "{:<4}  {:>11}  {:<20}  {}\n",
        "slot", "score", "player", "character", 4, 7500, "Varn", "Eskil", 3, 6000, "Jorund",
        "Dagny", 2, 5000, "annie", "Aldo", 1, 5000, "annie", "Aldo", 0, 4500, "Tess", "Cato");
    EXPECT_EQ(showLeaderboard(server), expected);
}

TEST(TestClientsEndToEnd, TheirSceneWritesOnDReadsOnFAndSignsWithTheGivenKey) {
    testsupport::LiveServer server(testsupport::withArgs({"--shared-key", "Otherwords"}));
    TempDir dir("varnholt-test-clients");
    std::vector<std::string> env = server.gameEnvironment();
    env.push_back("VARNHOLT_SHARED_KEY=Otherwords");
    RunResult run = runScript(dir, R"(
        frames 2
        key D down
        key F down
        frames 1
        key D up
        key F up
        settle
        expect-log Done.1
        print "Leaderboard Test".test.num
    )",
                              {"--scene", "Leaderboard Test"}, env);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\"Rook\""), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("There was an error posting the high score"), std::string::npos)
        << run.err;
    const auto get = [&](const std::string& path) {
        return runProgram("curl", {"-s", server.httpUrl() + path}).out;
    };
    EXPECT_EQ(get("/plexa_test/display.php"), "Probe*2");
    EXPECT_NE(get("/game/leaderboard/game_output.php").find("TESTENTRY*QA*99999"),
              std::string::npos);
}

}  // namespace
