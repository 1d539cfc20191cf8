// Games recorded by another build of the same source (the peer: for the arm64 build
// under qemu, the x86-64 release build) play back on this build with every state
// hash matching, and this build's games play back on the peer: the game state is a
// function of the input alone, whatever the compiler, the processor and the libm.
// The build is told its peer with -DVARNHOLT_REPLAY_PEER=PATH (scripts/test does).
#include <gtest/gtest.h>

#include <fstream>

#include "scripted_games.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

#ifdef VARNHOLT_REPLAY_PEER_BIN

using namespace testing_support;

namespace {

struct Game {
    const char* name;
    std::vector<std::string> args;
    std::string script;
};

const Game kGames[] = {
    {"the bot", {"--autoplay", "--scene", "City", "--seed", "5", "--frames", "6000"}, ""},
    {"the bot beside a second player",
     {"--autoplay", "--two-players", "--scene", "City", "--seed", "9", "--frames", "6000"},
     ""},
    {"a touch game", {"--scene", "Loading", "--seed", "1"}, replay_games::kScriptedGames[0].script},
    {"a touch game of two players",
     {"--scene", "Loading", "--seed", "1", "--two-players"},
     replay_games::kScriptedGames[0].script},
};

TEST(ReplayAcrossBuilds, EveryStateHashMatchesOnTheOtherBuild) {
    for (const Game& game : kGames) {
        for (bool fromPeer : {true, false}) {
            const std::string recorder = fromPeer ? VARNHOLT_REPLAY_PEER_BIN : VARNHOLT_BIN;
            const std::string player = fromPeer ? VARNHOLT_BIN : VARNHOLT_REPLAY_PEER_BIN;
            SCOPED_TRACE(std::string(game.name) + ", recorded by " + recorder);
            TempDir dir("varnholt-across");
            const auto file = dir.path() / "game.replay";
            std::vector<std::string> args = {"--headless", "--data-dir",
                                             (dir.path() / "data").string(), "--record",
                                             file.string()};
            args.insert(args.end(), game.args.begin(), game.args.end());
            if (!game.script.empty()) {
                std::ofstream(dir.path() / "script.txt") << game.script;
                args.insert(args.end(), {"--script", (dir.path() / "script.txt").string()});
            }
            RunResult recorded = runProgram(recorder, args);
            ASSERT_EQ(recorded.status, 0) << recorded.out << recorded.err;

            RunResult played = runProgram(player, {"--headless", "--replay", file.string()});
            EXPECT_EQ(played.status, 0) << played.out << played.err;
            EXPECT_NE(played.out.find("every state hash matched"), std::string::npos) << played.out;
        }
    }
}

}  // namespace

#endif
