// The content store in a world of its own, against a real file server on
// loopback serving the three lists, 55 images and 20 tracks: the server-list
// routine, the distribution, the download pass with its messages, fallbacks,
// flags and scene loads, the watch and the connection tests.
#include <gtest/gtest.h>

#include "content/character_slot_data.h"
#include "content/server_command.h"
#include "leaderboard/score_uploading.h"
#include "platform/net/http.h"
#include "support/http_server.h"
#include "support/media_fixtures.h"
#include "support/pass_messages.h"

using namespace engine;
using namespace game;
using namespace http_fixture;

namespace {

std::string join(const std::vector<std::string>& entries) {
    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i) out += (i ? "*" : "") + entries[i];
    return out;
}

using content_test::allMessages;

// Records every new value of the store's progress text after the frame, with
// the failure flag as it stood then (before the watch of the next frame).
class ProgressProbe : public Behaviour {
    VARNHOLT_COMPONENT(ProgressProbe, Behaviour)
    std::vector<std::string> seen;
    std::vector<bool> flagged;
    void lateUpdate() override {
        auto* store = world().find("SceneHandler")->getComponent<ServerCommand>();
        if (!store->data.empty() && (seen.empty() || seen.back() != store->data)) {
            seen.push_back(store->data);
            flagged.push_back(store->connectionStatus);
        }
    }
};

struct PassTest : ::testing::Test {
    TempDir dir;
    World world;
    Http* http = nullptr;
    std::unique_ptr<FileServer> server;
    std::vector<std::string> links, music, scores;
    std::vector<std::string> loads;  // scene loads, in order
    ServerCommand* store = nullptr;
    ProgressProbe* probe = nullptr;

    PassTest() {
        world.log().setEcho(false);
        for (const char* name : {"LoadingAssets", "NoConnection", "Menu", "Elsewhere"})
            world.registerScene(name, [](World&) {});
        world.onSceneLoaded = [this](const std::string& name) { loads.push_back(name); };
        for (int i = 0; i < 55; ++i)
            writeFile(dir.path() / "content" / ("image" + std::to_string(i) + ".png"),
                      pngBytes(4, 2, std::uint8_t(i * 4)));
        writeFile(dir.path() / "content/not-an-image.png", "<html>gone</html>");
        std::string track = mp3Bytes(0.2);
        for (int i = 0; i < 20; ++i)
            writeFile(dir.path() / "content" / ("track" + std::to_string(i) + ".mp3"), track);
        server = std::make_unique<FileServer>(dir.path());
        for (int i = 0; i < 55; ++i)
            links.push_back(url("/content/image" + std::to_string(i) + ".png"));
        links.insert(links.end(), {"skipped", "skipped"});
        for (int i = 0; i < 20; ++i)
            music.push_back(url("/content/track" + std::to_string(i) + ".mp3"));
        for (int i = 0; i < 8; ++i) scores.push_back(url("/leaderboard/" + std::to_string(i)));
        http = &world.installHttp();
    }

    std::string url(const std::string& path) const { return server->base() + path; }
    std::string missing(int i) const {
        return url("/content/missing" + std::to_string(i) + ".png");
    }

    void publish() {
        writeFile(dir.path() / "lists/link", join(links));
        writeFile(dir.path() / "lists/music", join(music));
        writeFile(dir.path() / "lists/score", join(scores));
        for (const char* list : {"slots", "beard", "hair"})
            writeFile(dir.path() / "models" / list, "1*2*3*");
    }

    void boot(const std::string& scene = "LoadingAssets") {
        publish();
        world.switchSceneNow(scene);
        GameObject& persistent = world.createObject("SceneHandler");
        world.dontDestroyOnLoad(persistent);
        store = &persistent.addComponent<ServerCommand>();
        persistent.addComponent<ScoreUploading>();
        auto& slots = persistent.addComponent<CharacterSlotData>();
        slots.slotURL = url("/models/slots");
        slots.slotURLB = url("/models/beard");
        slots.slotURLH = url("/models/hair");
        probe = &persistent.addComponent<ProgressProbe>();
        store->globalLink = url("/lists/link");
        store->musicLink = url("/lists/music");
        store->scoreLink = url("/lists/score");
        loads.clear();
    }

