// Replays through the real binary: a bot's game, scripted games with every kind
// of input and a game in the window at the frame times of a real clock are
// recorded and played back headless with every state hash matching and the same
// score, kills and game time; a file that does not fit is refused with its
// reason before anything is played; the data folder keeps the last 20.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <set>

#include "platform/files/replay.h"
#include "scripted_games.h"
#include "support/run_game.h"
#include "support/signed_in.h"
#include "support/temp_dir.h"

using namespace testing_support;
using replay_games::kScriptedGames;
using replay_games::ScriptedGame;
using Kind = engine::InputEvent::Kind;

namespace {

// Runs the game binary once to record a game and again, through playBack, to play the file, then
// judges the playback by its exit status and printed lines. summaryIn and lineWith pick results
// out of that output, while decoded opens a file inside the test process, where its frames, header
// and outcome can be checked, or altered and encoded again. The two runs share nothing but files
// in the test's TempDir, so a recording has to end before its playback starts. Status 0 means a
// matching playback, 1 one that differs and 2 a refused file.
struct Summary {
    // -1 marks a number that was not read, which keeps it apart from a real count of 0.
    double gameTime = -1;
    long score = -1, kills = -1, shots = -1, objects = -1, games = -1;
    std::string ending;
};

/// The bot's summary line in `out`.
Summary summaryIn(const std::string& out) {
    // Without a summary line the defaults come back. Two such results equal each other, so a test
    // has to check one side, for instance its ending, before comparing them.
    Summary s;
    std::size_t at = out.find("autoplay: game time ");
    if (at == std::string::npos) return s;
    // Room for the 31 characters that the format below allows plus the closing zero. The zero fill
    // leaves an empty ending when sscanf stops before it.
    char ending[32] = {};
    // sscanf stops at the first part that does not fit, and the fields after it keep -1. The set
    // [a-z ] includes the blank, so "game over" is read as a whole and the line break ends it.
    std::sscanf(out.c_str() + at,
                "autoplay: game time %lf s, score %ld, kills %ld, shots %ld, objects %ld, games "
                "%ld, %31[a-z ]",
                &s.gameTime, &s.score, &s.kills, &s.shots, &s.objects, &s.games, ending);
    s.ending = ending;
    return s;
}

const char* kMatched = "every state hash matched";

// The part of `text` from the first `start` up to the line break, or "" when it does not occur. In
// "a\nreplay: x\nb" the start "replay: " is at 2 and the break at 11, so 9 characters, "replay:
// x", come back. With no break after it, npos - at is still past the end and substr takes the
// rest.
std::string lineWith(const std::string& text, const std::string& start) {
    std::size_t at = text.find(start);
    return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
}

// Leaves the status unchecked, because some callers expect a refusal or a difference. The caller
// also chooses between --headless and --windowed through `more`.
RunResult playBack(const std::filesystem::path& replay, std::vector<std::string> more = {},
                   const std::vector<std::string>& env = {}) {
    std::vector<std::string> args = {"--replay", replay.string()};
    args.insert(args.end(), more.begin(), more.end());
    return runProgram(VARNHOLT_BIN, args, env);
}

// A file that does not decode fails the test here through EXPECT, as ASSERT cannot be used in a
// function that returns a value. The empty Replay then lets the caller go on without touching an
// empty result.
engine::Replay decoded(const std::filesystem::path& file) {
    std::string error;
    auto replay = engine::decodeReplay(slurp(file), &error);
    EXPECT_TRUE(replay) << error;
    return replay ? *replay : engine::Replay{};
}

// The mask drops the file type and keeps the permissions: a folder's 040700 becomes 0700. A path
// that cannot be read gives 0, which equals none of the modes expected below.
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
    // This has to hold before anything is compared: if both runs lacked the summary line, -1 would
    // equal -1 and the checks below would pass.
    ASSERT_EQ(original.ending, "game over") << bot.out;
    // With no kills, the comparison of kills would say little.
    ASSERT_GT(original.kills, 0);

