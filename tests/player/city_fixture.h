#pragma once
// The real "City" level with a state record, driven frame by frame at 30 fps.
#include <gtest/gtest.h>

#include "leaderboard/score_uploading.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/animation.h"
#include "player/guns.h"
#include "player/player_movement.h"
#include "player/reticle_controller.h"
#include "scenes/scenes.h"
#include "state/save_file.h"
#include "state/scene_handler.h"
#include "support/temp_dir.h"

namespace city_test {

using namespace game;

struct City : ::testing::Test {
    testing_support::TempDir dir{"varnholt-city"};
    engine::World world;

    explicit City(int bestScore = 100) {
        world.log().setEcho(false);
        world.files().setFolder(dir.path());
        world.files().writeAtomic(kSaveFileName,
                                  writeSaveStream(Data{bestScore, 2, "A1", "Ann", "0"}));
        registerScenes(world);
        createPersistentObject(world);
        world.switchSceneNow("City");
        calmTheLevel();
    }

    /// The players' rules are tested without the enemy side of the level: its
    /// spawners and wandering enemies are switched off.
    void calmTheLevel() {
        std::vector<engine::GameObject*> enemySide;
        world.forEachObject([&](engine::GameObject& o) {
            for (const char* type : {"ItemGenerator", "ItemGenerator1", "Ai", "DifficultyAmp"})
                if (!o.isTemplate() && o.componentNamed(type)) enemySide.push_back(&o);
        });
        for (engine::GameObject* o : enemySide) o->setActive(false);
    }

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.runFrame(1.0 / 30.0);
    }
    engine::GameObject& named(const char* name) {
        engine::GameObject* o = world.find(name);
        if (!o) throw std::runtime_error(std::string("no object ") + name);
        return *o;
    }
    SceneHandler& record() { return named("SceneHandler").require<SceneHandler>(); }
    PlayerMovement& player() { return named("Player").require<PlayerMovement>(); }
    engine::RigidBody& body() { return named("Player").require<engine::RigidBody>(); }
    engine::Animator& animator() { return named("Player").require<engine::Animator>(); }
    ReticleController& reticle() { return named("Reticle").require<ReticleController>(); }
    engine::Input& input() { return world.input(); }

    /// Live copies of the bullet template.
    int bullets() const {
        int n = 0;
        world.forEachObject([&](const engine::GameObject& o) {
            if (o.name() == "Bullet" && !o.isTemplate() && !o.pendingDestroy()) ++n;
        });
        return n;
    }
    /// Lets the players land before a test starts.
    void settle() { frames(20); }
};

}  // namespace city_test
