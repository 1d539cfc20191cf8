// The state record and the start-up road on the real scenes.
#include "startup/start_up.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/ui/canvas.h"
#include "scenes/scenes.h"
#include "state/scene_handler.h"
#include "support/temp_dir.h"

using namespace game;

namespace {

// Each test gets its own temporary folder and its own world, so no save file or record carries
// over from one test to the next. `scenes` collects the names of loaded scenes in order, which
// also shows scenes that were passed through and left again.
struct StartUp : ::testing::Test {
    testing_support::TempDir dir;
    engine::World world;
    std::vector<std::string> scenes;

    StartUp() {
        world.log().setEcho(false);
        // The save folder has to point at the temporary one before a scene is opened, because the
        // start-up road looks for the save there.
        world.files().setFolder(dir.path());
        registerScenes(world);
        world.onSceneLoaded = [this](const std::string& s) { scenes.push_back(s); };
    }
    // Steps at 30 frames a second, so 30 calls make one second of game time at time scale 1 and
    // the 3 s wait takes 90 frames after the one that starts it.
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.runFrame(1.0 / 30.0);
    }
    // Goes through the game's own writer, so the file is valid by construction. A failed ASSERT
    // leaves only this helper; the calling test carries on.
    void writeSave(const Data& d) {
        ASSERT_EQ(world.files().writeAtomic(kSaveFileName, writeSaveStream(d)), "");
    }
    // Gives nullopt both for a missing file and for one the reader refuses, so tests that care
    // about the difference look at the files as well.
    std::optional<Data> readSave() {
        auto bytes = world.files().read(kSaveFileName, kMaxSaveFileBytes);
        return bytes ? readSaveStream(*bytes) : std::nullopt;
    }
    // Looks the record up anew on each call, since a retry replaces the object and a stored
    // reference would dangle. An object of that name must exist, as the result of the search is
    // used unchecked.
    SceneHandler& record() { return world.find("SceneHandler")->require<SceneHandler>(); }
};

TEST_F(StartUp, WithoutASaveFileThePlayerGoesToSignInAfterOneFrame) {
    world.switchSceneNow("StartingApplication");
    frames(1);
    EXPECT_EQ(world.activeSceneName(), "CreateSaveData");
    // Four more seconds outlast the 3 s wait, so a load of LoadingAssets still pending from the
    // start scene would show up in the list.
    frames(120);
    EXPECT_EQ(scenes, (std::vector<std::string>{"StartingApplication", "CreateSaveData"}));
}

TEST_F(StartUp, WithAnAccountLoadingAssetsFollowsAfterThreeSecondsOfGameTime) {
    writeSave({500, 3, "A1", "Ann", "2"});
    world.switchSceneNow("StartingApplication");
    // The wait begins on the first frame and ends 3 s later, on frame 91; the
    // background load then completes on the next frame.
    frames(91);
    EXPECT_EQ(world.activeSceneName(), "StartingApplication");
    frames(1);
    EXPECT_EQ(world.activeSceneName(), "LoadingAssets");
    EXPECT_EQ(record().name, "Ann");
    EXPECT_EQ(record().highScore, 500);
    EXPECT_EQ(world.graphics().qualityLevel(), 4) << "stored quality 3 selects preset 4";
}

TEST_F(StartUp, TheWaitCountsGameTime) {
    writeSave({0, 1, "A1", "Ann", "0"});
    world.switchSceneNow("StartingApplication");
    // This frame starts the wait; only then does stopping the clock test anything. The 200 frames
    // at scale 0 last over 6 s of real time and must count for nothing. The 90 frames after them
    // complete the 3 s, and one more finishes the background load, the same 92 counted frames as
    // without a pause.
    frames(1);
    world.setTimeScale(0.0f);
    frames(200);
    EXPECT_EQ(world.activeSceneName(), "StartingApplication");
    world.setTimeScale(1.0f);
    frames(90);
    EXPECT_EQ(world.activeSceneName(), "StartingApplication");
    frames(1);
    EXPECT_EQ(world.activeSceneName(), "LoadingAssets");
}

