// The bot plays the real level through the touches and buttons a person uses.
#include "bot/autoplay.h"

#include "enemies/falling.h"
#include "support/city_fixture.h"

using testing_support::City;

namespace {

// Lets the bot play the built level and checks its results from outside, through the kill tally,
// the player's position, the fault list and the summary line. One test plays on for up to two
// minutes of game time; the other forces a game over and checks whether the bot stops or restarts.
struct AutoplayTest : City {
    void level() { build({.enemies = true}); }
};

TEST_F(AutoplayTest, ShootsFallingEnemiesAndKeepsTheLevelFaultFree) {
    level();
    game::Autoplay& bot = game::enableAutoplay(world);
    const float startX = one().transform().position().x;
    float furthest = 0.0f;
    while (world.time().time < 120.0 && !bot.over) {
        frames(1);
        furthest = std::max(furthest, std::fabs(one().transform().position().x - startX));
    }
    EXPECT_GE(game::fallingEnemyTally(world).kills, 10) << game::autoplaySummary(world);
    // Integer division: 10 kills require at least 3 shots.
    EXPECT_GE(bot.shots, game::fallingEnemyTally(world).kills / 3)
        << "a bullet can take several stacked enemies";
    EXPECT_GT(furthest, 2.0f) << "it runs by the movement pad";
    EXPECT_TRUE(faults().empty()) << faults().front();
    const std::string line = game::autoplaySummary(world);
    EXPECT_EQ(line.rfind("autoplay: game time ", 0), 0u) << line;
    // The comma closes the number, so a tally of 1 cannot match "kills 12,".
    EXPECT_NE(line.find("kills " + std::to_string(game::fallingEnemyTally(world).kills) + ","),
              std::string::npos)
        << line;
}

TEST_F(AutoplayTest, GameOverStopsItOrStartsTheLevelAgain) {
    struct Case {
        const char* what;
        bool restart;
        bool playerTwoEnds;  ///< in a two-player game, player two's game ends first
    };
    for (const Case& c : {Case{"stopping", false, false}, Case{"restarting", true, false},
                          Case{"player two ends it", false, true},
                          Case{"player two ends it, restarting", true, true}}) {
        SCOPED_TRACE(c.what);
        const bool restart = c.restart;
        build({.twoPlayers = c.playerTwoEnds, .enemies = true});
        game::Autoplay& bot = game::enableAutoplay(world, {.restartAtGameOver = restart});
        frames(5);
        one().score = 1234.0f;  // frozen from here: game time stands still
        game::PlayerMovementBase& ending =
            c.playerTwoEnds ? static_cast<game::PlayerMovementBase&>(two()) : one();
        ending.HP = 1;
        ending.GameOver();
        ASSERT_EQ(world.timeScale(), 0.0f);
        // Frames still run at time scale 0, and the bot must notice the game over in them.
        frames(2);
        EXPECT_EQ(bot.games, 1);
        EXPECT_EQ(bot.lastScore, 1234);
        EXPECT_EQ(bot.over, !restart);
        EXPECT_EQ(world.timeScale(), restart ? 1.0f : 0.0f);
        // GameOver() takes the ending player from 1 to 0. If that was player two, player one still
        // has the full 6.
        const int finishedHP = c.playerTwoEnds ? 6 : 0;  // player one's, in the finished level
        EXPECT_EQ(one().HP, restart ? 6 : finishedHP) << "a fresh level, or the finished one";
        EXPECT_TRUE(faults().empty()) << faults().front();
        // Removes this row's bot before the next build() and gives the removal a frame; the
        // reference is dead afterwards.
        world.destroy(bot.gameObject());
        frames(1);
    }
}

}  // namespace
