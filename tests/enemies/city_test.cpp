// The enemy side of the City level, as the level builds it.
#include <cstdint>
#include <map>
#include <set>

#include "city_fixture.h"
#include "enemies/ai.h"
#include "enemies/difficulty.h"
#include "enemies/falling.h"
#include "enemies/pickups.h"
#include "enemies/spawners.h"

using namespace enemies_test;

namespace {

struct CityLevel : CityTest {
    void level() {
        sceneHandler();
        game::registerCityScene(world);
        world.switchSceneNow("City");
    }
    game::ItemGenerator& enemySpawner() {
        return world.find("Enemy Spawner")->require<game::ItemGenerator>();
    }
    game::ItemGenerator1& fireSpawner() {
        return world.find("Fireball Spawner")->require<game::ItemGenerator1>();
    }
};

TEST_F(CityLevel, UnlockingTheHiddenExtrasSpeedsTheLevelUpOnce) {
    level();
    frames(3);
    const float ordinary = enemySpawner().difficulty, fireMin = fireSpawner().difficulty;
    EXPECT_FALSE(world.find("Ultimate Badge"));
    world.find("SceneHandler")->require<game::SceneHandler>().ultimateActivate = true;
    frames(3);
    EXPECT_EQ(enemySpawner().difficulty, ordinary - 0.75f);
    EXPECT_EQ(fireSpawner().difficulty, fireMin - 0.9f);
    EXPECT_TRUE(world.find("Ultimate Badge"));
    frames(30);
    EXPECT_EQ(enemySpawner().difficulty, ordinary - 0.75f) << "once, when its object starts";
    EXPECT_EQ(world.find("Difficulty")->require<game::DifficultyAmp>().level, 0);
}

TEST_F(CityLevel, EverySpawnerDropsWhatItShouldAndNothingFaults) {
    level();
    // Nobody loses meanwhile: the spawners' copies would end the game.
    std::map<std::string, int> seen;
    std::set<std::uint64_t> counted;  // handle keys: a removed copy's address is reused
    for (int i = 0; i < 1200; ++i) {  // 40 s
        one().HP = one().maxHP;
        frames(1);
        world.forEachObject([&](engine::GameObject& o) {
            if (o.isTemplate() || o.pendingDestroy() || counted.count(o.handle().key())) return;
            const bool falling = o.getComponent<game::FallingEnemy>() || o.getComponent<game::Hp>();
            if (falling) {
                EXPECT_EQ(o.tag, "Enemy") << o.name() << ": shots stop at enemies";
            }
            if (o.getComponent<game::destroyFireball>()) {
                EXPECT_EQ(o.getComponent<game::ItemFall1>(), nullptr) << "a fireball pays nothing";
            }
            if (o.getComponent<game::ItemFall1>()) {
                EXPECT_NE(o.getComponent<game::DestroyObject>(), nullptr) << "a pickup lives 3 s";
            }
            if (o.name() == "Laser") {
                EXPECT_EQ(o.tag, "Laser") << "the players' damage rule tests the tag";
            }
            if (falling || o.getComponent<game::destroyFireball>() ||
                o.getComponent<game::ItemFall1>() || o.name() == "Laser") {
                ++seen[o.name()];
                counted.insert(o.handle().key());
            }
        });
    }
    ASSERT_NEAR(world.time().time, 40.0, 1e-6) << "the game went on";
    for (const char* kind :
         {"Bubble", "Tiny Bubble", "Big Bubble", "Fireball", "Coin", "Heart", "Ammo", "Laser"})
        EXPECT_GT(seen[kind], 0) << kind;
    EXPECT_GT(seen["Bubble"], seen["Big Bubble"]);
    EXPECT_GT(world.log().count("Drim: Going left.."), 0u);
    EXPECT_TRUE(faults().empty()) << faults().front();
}

}  // namespace
