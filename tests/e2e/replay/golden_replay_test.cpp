// The committed golden replay plays back on this build with every state hash
// matching. Every build runs it (x86-64 with and without the sanitizers, arm64
// under qemu), so a change that moves the game state on any of them shows at once:
// another physics result, one more random number drawn, a sum rounded otherwise.
// A change meant to move it raises the replay layout version and records the file
// anew (scripts/record-golden-replay says how). The file is recorded by an earlier
// commit than the one that plays it, hence --any-version. Another build plays the
// same file with `varnholt --headless --replay tests/e2e/replay/golden.replay
// --any-version`.
#include <gtest/gtest.h>

#include "support/run_game.h"

using namespace testing_support;

namespace {

TEST(GoldenReplay, PlaysBackOnThisBuildWithEveryStateHashMatching) {
    const std::string golden = VARNHOLT_SOURCE_DIR "/tests/e2e/replay/golden.replay";
    RunResult played =
        runProgram(VARNHOLT_BIN, {"--headless", "--replay", golden, "--any-version"});
    EXPECT_EQ(played.status, 0) << played.out << played.err
                                << "\nThe game state moved. If that was meant, raise the replay "
                                   "layout version and run scripts/record-golden-replay.";
    EXPECT_NE(played.out.find("every state hash matched"), std::string::npos) << played.out;
    EXPECT_NE(played.out.find("as recorded"), std::string::npos) << played.out;
}

// Without the switch the file is still refused as one of another version: the
// golden test's way past the check is not the player's.
TEST(GoldenReplay, IsRefusedWithoutAnyVersionAsAReplayOfAnotherVersion) {
    const std::string golden = VARNHOLT_SOURCE_DIR "/tests/e2e/replay/golden.replay";
    RunResult played = runProgram(VARNHOLT_BIN, {"--headless", "--replay", golden});
    if (played.status == 0) GTEST_SKIP() << "this build is of the commit that recorded the file";
    EXPECT_EQ(played.status, 2);
    EXPECT_NE(played.err.find("it was recorded by Varnholt "), std::string::npos) << played.err;
}

}  // namespace
