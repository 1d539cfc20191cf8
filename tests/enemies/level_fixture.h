#pragma once
// A bare world with the pieces the enemy behaviours expect of a level: templates
// with bodies and trigger colliders, a state record, and a log kept quiet.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "scenes/scenes.h"
#include "state/save_file.h"
#include "state/scene_handler.h"
#include "support/temp_dir.h"

namespace enemies_test {

/// Notes the game time at which each copy of its template is made.
class Birth : public engine::Behaviour {
    VARNHOLT_COMPONENT(Birth, engine::Behaviour)
    std::vector<double>* times = nullptr;
    std::vector<glm::vec3>* places = nullptr;
    void onCreate() override {
        if (gameObject().isTemplate()) return;
        if (times) times->push_back(world().time().time);
    }
    void start() override {
        if (places) places->push_back(transform().position());
    }
};

struct LevelTest : ::testing::Test {
    testing_support::TempDir data{"varnholt-enemies"};
    engine::World world;
    double dt = 1.0 / 30.0;

    LevelTest() {
        world.log().setEcho(false);
        world.files().setFolder(data.path());
        world.random().seed(7);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.runFrame(dt);
    }
    /// Runs until `seconds` of game time have passed since the world began.
    void until(double seconds) {
        while (world.time().time + 1e-9 < seconds) world.runFrame(dt);
    }

    engine::GameObject& node(const std::string& name, glm::vec3 at) {
        engine::GameObject& o = world.createObject(name);
        o.transform().setPosition(at);
        return o;
    }

    /// A template with a body (no gravity), a trigger box unless told otherwise, and a tag.
    engine::GameObject& bodyTemplate(const std::string& name, const std::string& tag = "Enemy",
                                     bool trigger = true) {
        engine::GameObject& t = world.createTemplate(name);
        t.tag = tag;
        auto& body = t.addComponent<engine::RigidBody>();
        body.useGravity = false;
        body.isKinematic = true;  // the spawners must switch this off on each copy
        if (trigger) t.addComponent<engine::BoxCollider>().isTrigger = true;
        return t;
    }

    /// The persistent object as the start scene makes it, with a signed-in save
    /// for its state record to read.
    game::SceneHandler& sceneHandler() {
        game::Data saved;
        saved.accountID = "7";
        saved.accountName = "Tester";
        world.files().writeAtomic(game::kSaveFileName, game::writeSaveStream(saved));
        return game::createPersistentObject(world).require<game::SceneHandler>();
    }

    std::size_t liveNamed(const std::string& name) const {
        std::size_t n = 0;
        world.forEachObject([&](const engine::GameObject& o) {
            if (!o.isTemplate() && !o.pendingDestroy() && o.name() == name) ++n;
        });
        return n;
    }

    /// Lines of failures that the engine's callback guard caught.
    std::vector<std::string> faults() {
        std::vector<std::string> out;
        for (const auto& line : world.log().lines())
            if (line.rfind("Error in ", 0) == 0) out.push_back(line);
        return out;
    }
};

}  // namespace enemies_test
