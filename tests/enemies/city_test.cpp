// The enemy side of the City level, as the level builds it.
#include <cstdint>
#include <map>
#include <set>

#include "content/banners.h"
#include "content/server_command.h"
#include "enemies/ai.h"
#include "enemies/difficulty.h"
#include "enemies/falling.h"
#include "enemies/pickups.h"
#include "enemies/spawners.h"
#include "platform/audio/audio.h"
#include "platform/render/effects.h"
#include "platform/render/render.h"
#include "support/city_fixture.h"

using testing_support::City;

namespace {

struct CityLevel : City {
    void level() {
        // No servers here: as after the menu's "play offline", the name labels'
        // connection tests ask nothing, so no failure keeps the downloaded looks off.
        build({.enemies = true, .offline = true});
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
    const int rampLevel = world.find("Difficulty")->require<game::DifficultyAmp>().level;
    EXPECT_FALSE(world.find("Ultimate Badge"));
    world.find("SceneHandler")->require<game::SceneHandler>().ultimateActivate = true;
    frames(3);
    EXPECT_EQ(enemySpawner().difficulty, ordinary - 0.75f);
    EXPECT_EQ(fireSpawner().difficulty, fireMin - 0.9f);
    EXPECT_TRUE(world.find("Ultimate Badge"));
    frames(30);
    EXPECT_EQ(enemySpawner().difficulty, ordinary - 0.75f) << "once, when its object starts";
    EXPECT_EQ(world.find("Difficulty")->require<game::DifficultyAmp>().level, rampLevel);
}

TEST_F(CityLevel, TheBackdropShowsOneAdvertisementAtEachOfItsFourPlaces) {
    level();
    frames(1);
    for (int place = 1; place <= 4; ++place) {
        engine::GameObject* banner = world.find("Banner " + std::to_string(place));
        ASSERT_NE(banner, nullptr) << place;
        auto& handler = banner->require<game::BannerHandler>();
        EXPECT_EQ(handler.banNum, place);
        const engine::Renderer* r = handler.s1.get();
        ASSERT_TRUE(r && r->hasPrivateMaterial()) << place;
        EXPECT_EQ(r->drawnMaterial()->mainTexture->name(),
                  "builtin:Ban" + std::to_string(place) + std::to_string(handler.slotNumber + 1));
    }
}

TEST_F(CityLevel, EverySpawnerDropsWhatItShouldAndNothingFaults) {
    level();
    // Nobody loses meanwhile: the spawners' copies would end the game.
    std::map<std::string, int> seen;
    std::set<std::uint64_t> counted;  // handle keys: a removed copy's address is reused
    std::map<std::string, std::set<std::string>> skins;  // the skins each kind wore
    for (int i = 0; i < 2100; ++i) {                     // 70 s: the first laser comes at 60
        one().HP = one().maxHP;
        frames(1);
        world.forEachObject([&](engine::GameObject& o) {
            if (o.isTemplate() || o.pendingDestroy()) return;
            if (auto* logo = o.getComponent<game::AiLogoHandler>(); logo && logo->started()) {
                const engine::Renderer* r = logo->r.get();
                ASSERT_TRUE(r && r->hasPrivateMaterial()) << o.name();
                skins[o.name()].insert(r->drawnMaterial()->mainTexture->name());
            }
            if (counted.count(o.handle().key())) return;
            const bool falling = o.getComponent<game::FallingEnemy>() || o.getComponent<game::Hp>();
            if (falling) {
                EXPECT_EQ(o.tag, "Enemy") << o.name() << ": shots stop at enemies";
            }
            if (auto* big = o.getComponent<game::Hp>()) {
                EXPECT_EQ(big->hp, 10) << "the scene sets only its speed";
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
    ASSERT_NEAR(world.time().time, 70.0, 1e-6) << "the game went on";
    for (const char* kind :
         {"Bubble", "Tiny Bubble", "Big Bubble", "Fireball", "Coin", "Heart", "Ammo", "Laser"})
        EXPECT_GT(seen[kind], 0) << kind;
    EXPECT_GT(seen["Bubble"], seen["Big Bubble"]);
    // Each enemy wears one of its family's five skins on its own renderer, so
    // neighbours differ: the many ordinary bubbles show more than one. The rarer
    // kinds may draw the same skin each time, so they are held only to their family.
    EXPECT_GT(skins["Bubble"].size(), 1u);
    const std::pair<const char*, const char*> families[] = {
        {"Bubble", "T"}, {"Tiny Bubble", "T"}, {"Big Bubble", "B"}, {"Drim Skin", "M"}};
    for (const auto& [kind, family] : families) {
        EXPECT_FALSE(skins[kind].empty()) << kind;
        for (const std::string& skin : skins[kind])
            EXPECT_TRUE(skin.starts_with(std::string("builtin:") + family)) << kind << ": " << skin;
    }
    EXPECT_GT(world.log().count("Drim: Going left.."), 0u);
    EXPECT_TRUE(faults().empty()) << faults().front();
}

}  // namespace

namespace {

struct CityLooks : City {
    /// The first object of that name, template or not, shown or not.
    engine::GameObject& anyNamed(const std::string& name, bool isTemplate) {
        engine::GameObject* found = nullptr;
        world.forEachObject([&](engine::GameObject& o) {
            if (!found && o.isTemplate() == isTemplate && o.name() == name) found = &o;
        });
        if (!found) throw std::runtime_error("no object " + name);
        return *found;
    }
    engine::GameObject& templateNamed(const std::string& name) { return anyNamed(name, true); }
};

TEST_F(CityLooks, OfflineEnemiesWearPaintedSkinsOfTheirOwn) {
    build();
    frames(3);  // the players start and settle on the floor
    std::vector<const engine::Renderer*> skins;
    for (const char* name : {"Bubble", "Tiny Bubble", "Big Bubble"})
        skins.push_back(&templateNamed(name).require<engine::Renderer>());
    skins.push_back(&anyNamed("Drim Skin", false).require<engine::Renderer>());
    for (const engine::Renderer* skin : skins) {
        SCOPED_TRACE(skin->gameObject().name());
        const auto& picture = skin->drawnMaterial()->mainTexture;
        ASSERT_TRUE(picture);
        EXPECT_GE(picture->width(), 32) << "a picture, not a patch of colour";
        EXPECT_EQ(picture->pixel(0, 0).w, 0.0f) << "round, with the backdrop around it";
        EXPECT_EQ(picture->pixel(picture->width() / 2, picture->height() / 2).w, 1.0f);
    }
    // The content store's own built-ins, which any enemy wears before a download, are
    // painted too and still say they are built in.
    auto& store = world.createObject("Content").addComponent<game::ServerCommand>();
    for (const char* name : {"T1", "M3", "B5", "defaultEnemyTex"}) {
        SCOPED_TRACE(name);
        auto material = store.sharedMaterial(name);
        ASSERT_TRUE(material && material->mainTexture);
        EXPECT_GE(material->mainTexture->width(), 32);
        EXPECT_EQ(game::ServerCommand::sourceOf(material), std::string("builtin:") + name);
    }
}

TEST_F(CityLooks, AShotDownEnemyBurstsAndAHitPlayerFlashesAndShakesTheView) {
    build();
    frames(3);  // the players start and settle on the floor
    auto& voice = world.find("Effects Voice")->require<engine::AudioSource>();
    engine::GameObject& bubble =
        world.instantiate(templateNamed("Bubble"), {0.0f, 1.0f, 0.0f}, glm::quat(1, 0, 0, 0));
    bubble.require<engine::RigidBody>().isKinematic = false;
    bubble.addComponent<game::destroyObTimed>();
    frames(1);
    EXPECT_TRUE(world.effects().particles().empty());
    shot({0.0f, 1.0f, 0.0f});
    frames(2);
    EXPECT_EQ(world.find("Bubble"), nullptr) << "shot down";
    EXPECT_GE(world.effects().particles().size(), 10u) << "and burst";
    EXPECT_FALSE(voice.voices().empty()) << "and was heard";

    one().GameOver();
    EXPECT_GT(world.effects().flashOn(*world.find("Character 1")).x, 0.5f) << "red";
    frames(1);
    EXPECT_NE(world.effects().shakeOffset(), glm::vec2(0.0f));
    EXPECT_EQ(one().HP, 5);
}

}  // namespace
