// The menu and scene controller: its buttons, its first frame and its
// per-frame hand-over between the scene and the state record.
#include "ui/scene_remover.h"

#include "leaderboard/score_uploading.h"
#include "menu_fixture.h"

namespace ui_test {
namespace {

using Check = std::function<void(MenuWorld&)>;

// One row of the method table. `before` runs on a menu that has had two frames, then the method is
// called, one more frame runs and `after` judges the result. `before` may be null because the loop
// tests it; `after` is called untested, so a row must supply one.
struct MethodCase {
    const char* method;
    Check before;  ///< optional setup
    Check after;   ///< checked on the frame after the call
};

// The time scale belongs here because the routing rows first stop time with stopTime(): a method
// that changed the scene but left the pause in place would fail.
void routesTo(MenuWorld& m, int level, const char* scene) {
    EXPECT_EQ(m.record().LevelNum, level);
    EXPECT_EQ(m.world.timeScale(), 1.0f);
    EXPECT_EQ(m.world.activeSceneName(), scene);
}

// The lambda keeps the pointer, not the characters, so pass a string literal or another string
// that outlives the table.
Check loads(const char* scene) {
    return [scene](MenuWorld& m) { EXPECT_EQ(m.world.activeSceneName(), scene); };
}

Check stopTime() {
    return [](MenuWorld& m) { m.world.setTimeScale(0.0f); };
}

// Looks at both the controller's field and the record's, so a row covers the hand-over in the
// following frame as well as the button.
Check choosesCharacter(int number) {
    return [number](MenuWorld& m) {
        EXPECT_EQ(m.controller->charNum, number);
        EXPECT_EQ(m.record().charNum, number);
    };
}

// Choice and preset are separate arguments because they part at the end: Q1 to Q3 use the same
// number for both, but Q4 stores choice 3 and selects preset 4.
Check choosesQuality(int choice, int preset) {
    return [choice, preset](MenuWorld& m) {
        EXPECT_EQ(m.controller->qualityNum, choice);
        EXPECT_EQ(m.record().qualityLev, choice);
        EXPECT_EQ(m.world.graphics().qualityLevel(), preset);
    };
}

// `which` is a pointer to member, so one check serves each panel field. The panel is looked up
// when the check runs, since the table is built without any controller at hand.
Check panel(engine::Weak<engine::GameObject> game::SceneRemover::*which, bool shown) {
    return [which, shown](MenuWorld& m) { EXPECT_EQ(m.shown((*m.controller).*which), shown); };
}

Check showPanel(engine::Weak<engine::GameObject> game::SceneRemover::*which) {
    return [which](MenuWorld& m) { ((*m.controller).*which)->setActive(true); };
}

// Touches the record only. The deleteData row finds 120 in the save, so when savedHighScore() then
// reads 4321 there, the method under test must have written the record out.
Check changeHighScoreUnsaved() {
    return [](MenuWorld& m) { m.record().highScore = 4321; };
}

// When there is no save, ASSERT_TRUE leaves this lambda only, which keeps the next line from
// reading an empty result. Other checks joined to it by all() still run.
Check savedHighScore() {
    return [](MenuWorld& m) {
        auto data = m.saved();
        ASSERT_TRUE(data);
        EXPECT_EQ(data->highestScore, 4321);
    };
}

// Runs the checks in the order given. The list is captured by value, so the row can outlive the
// temporary it was built from. An entry must not be null: calling an empty std::function throws.
Check all(std::vector<Check> checks) {
    return [checks](MenuWorld& m) {
        for (const Check& c : checks) c(m);
    };
}

// Every method of the controller, as its button presses it: what it does to
// the record, the content store and the scene.
const std::vector<MethodCase>& methodTable() {
    using SR = game::SceneRemover;
    // Built on the first call and shared afterwards. The rows must stand in the order in which the
    // controller registers its methods, because the test compares the two name lists element by
    // element.
    static const std::vector<MethodCase> table = {
        {"MainMenu", all({stopTime(), changeHighScoreUnsaved()}),
         all({[](MenuWorld& m) { routesTo(m, 2, "Loading"); }, savedHighScore()})},
        {"Retry",
         all({stopTime(), changeHighScoreUnsaved(),
              [](MenuWorld& m) {
                  // Gives the board some entries first, so that finding both lists empty after
                  // Retry shows that the method cleared them.
                  auto& board = m.persistent().require<game::ScoreUploading>();
                  board.num = {1, 2, 3, 4, 5};
                  board.oName = {"a", "b"};
              }}),
         all({[](MenuWorld& m) { routesTo(m, 1, "Loading"); }, savedHighScore(),
              [](MenuWorld& m) {
                  auto& board = m.persistent().require<game::ScoreUploading>();
                  EXPECT_TRUE(board.num.empty());
                  EXPECT_TRUE(board.oName.empty());
              }})},
        {"CharSel", stopTime(), [](MenuWorld& m) { routesTo(m, 3, "Loading"); }},
        {"Instruct", stopTime(), [](MenuWorld& m) { routesTo(m, 4, "Loading"); }},
        {"StartingApp",
         all({changeHighScoreUnsaved(), [](MenuWorld& m) { m.record().name = "Bo"; }}),
         all({loads("StartingApplication"), savedHighScore()})},
        {"signIn", nullptr, loads("CreateSaveData")},
        {"JoinUs", nullptr, loads("Sign Up")},
        {"ForgotPass", nullptr, loads("ForgotPass")},
        {"Information", nullptr, loads("Information")},
        {"Offline", nullptr,
         all({loads("NoConnection"),
              [](MenuWorld& m) {
                  EXPECT_TRUE(m.store().offlineMode);
                  EXPECT_TRUE(m.store().disableMe);
                  EXPECT_FALSE(m.store().connectionStatus);
              }})},
        {"OfflineStatus", nullptr,
         all({loads("Probe"),
              [](MenuWorld& m) {
                  // Differs from the Offline row in two ways: the scene stays at Probe, and
                  // connectionStatus is expected to be true although offline mode is on.
                  EXPECT_TRUE(m.store().offlineMode);
                  EXPECT_TRUE(m.store().connectionStatus);
              }})},
        {"Quit", nullptr, [](MenuWorld& m) { EXPECT_TRUE(m.world.quitRequested()); }},
        {"logOut", nullptr, panel(&SR::signOut, true)},
        {"logOutCancel", showPanel(&SR::signOut), panel(&SR::signOut, false)},
        {"deleteData", nullptr,
         [](MenuWorld& m) {
             EXPECT_TRUE(m.world.quitRequested());
             auto data = m.saved();
             ASSERT_TRUE(data);
             // Only the identity is blanked. The save must still exist and keep its score and
             // music preference, so deletion is a rewrite of the save and not its removal.
             EXPECT_EQ(data->accountID, "");
             EXPECT_EQ(data->accountName, "");
             EXPECT_EQ(data->highestScore, 120) << "the best score survives";
             EXPECT_EQ(data->accountMusic, "3");
         }},
        {"Char1", [](MenuWorld& m) { m.controller->charNum = 5; }, choosesCharacter(1)},
        {"Char2", nullptr, choosesCharacter(2)},
        {"Char3", nullptr, choosesCharacter(3)},
        {"Char4", nullptr, choosesCharacter(4)},
        {"Char5", nullptr, choosesCharacter(5)},
        {"Char6", nullptr, choosesCharacter(6)},
        {"Char7", nullptr, choosesCharacter(7)},
        {"Char8", nullptr, choosesCharacter(8)},
        {"Char9", nullptr,
         all({choosesCharacter(9), [](MenuWorld& m) { EXPECT_TRUE(m.player().ultimate); }})},
        {"CreditsOn", nullptr,
         all({panel(&SR::credits, true),
              [](MenuWorld& m) { EXPECT_EQ(m.record().ultimateNum, 1); }})},
        {"CreditsOff", showPanel(&SR::credits),
         all({panel(&SR::credits, false),
              [](MenuWorld& m) { EXPECT_EQ(m.record().ultimateNum, 0); }})},
        {"OptionsOn", nullptr, panel(&SR::options, true)},
        {"OptionsOff", all({showPanel(&SR::options), changeHighScoreUnsaved()}),
         all({panel(&SR::options, false), savedHighScore()})},
        {"Q1", nullptr, choosesQuality(0, 0)},
        {"Q2", nullptr, choosesQuality(1, 1)},
        {"Q3", nullptr, choosesQuality(2, 2)},
        {"Q4", nullptr, choosesQuality(3, 4)},
        {"Q5", showPanel(&SR::terms), panel(&SR::terms, false)},
        {"Q6", nullptr, panel(&SR::terms, true)},
        {"Controller", [](MenuWorld& m) { m.record().joys = true; },
         [](MenuWorld& m) { EXPECT_FALSE(m.record().joys); }},
        {"DownloadLeaderboard", nullptr, panel(&SR::leaderList, true)},
        {"leaderOff", showPanel(&SR::leaderList), panel(&SR::leaderList, false)},
        {"UploadLeaderboard", nullptr,
         [](MenuWorld& m) { EXPECT_FALSE(m.world.log().contains("SceneRemover.")); }},
        {"CoinGet", [](MenuWorld& m) { m.record().soundEffect = 0.4f; },
         [](MenuWorld& m) {
             // The sound is expected from the source on the controller's own object. The ASSERT on
             // the count protects the index 0 that follows, and the volume must come from the
             // record's 0.4.
             auto& voice = m.controller->gameObject().require<engine::AudioSource>();
             ASSERT_EQ(voice.voices().size(), 1u);
             EXPECT_EQ(voice.voices()[0].clip, m.controller->clip);
             EXPECT_FLOAT_EQ(voice.volume, 0.4f);
         }},
    };
    return table;
}

TEST(MenuMethods, EveryMethodDoesWhatItsButtonPromises) {
    // The table names every method the controller offers, and only those.
    std::vector<std::string> offered, tested;
    // Compares names and order before any method runs. A method registered without a row, a row
    // without a method and two rows swapped all fail here.
    for (const auto& m : game::SceneRemover::staticType().methods) offered.push_back(m.name);
    for (const MethodCase& c : methodTable()) tested.push_back(c.method);
    EXPECT_EQ(offered, tested);

    // A new MenuWorld for each row keeps the panels, record and save left by one method from
    // deciding the result of the next.
    for (const MethodCase& c : methodTable()) {
        SCOPED_TRACE(c.method);
        MenuWorld m;
        // With `on` clear, the record's characters replace the controller's in a frame, so a
        // number set by Char1 to Char9 would be lost before the check.
        m.controls.on = true;  // where the characters are chosen
        m.start();
        // Two frames put the controller's first-frame work behind it, so the row's setup and call
        // meet a menu that is already running.
        m.frames(2);
        if (c.before) c.before(m);
        m.call(c.method);
        m.frames(1);
        c.after(m);
    }
}

// ---- the first frame ------------------------------------------------------------------

struct FirstFrameCase {
    const char* name;
    Controls controls;
    std::optional<std::string> saved;  ///< the save's preference; none for a null
    bool offline;
    // What the first frame got to: the preference (the list's entry and the
    // record's text), the name, the volumes.
    int listShows;
    // Kept as text because the record must hold the saved string unchanged even when no list entry
    // can be made of it, as with "1.5" or a blank. With no saved preference it becomes "0".
    std::string recordHolds;
    bool named, volumes;
};

// The flags show how far the first frame got. Offline without a selector nothing follows: the list
// stays at 2, the name at "from the scene" and the sliders at 0.25 and 0.35. Without the effect
// slider the name has already arrived, so only the volumes are missing.
TEST(MenuFirstFrame, StepsStopAtTheFirstOneThatCannotBeCarriedOutAndDefaultsStayOutOfTheRecord) {
    // Each variant is a full set with one control taken away, so a row's result can be put down to
    // that one control.
    Controls all;
    Controls noSelector = all;
    noSelector.selector = false;
    Controls noPreference = all;
    noPreference.preference = false;
    Controls noName = all;
    noName.nameText = false;
    Controls noSound = all;
    noSound.soundEf = false;
    // The probe's list shows entry 2 until the record's preference reaches it.
    const FirstFrameCase cases[] = {
        {"every control", all, "3", false, 3, "3", true, true},
        {"offline hides the selector", all, "3", true, 3, "3", true, true},
        {"offline without a selector", noSelector, "3", true, 2, "3", false, false},
        {"online needs no selector", noSelector, "3", false, 3, "3", true, true},
        {"no preference list", noPreference, "3", false, -1, "3", false, false},
        {"empty preference", all, "", false, 2, "", false, false},
        {"blank preference", all, " ", false, 2, " ", false, false},
        {"a fraction", all, "1.5", false, 2, "1.5", false, false},
        {"a preference past the list", all, "7", false, 2, "7", true, true},
        {"a preference below the list", all, "-1", false, 2, "-1", true, true},
        {"no preference saved", all, std::nullopt, false, 0, "0", true, true},
        {"no name label", noName, "3", false, 3, "3", false, false},
        {"no effect slider", noSound, "3", false, 3, "3", true, false},
    };
    // An out-of-range preference and an unreadable one are different cases. "7" and "-1" leave the
    // list at 2 but the name and volumes still arrive, while "1.5", a blank and an empty text stop
    // the steps that come after.
    for (const FirstFrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        MenuWorld m;
        m.controls = c.controls;
        m.start({0, 1, "ID7", "Ann", c.saved});
        // Set after start() and before the first frame, to values unlike the sliders' own 0.25 and
        // 0.35, so the later checks can tell which side was copied to the other.
        m.record().soundEffect = 0.8f;
        m.record().Music = 0.6f;
        m.store().offlineMode = c.offline;
        // Runs past the first frame on purpose: a slider still at its default must not leak into
        // the record in the later frames either.
        m.frames(3);
        if (c.offline && c.controls.selector) {
            EXPECT_FALSE(m.world.find("musicSelector")) << "hidden offline";
        }
        // The list exists only if the controls include it. The -1 in the row without a list is a
        // filler that no check reads.
        if (c.controls.preference) {
            EXPECT_EQ(m.controller->musicPreference->value, c.listShows);
        }
        EXPECT_EQ(m.record().musicType, c.recordHolds)
            << "a list the record never reached leaves the record's preference alone";
        if (c.controls.nameText) {
            EXPECT_EQ(m.controller->nameText->text, c.named ? "Ann" : "from the scene");
        }
        if (c.controls.soundEf) {
            EXPECT_FLOAT_EQ(m.controller->soundEf->value, c.volumes ? 0.8f : 0.25f);
        }
        // The music slider is present in each row, so it needs no guard. It follows the same flag
        // as the effect slider, 0.6 when the volumes were reached and 0.35 when not.
        EXPECT_FLOAT_EQ(m.controller->music->value, c.volumes ? 0.6f : 0.35f);
        if (c.controls.soundEf) {
            EXPECT_FLOAT_EQ(m.record().soundEffect, 0.8f) << "the record keeps its volume";
        }
        EXPECT_FLOAT_EQ(m.record().Music, 0.6f);

        // Whatever the player sets goes to the record, the list's entry even
        // when the player chooses the one it shows already.
        if (c.controls.soundEf) m.controller->soundEf->setValue(0.1f);
        m.controller->music->setValue(0.2f);
        if (c.controls.preference) m.controller->musicPreference->choose(c.listShows);
        m.frames(1);
        // With no effect slider none of the three values is checked, the music volume and the
        // preference included.
        if (c.controls.soundEf) {
            EXPECT_FLOAT_EQ(m.record().soundEffect, 0.1f);
            EXPECT_FLOAT_EQ(m.record().Music, 0.2f);
            if (c.controls.preference) {
                // For the saved "7" the list shows 2 while the record holds "7". Choosing the 2
                // already shown must still turn the record's text into "2".
                EXPECT_EQ(m.record().musicType, std::to_string(c.listShows));
            }
        }
    }
}

TEST_F(Menu, AScenesQualityChoiceWinsAndWithoutOneTheRecordsStays) {
    // The second value is the saved quality choice, here 3, and the controls name no choice of
    // their own for the first scene.
    start({0, 3, "ID7", "Ann", "1"});
    frames(3);
    EXPECT_EQ(record().qualityLev, 3) << "the saved choice survives a scene without one";
    EXPECT_EQ(controller->qualityNum, 3);

    controls.qualityNum = 1;
    // The control is changed before the switch so that the newly built scene carries choice 1,
    // which then replaces the 3 in the record.
    world.switchSceneNow("Probe");
    frames(1);
    EXPECT_EQ(record().qualityLev, 1);
}

// ---- each frame ---------------------------------------------------------------------------

TEST_F(Menu, TheChosenCharactersAreShownAndNamed) {
    controls.on = true;
    // The two players get different numbers, so a mix-up between their models cannot pass unseen.
    controls.charNum = 4;
    controls.char2Num = 6;
    start();
    frames(1);
    for (int k = 1; k <= 9; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(shown(controller->model(k)), k == 4);
        EXPECT_EQ(controller->nameLabel(k)->enabled(), k == 4);
        EXPECT_EQ(shown(controller->model2(k)), k == 6);
    }
    EXPECT_EQ(controller->currentName->text, "Name 4");
    EXPECT_EQ(record().charNum, 4);
    EXPECT_EQ(record().char2Num, 6);

    // No character leaves player one's models as they are; 0 hides player two's.
    controller->charNum = 0;
    controller->char2Num = 0;
    frames(1);
    for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(shown(controller->model(k)), k == 4);
        EXPECT_FALSE(shown(controller->model2(k)));
    }
    // The record does take the 0, although player one's models did not change.
    EXPECT_EQ(record().charNum, 0);
}

// The first frame shows the scene's own 2 and only then takes 7 from the record, so the model
// trails the number by one frame: model 2 is visible while charNum is already 7.
TEST_F(Menu, ElsewhereTheRecordsCharactersArriveOnTheSecondFrame) {
    controls.charNum = 2;  // the scene's own value, shown on the first frame
    start();
    record().charNum = 7;
    record().char2Num = 3;
    frames(1);
    EXPECT_TRUE(shown(controller->model(2)));
    EXPECT_EQ(controller->charNum, 7);
    frames(1);
    EXPECT_TRUE(shown(controller->model(7)));
    EXPECT_TRUE(shown(controller->model2(3)));
    EXPECT_EQ(controller->currentName->text, "Name 7");
    EXPECT_EQ(record().charNum, 7) << "a scene with `on` clear never writes the characters";
}

TEST_F(Menu, WithoutSlidersTheVolumesAndPreferenceOfTheRecordStay) {
    controls.soundEf = controls.music = controls.preference = false;
    controls.models = controls.models2 = false;
    controls.on = true;
    controls.charNum = 5;
    start();
    record().soundEffect = 0.3f;
    record().Music = 0.4f;
    // Set on the controller and not on the record, so the level number has to be carried across.
    // The missing sliders, list and models must not keep it, or character 5, from arriving.
    controller->LevelNum = 4;
    frames(2);
    EXPECT_EQ(record().LevelNum, 4);
    EXPECT_EQ(record().qualityLev, 1);
    EXPECT_EQ(record().charNum, 5);
    EXPECT_FLOAT_EQ(record().soundEffect, 0.3f);
    EXPECT_FLOAT_EQ(record().Music, 0.4f);
    EXPECT_EQ(record().musicType, "3");
}

// ---- the ninth character, the credits, the quality ----------------------------------------

TEST_F(Menu, TheNinthCharacterSwitchesToTheSpecialSoundtrackOnce) {
    start({0, 1, "ID7", "Ann", "1"});
    auto track = engine::AudioClip::tone("downloaded", 30.0);
    // The five slots share one clip, so the test holds whichever of them the preference picks.
    store().mu1 = store().mu2 = store().mu3 = store().mu4 = store().mu5 = track;
    frames(2);
    auto& voice = persistent().require<engine::AudioSource>();
    ASSERT_EQ(voice.voices().size(), 1u);
    EXPECT_EQ(voice.voices()[0].clip, track);

    call("Char9");
    // Checked before another frame runs, so the stop has to happen inside the call; the special
    // piece is looked for only after the next frame.
    EXPECT_TRUE(voice.voices().empty()) << "the downloaded track stops at once";
    frames(1);
    ASSERT_EQ(voice.voices().size(), 1u);
    // A copy, because the source's list of voices may change in the frames before the id is
    // compared.
    auto special = voice.voices()[0];
    // rfind with a start position of 0 can match only at the beginning, which makes this a test
    // for the prefix.
    EXPECT_EQ(special.clip->name().rfind("special:", 0), 0u) << special.clip->name();

    call("Char9");
    frames(1);
    ASSERT_EQ(voice.voices().size(), 1u);
    // The id is compared and not the clip, since a restarted piece would carry the same clip.
    EXPECT_EQ(voice.voices()[0].id, special.id) << "the second press leaves the piece playing";
}

TEST_F(Menu, TheSixthOpeningOfTheCreditsUnlocksTheHiddenExtras) {
    start();
    frames(1);
    // Each pass adds one to ultimateNum, by the opening alone. Five passes leave it at 5 with the
    // extras locked, and the next opening unlocks them after one frame.
    for (int i = 0; i < 5; ++i) {
        call("CreditsOn");
        call("CreditsOff");
    }
    frames(1);
    EXPECT_FALSE(record().ultimateActivate);
    EXPECT_EQ(record().ultimateNum, 5) << "closing does not count";
    call("CreditsOn");
    frames(1);
    EXPECT_TRUE(record().ultimateActivate);
}

TEST(MenuQuality, TheFourthChoiceSelectsPresetFourAndStaysAfterARestart) {
    // Declared outside the block so that the folder outlives the first world and the second can
    // read the save from it.
    testing_support::TempDir data;
    {
        MenuWorld m;
        m.world.files().setFolder(data.path());
        m.start({0, 1, "ID7", "Ann", "0"});
        m.frames(2);
        // Establishes that choice 0 from the save is not in force, so the later 4 is a real
        // change.
        ASSERT_EQ(m.world.graphics().qualityLevel(), 1);
        m.call("OptionsOn");
        m.call("Q4");
        m.call("OptionsOff");  // in the same frame: the choice is in the record already
        EXPECT_EQ(m.world.graphics().qualityLevel(), 4);
        // The save holds the choice, 3, and not the preset, 4, so the next start has to translate
        // it again.
        EXPECT_EQ(m.saved()->quality, 3);
    }
    // A second world with nothing in common with the first but the folder: whatever it knows of
    // the choice was read from the save.
    engine::World world;
    world.log().setEcho(false);
    world.files().setFolder(data.path());
    game::registerScenes(world);
    world.switchSceneNow("StartingApplication");
    world.runFrame(1.0 / 30.0);
    EXPECT_EQ(world.graphics().qualityLevel(), 4);
    EXPECT_EQ(world.find("SceneHandler")->require<game::SceneHandler>().qualityLev, 3);
}

}  // namespace
}  // namespace ui_test
