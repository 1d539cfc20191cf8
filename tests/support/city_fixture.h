#pragma once
// The real "City" level on a world of the test's own, with a signed-in state
// record, driven frame by frame at 30 fps. The player, enemy, ui and bot tests
// share it; each says whether the level's enemy side (the spawners, the
// wandering enemies and the difficulty ramp) runs, or is switched off so that
// the test decides alone what touches whom.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/server_command.h"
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

namespace testing_support {

struct CitySetup {
    /// The save the state record reads: signed in as Ann, best score 100.
    game::Data save{100, 2, "A1", "Ann", "0"};
    bool twoPlayers = false;
    /// The level's enemy side runs (else it is switched off).
    bool enemies = false;
    /// As after the menu's "play offline": the level asks no server.
    bool offline = false;
};

struct City : ::testing::Test {
    TempDir dir{"varnholt-city"};
    engine::World world;
    double dt = 1.0 / 30.0;

    City() {
        world.log().setEcho(false);
        world.files().setFolder(dir.path());
        world.random().seed(7);
    }

    /// Builds the level as the game does, from the start scene's persistent object.
    void build(const CitySetup& setup = {}) {
        world.files().writeAtomic(game::kSaveFileName, game::writeSaveStream(setup.save));
        ASSERT_EQ(world.settings().set(game::kTwoPlayers, setup.twoPlayers ? "1" : "0"), "");
        game::registerScenes(world);
        engine::GameObject& persistent = game::createPersistentObject(world);
        if (setup.offline) persistent.require<game::ServerCommand>().offlineMode = true;
        world.switchSceneNow("City");
        if (!setup.enemies) calm();
    }

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.runFrame(dt);
    }
    /// Runs until `seconds` of game time have passed since the world began.
    void until(double seconds) {
        while (world.time().time + 1e-9 < seconds) world.runFrame(dt);
    }
    /// Lets the players land before a test starts.
    void settle() { frames(20); }

    engine::GameObject& named(const char* name) {
        engine::GameObject* o = world.find(name);
        if (!o) throw std::runtime_error(std::string("no object ") + name);
        return *o;
    }
    game::SceneHandler& record() { return named("SceneHandler").require<game::SceneHandler>(); }
    game::PlayerMovement& player() { return named("Player").require<game::PlayerMovement>(); }
    game::PlayerMovement& one() { return player(); }
    game::Player2Movement& two() { return named("Player 2").require<game::Player2Movement>(); }
    engine::RigidBody& body() { return named("Player").require<engine::RigidBody>(); }
    engine::Animator& animator() { return named("Player").require<engine::Animator>(); }
    game::ReticleController& reticle() {
        return named("Reticle").require<game::ReticleController>();
    }
    engine::Input& input() { return world.input(); }

    /// Live copies of the bullet template.
    int bullets() const { return int(liveNamed("Bullet")); }
    std::size_t liveNamed(const std::string& name) const {
        std::size_t n = 0;
        world.forEachObject([&](const engine::GameObject& o) {
            if (!o.isTemplate() && !o.pendingDestroy() && o.name() == name) ++n;
        });
        return n;
    }

    /// A player's shot as the gun makes it.
    engine::GameObject& shot(glm::vec3 at) {
        engine::GameObject* bullet = nullptr;
        world.forEachObject([&](engine::GameObject& o) {
            if (o.isTemplate() && o.name() == "Bullet") bullet = &o;
        });
        engine::GameObject& copy = world.instantiate(*bullet, at, glm::quat(1, 0, 0, 0));
        auto& shotBody = copy.require<engine::RigidBody>();
        shotBody.isKinematic = false;
        shotBody.useGravity = false;
        copy.addComponent<game::destroyOb>();
        return copy;
    }

    /// Lines of failures that the engine's callback guard caught.
    std::vector<std::string> faults() {
        std::vector<std::string> out;
        for (const auto& line : world.log().lines())
            if (line.rfind("Error in ", 0) == 0) out.push_back(line);
        return out;
    }

private:
    void calm() {
        std::vector<engine::GameObject*> enemySide;
        world.forEachObject([&](engine::GameObject& o) {
            for (const char* type : {"ItemGenerator", "ItemGenerator1", "Ai", "DifficultyAmp"})
                if (!o.isTemplate() && o.componentNamed(type)) enemySide.push_back(&o);
        });
        for (engine::GameObject* o : enemySide) o->setActive(false);
    }
};

}  // namespace testing_support
