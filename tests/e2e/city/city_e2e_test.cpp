// The level through the real binary and its script driver.
#include <gtest/gtest.h>

#include "support/run_game.h"

using namespace testing_support;

namespace {

// Every play() starts the binary anew, directly in the City scene, while the data directory is
// shared by all the runs of one test.
struct CityGame : ::testing::Test {
    TempDir dir;
    RunResult play(const std::string& script, const std::vector<std::string>& env = {}) {
        return runScript(dir, script, {"--scene", "City"}, env);
    }
};

/// The x of an object from `print OBJECT` output, line by line.
std::vector<float> xsOf(const std::string& out, const std::string& name) {
    std::vector<float> xs;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // The name has to be followed by " (tag ", so a search for Player does not also pick up
        // the lines of Player 2.
        if (line.rfind(name + " (tag ", 0) != 0) continue;
        std::size_t at = line.find(", at (");
        // Skips the six characters of ", at (" so that stof starts on the x; it stops by itself at
        // the first character that is not part of the number.
        if (at != std::string::npos) xs.push_back(std::stof(line.substr(at + 6)));
    }
    return xs;
}

// Small numbers keep the run short: 3 bullets in the clip and 10 in reserve make 13 shots. The
// whole reserve fits into the 30-bullet clip, so one reload takes it all. The last 200 frames,
// almost 7 seconds at 30 frames a second, leave ample time for both counts to reach 0, and reload
// must then be false, as nothing is left to load. With joys set, the Fire1 button does the firing.
TEST_F(CityGame, HeldFireEmptiesTheClipReloadsFromTheReserveAndStops) {
    auto r = play(R"(
        frames 15
        expect Player.PlayerMovement.floored true
        set SceneHandler.SceneHandler.joys true
        set Reticle.ReticleController.bulletsToUse 3
        set Reticle.ReticleController.ammuReserve 10
        set Reticle.ReticleController.fireRate 0.1
        set Reticle.ReticleController.reloadSpeed 0.5
        button Fire1 down
        frames 1
        expect Reticle.ReticleController.bulletsToUse 2
        frames 2
        expect Bullet.RigidBody.isKinematic false
        expect Bullet.RigidBody.useGravity false
        print Bullet
        frames 2
        print Bullet
        frames 200
        expect Reticle.ReticleController.bulletsToUse 0
        expect Reticle.ReticleController.ammuReserve 0
        expect Reticle.ReticleController.reload false
        button Fire1 up
    )");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    auto xs = xsOf(r.out, "Bullet");
    ASSERT_EQ(xs.size(), 2u) << r.out;
    // The prints are two frames apart, 1/15 of a second, so a gain of 0.5 units means more than
    // 7.5 units a second to the right.
    EXPECT_GT(xs[1], xs[0] + 0.5f) << "the bullet flies toward the reticle, right of the player";
}

// A short press spends one bullet of 30. It must be there a few frames later and gone after
// another 45 frames, 1.5 seconds.
TEST_F(CityGame, BulletsAreGoneOnceTheirTimeIsUp) {
    auto r = play(R"(
        frames 15
        set SceneHandler.SceneHandler.joys true
        button Fire1 down
        frames 1
        button Fire1 up
        frames 3
        expect Reticle.ReticleController.bulletsToUse 29
        print Bullet
        frames 45
        print Bullet
    )");
    // The failure is expected: the last print names an object that is no longer there, which ends
    // the script with status 1. The single x below proves that the first print still found the
    // bullet, and the error text that the bullet is what was missing.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(xsOf(r.out, "Bullet").size(), 1u) << r.out;
    EXPECT_NE(r.err.find("Bullet"), std::string::npos) << r.err;
}

