// The real binary, driven through its script driver.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <set>

#include "support/live_server.h"
#include "support/run_game.h"

using namespace testing_support;

namespace {

// Starts the game, and in one test the local server script, as separate processes and checks what
// they leave for a user: exit status, terminal output and files. The fixture gives each test a
// temporary folder, and writeSave has to come before the game for a signed-in start, as a start
// without a save stops at the sign-in scene. runScript plays a script in that folder, while
// runProgram serves where flags, environment or the save commands matter. Status 1 stands for a
// run that failed and 2 for a script or setting that was not understood.
struct Game : ::testing::Test {
    TempDir dir;
    // The place where a game started by runScript on the same folder keeps its save, so a test can
    // prepare it beforehand or inspect it afterwards.
    std::string savePath() const { return (dir.path() / "data" / "Varnholt.data").string(); }
    // `fields` holds options and their values in turn, such as "--name", "Ann". The ASSERT below
    // leaves just this function: the test is marked as failed but carries on.
    void writeSave(std::vector<std::string> fields) {
        std::filesystem::create_directories(dir.path() / "data");
        std::vector<std::string> args = {"save", "write", savePath()};
        args.insert(args.end(), fields.begin(), fields.end());
        ASSERT_EQ(runProgram(VARNHOLT_BIN, args).status, 0);
    }
};

TEST_F(Game, FirstStartWithoutASaveGoesToSignIn) {
    // The second check comes 100 frames later, longer than a signed-in start stays in its first
    // scene, and so shows that the game waits at the sign-in.
    auto r = runScript(dir, R"(
        expect-scene StartingApplication
        frames 1
        expect-scene CreateSaveData
        frames 100
        expect-scene CreateSaveData
    )");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Game, ASignedInStartReachesLoadingAssetsAfterThreeSeconds) {
    writeSave({"--id", "A1", "--name", "Ann", "--highest-score", "321", "--quality", "3", "--music",
               "2"});
    // At 30 frames a second 91 frames are about 3.03 s. The first scene must still be there then,
    // and the next one has 0.1 s to follow, so the change can come neither early nor late.
    auto r = runScript(dir, R"(
        frames 91
        expect-scene StartingApplication
        expect SceneHandler.SceneHandler.name "Ann"
        expect SceneHandler.SceneHandler.highScore 321
        until LoadingAssets 0.1
        print SceneHandler.SceneHandler.musicType
    )");
    EXPECT_EQ(r.status, 0) << r.err;
    // print puts text in quotes, so this also shows that the music type given as 2 is held as text
    // and not as a number.
    EXPECT_EQ(r.out, "\"2\"\n");
}

TEST_F(Game, LoadingRoutesToTheMenuAndRestoresTime) {
    writeSave({"--id", "A1", "--name", "Ann"});
    // Loading chooses the next scene by LevelNum: 2 leads to the menu, while the scripted replay
    // games set 1 and reach the level.
    auto r = runScript(dir, R"(
        frames 1
        set SceneHandler.SceneHandler.LevelNum 2
        scene Loading
        until Menu 1
        expect-scene Menu
    )");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Game, FailedExpectationsAndMalformedLinesAreReported) {
    // The script is well formed but its expectation is false, hence status 1. The message counts
    // script lines from 1, and the 0 it finds is the score of a fresh record.
    auto failed = runScript(dir, "frames 1\nexpect SceneHandler.SceneHandler.highScore 5\n");
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find(
                  "script.txt:2: expected SceneHandler.SceneHandler.highScore to be 5, found 0"),
              std::string::npos)
        << failed.err;

