// Lifetimes in game time and the steady fall of the spawners' copies.
#include <algorithm>

#include "enemies/falling.h"
#include "level_fixture.h"

using namespace enemies_test;

namespace {

struct Lifetime {
    const char* behaviour;
    double seconds;
    bool falls;
    // Speeds are negative because they point down, so the fastest is the smallest number: -8 is
    // faster than -2. Rows that do not fall leave both at 0.
    int fastest, slowest;
};
// GoogleTest would print the case as raw bytes, pointers included.
void PrintTo(const Lifetime& l, std::ostream* os) { *os << l.behaviour; }

class LifetimeTest : public LevelTest, public ::testing::WithParamInterface<Lifetime> {
protected:
    engine::GameObject& carrier(int i) {
        engine::GameObject& o = world.createObject("Carrier " + std::to_string(i));
        // The carriers stand one unit apart in a world without a floor, so even a fall of 120
        // units from here, 12 a second for 10 s, meets nothing.
        o.transform().setPosition({float(i), 100.0f, 0.0f});
        o.addComponent<engine::RigidBody>().useGravity = false;
        const std::string kind = GetParam().behaviour;
        if (kind == "destroyObTimed") o.addComponent<game::destroyObTimed>();
        if (kind == "TinyBubble") o.addComponent<game::TinyBubble>();
        if (kind == "destroyFireball") o.addComponent<game::destroyFireball>();
        if (kind == "DestroyObject") o.addComponent<game::DestroyObject>();
        return o;
    }
};

TEST_P(LifetimeTest, RemovedAfterItsLifetimeOfGameTimeFallingSteadilyIfItFalls) {
    const Lifetime& p = GetParam();
    std::vector<engine::Weak<engine::GameObject>> objects;
    // With this many objects the random whole-number speeds cover both ends of their range, and
    // the fixture's fixed seed keeps the draw repeatable.
    for (int i = 0; i < 200; ++i) objects.push_back(&carrier(i));
    frames(1);  // start (and first frame) now; the lifetime counts from here
    const double began = world.time().time;

    std::vector<int> speeds;
    for (auto& o : objects)
        if (auto* f = o->getComponent<game::FallingEnemy>()) speeds.push_back(f->speed);
    if (p.falls) {
        // One speed per object is required, because the loop below pairs speeds[i] with
        // objects[i].
        ASSERT_EQ(speeds.size(), objects.size());
        EXPECT_EQ(*std::min_element(speeds.begin(), speeds.end()), p.fastest);
        EXPECT_EQ(*std::max_element(speeds.begin(), speeds.end()), p.slowest);
    }

    // Time stands still for a while: so does every lifetime.
    world.setTimeScale(0.0f);
    // These 90 frames are 3 s of real time, so a lifetime counted in real time would already have
    // removed the 3 s object.
    frames(90);
    world.setTimeScale(1.0f);

    // Half a frame of slack avoids rounding trouble. For 10 s the target is 298.5 frames after the
    // start, so the loop stops at frame 299 and the next one is the 300th.
    until(began + p.seconds - 1.5 * dt);  // stops one frame before its time
    for (auto& o : objects) ASSERT_TRUE(o) << "still there just before its time";
    if (p.falls) {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            auto& body = objects[i]->require<engine::RigidBody>();
            EXPECT_EQ(body.velocity, glm::vec3(0, float(speeds[i]), 0));
            // It moves from the first physics step after its first frame; physics runs in
            // steps of 0.02 s, so the distance is right to within one step.
            float fallen = 100.0f - objects[i]->transform().position().y;
            // Slightly more than one physics step is allowed: at -12 that is about 0.25 units in a
            // fall of nearly 120.
            EXPECT_NEAR(fallen, -speeds[i] * (p.seconds - dt), -speeds[i] * 0.021);
        }
    }
    frames(1);
    for (auto& o : objects) EXPECT_FALSE(o) << "removed on the frame that reaches its time";
    EXPECT_TRUE(faults().empty()) << faults().front();
}

INSTANTIATE_TEST_SUITE_P(Behaviours, LifetimeTest,
                         ::testing::Values(Lifetime{"destroyObTimed", 10.0, true, -8, -2},
                                           Lifetime{"TinyBubble", 10.0, true, -12, -5},
                                           Lifetime{"destroyFireball", 4.0, false, 0, 0},
                                           Lifetime{"DestroyObject", 3.0, false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.behaviour); });

TEST_F(LevelTest, FallingEnemyKeepsItsSpeedWhateverPushesIt) {
    engine::GameObject& o = world.createObject("Bubble");
    auto& body = o.addComponent<engine::RigidBody>();
    body.useGravity = true;
    auto& enemy = o.addComponent<game::destroyObTimed>();
    frames(1);
    // Gravity, a set velocity and a force all act at once; the next frame must replace their
    // combined result with the enemy's own speed, sideways motion included.
    body.velocity = {5, 9, 0};
    body.addForce({300, 0, 0});
    frames(1);
    EXPECT_EQ(body.velocity, glm::vec3(0, float(enemy.speed), 0));
}

}  // namespace
