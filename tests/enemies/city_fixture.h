#pragma once
// The real City level with its spawners and wandering enemies switched off, so
// that a test decides alone what touches whom.
#include "level_fixture.h"
#include "player/guns.h"
#include "player/player_movement.h"
#include "player/reticle_controller.h"
#include "scenes/scenes.h"

namespace enemies_test {

struct CityTest : LevelTest {
    void buildCity(bool twoPlayers) {
        sceneHandler();
        ASSERT_EQ(world.settings().set(game::kTwoPlayers, twoPlayers ? "1" : "0"), "");
        game::registerCityScene(world);
        world.switchSceneNow("City");
        for (const char* quiet :
             {"Enemy Spawner", "Fireball Spawner", "Coin Spawner", "Heart Spawner",
              "Extra Heart Spawner", "Ammo Spawner", "Drim 1", "Drim 2"}) {
            engine::GameObject* o = world.find(quiet);
            ASSERT_NE(o, nullptr) << quiet;
            o->setActive(false);
        }
        frames(3);  // the players start and settle on the floor
    }

    game::PlayerMovement& one() { return world.find("Player")->require<game::PlayerMovement>(); }
    game::Player2Movement& two() {
        return world.find("Player 2")->require<game::Player2Movement>();
    }
    game::ReticleController& reticle() {
        return world.find("Reticle")->require<game::ReticleController>();
    }

    /// A player's shot as the gun makes it.
    engine::GameObject& shot(glm::vec3 at) {
        engine::GameObject* bullet = nullptr;
        world.forEachObject([&](engine::GameObject& o) {
            if (o.isTemplate() && o.name() == "Bullet") bullet = &o;
        });
        engine::GameObject& copy = world.instantiate(*bullet, at, glm::quat(1, 0, 0, 0));
        auto& body = copy.require<engine::RigidBody>();
        body.isKinematic = false;
        body.useGravity = false;
        copy.addComponent<game::destroyOb>();
        return copy;
    }
};

}  // namespace enemies_test