    struct Case {
        const char* script;
        const char* message;
    };
    for (Case c : {Case{"frames 1\njump 3\n", "script.txt:2: unknown command 'jump'"},
                   Case{"frames x\n", "script.txt:1: frames needs a whole number"},
                   Case{"set A.B.c \"open\n", "script.txt:1: bad value"},
                   Case{"# fine\nbutton Fire1 sideways\n",
                        "script.txt:2: button needs a name and down or up"},
                   Case{"call SceneHandler.SceneHandler\n",
                        "script.txt:1: call needs OBJECT.Behaviour.method"},
                   Case{"wait-for SceneHandler.SceneHandler true\n",
                        "script.txt:1: wait-for needs OBJECT.Behaviour.field"}}) {
        auto r = runScript(dir, c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }

    // The command itself is fine and fails as it runs, so the status is 1 and not the 2 of a
    // malformed line.
    auto missing = runScript(dir, "click Nobody\n");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no active object named \"Nobody\""), std::string::npos)
        << missing.err;
    // With no save the game stays at the sign-in, so the menu cannot come and the wait runs out.
    auto until = runScript(dir, "until Menu 0.5\n");
    EXPECT_EQ(until.status, 1);
    EXPECT_NE(
        until.err.find("until: expected scene \"Menu\" within 0.5 s, found \"CreateSaveData\""),
        std::string::npos)
        << until.err;
}

TEST_F(Game, QuotedNamesCallsAndLogs) {
    writeSave({"--id", "A1", "--name", "Ann"});
    // The frame between the write and the expectation lets the game's own code see the 6 and turn
    // the flag on. A blank before the # ends the command there.
    auto r = runScript(dir, R"(
        frames 1
        set "SceneHandler".SceneHandler.ultimateNum 6   # quoted object names take blanks too
        frames 1
        expect SceneHandler.SceneHandler.ultimateActivate true
        call SceneHandler.SceneHandler.deleteData
    )");
    EXPECT_EQ(r.status, 0) << r.err;
    // A second process reads the save after the game has ended, so this shows what reached the
    // disk and not what the game held in memory.
    auto show = runProgram(VARNHOLT_BIN, {"save", "show", savePath()});
    EXPECT_EQ(show.status, 0);
    // The deleted account leaves the music empty, unlike the "0" that a fresh record writes.
    EXPECT_EQ(
        show.out,
        "highestScore: 0\nquality: 2\naccountID: \"\"\naccountName: \"\"\naccountMusic: \"\"\n");
}