TEST_F(StartUp, ASaveWithoutAnAccountDetoursOnlyFromTheStartScene) {
    writeSave({10, 7, "", "", "1"});
    world.switchSceneNow("StartingApplication");
    int presetBefore = world.graphics().qualityLevel();
    frames(1);
    EXPECT_EQ(world.activeSceneName(), "CreateSaveData");
    EXPECT_EQ(world.graphics().qualityLevel(), presetBefore)
        << "a stored 7 leaves the preset alone";
    // The save still has no account, so loading it again from the menu meets the same condition as
    // before. Only the active scene differs, and that must be enough to keep the player where they
    // are.
    world.switchSceneNow("Menu");
    record().Load();
    frames(1);
    EXPECT_EQ(world.activeSceneName(), "Menu");
}

TEST_F(StartUp, RoutingOpensTheSceneThatLevelNumNames) {
    writeSave({0, 2, "A1", "Ann", "0"});
    world.switchSceneNow("StartingApplication");
    frames(1);
    struct Case {
        int level;
        const char* scene;
        int framesNeeded;  // at once: the end of the first frame; background: one more
    };
    // Levels 1 and 3 switch at the end of the first frame, levels 2 and 4 one frame later. For
    // level 2 the loop runs 2 - 1 = 1 frame, expects Loading to be still active, then runs the
    // second. For level 1 it runs none before that check.
    for (Case c : {Case{1, "City", 1}, Case{2, "Menu", 2}, Case{3, "Character Selection", 1},
                   Case{4, "HowToPlay", 2}}) {
        world.switchSceneNow("Loading");
        record().LevelNum = c.level;
        // A level may be left while the game is paused. Routing must work with the clock stopped
        // and put the scale back to 1, or the next scene would open frozen.
        world.setTimeScale(0.0f);
        frames(c.framesNeeded - 1);
        EXPECT_EQ(world.activeSceneName(), "Loading") << c.level;
        frames(1);
        EXPECT_EQ(world.activeSceneName(), c.scene) << c.level;
        EXPECT_EQ(world.timeScale(), 1.0f);
    }
    world.switchSceneNow("Loading");
    // Zero matches no scene, so the record has to stay put rather than fall through to one; ten
    // frames are more than either kind of load needs.
    record().LevelNum = 0;
    frames(10);
    EXPECT_EQ(world.activeSceneName(), "Loading");
}

TEST_F(StartUp, OnlyTheFirstRecordLives) {
    writeSave({0, 2, "A1", "Ann", "0"});
    world.switchSceneNow("StartingApplication");
    frames(1);
    // The address is kept to compare identity: after the second visit one record remains in any
    // case, but it has to be the old one, with its state, and not the newcomer.
    engine::GameObject* live = world.find("SceneHandler");
    world.switchSceneNow("StartingApplication");  // the start scene makes another
    frames(1);
    int records = 0;
    // Counts by component and not by object name, so a record under another name would be found
    // too. Each comparison adds 0 or 1.
    world.forEachObject(
        [&](const engine::GameObject& o) { records += o.getComponent<SceneHandler>() != nullptr; });
    EXPECT_EQ(records, 1);
    EXPECT_EQ(world.find("SceneHandler"), live);
    EXPECT_TRUE(SceneHandler::control->refersTo(&live->require<SceneHandler>()));

    // A record with `controller` set is exempt.
    auto& extra = world.createObject("SceneHandler");
    extra.addComponent<SceneHandler>().controller = true;  // set after creation: removed
    frames(1);
    EXPECT_EQ(records, 1);
}