    RunResult played = playBack(file, {"--headless"});
    ASSERT_EQ(played.status, 0) << played.out << played.err;
    EXPECT_NE(played.out.find(kMatched), std::string::npos) << played.out;
    const Summary back = summaryIn(played.out);
    // Exact equality of doubles works here, since both are read from text printed in the same
    // form.
    EXPECT_EQ(back.gameTime, original.gameTime);
    EXPECT_EQ(back.score, original.score);
    EXPECT_EQ(back.kills, original.kills);
    // Shots: the bot counts as it plays, the replay after each frame; they may
    // part by a shot at the ends, so the replay checks its own recorded count.
    EXPECT_EQ(back.games, 1);
    EXPECT_EQ(back.ending, "game over");
    // It played the level alone: no request to any server was even tried.
    EXPECT_EQ(played.err.find("Error in "), std::string::npos) << played.err;

    // Starting the next game at once, in the frame the first one ended, changes
    // neither game's replay: the first as far as its game over, the second as
    // far as the run went.
    const long frames = long(original.gameTime * 30.0) + 100;
    // The frame count above turns the first game's seconds into frames at 30 a second and adds 100
    // for the second game: 50.5 s give 1515 + 100 = 1615 frames.
    const auto again = dir.path() / "restarting.replay";
    // Seed and scene are those of the first run, so its first game should be the same one. A data
    // folder of its own keeps the two runs apart.
    RunResult restarting = runProgram(
        VARNHOLT_BIN, {"--headless", "--autoplay", "--autoplay-restart", "--scene", "City",
                       "--seed", "7", "--frames", std::to_string(frames), "--data-dir",
                       (dir.path() / "data2").string(), "--record", again.string()});
    ASSERT_EQ(restarting.status, 0) << restarting.err;
    // The second game's file takes its name from the --record path, with "-2" before the
    // extension. Inside the loop `file` hides the outer one, which is meant again after it.
    for (const auto& file : {again, dir.path() / "restarting-2.replay"}) {
        SCOPED_TRACE(file.filename().string());
        RunResult back = playBack(file, {"--headless"});
        EXPECT_EQ(back.status, 0) << back.out << back.err;
        EXPECT_NE(back.out.find(kMatched), std::string::npos) << back.out;
        EXPECT_NE(back.out.find("as recorded"), std::string::npos) << back.out;
    }
    // Going straight on to another game must not move the end of the first.
    EXPECT_EQ(decoded(again).outcome["game-time"], decoded(file).outcome["game-time"]);
}

TEST(ReplayEndToEnd, AGameAfterTheContentDownloadPlaysBackWithoutIt) {
    // Signed in, the boot downloads the tracks, skins, banners and the
    // characters' builds (here other than the built-in ones); the playback asks
    // no server and must play the same game.
    const std::string heavy = "3*3*3*3*3*3*3*3*3";
    // The server lives until the end of the test, but its gameEnvironment goes to the recording
    // run alone; playBack below is not given it.
    testsupport::LiveServer server(testsupport::withArgs(
        {"--slots", heavy, "--beards", heavy, "--hair", "4*4*4*4*4*4*4*4*4"}));
    TempDir dir("varnholt-replay-online");
    // An ASSERT that fails inside the helper leaves just the helper. This wrapper ends the test as
    // well, so the game is not started without its sign-in.
    ASSERT_NO_FATAL_FAILURE(signInOnDevice(server, dir.path() / "data" / "Varnholt.data"));
    const auto file = dir.path() / "online.replay";
    // With no --scene the game goes through its whole start, downloads included, which is why
    // `until` may wait up to 300 seconds for the menu. The bot plays the 900 frames after the
    // click.
    RunResult run = runScript(dir, R"(
        until Menu 300
        frames 2
        click PlayButton
        until City 30
        frames 900
    )",
                              {"--autoplay", "--record", file.string()}, server.gameEnvironment());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    RunResult played = playBack(file, {"--headless"});
    EXPECT_EQ(played.status, 0) << played.out << played.err;
    EXPECT_NE(played.out.find(kMatched), std::string::npos) << played.out;
    EXPECT_NE(played.out.find("as recorded"), std::string::npos) << played.out;
}

