// The real game binary, through its script driver, booting against a real
// varnholt-server on loopback: from a signed-in save file through
// "LoadingAssets" to "Menu" with every image and track downloaded, and the
// fault cases, made by a second server on loopback that serves edited lists
// (pointing into the real server) or none.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "content/server_command.h"
#include "platform/core/value.h"
#include "platform/net/http.h"
#include "support/http_server.h"
#include "support/live_server.h"
#include "support/pass_messages.h"
#include "support/run_game.h"

namespace {

namespace fs = std::filesystem;

// Images and tracks by field, with their positions in the concatenated lists.
struct Target {
    // Name of the ServerCommand field, used in the script paths as
    // SceneHandler.ServerCommand.<field>.
    std::string field;
    // Zero-based index into the link list followed directly by the music list.
    std::size_t position;
};
// Builds the 75 targets in a fixed order. The first test prints the fields and checks the output
// in this same order, so the order matters as well as the content.
std::vector<Target> targets() {
    std::vector<Target> t;
    // Field numbers start at 1 and positions at `first`, so chat7 with first 31 lands on 31 + 6 =
    // 37.
    auto family = [&](const std::string& prefix, int count, std::size_t first) {
        for (int i = 1; i <= count; ++i)
            t.push_back({prefix + std::to_string(i), first + std::size_t(i - 1)});
    };
    family("T", 5, 0);
    family("M", 5, 5);
    family("B", 5, 10);
    // Ban fields carry two digits, place and alternative, four alternatives to a place: Ban23 is
    // at 15 + (2 - 1) * 4 + 3 - 1 = 21, and Ban44 closes the block at 30.
    for (int place = 1; place <= 4; ++place)
        for (int alt = 1; alt <= 4; ++alt)
            t.push_back({"Ban" + std::to_string(place) + std::to_string(alt),
                         15 + std::size_t((place - 1) * 4 + alt - 1)});
    family("chat", 8, 31);
    family("Hai", 8, 39);
    family("Por", 8, 47);
    // Por8 ends at 54, so positions 55 and 56 belong to no target. The tracks start at 57, the
    // first entry of the music list, which makes mu20 position 76, the last of 77.
    family("mu", 20, 57);
    return t;
}

using content_test::allMessages;

// The reverse of Boot::splitText for a list with at least one entry. An empty last entry comes out
// as a trailing star; an empty vector gives "", which splitText reads back as one empty entry.
std::string join(const std::vector<std::string>& entries) {
    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i) out += (i ? "*" : "") + entries[i];
    return out;
}

// One entry per output line. The final newline adds no empty entry, so the sizes checked below
// equal the number of lines the script printed.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Frames run as fast as the machine goes while the network takes wall time, so
// scene waits are generous in game seconds; they end as soon as the scene shows.
constexpr const char* kBootTimeout = "1000000";