TEST_F(StartUp, RetryRestartsTheRoadWithAFreshRecord) {
    writeSave({0, 2, "A1", "Ann", "0"});
    world.switchSceneNow("StartingApplication");
    frames(1);
    // The retry destroys this record. A weak handle turns empty when that happens, where a plain
    // pointer would dangle and could not be asked.
    engine::Weak<SceneHandler> old = &record();
    record().RetryConnecton();
    frames(1);
    EXPECT_FALSE(old);
    EXPECT_EQ(world.activeSceneName(), "StartingApplication");
    ASSERT_NE(world.find("SceneHandler"), nullptr);
    EXPECT_TRUE(SceneHandler::control->refersTo(&record()));
    // The new record has to be marked persistent again, or the next scene switch would take it
    // away.
    EXPECT_TRUE(world.find("SceneHandler")->persistent());
}

TEST_F(StartUp, SixCreditsUnlockTheExtras) {
    writeSave({0, 2, "A1", "Ann", "0"});
    world.switchSceneNow("StartingApplication");
    frames(1);
    // Five and six sit on either side of the threshold. The flag is worked out during a frame, so
    // each change needs one before it can be read.
    record().ultimateNum = 5;
    frames(1);
    EXPECT_FALSE(record().ultimateActivate);
    record().ultimateNum = 6;
    frames(1);
    EXPECT_TRUE(record().ultimateActivate);
}

TEST_F(StartUp, DeleteDataKeepsEverythingButTheAccountAndQuits) {
    writeSave({777, 1, "A1", "Ann", "3"});
    world.switchSceneNow("StartingApplication");
    frames(1);
    record().deleteData();
    EXPECT_TRUE(world.quitRequested());
    // Read without running another frame: the write has to be finished when deleteData returns,
    // because the program is about to quit.
    auto saved = readSave();
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, (Data{777, 1, "", "", "3"}));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Varnholt.data.tmp"));
}

TEST_F(StartUp, AnUnreadableSaveIsKeptAsideAndTheGameGoesOn) {
    // The first 40 bytes of a valid stream start out well but break off before the data is
    // complete, so the reader must refuse them.
    const std::string damaged = writeSaveStream({5, 1, "A1", "Ann", "0"}).substr(0, 40);
    // However many damaged saves came before, the new one is kept, as the newest;
    // of all of them the five newest stay.
    for (int before : {0, 1, 4, 1000}) {
        SCOPED_TRACE(std::to_string(before) + " damaged saves before");
        // The world is shared by all rounds but the folder is emptied, since the count at the end
        // takes in every file with this prefix.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        // Age 0 is the newest and has no number; a higher number means an older file. For 4
        // earlier saves the names end in corrupt, corrupt.1, corrupt.2 and corrupt.3.
        for (int age = 0; age < before; ++age) {
            const std::string name = age ? fmt::format("Varnholt.data.corrupt.{}", age)
                                         : std::string("Varnholt.data.corrupt");
            std::ofstream(dir.path() / name) << "older " << age;
        }
        ASSERT_EQ(world.files().writeAtomic(kSaveFileName, damaged), "");
        world.switchSceneNow("StartingApplication");
        frames(1);
        EXPECT_EQ(world.activeSceneName(), "CreateSaveData");
        EXPECT_TRUE(world.log().contains("could not be read"));
        // The new damaged save takes the unnumbered name and pushes the former holder to number 1,
        // so its bytes must be found there unchanged.
        EXPECT_EQ(world.files().read("Varnholt.data.corrupt", 1 << 20), damaged);
        if (before > 0) {
            EXPECT_EQ(world.files().read("Varnholt.data.corrupt.1", 1 << 20), "older 0");
        }
        EXPECT_FALSE(world.files().exists(kSaveFileName));
        auto names = world.files().names();
        // The new file counts too: 0 before leave 1, 1 leaves 2, 4 leave 5, and 1000 are cut down
        // to 5.
        EXPECT_EQ(std::count_if(
                      names.begin(), names.end(),
                      [](const std::string& n) { return n.starts_with("Varnholt.data.corrupt"); }),
                  std::min(before + 1, kDamagedSavesKept));
    }
}