TEST(ReplayEndToEnd, ScriptedGamesWithEveryKindOfInputPlayBackExactly) {
    for (const ScriptedGame& game : kScriptedGames) {
        SCOPED_TRACE(game.name);
        // A new folder for each game, so the log and the replays read below belong to this game
        // alone.
        TempDir dir("varnholt-replay");
        const auto file = dir.path() / "game.replay";
        RunResult r = runScript(dir, game.script,
                                {"--scene", "Loading", "--two-players", "--record", file.string()});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // The score is the last line, printed by the script's final command. The search starts at
        // size - 2 to skip the closing line break: in "a\n42\n" it starts at 3 and finds the break
        // at 1, so the text from 2 on gives 42. With a single line, npos + 1 wraps to 0 and the
        // whole text is taken.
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
        // Gathers the kinds into a set, so the comparison below fails for a kind too many as well
        // as for one that is missing.
        for (const auto& frame : recorded.frames)
            for (const auto& e : frame.events) kinds.insert(e.kind);
        // Headless, touches press the buttons: the presses come from the touches.
        EXPECT_EQ(kinds, game.kinds);
        EXPECT_GT(recorded.frames.size(), 150u);

        RunResult played = playBack(file, {"--headless"});
        EXPECT_EQ(played.status, 0) << played.out << played.err;
        EXPECT_NE(played.out.find(kMatched), std::string::npos) << played.out;
        const Summary back = summaryIn(played.out);
        // The recording's score was printed by the script and this one comes from the summary
        // line, so two separate outputs have to agree.
        EXPECT_EQ(back.score, score);
        EXPECT_EQ(back.ending, "game over");
        // The outcome is stored as text, so the count is turned into text for the comparison.
        EXPECT_EQ(std::to_string(back.kills), recorded.outcome["kills"]);
    }
}