// The jump is checked from both sides: off the ground three frames after the press, and back on it
// within 40 more.
TEST_F(CityGame, RunJumpAndPause) {
    auto r = play(R"(
        frames 15
        set SceneHandler.SceneHandler.joys true
        print Player
        axis Horizontal 1
        frames 15
        axis Horizontal 0
        frames 1
        print Player
        button Jump down
        frames 3
        button Jump up
        expect Player.PlayerMovement.floored false
        frames 40
        expect Player.PlayerMovement.floored true
        click "Pause Button"
        frames 30
        click "Pause Button"
        expect-log ???
        expect Player.PlayerMovement.HP 6
    )");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    auto xs = xsOf(r.out, "Player");
    ASSERT_EQ(xs.size(), 2u);
    // Between the two prints lie 16 frames, 15 with the axis held and one after its release. At 5
    // units a second that makes about 2.67 units, and the tolerance of 0.4 covers the start and
    // the stop.
    EXPECT_NEAR(xs[1] - xs[0], 5.0f * 16 / 30.0f, 0.4f) << "5 units/s for half a second";
}

TEST_F(CityGame, TheSecondPlayerJoinsOnlyInATwoPlayerGame) {
    auto one = play(R"(
        frames 2
        expect SceneHandler.SceneHandler.multiplayer false
        print "Player 2"
    )");
    // print fails on an object that is not active, so status 1 is how the script reports that
    // player two is absent.
    EXPECT_EQ(one.status, 1) << "player two is not in the game";
    auto two = play(R"(
        frames 2
        expect SceneHandler.SceneHandler.multiplayer true
        expect "Player 2".Player2Movement.HP 6
        expect Reticle2.ReticleController2.bulletsToUse 30
    )",
                    {"VARNHOLT_TWO_PLAYERS=1"});
    EXPECT_EQ(two.status, 0) << two.err;
}

}  // namespace

namespace {

TEST_F(CityGame, EachPlayerShowsItsOwnFigureScoreHeartsAndPanelRowsAndSharesOnlyTheHealthLabel) {
    // The two players get different scores and health, so a value shown on the wrong player's side
    // cannot pass. Each run below starts with these lines, because every play() is a new game.
    const std::string setUp = R"(
        frames 2
        set Player.PlayerMovement.score 5000
        set Player.PlayerMovement.maxHP 6
        set Player.PlayerMovement.HP 5
        set "Player 2".Player2Movement.score 22
        set "Player 2".Player2Movement.HP 2
        frames 1
    )";
    const std::vector<std::string> twoPlayers{"VARNHOLT_TWO_PLAYERS=1"};
    // print succeeds only on an active object, so a bare print here means that the thing is
    // visible. Player two has 2 health, yet the outline "Heart Capacity 2-3" must still show. The
    // shared label reads 2, player two's health and not player one's 5. Both best score rows read
    // 5000, although player two has only 22.
    auto r = play(setUp + R"(
        expect Score.Text.text "Score: 5000"
        expect "Score 2".Text.text "Score: 22"
        print "Heart 5"
        print "Heart Capacity 6"
        print "Heart 2-2"
        print "Heart Capacity 2-3"
        print "Character 2-2"
        expect HP.Text.text "Health: 2"
        click "Pause Button"
        frames 1
        expect "Pause Score".Text.text "5000"
        expect "Pause Score 2".Text.text "22"
        click "Resume Button"
        set Player.PlayerMovement.HP 1
        call Player.PlayerMovement.GameOver
        frames 2
        expect "Game Over Score".Text.text "5000"
        expect "Game Over Score 2".Text.text "22"
        expect "Best Score".Text.text "5000"
        expect "Best Score 2".Text.text "5000"
    )",
                  twoPlayers);
    EXPECT_EQ(r.status, 0) << r.err << r.out;

    // Hearts beyond each player's own health are hidden (their outlines stay),
    // and player two wears one figure; a hidden object cannot be printed.
    for (const char* hidden : {"Heart 6", "Heart 2-3", "Character 2-1"}) {
        SCOPED_TRACE(hidden);
        // Each hidden object needs a run of its own, since the first failing print ends the
        // script.
        auto h = play(setUp + "print \"" + hidden + "\"\n", twoPlayers);
        EXPECT_EQ(h.status, 1) << h.out;
        // Status 1 alone could also come from a failure in the set-up lines; the message shows
        // that it was the lookup of the object that failed.
        EXPECT_NE(h.err.find("no active object named"), std::string::npos) << h.err;
    }

    // Player two's game may end first: the same panel shows, with its row.
    auto second = play(setUp + R"(
        set "Player 2".Player2Movement.HP 1
        call "Player 2".Player2Movement.GameOver
        frames 2
        print "Game Over Title"
        expect "Game Over Score 2".Text.text "22"
    )",
                       twoPlayers);
    EXPECT_EQ(second.status, 0) << second.err << second.out;
}

}  // namespace