TEST_F(Game, SaveShowRejectsWhatIsNotASave) {
    std::filesystem::create_directories(dir.path() / "data");
    std::ofstream(savePath()) << "not a save";
    auto r = runProgram(VARNHOLT_BIN, {"save", "show", savePath()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is not a valid save file: not a serialization header"), std::string::npos)
        << r.err;
    // A save that does not exist is an error as well, not an empty record.
    auto none = runProgram(VARNHOLT_BIN, {"save", "show", (dir.path() / "missing").string()});
    EXPECT_EQ(none.status, 1);
}

TEST_F(Game, SaveWriteRefusesWhatItsReaderWouldRefuse) {
    std::filesystem::create_directories(dir.path() / "data");
    struct Case {
        const char* what;
        std::vector<std::string> fields;
        const char* reason;
    };
    // The bytes ed a0 80 would decode to U+D800, half of a surrogate pair, which UTF-8 does not
    // allow. The bytes c0 af spell '/' (0x2f) in two bytes where one is enough, which is not
    // allowed either.
    for (const Case& c : {
             Case{"a name past the reader's size limit",
                  {"--name", std::string(70000, 'n')},
                  "file too large for a save"},
             Case{"an encoded surrogate", {"--id", "\xed\xa0\x80"}, "not valid UTF-8"},
             Case{"an overlong slash", {"--name", "\xc0\xaf"}, "not valid UTF-8"},
         }) {
        std::vector<std::string> args = {"save", "write", savePath()};
        args.insert(args.end(), c.fields.begin(), c.fields.end());
        auto r = runProgram(VARNHOLT_BIN, args);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.what << ": " << r.err;
        // A refused write must leave no file, not even a partial one. It also means that the next
        // case starts without a save.
        EXPECT_FALSE(std::filesystem::exists(savePath())) << c.what;
    }
}

TEST_F(Game, SaveWriteTakesAFreshRecordsQualityAndRefusesAnEmptyNumber) {
    // Just the score is given, so the quality of 2 shown below is the value of a fresh record.
    writeSave({"--highest-score", "12"});
    auto show = runProgram(VARNHOLT_BIN, {"save", "show", savePath()});
    EXPECT_NE(show.out.find("highestScore: 12\nquality: 2\n"), std::string::npos) << show.out;
    // An empty text must not pass for 0, which would overwrite the score without a word.
    for (const char* option : {"--highest-score", "--quality"}) {
        auto r = runProgram(VARNHOLT_BIN, {"save", "write", savePath(), option, ""});
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_NE(r.err.find(std::string(option) + ": must be a whole number"), std::string::npos)
            << r.err;
    }
    // The two refused writes must not have touched the save written first.
    show = runProgram(VARNHOLT_BIN, {"save", "show", savePath()});
    EXPECT_NE(show.out.find("highestScore: 12\n"), std::string::npos) << "the save stays";
}

TEST_F(Game, StartingInASceneWritesTheSaveOfAFreshRecord) {
    // --scene goes past the start scene and the sign-in, yet the save has to be there after two
    // frames.
    auto r = runScript(dir, "frames 2\n", {"--scene", "Menu"});
    EXPECT_EQ(r.status, 0) << r.err;
    auto show = runProgram(VARNHOLT_BIN, {"save", "show", savePath()});
    EXPECT_EQ(show.status, 0);
    EXPECT_EQ(
        show.out,
        "highestScore: 0\nquality: 2\naccountID: \"\"\naccountName: \"\"\naccountMusic: \"0\"\n");
}

TEST_F(Game, ADataFolderThatCannotHoldTheSaveStopsTheStart) {
    // Three ways for a folder to be unusable: a file stands in its place, a file stands in its
    // path, or it lies in /proc, where Linux lets nobody create one.
    std::ofstream(dir.path() / "a-file") << "x";
    for (const std::filesystem::path& folder :
         {dir.path() / "a-file", dir.path() / "a-file" / "below",
          std::filesystem::path("/proc/varnholt")}) {
        // Should a folder be accepted after all, the run still ends after one frame.
        auto r = runProgram(VARNHOLT_BIN,
                            {"--headless", "--frames", "1", "--data-dir", folder.string()});
        EXPECT_EQ(r.status, 1) << folder;
        EXPECT_NE(r.err.find("the data folder cannot hold the save file"), std::string::npos)
            << folder << ": " << r.err;
    }
}

TEST_F(Game, HeadlessRunPrintsTheScenesItPasses) {
    writeSave({"--id", "A1", "--name", "Ann"});
    // No content server answers on port 1, so the boot ends in "NoConnection".
    auto r =
        runProgram(VARNHOLT_BIN,
                   {"--headless", "--frames", "120", "--data-dir", (dir.path() / "data").string()},
                   {"VARNHOLT_HTTPS_BASE=https://127.0.0.1:1"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole output is compared, so a scene printed twice or one passed on the way would fail.
    // The 120 frames cover the roughly three seconds of the start scene and leave time for the
    // connection to fail.
    EXPECT_EQ(r.out, "scene: StartingApplication\nscene: LoadingAssets\nscene: NoConnection\n");
    // An unknown scene is a bad argument and gives status 2.
    auto bad = runProgram(VARNHOLT_BIN, {"--headless", "--scene", "Nowhere"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("no scene named \"Nowhere\""), std::string::npos);
}

TEST_F(Game, TheTerminalGetsWhatAPlayerNeedsAndTheLogFileEverything) {
    const std::string data = (dir.path() / "data").string();
    // A level with no server, played to its end by a player who does nothing: the
    // enemies' chatter, failed requests, the replay.
    const std::vector<std::string> level{"--headless", "--scene",    "City", "--frames",
                                         "3000",       "--data-dir", data};
    // 3000 frames are 100 s at 30 frames a second.
    auto quiet = runProgram(VARNHOLT_BIN, level);
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    const std::string logFile = slurp(dir.path() / "data" / "varnholt.log");
    // Both checks are needed: missing from the terminal means something just when the log file
    // shows that the line was written at all.
    for (const char* chatter : {"Drim: ", "HTTP GET "}) {
        EXPECT_NE(logFile.find(chatter), std::string::npos) << chatter << " in the log file";
        EXPECT_EQ(quiet.err.find(chatter), std::string::npos) << chatter << ": " << quiet.err;
    }
    // The player is told where the replay is even without --verbose.
    EXPECT_NE(quiet.err.find("Replay of this game: " + data + "/replays/"), std::string::npos)
        << quiet.err;

    // The same level with one more flag, so a difference on the terminal comes from --verbose.
    std::vector<std::string> verbose = level;
    verbose.push_back("--verbose");
    auto loud = runProgram(VARNHOLT_BIN, verbose);
    ASSERT_EQ(loud.status, 0) << loud.err;
    EXPECT_NE(loud.err.find("Drim: "), std::string::npos) << loud.err;
}

TEST_F(Game, ASecondGameOnTheSameDataFolderIsRefused) {
    const std::string data = (dir.path() / "data").string();
    std::filesystem::create_directories(data);
    // Keeps the first game running far longer than the test needs it; the signal below ends it.
    std::ofstream(dir.path() / "long.txt") << "seconds 10000000\n";
    // runProgram returns the result of a finished run, but this game has to stay alive beside the
    // second one. exec keeps the process number, so `first` is the number that the refusal must
    // name. If exec fails, _exit ends the child at once and keeps it from going on with the test.
    const pid_t first = ::fork();
    if (first == 0) {
        ::freopen("/dev/null", "w", stderr);
        ::execl(VARNHOLT_BIN, VARNHOLT_BIN, "--headless", "--scene", "Menu", "--data-dir",
                data.c_str(), "--script", (dir.path() / "long.txt").c_str(), nullptr);
        ::_exit(127);
    }
    ASSERT_GT(first, 0);
    // The first one holds the folder once its log is there.
    for (int i = 0; i < 200 && slurp(dir.path() / "data" / "varnholt.log").empty(); ++i)
        ::usleep(20000);
    // The loop above waits up to 200 times 20 ms, 4 s in all. The copy is taken before the second
    // start, to compare with afterwards.
    const std::string firstLog = slurp(dir.path() / "data" / "varnholt.log");
    auto second = runProgram(VARNHOLT_BIN, {"--headless", "--frames", "5", "--data-dir", data});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(
        second.err.find("is in use: another game uses it (process " + std::to_string(first) + ")"),
        std::string::npos)
        << second.err;
    // Just the beginning is compared, since the first game is still running and may have added
    // lines.
    EXPECT_EQ(slurp(dir.path() / "data" / "varnholt.log").substr(0, firstLog.size()), firstLog)
        << "the first game's log is left alone";
    ::kill(first, SIGTERM);
    // waitpid returns once the first game has ended, so the start further down meets no process
    // that still holds the folder. WIFEXITED is true for a normal exit and false for a death by
    // signal, so the game has to handle SIGTERM itself.
    int status = 0;
    ::waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "the first game ended by itself";

    // Once it is gone, the folder is free again.
    auto after = runProgram(VARNHOLT_BIN, {"--headless", "--frames", "5", "--data-dir", data});
    EXPECT_EQ(after.status, 0) << after.err;
}

/// A loopback port that nothing listens on just now.
int freePort() {
    // The address leaves the port at 0, which makes bind pick a free one; getsockname then tells
    // which. Closing the socket gives the port back for the server to use.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    // The port is stored in network byte order and has to be turned into the machine's own.
    return ntohs(address.sin_port);
}

TEST(LocalServer, StopsTheServerThatItStarted) {
    TempDir dir;
    const std::string script = std::string(VARNHOLT_SOURCE_DIR) + "/scripts/local-server";
    // The same settings go to each of the three calls, so they concern the same data folder. The
    // folder and the ports are the test's own, which keeps this server apart from one that may
    // already run on the machine.
    const std::vector<std::string> env{
        "VARNHOLT_SERVER_BIN=" + std::string(VARNHOLT_SERVER_BIN),
        "VARNHOLT_SERVER_DATA_DIR=" + (dir.path() / "server").string(),
        "VARNHOLT_SERVER_CONTENT_DIR=" +
            testsupport::LiveServer::sharedContent(VARNHOLT_SERVER_BIN).string(),
        "VARNHOLT_SERVER_BIND=127.0.0.1",
        fmt::format("VARNHOLT_SERVER_HTTPS_PORT={}", freePort()),
        fmt::format("VARNHOLT_SERVER_HTTP_PORT={}", freePort()),
        "VARNHOLT_SERVER_METRICS_PORT=0"};
    auto started = runProgram(script, {}, env);
    ASSERT_EQ(started.status, 0) << started.err;
    EXPECT_NE(started.out.find("export VARNHOLT_CA_FILE="), std::string::npos) << started.out;
    const std::string pid = slurp(dir.path() / "server" / "server.pid");
    ASSERT_FALSE(pid.empty());
    // Signal 0 is not delivered; kill just reports whether the process exists.
    EXPECT_EQ(::kill(std::stoi(pid), 0), 0) << "it runs";

    auto stopped = runProgram(script, {"stop"}, env);
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    // std::stoi stops at the first character that is no digit, so a line break after the number in
    // the file does not get into the expected text.
    EXPECT_NE(stopped.err.find("stopped varnholt-server (pid " + std::to_string(std::stoi(pid))),
              std::string::npos)
        << stopped.err;
    // Checked right after the script returns, so stop has to wait until the process is gone and
    // not just send it a signal.
    EXPECT_NE(::kill(std::stoi(pid), 0), 0) << "it is gone";
    // Stopping when nothing runs is no error, so the command can be repeated.
    auto again = runProgram(script, {"stop"}, env);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("no local varnholt-server runs"), std::string::npos) << again.err;
}

TEST(CommandLine, BadSettingsStopTheStartWithWhatTheyMustBe) {
    // A case sets either arguments or environment. The message is the beginning of the expected
    // line, which lets some cases leave out its end.
    struct Case {
        std::vector<std::string> args, env;
        const char* message;
    } cases[] = {
        {{"--frames", "-3"}, {}, "varnholt: --frames \"-3\": it must be a whole number, 0 or more"},
        {{"--seed", "x"}, {}, "varnholt: --seed \"x\": it must be a whole number, 0 or more"},
        {{}, {"VARNHOLT_TWO_PLAYERS=yes"}, "varnholt: VARNHOLT_TWO_PLAYERS \"yes\": it must be 1"},
        {{"--https-base", "ftp://h"}, {}, "varnholt: --https-base \"ftp://h\": it must start with"},
        {{}, {"VARNHOLT_ACCOUNT_HOST=h:99999"}, "varnholt: VARNHOLT_ACCOUNT_HOST \"h:99999\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Should a case start after all, it ends after one frame.
        std::vector<std::string> args = c.args;
        // Just the first argument is looked at, so a case about --frames has to put it first, or a
        // second --frames would be added.
        if (args.empty() || args[0] != "--frames") args.insert(args.end(), {"--frames", "1"});
        args.push_back("--headless");
        auto r = runProgram(VARNHOLT_BIN, args, c.env);
        EXPECT_EQ(r.status, 2);
        // rfind from position 0 can match just at the very start, so nothing may come before the
        // message.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        // The first line break has to be the last character, which allows a single line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
        EXPECT_EQ(r.out, "") << "nothing started";
    }
}

TEST(CommandLine, TheFlagBeatsTheVariable) {
    TempDir dir("varnholt-settings");
    auto flagged = dir.path() / "flag", variable = dir.path() / "variable";
    // Both are set and name different folders. The variable's folder must not even be created.
    auto r =
        runProgram(VARNHOLT_BIN, {"--headless", "--frames", "1", "--data-dir", flagged.string()},
                   {"VARNHOLT_DATA_DIR=" + shellQuote(variable.string())});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(flagged / "varnholt.log"));
    EXPECT_FALSE(std::filesystem::exists(variable));
    // Without the flag the variable takes effect, which shows that the run above ignored a setting
    // that works.
    r = runProgram(VARNHOLT_BIN, {"--headless", "--frames", "1"},
                   {"VARNHOLT_DATA_DIR=" + shellQuote(variable.string())});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(variable / "varnholt.log"));
}

TEST(CommandLine, HelpListsEveryFlagAndVariableTheReadmeDocuments) {
    // The game's part of the README: everything before the script driver.
    std::string readme = slurp(std::filesystem::path(VARNHOLT_SOURCE_DIR) / "README.md");
    readme = readme.substr(0, readme.find("## The script driver"));
    std::set<std::string> documented;
    // Gathers the names that begin with `start` and go on for as long as inName accepts. A leading
    // backtick helps to find an option but is left out of the name: "`--frames 5`" gives
    // "--frames". A set keeps a name once however often it is mentioned.
    auto collect = [&](const std::string& start, auto inName) {
        for (std::size_t at = readme.find(start); at != std::string::npos;
             at = readme.find(start, at + 1)) {
            std::size_t from = at + (start[0] == '`' ? 1 : 0), end = at + start.size();
            while (end < readme.size() && inName(readme[end])) ++end;
            documented.insert(readme.substr(from, end - from));
        }
    };
    // The cast matters because islower and isupper are undefined for the negative values that a
    // plain char can take.
    collect("`--", [](char c) { return std::islower(static_cast<unsigned char>(c)) || c == '-'; });
    collect("VARNHOLT_",
            [](char c) { return std::isupper(static_cast<unsigned char>(c)) || c == '_'; });
    // VARNHOLT_<ROLE>_HOST stands for one variable per server role.
    documented.erase("VARNHOLT_");
    // A bare "`--" with no letter after it names no option.
    documented.erase("--");
    for (const char* role : {"CONTENT", "ACCOUNT", "LEADERBOARD", "UPLOAD_LOG", "LOCAL_TEST"})
        documented.insert("VARNHOLT_" + std::string(role) + "_HOST");
    // Without this, a README that was cut at the wrong place would leave few names or none, and
    // the loop below would pass with nothing checked.
    ASSERT_GT(documented.size(), 20u);
    auto help = runProgram(VARNHOLT_BIN, {"--help"});
    ASSERT_EQ(help.status, 0);
    for (const std::string& name : documented)
        EXPECT_NE(help.out.find(name), std::string::npos) << name << " is not in --help";
}

}  // namespace

#include "platform/render/render.h"

namespace {
TEST_F(Game, HeadlessScreenshotsShowTheStartScene) {
    writeSave({"--id", "A1", "--name", "Ann"});
    std::string shot = (dir.path() / "start.png").string();
    // The second frame is drawn before the picture is taken, well before the start scene gives
    // way.
    auto r = runScript(dir, "frames 2\nscreenshot " + shot + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string error;
    auto png = engine::Texture::decode(slurp(shot), &error);
    ASSERT_TRUE(png) << error;
    EXPECT_EQ(png->width(), 800);
    EXPECT_EQ(png->height(), 480);
    // The title's letters are light on the dark background; the corners are dark.
    int light = 0;
    // The block is 320 by 60, 19200 pixels, and more than 500 of them have to be light. Asking for
    // a share of about 2.6 % shows that there is text without tying the test to the exact shape of
    // its letters.
    for (int x = 240; x < 560; ++x)
        for (int y = 170; y < 230; ++y) light += png->pixel(x, y).x > 0.8f;
    EXPECT_GT(light, 500);
    EXPECT_LT(png->pixel(5, 5).x, 0.3f);
}
}  // namespace

namespace {
TEST_F(Game, GameOverLeadsToTheMenuAndTheMenuBackToTheLevel) {
    writeSave({"--id", "A1", "--name", "Ann"});
    // Goes once round: the level ends with HP at 0, the button leads to the menu with LevelNum at
    // 2, and the play button opens the level again. The HP of 6 at the end shows that the new game
    // does not take over the 0 of the last one.
    auto r = runScript(dir, R"(
        frames 5
        set Player.PlayerMovement.HP 1
        call Player.PlayerMovement.GameOver
        frames 1
        expect Player.PlayerMovement.HP 0
        click "Main Menu Button"
        until Menu 5
        expect SceneHandler.SceneHandler.LevelNum 2
        click PlayButton
        until City 5
        expect Player.PlayerMovement.HP 6
    )",
                       {"--scene", "City"});
    EXPECT_EQ(r.status, 0) << r.err;
}
}  // namespace
