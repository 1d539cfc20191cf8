// The wandering enemy on the real physics world: phases, interval draws,
// reversals, boundary markers and shots.
#include "enemies/ai.h"

#include <algorithm>

#include "level_fixture.h"
#include "platform/render/render.h"
#include "player/guns.h"

using namespace enemies_test;
using game::Ai;

namespace {

// Shared setup for the wandering enemy: a player at the origin for it to face, plus helpers that
// build an enemy and markers. Intervals are fixed by default, so a test widens only the range it
// studies.
struct AiTest : LevelTest {
    engine::GameObject* player = nullptr;
    AiTest() {
        dt = engine::Time::kFixedDeltaTime;  // one physics step per frame
        player = &node("Player", {0, 0, 0});
    }

    /// An enemy in a long moving phase, its label on a child.
    Ai& enemy(glm::vec3 at = {0, 5, 0}, float speed = 3.0f, float speedY = 2.0f) {
        engine::GameObject& o = node("Drim", at);
        auto& body = o.addComponent<engine::RigidBody>();
        // Without gravity the vertical velocity stays what the enemy sets, which lets tests
        // compare it exactly.
        body.useGravity = false;
        o.addComponent<engine::SphereCollider>().isTrigger = true;
        engine::GameObject& label = world.createObject("HP label", &o);
        label.addComponent<engine::TextMesh>();
        auto& ai = o.addComponent<Ai>();
        ai.HP = &label;
        ai.speed = speed;
        ai.speedY = speedY;
        // Each pair bounds a random interval, so equal ends turn the draw into a fixed 1 s.
        ai.speedLeft = ai.speedRight = 1.0f;
        ai.speedUp = ai.speedDown = 1.0f;
        // Far longer than a test runs: even 3000 frames of 0.02 s are only 60 s, so no hovering
        // phase interrupts the motion unless a test shortens this.
        ai.movementMin = ai.movementMax = 1000.0f;
        // As on the level's template: a first interval long enough to reach the
        // drawing window, else the first reversals would come on every frame.
        ai.moveNumber = ai.moveNumberY = 1.0f;
        ai.health = 5;
        return ai;
    }

    // The size is the full extent, centred on the position: a width of 1 at x = -1.5 reaches from
    // -2 to -1.
    engine::GameObject& marker(const std::string& tag, glm::vec3 at, glm::vec3 size) {
        engine::GameObject& m = node(tag, at);
        m.tag = tag;
        auto& box = m.addComponent<engine::BoxCollider>();
        box.isTrigger = true;
        box.size = size;
        return m;
    }

    engine::RigidBody& body(Ai& ai) { return ai.gameObject().require<engine::RigidBody>(); }
    std::string label(Ai& ai) { return ai.HP->require<engine::TextMesh>().text; }