// The live server and its three lists are shared by the whole suite, while googletest makes a new
// fixture object, with its own folder and save, for each test. A test changes what the game will
// meet through serveLists or contentHost, and must do so before run, which reads both through env.
class Boot : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        live = new testsupport::LiveServer();
        // Stays three vectors for the whole suite; the tests copy a list before they edit it, so
        // later tests still see the server's own entries.
        lists = new std::vector<std::string>[3];
        // The lists as the real server gives them, read with the game's own client.
        engine::World world;
        world.log().setEcho(false);
        engine::Http& http = world.installHttp({.caFile = live->certificate().string(),
                                                .connectTimeoutMs = 5000,
                                                .stallTimeoutSeconds = 10});
        const char* paths[] = {"/games/Varnholt/shootout.php", "/games/Varnholt/shootout_music.php",
                               "/games/Varnholt/shootout_score"};
        for (int i = 0; i < 3; ++i) {
            // Each answer is awaited before the next request is made. A failed fetch isn't
            // reported here; for the link and music lists it shows up in SetUp as a wrong entry
            // count.
            auto request = http.get(live->httpsUrl() + paths[i]);
            http_fixture::runUntil(world, [&] { return request->done(); });
            lists[i] = splitText(request->text());
        }
    }
    // Raw static pointers have no destructor that would run at exit, so the server has to be ended
    // here.
    static void TearDownTestSuite() {
        delete live;
        delete[] lists;
        live = nullptr;
        lists = nullptr;
    }
    // Cuts at each star and keeps empty entries, so n stars give n + 1 entries: "a*b*" becomes
    // "a", "b" and "". Nothing is trimmed, because the entries are compared exactly with the
    // game's own lists.
    static std::vector<std::string> splitText(const std::string& body) {
        std::vector<std::string> out;
        std::size_t begin = 0;
        for (std::size_t star; (star = body.find('*', begin)) != std::string::npos;
             begin = star + 1)
            out.push_back(body.substr(begin, star - begin));
        out.push_back(body.substr(begin));
        return out;
    }

    // Declared before `second`, so it is destroyed after it: the folder outlasts the server that
    // reads its files from there.
    testing_support::TempDir dir;
    static testsupport::LiveServer* live;
    static std::vector<std::string>* lists;  // link, music, score
    // Null unless the test called serveLists; env takes that as the sign to leave the content host
    // alone.
    std::unique_ptr<http_fixture::FileServer> second;
    // Path of the certificate file handed to the game: the live server's alone after SetUp, a
    // bundle of two after serveLists.
    std::string caBundle;

    void SetUp() override {
        // The positions in targets() and the indexes the tests edit hold only for this total. A
        // fatal failure in SetUp keeps the test body from running.
        ASSERT_EQ(lists[0].size() + lists[1].size(), 77u);
        fs::create_directories(dir.path() / "data");
        auto r = testing_support::runProgram(
            VARNHOLT_BIN, {"save", "write", (dir.path() / "data" / "Varnholt.data").string(),
                           "--id", "7", "--name", "Ann"});
        ASSERT_EQ(r.status, 0) << r.err;
        caBundle = live->certificate().string();
    }

    // A second content server with lists of our own; the real server's
    // certificate and the second one's are trusted together.
    void serveLists(const std::vector<std::string>* link, const std::string& music,
                    const std::string& score) {
        fs::path root = dir.path() / "second";
        fs::path games = root / "games" / "Varnholt";
        fs::create_directories(games);
        // Without a link list the file is simply left out, so the game's request for it is
        // answered with 404 while the other two lists are still served.
        if (link) http_fixture::writeFile(games / "shootout.php", join(*link));
        // Music and score come in as finished text, not as vectors, so a test can serve a body of
        // its own making, such as one with an extra star at the end.
        http_fixture::writeFile(games / "shootout_music.php", music);
        http_fixture::writeFile(games / "shootout_score", score);
        // Counts over all tests in the process, which gives each certificate a name of its own:
        // second1, second2 and so on.
        static int certificates = 0;
        auto cert =
            http_fixture::makeCertificate(dir.path(), "second" + std::to_string(++certificates));
        second = std::make_unique<http_fixture::FileServer>(root, &cert);
        fs::path bundle = dir.path() / "trust.pem";
        // The game reads the lists from the second server but follows their links to the live one,
        // so one trust file must cover both certificates.
        http_fixture::writeFile(
            bundle, testsupport::readFile(live->certificate()) + testsupport::readFile(cert.cert));
        caBundle = bundle.string();
    }

    // The content host moves only the place the lists come from; the two base addresses stay with
    // the live server. `second` and contentHost fill the same variable, so a test uses one or the
    // other.
    std::vector<std::string> env() const {
        std::vector<std::string> e{"VARNHOLT_HTTPS_BASE=" + live->httpsUrl(),
                                   "VARNHOLT_HTTP_BASE=" + live->httpUrl(),
                                   "VARNHOLT_CA_FILE=" + caBundle};
        if (second) e.push_back("VARNHOLT_CONTENT_HOST=" + second->base());
        if (!contentHost.empty()) e.push_back("VARNHOLT_CONTENT_HOST=" + contentHost);
        return e;
    }
    // For a host that needs no server behind it; empty means the variable isn't set.
    std::string contentHost;

    // The game runs in the test's own folder, where SetUp has put the save that makes it start
    // signed in.
    testing_support::RunResult run(const std::string& script) {
        return testing_support::runScript(dir, script, {}, env());
    }

    // An address on the live server with nothing behind it, so a single entry fails with 404 while
    // its neighbours still load.
    std::string brokenImage() const { return live->httpsUrl() + "/content/no-such-image.png"; }
};

