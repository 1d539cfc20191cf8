// Two worlds in one process play the level side by side, a frame of one and then
// a frame of the other, and each plays exactly as a world alone does: nothing of a
// game lives in a process global.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/city_replay.h"
#include "bot/autoplay.h"
#include "scenes/scenes.h"
#include "support/temp_dir.h"

namespace {

constexpr int kFrames = 1200;  // 40 s of game time
constexpr int kHashEvery = 300;

/// The level as `--headless --autoplay --scene City --seed N` plays it.
struct Game {
    testing_support::TempDir dir{"varnholt-two-worlds"};
    engine::World world;
    std::vector<std::uint64_t> hashes;

    explicit Game(std::uint64_t seed) {
        world.log().setEcho(false);
        world.files().setFolder(dir.path());
        world.seedRandom(seed);
        game::registerScenes(world);
        game::startInScene(world, "City");
        game::enableAutoplay(world);
    }
    void frame() {
        world.runFrame(1.0 / 30.0);
        if (world.frame() % kHashEvery == 0) hashes.push_back(game::hashLevel(world));
    }
    std::string summary() { return game::autoplaySummary(world); }
};

struct Outcome {
    std::vector<std::uint64_t> hashes;
    std::string summary;
};

Outcome alone(std::uint64_t seed) {
    Game g(seed);
    for (int i = 0; i < kFrames; ++i) g.frame();
    return {g.hashes, g.summary()};
}

TEST(TwoWorlds, PlayTheLevelSideBySideAsEachPlaysItAlone) {
    const Outcome first = alone(7), second = alone(11);
    ASSERT_EQ(first.hashes.size(), std::size_t(kFrames / kHashEvery));
    ASSERT_NE(first.hashes, second.hashes) << "two seeds, two games: the check could fail";
    EXPECT_EQ(first.summary.find("kills 0,"), std::string::npos) << first.summary;

    auto one = std::make_unique<Game>(7);
    auto two = std::make_unique<Game>(11);
    for (int i = 0; i < kFrames; ++i) {
        one->frame();
        two->frame();
    }
    EXPECT_EQ(one->hashes, first.hashes);
    EXPECT_EQ(one->summary(), first.summary);
    EXPECT_EQ(two->hashes, second.hashes);
    EXPECT_EQ(two->summary(), second.summary);

    // The older world goes first: the other plays on as before.
    one.reset();
    for (int i = 0; i < kHashEvery; ++i) two->frame();
    Game after(11);
    for (int i = 0; i < kFrames + kHashEvery; ++i) after.frame();
    EXPECT_EQ(two->hashes, after.hashes);
}

}  // namespace