    /// Game times at which `line` was logged, from the frame loop's point of view.
    std::vector<double> linesAt(const std::string& line, int frameCount) {
        // Steps the world one frame at a time and compares the log count around each step. A frame
        // that logs the line twice still gives one entry. The world stays advanced, so successive
        // calls examine successive stretches of time.
        std::vector<double> at;
        for (int i = 0; i < frameCount; ++i) {
            std::size_t before = world.log().count(line);
            frames(1);
            if (world.log().count(line) > before) at.push_back(world.time().time);
        }
        return at;
    }
};

TEST_F(AiTest, ShotsCostThreeToNineOnEnteringOnlyAndTheLabelShowsAnyValue) {
    Ai& ai = enemy();
    ai.beginMoving = true;
    frames(2);
    EXPECT_EQ(label(ai), "HP: 5");

    // A shot that sits inside the enemy for many physics steps costs health once.
    engine::GameObject& shot = bodyTemplate("Bullet", "Bullet");
    engine::GameObject& first =
        world.instantiate(shot, ai.transform().position(), glm::quat(1, 0, 0, 0));
    // Lets the velocity assigned further down carry the shot along with the enemy.
    first.require<engine::RigidBody>().isKinematic = false;
    frames(1);
    int afterOne = ai.health;
    // A hit takes 3 to 9, so from 5 the health lands between -4 and 2.
    EXPECT_GE(afterOne, 5 - 9);
    EXPECT_LE(afterOne, 5 - 3);
    // With equal velocities the two stay overlapped for the next 20 frames, so a cost charged per
    // physics step would show up as a further loss.
    first.require<engine::RigidBody>().velocity = body(ai).velocity;  // travel along inside it
    frames(20);
    EXPECT_EQ(ai.health, afterOne);

    world.instantiate(shot, ai.transform().position(), glm::quat(1, 0, 0, 0));
    frames(2);
    // Two hits take 6 to 18 in total, so from 5 the result lies between -13 and -1. The check
    // against afterOne also proves that the second shot alone cost at least 3.
    EXPECT_GE(ai.health, -13);
    EXPECT_LE(ai.health, -1);
    EXPECT_LE(ai.health, afterOne - 3);
    EXPECT_EQ(label(ai), "HP: " + std::to_string(ai.health));
    EXPECT_TRUE(ai.gameObject().activeInHierarchy()) << "a dead enemy stays";
    EXPECT_NE(body(ai).velocity.x, 0.0f) << "and keeps moving";

    // Set directly, with no hit involved: the label must follow the field on the next frame and
    // must not stop at zero.
    ai.health = -4;
    frames(1);
    EXPECT_EQ(label(ai), "HP: -4");
    EXPECT_TRUE(faults().empty()) << faults().front();
}

TEST_F(AiTest, TimedReversalComesOnTheFirstFrameAfterItsIntervalAndFollowsTheSensedDirection) {
    Ai& ai = enemy();
    // Each flag asks for one initial push on its own axis. The first frame uses both up, as the
    // checks below confirm.
    ai.beginMoving = ai.beginMovingY = true;
    frames(1);
    EXPECT_EQ(body(ai).velocity, glm::vec3(3.0f, 2.0f, 0.0f)) << "the start-up kicks";
    EXPECT_FALSE(ai.beginMoving);
    EXPECT_FALSE(ai.beginMovingY);
    // Seen moving right, so the first reversal goes left.
    auto firstLeft = linesAt("Drim: Going left..", 60);
    ASSERT_EQ(firstLeft.size(), 1u);
    EXPECT_EQ(body(ai).velocity.x, -3.0f);
    const double wentLeft = firstLeft[0];

    // Each window is 60 frames, or 1.2 s: long enough to catch one reversal of a 1 s interval, too
    // short for two in the same direction, which are about 2 s apart.
    auto right = linesAt("Drim: Going right.", 60);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_GT(right[0] - wentLeft, 1.0 - 1e-6);
    // A reversal can only happen on a frame, so it may come up to one frame late: between 1.00 and
    // 1.02 s here.
    EXPECT_LE(right[0] - wentLeft, 1.0 + dt + 1e-6);
    EXPECT_EQ(body(ai).velocity.x, 3.0f);
    // False means last seen moving right, true means left. The next reversal is chosen from this
    // flag, not from the velocity of the moment.
    EXPECT_FALSE(ai.direction) << "sensed on the frames after the reversal";

    // A knock to a speed other than +-speed leaves the flag as it was: the next
    // reversal still goes left.
    frames(5);
    // 1.3 matches neither 3 nor -3, so the flag keeps its last value.
    body(ai).velocity.x = 1.3f;
    auto left = linesAt("Drim: Going left..", 60);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(body(ai).velocity.x, -3.0f);
    EXPECT_GT(left[0] - right[0], 1.0 - 1e-6);

    // The vertical axis does the same on its own clock, starting downwards.
    EXPECT_GE(world.log().count("Drim: Going down."), 1u);
    EXPECT_GE(world.log().count("Drim: Going up."), 1u);
    EXPECT_EQ(body(ai).velocity.z, 0.0f);
}

TEST_F(AiTest, IntervalsAreDrawnInsideTheWindowAfterAReversal) {
    Ai& ai = enemy();
    // For this axis the two fields are the lower and upper ends of one range, not separate times
    // for left and right. The vertical pair works alike.
    ai.speedLeft = 1.0f;
    ai.speedRight = 3.0f;
    ai.speedUp = 0.6f;
    ai.speedDown = 0.8f;
    std::vector<float> horizontal, vertical;
    for (int i = 0; i < 3000; ++i) {
        // A draw is noticed by the interval changing across a frame. Drawing the same value twice
        // goes unseen, which only lowers the count.
        float before = ai.moveNumber, beforeY = ai.moveNumberY;
        frames(1);
        if (ai.moveNumber != before) {
            horizontal.push_back(ai.moveNumber);
            // The clock restarts at a reversal, so new intervals are drawn only while it stands
            // between 0.2 and 0.5 s.
            EXPECT_GT(ai.time, 0.2f);
            EXPECT_LT(ai.time, 0.5f);
        }
        if (ai.moveNumberY != beforeY) vertical.push_back(ai.moveNumberY);
    }
    // Intervals of at least 1 s allow about 60 reversals in 60 s, so more than 100 changes means
    // the interval is redrawn several times within one window.
    ASSERT_GT(horizontal.size(), 100u);
    EXPECT_GE(*std::min_element(horizontal.begin(), horizontal.end()), 1.0f);
    EXPECT_LE(*std::max_element(horizontal.begin(), horizontal.end()), 3.0f);
    ASSERT_GT(vertical.size(), 100u);
    EXPECT_GE(*std::min_element(vertical.begin(), vertical.end()), 0.6f);
    EXPECT_LE(*std::max_element(vertical.begin(), vertical.end()), 0.8f);
}

TEST_F(AiTest, PhasesAlternateMovingAndHoveringAndTheTimersRunThroughAPause) {
    Ai& ai = enemy();
    ai.movementMin = ai.movementMax = 2.0f;
    // A frame length that differs from the physics step, so the phase timing is also tested when
    // the two do not line up.
    dt = 1.0 / 30.0;
    std::vector<double> switches;
    bool was = ai.moving;
    while (world.time().time < 12.1) {
        frames(1);
        if (ai.moving != was) switches.push_back(world.time().time);
        was = ai.moving;
        if (!ai.moving) {
            EXPECT_EQ(body(ai).velocity.x, 0.0f);
            EXPECT_EQ(body(ai).velocity.y, 0.0f);
        }
    }
    // Starting from rest, six switches read on, off, on, off, on, off, which is why the run ends
    // in a hovering phase.
    ASSERT_EQ(switches.size(), 6u);  // moving at the first frame, then every 2 s
    EXPECT_NEAR(switches[0], dt, 1e-9);
    for (std::size_t i = 1; i < switches.size(); ++i) {
        EXPECT_GT(switches[i] - switches[i - 1], 2.0 - 1e-6);
        EXPECT_LE(switches[i] - switches[i - 1], 2.0 + dt + 1e-6);
    }
    EXPECT_FALSE(ai.moving);
    // The reversal clocks kept counting through the pause.
    EXPECT_GT(ai.time, 1.5f);
}

TEST_F(AiTest, FacesPlayerOne) {
    Ai& ai = enemy({4, 3, 0});
    player->transform().setPosition({-2, 0, 0});
    frames(1);
    glm::vec3 towards = glm::normalize(player->transform().position() - ai.transform().position());
    // The dot product of two unit vectors is 1 when they point the same way; this tolerance allows
    // under one degree.
    EXPECT_NEAR(glm::dot(ai.transform().forward(), towards), 1.0f, 1e-4f);
    EXPECT_EQ(ai.pos, player->transform().position());
}

// One row of the marker table: a tag, whether its rule applies on entering and on staying, and the
// direction it forces.
struct MarkerCase {
    const char* tag;
    bool onEnter, onStay;
    glm::vec2 velocity;  ///< per unit of speed / speedY; 0 where unchanged
};

TEST_F(AiTest, MarkerRulesOnEnteringAndStaying) {
    // Tags are case-sensitive: "Move Pointright" acts only on entering and "Move PointRight" only
    // on staying. The Bullet row has both flags off because it steers nothing; its cost in health
    // is checked separately.
    const MarkerCase cases[] = {
        {"Move PointLeft", true, true, {1, 0}},    {"Move Pointright", true, false, {-1, 0}},
        {"Move PointRight", false, true, {-1, 0}}, {"Move PointUp", true, true, {0, -1}},
        {"Move PointDown", true, true, {0, 1}},    {"Bullet", false, false, {0, 0}},
    };
    // Different speeds per axis, so a rule that used the wrong one would give a wrong number.
    Ai& ai = enemy({0, 5, 0}, 3.0f, 2.0f);
    for (const MarkerCase& c : cases) {
        for (bool entering : {true, false}) {
            // Placed far from the enemy so that physics reports no contact and the direct handler
            // calls below are the only ones.
            engine::GameObject& m = marker(c.tag, {50, 50, 0}, {1, 1, 1});
            auto& other = m.require<engine::BoxCollider>();
            // Values no rule produces, so an untouched axis can be told from one that was set.
            // They are restored on every pass because the frame at the end of the loop lets the
            // enemy run.
            body(ai).velocity = {0.5f, 0.5f, 0.25f};
            ai.time = ai.timeY = 0.7f;
            int health = ai.health;
            entering ? ai.onTriggerEnter(other) : ai.onTriggerStay(other);
            bool applies = entering ? c.onEnter : c.onStay;
            glm::vec3 v = body(ai).velocity;
            std::string what = std::string(c.tag) + (entering ? " entering" : " staying");
            if (applies && c.velocity.x != 0) {
                // For "Move PointLeft" this expects x = 1 * 3 = 3 with its clock at 0, while y
                // stays 0.5 and its clock 0.7.
                EXPECT_EQ(v.x, c.velocity.x * 3.0f) << what;
                EXPECT_EQ(ai.time, 0.0f) << what;
            } else {
                EXPECT_EQ(v.x, 0.5f) << what;
                EXPECT_EQ(ai.time, 0.7f) << what;
            }
            if (applies && c.velocity.y != 0) {
                EXPECT_EQ(v.y, c.velocity.y * 2.0f) << what;
                EXPECT_EQ(ai.timeY, 0.0f) << what;
            } else {
                EXPECT_EQ(v.y, 0.5f) << what;
                EXPECT_EQ(ai.timeY, 0.7f) << what;
            }
            EXPECT_EQ(v.z, 0.25f) << what;
            if (std::string(c.tag) == "Bullet" && entering)
                EXPECT_LT(ai.health, health) << what;
            else
                EXPECT_EQ(ai.health, health) << what;
            world.destroy(m);
            frames(1);
        }
    }
}

TEST_F(AiTest, LeftMarkerTurnsTheEnemyAtOnceAndHoldsItWhileItOverlaps) {
    Ai& ai = enemy({0, 5, 0}, 3.0f, 0.0f);
    // Reaching the marker takes about 0.17 s (0.5 units at 3 per second), far less than this 2 s
    // interval, so the turn cannot be a timed reversal.
    ai.speedLeft = ai.speedRight = ai.moveNumber = 2.0f;
    marker("Move PointLeft", {-1.5f, 5, 0}, {1, 4, 2});  // right edge at x = -1
    body(ai).velocity.x = -3.0f;                         // already on its way left
    frames(1);
    ASSERT_TRUE(ai.direction);
    int framesToTurn = 0;
    while (body(ai).velocity.x < 0 && framesToTurn < 100) {
        frames(1);
        ++framesToTurn;
    }
    ASSERT_LT(framesToTurn, 100);
    EXPECT_EQ(body(ai).velocity.x, 3.0f);
    // Contact begins at x = -0.5, where the sphere's left side meets the marker's edge at -1. At
    // 0.06 units per step the turn may be seen a little to either side.
    EXPECT_LE(ai.transform().position().x, -0.4f) << "turned on touching, sphere radius 0.5";
    EXPECT_GT(ai.transform().position().x, -0.7f);
    // While it still overlaps, every physics step restarts its clock.
    EXPECT_FLOAT_EQ(ai.time, float(dt));
    // Then it flies right for at least a full interval.
    const double turned = world.time().time;
    // 200 frames are 4 s, enough to include the next timed reversal. It may come later than 2 s
    // after the turn, since the clock restarts while the two overlap.
    auto left = linesAt("Drim: Going left..", 200);
    ASSERT_FALSE(left.empty());
    EXPECT_GE(left[0] - turned, 2.0 - 1e-6);
}

}  // namespace