testsupport::LiveServer* Boot::live = nullptr;
std::vector<std::string>* Boot::lists = nullptr;

// Prints the link-and-music list, the score list and then each target, 2 + 75 = 77 lines, and
// compares them with the lists read at suite start.
TEST_F(Boot, ASignedInStartDownloadsEverythingAndReachesTheMenu) {
    // Headless frames spin far faster than answers come, so a script cannot
    // watch every message go by; the last one must stand, and every single one
    // is checked in-process below.
    std::string script = std::string("until LoadingAssets 10\nuntil Menu ") + kBootTimeout +
                         "\nexpect SceneHandler.ServerCommand.offlineMode false\n"
                         "expect SceneHandler.ServerCommand.connectionStatus false\n"
                         "expect SceneHandler.ServerCommand.data \"Music 20/20\"\n"
                         "expect-log \"Data 3\"\n"
                         "print SceneHandler.ServerCommand.globalList\nprint "
                         "SceneHandler.ServerCommand.globalScore\n";
    for (const Target& t : targets())
        script += "print SceneHandler.ServerCommand." + t.field + "\n";
    auto r = run(script);
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 2 + targets().size());

    // The game keeps links and tracks in one list, links first, and the target positions count
    // through both.
    std::vector<std::string> expected = lists[0];
    expected.insert(expected.end(), lists[1].begin(), lists[1].end());
    auto globalList = engine::parseValue(out[0]);
    ASSERT_TRUE(globalList);
    EXPECT_EQ(*globalList, engine::Value(engine::ValueList(expected.begin(), expected.end())));
    auto globalScore = engine::parseValue(out[1]);
    EXPECT_EQ(*globalScore, engine::Value(engine::ValueList(lists[2].begin(), lists[2].end())));
    std::size_t i = 2;
    for (const Target& t : targets()) {
        // Each target shows the image or track from its own list position.
        EXPECT_EQ(out[i++], engine::quote(expected[t.position])) << t.field;
    }
}

// Records every new progress text after its frame.
class ProgressLog : public engine::Behaviour {
    VARNHOLT_COMPONENT(ProgressLog, engine::Behaviour)
    std::vector<std::string> seen;
    // Looks once per frame, after the updates, so of several texts set within one frame only the
    // last is recorded. Empty texts and unchanged ones are skipped, which leaves one entry per
    // message however many frames it stands.
    void lateUpdate() override {
        // Finds the store on its own object, so both components must be added to the same one.
        auto* store = getComponent<game::ServerCommand>();
        if (!store->data.empty() && (seen.empty() || seen.back() != store->data))
            seen.push_back(store->data);
    }
};

TEST_F(Boot, EveryProgressMessageShowsInOrder) {
    engine::World world;
    world.log().setEcho(false);
    for (const char* name : {"LoadingAssets", "Menu", "NoConnection"})
        world.registerScene(name, [](engine::World&) {});
    engine::Http& http = world.installHttp({.caFile = live->certificate().string(),
                                            .connectTimeoutMs = 5000,
                                            .stallTimeoutSeconds = 10});
    world.switchSceneNow("LoadingAssets");
    auto& persistent = world.createObject("SceneHandler");
    // The store switches scenes when it is done. Without this the object, and the log read
    // afterwards, would go with LoadingAssets.
    world.dontDestroyOnLoad(persistent);
    auto& store = persistent.addComponent<game::ServerCommand>();
    auto& log = persistent.addComponent<ProgressLog>();
    // The addresses must be set before startRoutine, which fetches from them.
    store.globalLink = live->httpsUrl() + "/games/Varnholt/shootout.php";
    store.musicLink = live->httpsUrl() + "/games/Varnholt/shootout_music.php";
    store.scoreLink = live->httpsUrl() + "/games/Varnholt/shootout_score";
    store.startRoutine();
    // Waits for the scene to change, not for Menu, so a boot that fails ends the wait at
    // NoConnection and is reported by the next check.
    ASSERT_TRUE(http_fixture::runUntil(
        world, [&] { return world.activeSceneName() != "LoadingAssets"; }, 120));
    EXPECT_EQ(world.activeSceneName(), "Menu");
    EXPECT_EQ(log.seen, allMessages());
    EXPECT_EQ(http.connectionsOpened(), 1);  // the lists and the 75 downloads, one host
}