TEST_F(StartUp, StartingInASceneWithADamagedSaveGoesOnAsIfThereWereNone) {
    ASSERT_EQ(world.files().writeAtomic(kSaveFileName, "VARN"), "");
    // Opening a scene directly skips the start scene, so the sign-in detour must not happen even
    // though the fresh save has no account.
    startInScene(world, "City");
    frames(3);
    EXPECT_EQ(world.activeSceneName(), "City") << "not sent to sign-in";
    EXPECT_EQ(world.files().read("Varnholt.data.corrupt", 1 << 20), "VARN");
    ASSERT_TRUE(readSave()) << "a fresh save in its place";
    EXPECT_EQ(readSave()->accountID, "");
}

TEST_F(StartUp, AFailedSaveKeepsItsBestScoreInTheRecordUntilASaveSucceeds) {
    writeSave({500, 3, "A1", "Ann", "2"});
    world.switchSceneNow("StartingApplication");
    frames(2);
    // The notice hangs below the persistent record, so this reference stays good for as long as
    // that record lives.
    auto& notice = world.find("SceneHandler")->children().front()->require<engine::Text>();
    // A folder where the save's temporary file must go: every save fails, and
    // the last good file stays (as on a full disk).
    const auto blocker = dir.path() / "Varnholt.data.tmp";
    std::filesystem::create_directory(blocker);
    record().highScore = 900;
    record().Save();
    EXPECT_TRUE(notice.gameObject().activeInHierarchy());

    // The next level start reads the file back: the best it lacks stays.
    record().Load();
    // The file says 500 and the record 900. Taking the file's value here would lose the best score
    // for good, since no copy of it exists on disk.
    EXPECT_EQ(record().highScore, 900);
    EXPECT_EQ(readSave()->highestScore, 500);
    EXPECT_TRUE(notice.gameObject().activeInHierarchy()) << "still not saved";

    // Space again: the next chance saves it and the notice goes.
    std::filesystem::remove(blocker);
    // Load is enough to repeat the failed save: it finds a best score the file lacks, writes 900
    // and hides the notice.
    record().Load();
    EXPECT_EQ(readSave()->highestScore, 900);
    EXPECT_EQ(record().highScore, 900);
    EXPECT_FALSE(notice.gameObject().activeInHierarchy());
}

TEST_F(StartUp, TheRunEndsWithASaveOfWhatTheFileLacks) {
    // Another library name than the game writes: the bytes stay as they are
    // unless the game saves.
    Data onFile{500, 3, "A1", "Ann", "2"};
    std::string untouched = writeSaveStream(onFile);
    // Both texts are 9 characters long, so the length byte in front of the library name stays
    // right and the stream still parses.
    untouched.replace(untouched.find("Varnholt,"), 9, "Elsewhere");
    ASSERT_TRUE(readSaveStream(untouched));
    struct Case {
        const char* what;
        void (*change)(SceneHandler&);
        bool saved;
    };
    // The change functions capture nothing, which lets them convert to plain function pointers.
    const Case cases[] = {
        {"nothing changed", [](SceneHandler&) {}, false},
        {"a new best", [](SceneHandler& r) { r.highScore = 620; }, true},
        {"another quality", [](SceneHandler& r) { r.qualityLev = 1; }, true},
        {"volumes are not in the save", [](SceneHandler& r) { r.Music = 0.1f; }, false},
    };
    writeSave(onFile);
    world.switchSceneNow("StartingApplication");
    frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every round begins from the same bytes, and Load brings the record into line with them,
        // so the change made next is the only difference between the two.
        ASSERT_EQ(world.files().writeAtomic(kSaveFileName, untouched), "");
        world.switchSceneNow("Menu");
        record().Load();
        frames(1);
        c.change(record());
        // Called directly rather than by ending the run, which the world does only once, while
        // this loop needs it for each case.
        record().onApplicationQuit();
        if (c.saved) {
            EXPECT_EQ(*readSave(), record().toData());
        } else {
            // Comparing parsed data would prove nothing here, as a needless save would write equal
            // values. The bytes reveal it, because the game would put its own library name back.
            EXPECT_EQ(world.files().read(kSaveFileName, kMaxSaveFileBytes), untouched);
        }
    }
    // The world tells every live behaviour once, as the run ends.
    record().highScore = 700;
    world.endRun();
    EXPECT_EQ(readSave()->highestScore, 700);
    record().highScore = 800;
    world.endRun();
    EXPECT_EQ(readSave()->highestScore, 700) << "only once";
}