    // Starts the server-list routine and runs until the download pass has ended
    // with its scene load.
    void runBoot() {
        auto lists = store->Shootout();
        store->Component::startRoutine(lists);
        std::size_t before = 0;
        ASSERT_TRUE(runUntil(world, [&] {
            if (!lists.finished()) {
                before = loads.size();
                return false;
            }
            return loads.size() > before && http->inFlight() == 0;
        }));
        for (int i = 0; i < 3; ++i) world.runFrame(1.0 / 30.0);
    }

    std::size_t errorLines() {
        std::size_t n = 0;
        for (const auto& line : world.log().lines()) n += line.starts_with("ERROR: ");
        return n;
    }

    std::string source(const std::string& field) const {
        return formatValue(store->type().field(field)->get(*store));
    }
};

TEST_F(PassTest, EverythingArrivesInOrderOnSharedMaterialsAndTheBootEndsInMenu) {
    boot();
    auto& model = world.createObject("Enemy").addComponent<Renderer>();
    world.dontDestroyOnLoad(model.gameObject());
    model.sharedMaterial = store->sharedMaterial("T1");
    ASSERT_TRUE(model.sharedMaterial);
    EXPECT_EQ(source("T1"), "\"builtin:T1\"");

    runBoot();

    EXPECT_EQ(loads, std::vector<std::string>{"Menu"});
    EXPECT_EQ(probe->seen, allMessages());
    EXPECT_EQ(store->progress, (PassProgress{"Music", 20, 20, 76, 76})) << "the whole pass done";
    EXPECT_EQ(store->globalList.size(), 77u);
    EXPECT_EQ(store->globalScore, scores);
    EXPECT_TRUE(world.log().contains("Data 3"));
    EXPECT_FALSE(world.log().contains("Data 1"));
    EXPECT_FALSE(store->connectionStatus);
    EXPECT_FALSE(store->offlineMode);
    const char* images[] = {"T1",    "T5",    "M1",    "B5",   "Ban11",
                            "Ban44", "chat1", "chat8", "Hai1", "Hai8"};
    const int positions[] = {0, 4, 5, 14, 15, 30, 31, 38, 39, 46};
    for (std::size_t i = 0; i < std::size(images); ++i)
        EXPECT_EQ(source(images[i]),
                  quote(url("/content/image" + std::to_string(positions[i]) + ".png")))
            << images[i];
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(source("Por" + std::to_string(n)),
                  quote(url("/content/image" + std::to_string(46 + n) + ".png")));
    for (int n = 1; n <= 20; ++n) {
        EXPECT_EQ(source("mu" + std::to_string(n)),
                  quote(url("/content/track" + std::to_string(n - 1) + ".mp3")));
        EXPECT_EQ(store->type().field("song" + std::to_string(n))->get(*store),
                  Value(url("/content/track" + std::to_string(n - 1) + ".mp3")));
    }
    EXPECT_EQ(store->GlobalMusic, "");
    EXPECT_TRUE(store->globalMusicDistrib.empty());
    // The model shares the material, so it shows the downloaded skin.
    EXPECT_EQ(model.drawnMaterial()->mainTexture->name(), url("/content/image0.png"));
    // Three lists, the leaderboard's name and score lists, the three character
    // lists and 75 downloads (the music index has no address) to one host. The
    // pass's downloads follow each other on one connection; the leaderboard's two
    // and the character lists start beside its first and take a connection each.
    EXPECT_EQ(http->requestsMade(), 83);
    EXPECT_LE(http->connectionsOpened(), 6);
}