namespace {

// A fixed gunner with a rotated muzzle, to check the timing, launch and lifetime of its lasers.
struct ShootingTest : LevelTest {
    game::Shooting& gun(float interval) {
        engine::GameObject& laser = bodyTemplate("Laser beam", "Laser");
        laser.require<engine::RigidBody>().useGravity = true;  // the gun must switch it off
        engine::GameObject& enemy = node("Gunner", {0, 3, 0});
        engine::GameObject& muzzle = world.createObject("Muzzle", &enemy);
        // Added to the gunner's (0, 3, 0) this puts the muzzle at (0.5, 3, 0) in the world.
        muzzle.transform().localPosition = {0.5f, 0.0f, 0.0f};
        muzzle.transform().setRotation(
            glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));  // forward = +x
        auto& g = enemy.addComponent<game::Shooting>();
        g.Bullet = &laser;
        g.chamber = &muzzle;
        g.speed = 100;
        g.difficultyMin = g.difficultyMax = interval;
        return g;
    }
    std::vector<engine::GameObject*> lasers() {
        std::vector<engine::GameObject*> out;
        world.forEachObject([&](engine::GameObject& o) {
            // Skips the template the copies come from and any laser already marked for removal, so
            // only live shots count.
            if (!o.isTemplate() && !o.pendingDestroy() && o.name() == "Laser") out.push_back(&o);
        });
        return out;
    }
};

