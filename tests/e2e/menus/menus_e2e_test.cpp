// The menus in the real game against a live varnholt-server: options that last
// from one run to the next and the music they choose, the character choice that
// names the player in the level, the server's information page, the offline
// menu, and every screen reached and left with the pointer, the keyboard and a
// controller.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "support/live_server.h"
#include "support/run_game.h"
#include "support/signed_in.h"

using namespace testing_support;

namespace {

constexpr const char* kInfoText = "Spring tournament*starts Monday.\nGood luck!";

struct Menus : ::testing::Test {
    testsupport::LiveServer server{testsupport::withArgs({"--info-text", kInfoText})};
    TempDir dir;

    RunResult play(const std::string& script) {
        return runScript(dir, script, {}, server.gameEnvironment());
    }
    std::filesystem::path saveFile() const { return dir.path() / "data" / "Varnholt.data"; }
    std::string save() {
        return runProgram(VARNHOLT_BIN, {"save", "show", saveFile().string()}).out;
    }

    /// An account on the server, signed in on the device: the game boots to the menu.
    void signedIn(int quality = 1, const std::string& music = "0") {
        signInOnDevice(server, saveFile(), quality, music);
    }
};

constexpr const char* kToMenu = "until Menu 300\nframes 2\n";

TEST_F(Menus, OptionsLastIntoTheNextRunAndTheChosenGroupPlays) {
    signedIn();
    auto first = play(std::string(kToMenu) + R"(
        expect SceneHandler.SceneHandler.musicType "0"
        click OptionsButton
        frames 1
        slide SoundEffects 0.3
        slide MusicVolume 0.55
        select MusicPreference 2
        click Q4
        frames 2
        expect SceneHandler.SceneHandler.soundEffect 0.3
        expect SceneHandler.SceneHandler.Music 0.55
        expect SceneHandler.SceneHandler.musicType "2"
        expect SceneHandler.SceneHandler.qualityLev 3
        click OptionsClose
        frames 1
        expect-hidden Options
    )");
    ASSERT_EQ(first.status, 0) << first.err;
    std::string saved = save();
    EXPECT_NE(saved.find("quality: 3\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("accountMusic: \"2\"\n"), std::string::npos) << saved;

    auto second = play(std::string(kToMenu) + R"(
        frames 30
        expect SceneHandler.SceneHandler.musicType "2"
        expect SceneHandler.SceneHandler.qualityLev 3
        expect SceneHandler.SceneHandler.soundEffect 0.3
        expect SceneHandler.SceneHandler.Music 0.55
        click OptionsButton
        frames 1
        expect SoundEffects.Slider.value 0.3
        expect MusicVolume.Slider.value 0.55
        click OptionsClose
        frames 1
        print SceneHandler.AudioSource.clips
        print SceneHandler.MusicHandler
    )");
    ASSERT_EQ(second.status, 0) << second.err;
    // What plays (the first line printed) is one of the five tracks of the chosen
    // group, slots 6 to 10.
    std::istringstream printedLines(second.out);
    std::string playing;
    std::getline(printedLines, playing);
    std::set<std::string> group;
    for (std::string line; std::getline(printedLines, line);)
        for (int slot = 6; slot <= 10; ++slot)
            if (line.rfind(fmt::format("mu{}: ", slot), 0) == 0)
                group.insert(line.substr(line.find(' ') + 1));
    ASSERT_EQ(group.size(), 5u) << second.out;
    bool fromGroup = false;
    for (const std::string& track : group) fromGroup = fromGroup || playing == "[" + track + "]";
    EXPECT_TRUE(fromGroup) << "playing " << playing << "\n" << second.out;
}

TEST_F(Menus, TheChosenCharacterNamesThePlayerInTheLevel) {
    signedIn();
    auto r = play(std::string(kToMenu) + R"(
        click CharactersButton
        until "Character Selection" 10
        frames 1
        click Char3Button
        frames 2
        expect SceneHandler.SceneHandler.charNum 3
        expect "Character Name 3".Text.text "Cato"
        click PlayButton
        until City 10
        frames 3
        expect SceneRemover.SceneRemover.currentName "Character Name 3"
        expect "Character Name 3".Text.text "Cato"
        quit
    )");
    ASSERT_EQ(r.status, 0) << r.err;
    // The next run starts with the same character, chosen on the screen as it opens.
    auto next = play(std::string(kToMenu) + R"(
        expect SceneHandler.SceneHandler.charNum 3
        click CharactersButton
        until "Character Selection" 10
        frames 2
        expect SceneRemover.SceneRemover.charNum 3
        expect SceneHandler.SceneHandler.charNum 3
    )");
    ASSERT_EQ(next.status, 0) << next.err;
    // The save keeps exactly its five fields; the choice lives beside it.
    EXPECT_EQ(save().find("char"), std::string::npos) << save();
    EXPECT_NE(slurp(dir.path() / "data" / "preferences.txt").find("character = 3\n"),
              std::string::npos);
}

TEST_F(Menus, TheNinthCharacterSwapsTheMusicForTheSpecialSoundtrack) {
    signedIn();
    auto r = play(std::string(kToMenu) + R"(
        frames 5
        expect SceneHandler.MusicHandler.ultimate false
        click CharactersButton
        until "Character Selection" 10
        frames 1
        click Char9Button
        frames 5
        expect SceneHandler.SceneHandler.charNum 9
        expect SceneHandler.MusicHandler.ultimate true
        print SceneHandler.AudioSource.clips
        click Char1Button
        frames 5
        expect SceneHandler.MusicHandler.ultimate true
    )");
    ASSERT_EQ(r.status, 0) << r.err;
    // What plays now is one of the special pieces, not a downloaded track.
    EXPECT_EQ(r.out.rfind("[\"special:", 0), 0u) << r.out;
}

TEST_F(Menus, TheInformationScreenShowsTheServersPage) {
    signedIn();
    auto r = play(std::string(kToMenu) + R"(
        click InformationButton
        until Information 10
        settle
        expect InfoText.Text.text "Spring tournament*starts Monday.\nGood luck!"
        click BackButton
        until Menu 10
    )");
    ASSERT_EQ(r.status, 0) << r.err;
}

TEST(MenusOffline, WithoutServersTheMenuHidesTheMusicChoice) {
    TempDir dir;
    auto r = playOffline(dir, R"(
        click OptionsButton
        frames 1
        expect-hidden MusicSelector
        expect SceneHandler.ServerCommand.offlineMode true
    )",
                         {"--music", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
}

TEST(MenusOffline, PlayOfflineHoldsWheneverItIsPressed) {
    // While the no-connection screen shows, the boot's download pass is still
    // failing its way through: a choice made in the middle of it must hold.
    for (int wait : {0, 1, 2, 15}) {
        SCOPED_TRACE(fmt::format("pressed {} frames after the screen appeared", wait));
        TempDir dir;
        std::filesystem::create_directories(dir.path() / "data");
        ASSERT_EQ(runProgram(VARNHOLT_BIN,
                             {"save", "write", (dir.path() / "data" / "Varnholt.data").string(),
                              "--id", "A1", "--name", "annie"})
                      .status,
                  0);
        auto r = runScript(
            dir,
            fmt::format("until NoConnection 60\nframes {}\nclick PlayOffline\n"
                        "until Menu 10\nseconds 10\nexpect-scene Menu\n",
                        wait),
            {},
            {"VARNHOLT_HTTPS_BASE=https://127.0.0.1:1", "VARNHOLT_HTTP_BASE=http://127.0.0.1:1"});
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

TEST_F(Menus, EveryScreenIsReachedAndLeftWithThePointerTheKeyboardAndAController) {
    signedIn();
    auto r = play(std::string(kToMenu) + R"(
        # A controller: the d-pad finds Characters, A opens it, B goes back.
        pad down
        pad down
        pad a
        until "Character Selection" 10
        frames 1
        pad b
        until Menu 10
        frames 1
        # The keyboard: Tab to How to play, Enter, Escape back.
        press Tab
        press Tab
        press Tab
        press Enter
        until HowToPlay 10
        frames 1
        press Escape
        until Menu 10
        frames 1
        # The pointer: a tap on Information and on its Back button.
        touch 1 130 34 began
        touch 1 130 34 ended
        until Information 10
        frames 1
        touch 1 80 36 began
        touch 1 80 36 ended
        until Menu 10
        frames 1
        # The panels: the options with the keyboard, the credits with a controller.
        press Tab
        press Tab
        press Tab
        press Tab
        press Tab
        press Enter
        frames 1
        expect-shown Options
        press Escape
        frames 1
        expect-hidden Options
        pad right
        pad right
        pad a
        frames 1
        expect-shown Credits
        pad b
        frames 1
        expect-hidden Credits
    )");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
}

}  // namespace

namespace {

// Escape is the way back wherever there is one, and Enter in a panel's field
// presses nothing behind the panel; no server needed.
TEST(MenusKeys, EscapeGoesBackAndEnterStaysInTheOpenPanel) {
    struct Case {
        const char* scene;
        const char* script;
    };
    const Case cases[] = {
        {"Sign Up", "press Escape\nuntil CreateSaveData 5\n"},
        {"ForgotPass", "press Escape\nuntil CreateSaveData 5\n"},
        {"City", R"(
            press Escape
            frames 1
            expect-shown "Pause Panel"
            press Escape
            frames 1
            expect-hidden "Pause Panel"
            set Player.PlayerMovement.HP 1
            frames 900
            expect-shown "Game Over Panel"
            press Escape
            until Menu 10
        )"},
        // Options, then a tap on the name field and Enter: the game does not start.
        {"Menu", R"(
            click OptionsButton
            frames 1
            touch 1 480 190 began
            touch 1 480 190 ended
            frames 1
            press Enter
            frames 5
            expect-scene Menu
            expect-shown Options
        )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        TempDir dir;
        auto r = runScript(dir, std::string("frames 3\n") + c.script, {"--scene", c.scene});
        EXPECT_EQ(r.status, 0) << r.err << r.out;
    }
}

}  // namespace

namespace {

// In a two-player game player two chooses too, and both choices and the volumes
// outlast the run, beside the save and not in it.
TEST(MenusChoices, BothPlayersChooseAndTheChoicesAndVolumesOutlastTheRun) {
    TempDir dir;
    auto first = runScript(dir, R"(
        frames 2
        expect "Player Two Name".Text.text "Player 2: Brynn"
        click PlayerTwoNext
        frames 1
        expect "Player Two Name".Text.text "Player 2: Cato"
        click PlayerTwoPrevious
        click PlayerTwoPrevious
        click PlayerTwoPrevious
        frames 1
        expect "Player Two Name".Text.text "Player 2: Ivar"
        click Char5Button
        frames 2
        expect SceneHandler.SceneHandler.char2Num 9
        expect SceneHandler.SceneHandler.charNum 5
        set SceneHandler.SceneHandler.Music 0.25
    )",
                           {"--two-players", "--scene", "Character Selection"});
    ASSERT_EQ(first.status, 0) << first.err << first.out;
    auto second = runScript(dir, R"(
        frames 2
        expect SceneHandler.SceneHandler.charNum 5
        expect SceneHandler.SceneHandler.char2Num 9
        expect SceneHandler.SceneHandler.Music 0.25
    )",
                            {"--scene", "Menu"});
    EXPECT_EQ(second.status, 0) << second.err << second.out;
}

}  // namespace