TEST_F(Boot, AnUnreachableLinkListShowsNoConnectionAndStillFetchesTheOtherLists) {
    serveLists(nullptr, join(lists[1]), join(lists[2]));
    // NoConnection shows while the other lists are still on their way, so the script waits for
    // offlineMode before it prints. With the link list gone, the tracks sit at positions 0 to 19
    // and nothing is left for mu20 at 76.
    auto r = run(std::string("until LoadingAssets 10\nuntil NoConnection ") + kBootTimeout +
                 "\nexpect SceneHandler.ServerCommand.noConnection true\n"
                 // The pass over the music list's addresses ends offline: its last
                 // track has none.
                 "wait-for SceneHandler.ServerCommand.offlineMode true\n"
                 "print SceneHandler.ServerCommand.globalScore\n"
                 "print SceneHandler.ServerCommand.globalList\n"
                 "expect-scene NoConnection\n"
                 "expect-log \"shootout.php failed: HTTP/1.1 404\"\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 2u);
    // The score list is printed first here, the other way round from the first test.
    EXPECT_EQ(*engine::parseValue(out[0]),
              engine::Value(engine::ValueList(lists[2].begin(), lists[2].end())));
    EXPECT_EQ(*engine::parseValue(out[1]),
              engine::Value(engine::ValueList(lists[1].begin(), lists[1].end())));
    EXPECT_EQ(r.err.find("shootout.php failed"), std::string::npos)
        << "a failed request is for the log file, not the terminal: " << r.err;
}

TEST_F(Boot, AnEarlyImageFailureShowsTheFallbackAndStillReachesTheMenu) {
    auto link = lists[0];
    // Position 0 is T1; T2 is checked too, to show that the failure stays with its own field.
    link[0] = brokenImage();
    serveLists(&link, join(lists[1]), join(lists[2]));
    auto r = run(std::string("until LoadingAssets 10\nuntil Menu ") + kBootTimeout +
                 "\nexpect SceneHandler.ServerCommand.T1 \"builtin:defaultEnemyTex\"\n"
                 "expect SceneHandler.ServerCommand.T2 " +
                 engine::quote(link[1]) +
                 "\nexpect SceneHandler.ServerCommand.offlineMode false\n"
                 "expect-log \"ERROR: HTTP/1.1 404\"\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Boot, TheLastTrackFailingEndsOffline) {
    auto music = lists[1];
    // The last entry is mu20, the final target. Unlike an early failure, this one ends at
    // NoConnection with offlineMode set, and the field stays empty instead of naming a fallback.
    music.back() = live->httpsUrl() + "/content/no-such-track.mp3";
    serveLists(&lists[0], join(music), join(lists[2]));
    auto r = run(std::string("until LoadingAssets 10\nuntil NoConnection ") + kBootTimeout +
                 "\nexpect SceneHandler.ServerCommand.offlineMode true\n"
                 "expect SceneHandler.ServerCommand.mu20 \"\"\n"
                 "expect SceneHandler.ServerCommand.mu19 " +
                 engine::quote(music[18]) + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Boot, FailedSkinsAndHairShowTheFallbackAndAListEndingInAStarKeepsItsEmptyEntry) {
    auto link = lists[0];
    // Indexes follow targets(): chat starts at 31, so chat7 is 31 + 6 = 37, and Hai starts at 39,
    // so Hai8 is 39 + 7 = 46.
    link[37] = brokenImage();  // chat7
    link[38] = brokenImage();  // chat8
    link[46] = brokenImage();  // Hai8
    // The star goes on the music list because that one comes last: the extra empty entry becomes
    // number 78 and moves no target, whereas after the links it would shift each track by one.
    serveLists(&link, join(lists[1]) + "*", join(lists[2]));
    auto r = run(std::string("until LoadingAssets 10\nuntil Menu ") + kBootTimeout +
                 "\nexpect SceneHandler.ServerCommand.chat7 \"builtin:defaultTex\"\n"
                 "expect SceneHandler.ServerCommand.chat8 \"builtin:defaultTex\"\n"
                 "expect SceneHandler.ServerCommand.Hai8 \"builtin:defaultTex\"\n"
                 "expect SceneHandler.ServerCommand.Hai7 " +
                 engine::quote(link[45]) +
                 "\n"
                 "print SceneHandler.ServerCommand.globalList\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 1u);
    auto globalList = engine::parseValue(out.back());
    ASSERT_TRUE(globalList);
    auto& entries = std::get<engine::ValueList>(globalList->data);
    ASSERT_EQ(entries.size(), 78u);
    EXPECT_EQ(entries.back(), engine::Value(""));
}

TEST_F(Boot, ASecondListFetchAppendsAndAnOfflinePassMakesNoRequest) {
    // Counts the requests logged since the server started, earlier tests included, so only
    // differences between two counts mean anything.
    auto accessLog = [&] {
        return lines(testsupport::readFile(live->dataDir() / "access.log")).size();
    };
    // The second routine adds its 77 entries to those already there, 154 in all. Position 0 is
    // unchanged, so Turl1 still holds the first link.
    auto r = run(std::string("until LoadingAssets 10\nuntil Menu ") + kBootTimeout +
                 "\nexpect SceneHandler.ServerCommand.offlineMode false\n"
                 "call SceneHandler.ServerCommand.startRoutine\n"
                 "until NoConnection " +
                 kBootTimeout +
                 "\n"
                 "print SceneHandler.ServerCommand.globalList\n"
                 "print SceneHandler.ServerCommand.Turl1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 2u);
    auto globalList = engine::parseValue(out[0]);
    ASSERT_TRUE(globalList);
    EXPECT_EQ(std::get<engine::ValueList>(globalList->data).size(), 154u);
    EXPECT_EQ(out[1], engine::quote(lists[0][0]));

    // Offline, a pass makes no request at all.
    std::this_thread::sleep_for(
        std::chrono::milliseconds(500));  // the server writes its log in batches
    std::size_t before = accessLog();
    // The measuring run: the same boot with offlineMode set at the end but no pass, so the number
    // of requests a boot makes needn't be known.
    auto offline = run(std::string("until LoadingAssets 10\nuntil Menu ") + kBootTimeout +
                       "\nseconds 1\n" + "set SceneHandler.ServerCommand.offlineMode true\n");
    ASSERT_EQ(offline.status, 0) << offline.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::size_t afterBoot = accessLog();
    auto pass = run(std::string("until LoadingAssets 10\nuntil Menu ") + kBootTimeout +
                    "\nseconds 1\nset SceneHandler.ServerCommand.offlineMode true\n"
                    "call SceneHandler.ServerCommand.Distribute\n"
                    "frames 2\nexpect-scene NoConnection\nexpect "
                    "SceneHandler.ServerCommand.connectionStatus true\n"
                    "seconds 1\n");
    ASSERT_EQ(pass.status, 0) << pass.err;
    // Requests still waiting to be logged would make the last count too small.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The same boot plus the offline pass: exactly as many requests as the boot alone.
    EXPECT_EQ(accessLog() - afterBoot, afterBoot - before);
}

TEST_F(Boot, NoConnectionRetriesTheRoadOrPlaysOffline) {
    // Nobody listens on port 1. The watch shows "NoConnection" as soon as the link
    // list fails; the other lists fail next, and the passes over the empty list
    // end by loading "NoConnection" again with offline mode set, so the buttons
    // are pressed after that.
    contentHost = "https://127.0.0.1:1";
    // The environment is fixed for the process, so Retry meets the same dead port. Checking
    // StartingApplication first makes sure the second wait for NoConnection sees a new failure and
    // not the old scene.
    auto r = run(std::string("until LoadingAssets 10\nuntil NoConnection ") + kBootTimeout +
                 "\nwait-for SceneHandler.ServerCommand.offlineMode true\nsettle\n"
                 "expect-scene NoConnection\n"
                 "click Retry\nframes 1\nexpect-scene StartingApplication\n"
                 "expect SceneHandler.ServerCommand.noConnection false\n"  // a fresh content store
                 "until NoConnection " +
                 kBootTimeout +
                 "\nwait-for SceneHandler.ServerCommand.offlineMode true\nsettle\n"
                 "click PlayOffline\nuntil Menu 10\n"
                 "expect SceneHandler.ServerCommand.offlineMode true\n"
                 "expect SceneHandler.SceneHandler.LevelNum 2\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
