// Replays through the real binary: a bot's game, scripted games with every kind
// of input and a game in the window at the frame times of a real clock are
// recorded and played back headless with every state hash matching and the same
// score, kills and game time; a file that does not fit is refused with its
// reason before anything is played; the data folder keeps the last 20.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <set>

#include "platform/files/replay.h"
#include "scripted_games.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

using namespace testing_support;
using replay_games::kScriptedGames;
using replay_games::ScriptedGame;
using Kind = engine::InputEvent::Kind;

namespace {

struct Summary {
    double gameTime = -1;
    long score = -1, kills = -1, shots = -1, objects = -1, games = -1;
    std::string ending;
};

/// The bot's summary line in `out`.
Summary summaryIn(const std::string& out) {
    Summary s;
    std::size_t at = out.find("autoplay: game time ");
    if (at == std::string::npos) return s;
    char ending[32] = {};
    std::sscanf(out.c_str() + at,
                "autoplay: game time %lf s, score %ld, kills %ld, shots %ld, objects %ld, games "
                "%ld, %31[a-z ]",
                &s.gameTime, &s.score, &s.kills, &s.shots, &s.objects, &s.games, ending);
    s.ending = ending;
    return s;
}

const char* kMatched = "every state hash matched";

std::string lineWith(const std::string& text, const std::string& start) {
    std::size_t at = text.find(start);
    return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
}

RunResult playBack(const std::filesystem::path& replay, std::vector<std::string> more = {},
                   const std::vector<std::string>& env = {}) {
    std::vector<std::string> args = {"--replay", replay.string()};
    args.insert(args.end(), more.begin(), more.end());
    return runProgram(VARNHOLT_BIN, args, env);
}

engine::Replay decoded(const std::filesystem::path& file) {
    std::string error;
    auto replay = engine::decodeReplay(slurp(file), &error);
    EXPECT_TRUE(replay) << error;
    return replay ? *replay : engine::Replay{};
}

unsigned modeOf(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

TEST(ReplayEndToEnd, TheBotsGamePlaysBackExactly) {
    TempDir dir("varnholt-replay");
    const auto file = dir.path() / "bot.replay";
    RunResult bot = runProgram(
        VARNHOLT_BIN, {"--headless", "--autoplay", "--scene", "City", "--seed", "7", "--data-dir",
                       (dir.path() / "data").string(), "--record", file.string()});
    ASSERT_EQ(bot.status, 0) << bot.err;
    const Summary original = summaryIn(bot.out);
    ASSERT_EQ(original.ending, "game over") << bot.out;
    ASSERT_GT(original.kills, 0);

    RunResult played = playBack(file, {"--headless"});
    ASSERT_EQ(played.status, 0) << played.out << played.err;
    EXPECT_NE(played.out.find(kMatched), std::string::npos) << played.out;
    const Summary back = summaryIn(played.out);
    EXPECT_EQ(back.gameTime, original.gameTime);
    EXPECT_EQ(back.score, original.score);
    EXPECT_EQ(back.kills, original.kills);
    // Shots: the bot counts as it plays, the replay after each frame; they may
    // part by a shot at the ends, so the replay checks its own recorded count.
    EXPECT_EQ(back.games, 1);
    EXPECT_EQ(back.ending, "game over");
    // It played the level alone: no request to any server was even tried.
    EXPECT_EQ(played.err.find("Error in "), std::string::npos) << played.err;
}

TEST(ReplayEndToEnd, ScriptedGamesWithEveryKindOfInputPlayBackExactly) {
    for (const ScriptedGame& game : kScriptedGames) {
        SCOPED_TRACE(game.name);
        TempDir dir("varnholt-replay");
        const auto file = dir.path() / "game.replay";
        RunResult r = runScript(dir, game.script,
                                {"--scene", "Loading", "--two-players", "--record", file.string()});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const long score =
            std::atol(r.out.substr(r.out.find_last_of('\n', r.out.size() - 2) + 1).c_str());
        // The game ended, and its replay went to the data folder as well.
        const std::string log = slurp(dir.path() / "data" / "varnholt.log");
        EXPECT_NE(log.find("Replay of this game: " + (dir.path() / "data" / "replays").string()),
                  std::string::npos)
            << log;
        engine::Replay recorded = decoded(file);
        EXPECT_EQ(recorded.outcome["ending"], "game over");
        EXPECT_EQ(recorded.header["setting.two-players"], "1");
        std::set<Kind> kinds;
        for (const auto& frame : recorded.frames)
            for (const auto& e : frame.events) kinds.insert(e.kind);
        // Headless, touches press the buttons: the presses come from the touches.
        EXPECT_EQ(kinds, game.kinds);
        EXPECT_GT(recorded.frames.size(), 150u);

        RunResult played = playBack(file, {"--headless"});
        EXPECT_EQ(played.status, 0) << played.out << played.err;
        EXPECT_NE(played.out.find(kMatched), std::string::npos) << played.out;
        const Summary back = summaryIn(played.out);
        EXPECT_EQ(back.score, score);
        EXPECT_EQ(back.ending, "game over");
        EXPECT_EQ(std::to_string(back.kills), recorded.outcome["kills"]);
    }
}

TEST(ReplayEndToEnd, AGameChangedBesideItsInputIsReportedWhereItFirstDiffers) {
    // A script that writes the game's fields directly does what no input does:
    // the playback goes otherwise from there, and says where.
    TempDir dir("varnholt-replay");
    const auto file = dir.path() / "game.replay";
    RunResult r = runScript(dir, R"(
        frames 400
        set Player.PlayerMovement.score 5000
        frames 400
    )",
                            {"--scene", "City", "--autoplay", "--record", file.string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    RunResult played = playBack(file, {"--headless"});
    EXPECT_EQ(played.status, 1) << played.out;
    EXPECT_EQ(lineWith(played.out, "replay: "),
              "replay: the game state first differs from the recording at frame 600 of 800 (it "
              "still matched at frame 300)");
}

TEST(ReplayEndToEnd, AGameInTheWindowAtTheClocksFrameTimesPlaysBackHeadlessAndInTheWindow) {
    TempDir dir("varnholt-replay");
    const auto file = dir.path() / "window.replay";
    const std::vector<std::string> dummy = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    RunResult r =
        runProgram(VARNHOLT_BIN,
                   {"--windowed", "--autoplay", "--scene", "City", "--frames", "150", "--data-dir",
                    (dir.path() / "data").string(), "--record", file.string()},
                   dummy);
    ASSERT_EQ(r.status, 0) << r.err;
    engine::Replay recorded = decoded(file);
    ASSERT_EQ(recorded.frames.size(), 150u);
    EXPECT_EQ(recorded.outcome["ending"], "stopped");
    std::set<double> times;
    for (const auto& frame : recorded.frames) times.insert(frame.deltaTime);
    EXPECT_GT(times.size(), 5u) << "frame times from the clock";

    RunResult headless = playBack(file, {"--headless"});
    EXPECT_EQ(headless.status, 0) << headless.out << headless.err;
    EXPECT_NE(headless.out.find(kMatched), std::string::npos) << headless.out;
    RunResult window = playBack(file, {"--windowed", "--frames", "1"}, dummy);
    EXPECT_EQ(window.status, 0) << window.out << window.err;
    EXPECT_EQ(lineWith(window.out, "replay: "), lineWith(headless.out, "replay: "));
    EXPECT_EQ(lineWith(window.out, "autoplay: "), lineWith(headless.out, "autoplay: "));
}

TEST(ReplayEndToEnd, AFileThatDoesNotFitIsRefusedWithItsReasonBeforeAnythingIsPlayed) {
    TempDir dir("varnholt-replay");
    const auto good = dir.path() / "good.replay";
    RunResult r = runScript(dir, "frames 320\n", {"--scene", "City", "--record", good.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = slurp(good);
    auto write = [&](const char* name, const std::string& content) {
        auto path = dir.path() / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    };
    auto sealed = [](std::string body) {
        std::uint64_t h = engine::StateHash().add(body).value();
        for (int i = 0; i < 8; ++i) body.push_back(char(h >> (8 * i)));
        return body;
    };
    std::string flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x40;
    std::string newer = bytes.substr(0, bytes.size() - 8);
    newer[16] = 7;
    engine::Replay other = decoded(good);
    other.header["game-version"] = "0.0.9 (0123456789ab)";
    const std::string checksum = "its checksum does not match (cut short or changed)";
    struct Case {
        std::filesystem::path file;
        std::string reason;
    } cases[] = {
        {write("cut.replay", bytes.substr(0, bytes.size() / 2)), "it is damaged: " + checksum},
        {write("flipped.replay", flipped), "it is damaged: " + checksum},
        {write("newer.replay", sealed(newer)),
         "it has layout version 7; this game reads version 3"},
        {write("other.replay", engine::encodeReplay(other)),
         "it was recorded by Varnholt 0.0.9 (0123456789ab); this is Varnholt " +
             decoded(good).header["game-version"]},
        {dir.path() / "data" / "Varnholt.data", "it is not a replay file"},
        {dir.path() / "missing.replay", "it cannot be read (No such file or directory)"},
    };
    for (const Case& c : cases) {
        RunResult refused = playBack(c.file, {"--headless"});
        EXPECT_EQ(refused.status, 2) << c.file;
        EXPECT_EQ(refused.err, "varnholt: cannot play " + c.file.string() + ": " + c.reason + "\n");
        EXPECT_EQ(refused.out, "") << "never half-played";
    }
}

TEST(ReplayEndToEnd, TheDataFolderKeepsTheLast20GamesForItsOwnerAlone) {
    TempDir dir("varnholt-replay");
    const auto data = dir.path() / "data";
    const auto folder = data / "replays";
    ::umask(022);
    auto game = [&] {
        return runProgram(VARNHOLT_BIN, {"--headless", "--autoplay", "--scene", "City", "--seed",
                                         "5", "--data-dir", data.string()});
    };
    RunResult first = game();
    ASSERT_EQ(first.status, 0) << first.err;
    std::vector<std::filesystem::path> kept;
    for (const auto& e : std::filesystem::directory_iterator(folder)) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(kept[0]), 0600u);
    const std::string log = slurp(data / "varnholt.log");
    EXPECT_NE(log.find("Replay of this game: " + kept[0].string()), std::string::npos) << log;
    EXPECT_EQ(playBack(kept[0], {"--headless"}).status, 0);

    // Older games than any kept: the oldest go once there are more than 20.
    for (int i = 0; i < 25; ++i)
        std::ofstream(folder / ("2001-01-01_00-00-" + std::to_string(10 + i) + ".replay")) << "x";
    std::ofstream(folder / "notes.txt") << "mine";
    ASSERT_EQ(game().status, 0);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names.size(), 21u) << "20 replays and the player's own file";
    EXPECT_TRUE(names.contains("notes.txt"));
    EXPECT_TRUE(names.contains(kept[0].filename().string()));
    EXPECT_FALSE(names.contains("2001-01-01_00-00-16.replay"));
    EXPECT_TRUE(names.contains("2001-01-01_00-00-17.replay"));
}

}  // namespace