TEST_F(ShootingTest, FirstLaserOnTheFirstFrameThenOneEveryInterval) {
    gun(1.5f);
    std::vector<double> shots;
    std::size_t seen = 0;
    // Weak references rather than plain pointers: a new laser may reuse the address of a removed
    // one and would then be taken for a shot already counted.
    std::vector<engine::Weak<engine::GameObject>> fired;
    while (world.time().time < 9.1) {
        frames(1);
        for (engine::GameObject* l : lasers())
            if (std::none_of(fired.begin(), fired.end(), [&](auto& w) { return w.refersTo(l); })) {
                fired.push_back(l);
                shots.push_back(world.time().time);
            }
        seen = std::max(seen, lasers().size());
    }
    ASSERT_GE(shots.size(), 6u);
    EXPECT_NEAR(shots[0], dt, 1e-9);
    for (std::size_t i = 1; i < shots.size(); ++i) {
        EXPECT_GT(shots[i] - shots[i - 1], 1.5 - 1e-6);
        EXPECT_LE(shots[i] - shots[i - 1], 1.5 + dt + 1e-6);
    }
    EXPECT_EQ(seen, 1u) << "each laser is gone 1.3 s later, before the next";
}

TEST_F(ShootingTest, LaserLeavesTheMuzzleWithoutGravityAlongItsForwardAxis) {
    // An interval this long leaves a single laser for the whole test.
    game::Shooting& g = gun(100.0f);
    frames(1);
    auto fired = lasers();
    ASSERT_EQ(fired.size(), 1u);
    engine::GameObject& laser = *fired.front();
    EXPECT_EQ(laser.transform().position(), glm::vec3(0.5f, 3.0f, 0.0f));
    // The laser keeps the identity rotation even though the muzzle is turned; only the push
    // follows the muzzle's forward axis.
    EXPECT_EQ(laser.transform().rotation(), glm::quat(1, 0, 0, 0));
    EXPECT_NE(laser.getComponent<game::destroyOb>(), nullptr);
    auto& body = laser.require<engine::RigidBody>();
    EXPECT_TRUE(g.Rigid.refersTo(&body));
    EXPECT_FALSE(body.isKinematic);
    EXPECT_FALSE(body.useGravity);
    frames(5);
    // One push of 100 over a 0.02 s step on a mass of 1.
    EXPECT_NEAR(body.velocity.x, 2.0f, 1e-4f);
    EXPECT_NEAR(body.velocity.y, 0.0f, 1e-5f);
    // The laser appeared on the first frame, five frames before this point.
    const double made = world.time().time - 5 * dt;
    // Becomes empty once the laser is destroyed, which ends the wait below; the 3 s limit stops
    // the loop if that never happens.
    engine::Weak<engine::GameObject> ref = &laser;
    while (ref && world.time().time < 3) frames(1);
    EXPECT_NEAR(world.time().time - made, 1.3, 2 * dt);
}

}  // namespace