// Failures of single downloads while "LoadingAssets" and while another scene is
// active: which fallback shows, whether the failure counts (the flag as the next
// message is written), and where the pass ends. Outside "LoadingAssets" nothing
// clears the flag, and the music index always fails (its address is empty), so
// such a pass always ends in "NoConnection".
TEST_F(PassTest, FailedDownloadsTakeTheirFallbacksAndOnlyTheRightOnesCount) {
    struct Case {
        const char* name;
        std::size_t position;  // in the concatenated lists
        bool notAnImage;       // served, but not decodable
        const char* scene;
        const char* field;
        const char* shows;
        bool counts;
        const char* endsIn;
    };
    const Case cases[] = {
        {"early image in loading", 0, false, "LoadingAssets", "T1", "builtin:defaultEnemyTex", true,
         "Menu"},
        {"undecodable banner in loading", 20, true, "LoadingAssets", "Ban22", "builtin:defaultTex",
         true, "Menu"},
        {"portrait in loading", 50, false, "LoadingAssets", "Por4", "builtin:defaultIm", true,
         "Menu"},
        {"last track in loading", 76, false, "LoadingAssets", "mu20", "", true, "NoConnection"},
        {"last character skin elsewhere", 38, false, "Elsewhere", "chat8", "builtin:defaultTex",
         false, "NoConnection"},
        {"last hair elsewhere", 46, false, "Elsewhere", "Hai8", "builtin:defaultTex", false,
         "NoConnection"},
        {"other character skin elsewhere", 37, false, "Elsewhere", "chat7", "builtin:defaultTex",
         true, "NoConnection"},
        {"first track in loading", 57, false, "LoadingAssets", "mu1", "", true, "Menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto saved = std::make_pair(links, music);
        std::string broken =
            c.notAnImage ? url("/content/not-an-image.png") : missing(int(c.position));
        (c.position < links.size() ? links[c.position] : music[c.position - links.size()]) = broken;
        world.switchSceneNow("Elsewhere");
        if (GameObject* old = world.find("SceneHandler")) world.destroy(*old);
        world.runFrame(1.0 / 30.0);
        std::size_t errorsBefore = errorLines();
        boot(c.scene);
        runBoot();
        EXPECT_EQ(loads.back(), c.endsIn);
        EXPECT_EQ(source(c.field), quote(c.shows));
        EXPECT_EQ(store->offlineMode, std::string(c.endsIn) == "NoConnection");
        EXPECT_EQ(errorLines() - errorsBefore, c.position <= 1 ? 1u : 0u);
        std::size_t step = c.position < 55 ? c.position + 1 : c.position;
        // Each message names the download about to start, so a step's failure
        // shows with the next one's message.
        if (step < 76) {
            ASSERT_EQ(probe->flagged.size(), allMessages().size());
            EXPECT_EQ(probe->flagged[step], c.counts);
            if (step > 1 && step <= 56) {  // the music index of step 56 always fails
                EXPECT_FALSE(probe->flagged[step - 1]);
            }
        }
        std::tie(links, music) = saved;
    }
}

// Images are decoded while later steps download: one whose header reads well but
// whose data is damaged fails only then, and still takes its fallback (and logs,
// for the first two) before the pass ends.
TEST_F(PassTest, AnImageDamagedPastItsHeaderTakesItsFallbackBeforeThePassEnds) {
    std::string png = pngBytes(4, 2, 7);
    writeFile(dir.path() / "content/damaged.png", png.substr(0, 40));
    for (std::size_t position : {std::size_t(0), std::size_t(54)}) {
        SCOPED_TRACE(position);
        auto saved = links;
        links[position] = url("/content/damaged.png");
        world.switchSceneNow("Elsewhere");
        if (GameObject* old = world.find("SceneHandler")) world.destroy(*old);
        world.runFrame(1.0 / 30.0);
        std::size_t errorsBefore = errorLines();
        boot("Elsewhere");
        runBoot();
        EXPECT_EQ(source(position == 0 ? "T1" : "Por8"),
                  quote(position == 0 ? "builtin:defaultEnemyTex" : "builtin:defaultIm"));
        EXPECT_EQ(errorLines() - errorsBefore, position == 0 ? 1u : 0u);
        links = saved;
    }
}

TEST_F(PassTest, TheFirstTwoSkinsLogTheirErrors) {
    links[1] = missing(1);
    boot();
    runBoot();
    EXPECT_TRUE(world.log().contains("ERROR: HTTP/1.1 404")) << world.log().lines().back();
    EXPECT_EQ(loads.back(), "Menu");
}

TEST_F(PassTest, AnUnreachableLinkListShowsNoConnectionOnceAndStillFetchesTheOtherLists) {
    boot();
    store->globalLink = url("/lists/none");
    runBoot();
    ASSERT_FALSE(loads.empty());
    EXPECT_EQ(loads.front(), "NoConnection");
    EXPECT_TRUE(store->noConnection);
    EXPECT_EQ(store->globalList, music);
    EXPECT_EQ(store->globalScore, scores);
    // The watch never loads it again, whatever sets disableMe later on.
    store->disableMe = true;
    world.switchSceneNow("LoadingAssets");
    std::size_t before = loads.size();
    for (int i = 0; i < 5; ++i) world.runFrame(1.0 / 30.0);
    EXPECT_EQ(loads.size(), before);
}

TEST_F(PassTest, TheWatchClearsAFailureFlagInLoadingAssetsUntilTheLinkListFailed) {
    boot();
    store->connectionStatus = true;
    world.runFrame(1.0 / 30.0);
    EXPECT_FALSE(store->connectionStatus);
    store->disableMe = true;
    store->connectionStatus = true;
    world.runFrame(1.0 / 30.0);
    EXPECT_TRUE(store->connectionStatus);
    EXPECT_EQ(loads, std::vector<std::string>{"NoConnection"});
}

TEST_F(PassTest, AnEmptyThirdEntryStartsTwoPasses) {
    links[2] = "";
    boot();
    runBoot();
    // Lists 3; the first pass 73 (its first address, the third and the music
    // index are empty), the second 74, each pass the leaderboard's two lists, and
    // the character lists 3, once for both.
    ASSERT_TRUE(runUntil(world, [&] {
        return http->requestsMade() == 157 && http->inFlight() == 0;
    })) << http->requestsMade();
    world.runFrame(1.0 / 30.0);
    EXPECT_TRUE(world.log().contains("Data 1"));
    EXPECT_TRUE(world.log().contains("Data 2"));
    EXPECT_FALSE(world.log().contains("Data 3"));
    // The first pass began with the address held before the distribution: none.
    EXPECT_EQ(world.log().count("ERROR: empty address: nothing was requested"), 1u);
    // The first pass to end does so in "LoadingAssets" and loads "Menu". Whether
    // the other ends there too depends on the answers' timing: once "Menu" has
    // replaced "LoadingAssets", the watch no longer clears the flag that its
    // empty music-index address raised, and it ends in "NoConnection".
    ASSERT_FALSE(loads.empty());
    EXPECT_EQ(loads.front(), "Menu");
    for (const std::string& scene : loads)
        EXPECT_TRUE(scene == "Menu" || scene == "NoConnection") << scene;
    EXPECT_EQ(source("T3"), quote("builtin:defaultEnemyTex"));
    EXPECT_EQ(source("T4"), quote(url("/content/image3.png")));
}

TEST_F(PassTest, AShortListNeverReadsPastItsEndAndEndsOffline) {
    links.resize(30);
    music.clear();
    boot();
    runBoot();
    EXPECT_EQ(store->globalList.size(), 31u);  // an empty music list is one empty entry
    EXPECT_EQ(source("Ban43"), quote(url("/content/image29.png")));
    EXPECT_EQ(source("Ban44"), quote("builtin:defaultTex"));
    EXPECT_EQ(source("chat1"), quote("builtin:defaultTex"));
    EXPECT_EQ(source("mu1"), "\"\"");
    EXPECT_EQ(store->song20, "");
    EXPECT_TRUE(store->offlineMode);
    EXPECT_EQ(loads.back(), "NoConnection");
}

TEST_F(PassTest, ListsEndingInAStarKeepTheEmptyLastEntryAndASecondFetchAppends) {
    music.push_back("");  // the body now ends in "*"
    boot();
    runBoot();
    ASSERT_EQ(store->globalList.size(), 78u);
    EXPECT_EQ(store->globalList.back(), "");

    // A second round of the server lists appends; the addresses still come from
    // the first round's positions.
    links[0] = missing(0);
    publish();
    auto again = store->Shootout();
    store->Component::startRoutine(again);
    ASSERT_TRUE(runUntil(world, [&] { return again.finished() && http->inFlight() == 0; }));
    EXPECT_EQ(store->globalList.size(), 156u);
    EXPECT_EQ(store->globalList[78], missing(0));
    EXPECT_EQ(store->Turl1, url("/content/image0.png"));
}

TEST_F(PassTest, OfflineModeMakesNoRequest) {
    boot();
    store->offlineMode = true;
    store->Turl1 = url("/content/image0.png");
    store->Component::startRoutine(store->WWWData());
    EXPECT_TRUE(store->connectionStatus);
    store->resetConnection();
    store->Component::startRoutine(store->testConnection2());
    EXPECT_EQ(http->inFlight(), 0u);
    world.runFrame(1.0 / 30.0);
    EXPECT_EQ(http->requestsMade(), 0);
    EXPECT_EQ(loads, std::vector<std::string>{"NoConnection"});
    EXPECT_EQ(source("T1"), quote("builtin:T1"));
}

TEST_F(PassTest, ConnectionTestsSetTheirFlagsAndTheFirstSkin) {
    boot("Elsewhere");
    struct Case {
        std::string address;
        bool reached;  // the server answered without an error
        bool image;    // and with an image
    };
    for (const Case& c :
         {Case{url("/content/image7.png"), true, true}, Case{missing(0), false, false},
          Case{url("/content/not-an-image.png"), true, false}, Case{"", false, false}}) {
        SCOPED_TRACE(c.address);
        store->Turl1 = c.address;
        store->connectionStatus = c.reached;
        store->disableMe = false;
        auto test = store->testConnection();
        store->Component::startRoutine(test);
        ASSERT_TRUE(runUntil(world, [&] { return test.finished(); }));
        // Only a failed request is a failed server; a body that is no image
        // shows the fallback all the same.
        EXPECT_EQ(store->connectionStatus, !c.reached);
        EXPECT_EQ(source("T1"), quote(c.image ? c.address : "builtin:defaultEnemyTex"));

        store->connectionStatus = true;
        auto second = store->testConnection2();
        store->Component::startRoutine(second);
        ASSERT_TRUE(runUntil(world, [&] { return second.finished(); }));
        EXPECT_EQ(store->disableMe, !c.reached);
        EXPECT_EQ(store->connectionStatus, !c.reached);
    }
}

TEST(ServerText, SplitsOnEveryStarKeepingEmptyEntries) {
    struct Case {
        std::string body;
        std::vector<std::string> entries;
    };
    for (const Case& c :
         {Case{"", {""}}, Case{"a", {"a"}}, Case{"a*", {"a", ""}}, Case{"*a", {"", "a"}},
          Case{"a**b", {"a", "", "b"}}, Case{" a * b ", {" a ", " b "}}})
        EXPECT_EQ(splitServerText(c.body), c.entries) << c.body;
}

TEST(DownloadProgress, CountsEachKindAndTheWholePass) {
    EXPECT_EQ(PassProgress{}.text(), "");
    EXPECT_EQ(PassProgress{}.share(), 0.0f);
    EXPECT_EQ((PassProgress{"Enemy skins", 3, 15, 2, 76}.text()), "Enemy skins 3/15");
    EXPECT_FLOAT_EQ((PassProgress{"Enemy skins", 3, 15, 2, 76}.share()), 2.0f / 76);
}

}  // namespace