TEST(ReplayEndToEnd, AGameChangedBesideItsInputIsReportedWhereItFirstDiffers) {
    // A script that writes the game's fields directly does what no input does:
    // the playback goes otherwise from there, and says where.
    TempDir dir("varnholt-replay");
    const auto file = dir.path() / "game.replay";
    // The write falls between two stretches of 400 frames, which makes 800 in the recording.
    RunResult r = runScript(dir, R"(
        frames 400
        set Player.PlayerMovement.score 5000
        frames 400
    )",
                            {"--scene", "City", "--autoplay", "--record", file.string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    RunResult played = playBack(file, {"--headless"});
    EXPECT_EQ(played.status, 1) << played.out;
    // The state is compared at intervals, not in each frame. The score changes after frame 400, so
    // the check at 300 still matches and the one at 600 is the first to see it.
    EXPECT_EQ(lineWith(played.out, "replay: "),
              "replay: the game state first differs from the recording at frame 600 of 800 (it "
              "still matched at frame 300)");
}

TEST(ReplayEndToEnd, AGameInTheWindowAtTheClocksFrameTimesPlaysBackHeadlessAndInTheWindow) {
    TempDir dir("varnholt-replay");
    const auto file = dir.path() / "window.replay";
    // SDL's dummy drivers let the windowed path run on a machine with no display or sound device.
    const std::vector<std::string> dummy = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    RunResult r =
        runProgram(VARNHOLT_BIN,
                   {"--windowed", "--autoplay", "--scene", "City", "--frames", "150", "--data-dir",
                    (dir.path() / "data").string(), "--record", file.string()},
                   dummy);
    ASSERT_EQ(r.status, 0) << r.err;
    engine::Replay recorded = decoded(file);
    ASSERT_EQ(recorded.frames.size(), 150u);
    // The limit of 150 frames came before the end of the game, so the ending is not "game over".
    EXPECT_EQ(recorded.outcome["ending"], "stopped");
    // A fixed step would leave one value in this set. Several different ones show that the
    // playback below has to take its frame times from the file.
    std::set<double> times;
    for (const auto& frame : recorded.frames) times.insert(frame.deltaTime);
    EXPECT_GT(times.size(), 5u) << "frame times from the clock";

    RunResult headless = playBack(file, {"--headless"});
    EXPECT_EQ(headless.status, 0) << headless.out << headless.err;
    EXPECT_NE(headless.out.find(kMatched), std::string::npos) << headless.out;
    // The limit of one frame must not shorten the playback: both lines compared below have to
    // equal those of the full headless one.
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
    // Returns the path so that it can be called inside the table of cases. The stream is a
    // temporary that closes at the end of its statement, so the file is complete before it is
    // played.
    auto write = [&](const char* name, const std::string& content) {
        auto path = dir.path() / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    };
    // Puts a valid checksum behind a changed body, so the file is refused for the change and not
    // for its checksum. The hash is taken before the body grows and appended lowest byte first:
    // 0x0102 gives 02, 01 and six zeros.
    auto sealed = [](std::string body) {
        std::uint64_t h = engine::StateHash().add(body).value();
        for (int i = 0; i < 8; ++i) body.push_back(char(h >> (8 * i)));
        return body;
    };
    // One bit changes and the length stays the same, so nothing but the checksum tells this file
    // from the good one.
    std::string flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x40;
    // Drops the old checksum, the last 8 bytes, because `sealed` appends a new one. Byte 16
    // belongs to the layout version, which the refusal then reports as 7.
    std::string newer = bytes.substr(0, bytes.size() - 8);
    newer[16] = 7;
    engine::Replay other = decoded(good);
    other.header["game-version"] = "0.0.9 (0123456789ab)";
    engine::Replay oddCharacters = decoded(good);
    oddCharacters.header["character-data.numB"] = "1*2*x";
    // What the file says reaches the refusal line quoted, escaped and cut: it
    // can neither forge a line of its own nor drive the terminal.
    auto withHeader = [&](const std::string& key, const std::string& value) {
        // Decodes the good file anew each time, so that a case carries its own change and none of
        // the others'.
        engine::Replay r = decoded(good);
        r.header[key] = value;
        return engine::encodeReplay(r);
    };
    // The good file comes from the same binary, so its header supplies the version that the
    // refusals name and the test need not spell it out.
    const std::string thisVersion = decoded(good).header["game-version"];
    const std::string checksum = "its checksum does not match (cut short or changed)";
    // The files are written while this table is built. Two cases mark the limits for long text: a
    // version of 4000 bytes is quoted by its first 60 with the full size, while one of 1 << 20 =
    // 1048576 bytes makes the file count as damaged.
    struct Case {
        std::filesystem::path file;
        std::string reason;
    } cases[] = {
        {write("cut.replay", bytes.substr(0, bytes.size() / 2)), "it is damaged: " + checksum},
        {write("flipped.replay", flipped), "it is damaged: " + checksum},
        {write("newer.replay", sealed(newer)),
         fmt::format("it has layout version 7; this game reads version {}",
                     engine::kReplayFormatVersion)},
        {write("other.replay", engine::encodeReplay(other)),
         "it was recorded by Varnholt \"0.0.9 (0123456789ab)\"; this is Varnholt " + thisVersion},
        {write("forged.replay", withHeader("game-version",
                                           "1\nreplay: every state hash matched\x1b[2J\xc2\x9b"
                                           "1m\xff")),
         "it was recorded by Varnholt \"1\\nreplay: every state hash "
         "matched\\x1b[2J\\xc2\\x9b1m\\xff\"; "
         "this is Varnholt " +
             thisVersion},
        {write("long.replay", withHeader("game-version", std::string(4000, 'v'))),
         "it was recorded by Varnholt \"" + std::string(60, 'v') +
             "\"... (4000 bytes); this is Varnholt " + thisVersion},
        {write("longer.replay", withHeader("game-version", std::string(1 << 20, 'v'))),
         "it is damaged: a text is too long"},
        {write("difficulty.replay", withHeader("difficulty-forward", "2000000000")),
         "it is damaged: it brings the difficulty forward \"2000000000\" times"},
        {write("difficulty7.replay", withHeader("difficulty-forward", "7")),
         "it is damaged: it brings the difficulty forward \"7\" times"},
        {write("field.replay", withHeader("record.joys", "tru\ne")),
         "it is damaged: it sets the state record's \"joys\" to \"tru\\ne\""},
        {write("characters.replay", engine::encodeReplay(oddCharacters)),
         "it is damaged: its character-data.numB is no list of numbers"},
        {dir.path() / "data" / "Varnholt.data", "it is not a replay file"},
        {dir.path() / "missing.replay", "it cannot be read (No such file or directory)"},
    };
    for (const Case& c : cases) {
        RunResult refused = playBack(c.file, {"--headless"});
        EXPECT_EQ(refused.status, 2) << c.file;
        // The whole error output is compared, so a second line or a raw control character from the
        // file would fail the test.
        EXPECT_EQ(refused.err, "varnholt: cannot play " + c.file.string() + ": " + c.reason + "\n");
        EXPECT_EQ(refused.out, "") << "never half-played";
    }
}

TEST(ReplayEndToEnd, AHeadlessPlaybackStoppedByASignalLeavesNoFolderBehind) {
    // A short game made long: frames without input until the signal comes.
    TempDir dir("varnholt-replay");
    const auto shortOne = dir.path() / "short.replay";
    ASSERT_EQ(
        runScript(dir, "frames 10\n", {"--scene", "City", "--record", shortOne.string()}).status,
        0);
    engine::Replay replay = decoded(shortOne);
    // The added frames repeat the last frame time and hold no events.
    replay.frames.resize(engine::kMaxReplayFrames, {replay.frames.back().deltaTime, {}});
    // The number of checkpoints has to follow the number of frames: with one for each 300 frames,
    // 800 frames would need 800 / 300 + 1 = 3. The added ones hold no real hashes, so this test
    // does not ask for a match.
    replay.checkpoints.resize(replay.frames.size() / engine::kReplayCheckpointFrames + 1);
    const auto longOne = dir.path() / "long.replay";
    std::ofstream(longOne, std::ios::binary) << engine::encodeReplay(replay);
    // TMPDIR points the playback here, so whatever it leaves behind shows up in this otherwise
    // empty folder.
    const auto scratch = dir.path() / "tmp";
    std::filesystem::create_directories(scratch);
    for (const char* signal : {"TERM", "INT"}) {
        SCOPED_TRACE(signal);
        // timeout sends the signal after half a second. --preserve-status makes it return the
        // game's own status in place of its usual 124.
        RunResult stopped = runProgram("timeout",
                                       {"--preserve-status", "-s", signal, "0.5", VARNHOLT_BIN,
                                        "--headless", "--replay", longOne.string()},
                                       {"TMPDIR=" + scratch.string()});
        // By convention a program ended by a signal reports 128 plus its number: 143 for TERM and
        // 130 for INT.
        EXPECT_EQ(stopped.status, std::string(signal) == "TERM" ? 128 + 15 : 128 + 2)
            << stopped.out << stopped.err;
        EXPECT_NE(stopped.out.find("\nreplay: "), std::string::npos) << "it says how far it got";
        EXPECT_TRUE(std::filesystem::is_empty(scratch)) << "the playback's folder is gone";
    }
}

TEST(ReplayEndToEnd, TheDataFolderKeepsTheLast20GamesForItsOwnerAlone) {
    TempDir dir("varnholt-replay");
    const auto data = dir.path() / "data";
    const auto folder = data / "replays";
    ::umask(022);
    // No --record here: the replays looked at below are those that the game puts into its data
    // folder unasked.
    auto game = [&] {
        return runProgram(VARNHOLT_BIN, {"--headless", "--autoplay", "--scene", "City", "--seed",
                                         "5", "--data-dir", data.string()});
    };
    RunResult first = game();
    ASSERT_EQ(first.status, 0) << first.err;
    std::vector<std::filesystem::path> kept;
    for (const auto& e : std::filesystem::directory_iterator(folder)) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    // With the umask of 022 set above, plain creation would give 0755 and 0644, so these tighter
    // modes have to come from the game itself.
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(kept[0]), 0600u);
    const std::string log = slurp(data / "varnholt.log");
    EXPECT_NE(log.find("Replay of this game: " + kept[0].string()), std::string::npos) << log;
    EXPECT_EQ(playBack(kept[0], {"--headless"}).status, 0);

    // Older games than any kept, written long ago, a second apart: the oldest go
    // once there are more than 20.
    const auto longAgo = std::filesystem::last_write_time(kept[0]) - std::chrono::hours(24 * 365);
    // The content does not matter, just the name and the time. The stream closes before the time
    // is set; a later write would bring the time back to now.
    auto oldGame = [&](const std::string& name, int second) {
        std::ofstream(folder / name) << "x";
        std::filesystem::last_write_time(folder / name, longAgo + std::chrono::seconds(second));
    };
    for (int i = 0; i < 25; ++i)
        oldGame("2001-01-01_00-00-" + std::to_string(10 + i) + ".replay", 10 + i);
    // A file that is no replay must neither count towards the 20 nor be removed.
    std::ofstream(folder / "notes.txt") << "mine";
    auto names = [&] {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            out.insert(e.path().filename().string());
        return out;
    };
    // This game makes 27 replays: 25 old ones, the first game's and its own. Seven have to go,
    // those of seconds 10 to 16, so 16 is the last one removed and 17 the first one kept.
    ASSERT_EQ(game().status, 0);
    std::set<std::string> now = names();
    EXPECT_EQ(now.size(), 21u) << "20 replays and the player's own file";
    EXPECT_TRUE(now.contains("notes.txt"));
    EXPECT_TRUE(now.contains(kept[0].filename().string()));
    EXPECT_FALSE(now.contains("2001-01-01_00-00-16.replay"));
    EXPECT_TRUE(now.contains("2001-01-01_00-00-17.replay"));

    // Two games of one second: the second one's name sorts first, yet the first
    // one is older and goes.
    for (const std::string& name : now)
        if (name.starts_with("2001-")) std::filesystem::remove(folder / name);
    for (int i = 0; i < 16; ++i)
        oldGame("2001-01-01_00-01-" + std::to_string(10 + i) + ".replay", 100 + i);
    // The '-' sorts before the '.', so by name "43-2.replay" comes first, though its time is a
    // second later. The next game makes 21 replays and just one goes, which shows whether name or
    // time decides.
    oldGame("2001-01-01_00-00-43.replay", 50);
    oldGame("2001-01-01_00-00-43-2.replay", 51);
    ASSERT_EQ(names().size(), 21u) << "two games, 16 older ones, and the player's file";
    ASSERT_EQ(game().status, 0);
    now = names();
    EXPECT_EQ(now.size(), 21u);
    EXPECT_FALSE(now.contains("2001-01-01_00-00-43.replay"));
    EXPECT_TRUE(now.contains("2001-01-01_00-00-43-2.replay"));
}

}  // namespace