namespace {

/// The numbers that `print` gave, one a line (a field's value, or an object's x).
std::vector<float> printedNumbers(const std::string& out) {
    // Unlike xsOf, this keeps no names: the values come back in the order of the print lines, and
    // the caller must know which is which. A position line gives its x, a line that starts with a
    // digit or a minus sign gives its value, and other lines are skipped.
    std::vector<float> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (std::size_t at = line.find(", at ("); at != std::string::npos)
            values.push_back(std::stof(line.substr(at + 6)));
        else if (!line.empty() &&
                 (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
            values.push_back(std::stof(line));
    }
    return values;
}

// In touch mode (the game's first mode) the run keys push the movement pad's
// thumb as a finger would, and the pad runs the player; jump and reload keys
// work as they do with a controller.
TEST_F(CityGame, KeysDriveTheMovementPadInTouchMode) {
    // One row is one run of the game. The keys of a row are held together, and the names with a
    // blank carry their own quotes because they are pasted into the script as they stand.
    struct Case {
        const char* name;
        std::vector<const char*> keys;
        bool twoPlayers;
        const char* thumb;
        const char* player;  ///< as the script names it, with its controller
        float thumbX;        ///< where the thumb stands while the keys are held
        float runX;          ///< the player's run velocity then
    };
    // clang-format off
    const Case cases[] = {
        {"A runs left",                {"A"},          false, "\"Move Thumb\"",   "Player.PlayerMovement",        52.0f,  -5.0f},
        {"D runs right",               {"D"},          false, "\"Move Thumb\"",   "Player.PlayerMovement",        152.0f, 5.0f},
        {"A and D cancel out",         {"A", "D"},     false, "\"Move Thumb\"",   "Player.PlayerMovement",        102.0f, 0.0f},
        {"Left runs player two left",  {"Left"},       true,  "\"Move Thumb 2\"", "\"Player 2\".Player2Movement", 52.0f,  -5.0f},
        {"Right runs player two right", {"Right"},     true,  "\"Move Thumb 2\"", "\"Player 2\".Player2Movement", 152.0f, 5.0f},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only checks the mode and does not set it, so the test also fails if the game stops
        // starting in touch mode.
        std::string script = "frames 15\nexpect SceneHandler.SceneHandler.joys false\n";
        for (const char* key : c.keys) script += std::string("key \"") + key + "\" down\n";
        // The same pair is printed while the keys are held and again after their release, which
        // gives four numbers: thumb and run velocity held, then thumb and run velocity released.
        script += std::string("frames 5\nprint ") + c.thumb + "\nprint " + c.player + ".velX\n";
        for (const char* key : c.keys) script += std::string("key \"") + key + "\" up\n";
        script += std::string("frames 5\nprint ") + c.thumb + "\nprint " + c.player + ".velX\n";
        auto r = play(script, c.twoPlayers ? std::vector<std::string>{"VARNHOLT_TWO_PLAYERS=1"}
                                           : std::vector<std::string>{});
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        auto v = printedNumbers(r.out);
        ASSERT_EQ(v.size(), 4u) << r.out;
        // The thumb rests at 102 and the keys move it by 50, to 52 on the left or 152 on the
        // right. With A and D held together the two pushes cancel and it stays at 102.
        EXPECT_EQ(v[0], c.thumbX) << "the held keys push the thumb";
        EXPECT_EQ(v[1], c.runX) << "and the pad runs the player";
        EXPECT_EQ(v[2], 102.0f) << "released, the thumb springs back to rest";
        EXPECT_EQ(v[3], 0.0f) << "and the player stops";
    }

    // Jump and reload, for each player's keys.
    auto r = play(R"(
        frames 15
        set Reticle.ReticleController.bulletsToUse 10
        set Reticle2.ReticleController2.bulletsToUse 10
        key Space down
        frames 3
        key Space up
        expect Player.PlayerMovement.floored false
        frames 40
        expect Player.PlayerMovement.floored true
        key W down
        frames 3
        key W up
        expect Player.PlayerMovement.floored false
        expect "Player 2".Player2Movement.floored false
        key R down
        frames 2
        key R up
        expect Reticle.ReticleController.reload true
        expect Reticle2.ReticleController2.reload false
        key "Right Shift" down
        frames 2
        key "Right Shift" up
        expect Reticle2.ReticleController2.reload true
    )",
                  {"VARNHOLT_TWO_PLAYERS=1"});
    // Two players are needed to see whose key does what: R must start the first player's reload
    // and leave the second's alone until Right Shift is pressed. The clips are lowered to 10
    // beforehand so that there is something to reload. In this run W lifts both players off the
    // ground.
    EXPECT_EQ(r.status, 0) << r.err << r.out;
}

}  // namespace

