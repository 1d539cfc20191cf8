// The real binary plays the level by itself, headless, for up to ten minutes of
// game time: it ends at game over or at the last frame, with nothing caught by
// the engine's callback guard, and prints its one-line summary.
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>

#include "support/run_game.h"
#include "support/temp_dir.h"

using namespace testing_support;

namespace {

TEST(AutoplayEndToEnd, TenMinutesOfGameTimeToGameOverOrTheEndWithoutAFault) {
    for (const char* seed : {"7", "11"}) {
        TempDir dir("varnholt-autoplay");
        RunResult r = runProgram(
            VARNHOLT_BIN, {"--headless", "--autoplay", "--scene", "City", "--frames", "18000",
                           "--seed", seed, "--data-dir", (dir.path() / "data").string()});
        // A command line that refuses --autoplay is a broken bot, not a reason to skip.
        ASSERT_EQ(r.status, 0) << r.err;

        const std::size_t at = r.out.find("autoplay: game time ");
        ASSERT_NE(at, std::string::npos) << r.out;
        const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
        std::cout << "seed " << seed << ": " << line << "\n";
        double gameTime = 0;
        long score = 0, kills = 0, shots = 0, objects = 0, games = 0;
        char ending[32] = {};
        ASSERT_EQ(std::sscanf(line.c_str(),
                              "autoplay: game time %lf s, score %ld, kills %ld, shots %ld, objects "
                              "%ld, games %ld, %31[a-z ]",
                              &gameTime, &score, &kills, &shots, &objects, &games, ending),
                  7)
            << line;
        EXPECT_LE(gameTime, 600.0 + 1e-3);
        if (std::string(ending) == "still playing") {
            EXPECT_NEAR(gameTime, 600.0, 0.05) << "it played to the last frame";
        } else {
            EXPECT_EQ(std::string(ending), "game over");
            EXPECT_EQ(games, 1);
        }
        EXPECT_GT(kills, 0) << "it shot enemies down";
        EXPECT_GT(shots, 0);
        EXPECT_GE(score, kills * 300) << "each kill pays 300";
        EXPECT_GT(objects, 0);
        // The best reaches the save however the run ends, at game over or at its last frame.
        RunResult saved = runProgram(
            VARNHOLT_BIN, {"save", "show", (dir.path() / "data" / "Varnholt.data").string()});
        EXPECT_NE(saved.out.find("highestScore: " + std::to_string(score) + "\n"),
                  std::string::npos)
            << saved.out;

        const std::string log = slurp(dir.path() / "data" / "varnholt.log");
        EXPECT_FALSE(log.empty());
        EXPECT_EQ(log.find("Error in "), std::string::npos) << log;
        EXPECT_EQ(r.err.find("Error in "), std::string::npos) << r.err;
    }
}

}  // namespace