TEST_F(StartUp, TheShortLivedRecordSavesThenRemovesItself) {
    // Takes the place of the real sign-in scene, so that nothing but the short-lived record is in
    // it.
    world.registerScene("CreateSaveData", [](engine::World& w) {
        auto& mini = w.createObject("MiniHandler").addComponent<SceneHandler>();
        // Set before the first frame runs, so the record already knows its kind when it starts.
        // Without a save file an ordinary record would begin to route.
        mini.mini = true;
    });
    world.switchSceneNow("CreateSaveData");
    frames(1);
    auto* mini = world.find("MiniHandler");
    ASSERT_NE(mini, nullptr);
    EXPECT_EQ(world.activeSceneName(), "CreateSaveData");
    auto& rec = mini->require<SceneHandler>();
    rec.ID = "B2";
    rec.name = "Bo";
    // Saving marks the record for removal and the next frame carries it out; `mini` and `rec` must
    // not be used after that, so the result is read from the file.
    rec.Save();
    frames(1);
    EXPECT_EQ(world.find("MiniHandler"), nullptr);
    EXPECT_EQ(readSave()->accountName, "Bo");
    EXPECT_FALSE(*SceneHandler::control) << "the sign-in scene's record never becomes the live one";
}

TEST_F(StartUp, ASaveThatCannotBeWrittenOrReadBackIsShownOverEveryScreenAndKeepsTheLastGoodOne) {
    writeSave({500, 3, "A1", "Ann", "2"});
    world.switchSceneNow("StartingApplication");
    frames(2);
    auto& notice = world.find("SceneHandler")->children().front()->require<engine::Text>();
    EXPECT_FALSE(notice.gameObject().activeInHierarchy());

    // The folder turns into a file under the game's feet.
    std::filesystem::remove_all(dir.path());
    // With a plain file where the folder should be, nothing can be created below that path and the
    // save has to fail.
    std::ofstream(dir.path()) << "not a folder";
    record().Save();
    EXPECT_TRUE(notice.gameObject().activeInHierarchy());
    EXPECT_NE(notice.text.find("Your progress could not be saved"), std::string::npos);
    world.switchSceneNow("Menu");
    frames(1);
    EXPECT_TRUE(notice.gameObject().activeInHierarchy()) << "the notice outlives the scene";
    auto elements = engine::Canvas::elements(world);
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(elements.back(), &notice) << "drawn over the scene's own elements";

    // Only the blocking file is removed and no folder is put back, so this save has to create the
    // folder itself before it can write.
    std::filesystem::remove(dir.path());
    record().Save();
    EXPECT_FALSE(notice.gameObject().activeInHierarchy());
    EXPECT_EQ(readSave()->highestScore, 500);

    // A name the reader would refuse (a server sent bytes that are no UTF-8)
    // is not written: the last good save, best score and all, stays.
    record().highScore = 900;
    record().name = "Ann\xff";
    record().Save();
    EXPECT_TRUE(notice.gameObject().activeInHierarchy());
    EXPECT_NE(notice.text.find("UTF-8"), std::string::npos) << notice.text;
    ASSERT_TRUE(readSave());
    // The raised score of 900 went with the refused name. Still finding 500 shows that the save is
    // refused whole, with no valid fields slipping through.
    EXPECT_EQ(readSave()->highestScore, 500);
    EXPECT_EQ(readSave()->accountName, "Ann");
}

}  // namespace