namespace {

// A press on a control presses the control and nothing else: the reticle stays
// where it was and no bullet leaves the clip. A press on the backdrop aims and
// fires, as the control case of the table.
TEST_F(CityGame, APressOnAControlNeverAlsoAims) {
    // The backdrop row and the panel row touch the same point, 600, 300. Only the open pause panel
    // differs, so the second row shows that the panel keeps the touch from reaching the game.
    struct Case {
        const char* name;
        const char* before;  ///< script lines that set the scene up
        int x, y;            ///< where the finger lands
        bool aims;
    };
    // clang-format off
    const Case cases[] = {
        {"the backdrop",        "",                                                         600, 300, true},
        {"the pause button",    "",                                                         775, 458, false},
        {"the movement pad",    "",                                                         60, 80,   false},
        {"resume",              "click \"Pause Button\"\nframes 1\n",                       400, 200, false},
        {"the panel around it", "click \"Pause Button\"\nframes 1\n",                       600, 300, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string at = std::to_string(c.x) + " " + std::to_string(c.y);
        // The finger goes down and up at one point, with two frames after each so that the game
        // can react. The reticle is printed before the row's own set-up lines run, so their click
        // on the pause button must not move it either.
        auto r =
            play(std::string("frames 15\nprint Reticle\n") + c.before + "touch 1 " + at +
                 " began\nframes 2\ntouch 1 " + at +
                 " ended\nframes 2\nprint Reticle\nprint Reticle.ReticleController.bulletsToUse\n");
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        auto v = printedNumbers(r.out);
        // The three numbers are the reticle's x before, its x after, and the bullets left in the
        // clip.
        ASSERT_EQ(v.size(), 3u) << r.out;
        if (c.aims) {
            EXPECT_NE(v[1], v[0]) << "the reticle moves to the touch";
            // Asks for fewer than 30 and not for exactly 29, as the touch lasts more than one
            // frame and the number of shots is not the point here.
            EXPECT_LT(v[2], 30.0f) << "and fires";
        } else {
            EXPECT_EQ(v[1], v[0]) << "the reticle stays";
            EXPECT_EQ(v[2], 30.0f) << "and nothing is fired";
        }
    }
}

}  // namespace
