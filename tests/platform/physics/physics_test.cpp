// Rigid bodies, solid contacts, trigger events and ray casts on the real Bullet world.
#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/render/render.h"

using namespace engine;

namespace {

/// Records the trigger events its object hears, one line each.
class Recorder : public Behaviour {
    VARNHOLT_COMPONENT(Recorder, Behaviour)
    std::vector<std::string>* lines = nullptr;
    // Runs after the enter line is noted, so a handler can remove or switch off the other object
    // and the event that set it off is still on record.
    std::function<void(Collider&)> onEnter;
    // The line reads listener, event, other: "Zone enter Ball" means that the recorder on Zone
    // heard of Ball. A recorder whose list was not set stays silent.
    void note(const char* what, Collider& other) {
        if (lines)
            lines->push_back(gameObject().name() + " " + what + " " + other.gameObject().name());
    }
    void onTriggerEnter(Collider& other) override {
        note("enter", other);
        if (onEnter) onEnter(other);
    }
    void onTriggerStay(Collider& other) override { note("stay", other); }
    void onTriggerExit(Collider& other) override { note("leave", other); }
};

struct PhysicsTest : ::testing::Test {
    World world;
    // One list serves every recorder that record() hooks up, so tests can check the order of lines
    // across objects and not just their number.
    std::vector<std::string> events;

    PhysicsTest() { world.log().setEcho(false); }
    /// One frame of 0.02 s: exactly one fixed step.
    void step(int n = 1) {
        // At time scale 1, n frames give n physics steps, and the tests turn steps into seconds on
        // that footing: 50 steps make 1 s. At time scale 0 the frames still run but no step does.
        for (int i = 0; i < n; ++i) world.runFrame(Time::kFixedDeltaTime);
    }
    // The object gets a collider and no rigid body, so it stays static unless body() is called on
    // it. Callers set tag, layer or parent on the returned object before the next step.
    GameObject& box(const std::string& name, glm::vec3 at, glm::vec3 size, bool trigger = false) {
        GameObject& o = world.createObject(name);
        o.transform().setPosition(at);
        auto& c = o.addComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        return o;
    }
    RigidBody& body(GameObject& o, bool gravity = true) {
        auto& b = o.addComponent<RigidBody>();
        b.useGravity = gravity;
        return b;
    }
    // Points the new recorder at the shared list. The result is handed back so that a test can
    // also set onEnter.
    Recorder& record(GameObject& o) {
        auto& r = o.addComponent<Recorder>();
        r.lines = &events;
        return r;
    }
    // Empties the list as it hands the lines over, so each check sees just what happened since the
    // call before.
    std::vector<std::string> take() { return std::exchange(events, {}); }
};

TEST_F(PhysicsTest, BodyLandsOnTheFloorStaysFlooredAndLandsAgainAfterAJump) {
    // Centred at -0.5 and 1 high, the floor has its top face at y 0. The player is 2 high, so at
    // rest its centre is at 1.
    box("Floor", {0, -0.5f, 0}, {20, 1, 1}).tag = "Floor";
    GameObject& player = box("Player", {0, 2, 0}, {1, 2, 1});
    RigidBody& rb = body(player);
    auto& feet = player.addComponent<BoxCollider>();
    // Two solid colliders touching raise no event, so the lines come from this trigger. At rest it
    // spans y -0.1 to 0.1, straddling the floor's top face, which keeps the overlap steady while
    // the body settles.
    feet.isTrigger = true;
    feet.center = {0, -1, 0};
    feet.size = {0.8f, 0.2f, 0.8f};
    record(player);

    // Falling 1 unit takes about 0.45 s, so 2 s leave ample time to come to rest.
    step(100);
    EXPECT_NEAR(player.transform().position().y, 1.0f, 0.05f) << "resting on the floor's top face";
    EXPECT_NEAR(rb.velocity.y, 0.0f, 0.05f);
    auto landed = take();
    ASSERT_FALSE(landed.empty());
    EXPECT_EQ(landed.front(), "Player enter Floor");
    // Exactly one enter and no leave: a body that jittered on the floor would lose and regain the
    // contact and add lines here.
    EXPECT_EQ(std::count(landed.begin(), landed.end(), "Player enter Floor"), 1)
        << "no flicker while resting";
    EXPECT_EQ(std::count(landed.begin(), landed.end(), "Player leave Floor"), 0);

    // After 5 steps (0.1 s) the player has risen about 0.54, to y 1.54. The feet's underside is
    // then near 0.44, clear of the floor, hence the single leave.
    rb.velocity = {0, 6, 0};
    step(5);
    EXPECT_GT(player.transform().position().y, 1.3f);
    auto jumped = take();
    EXPECT_EQ(std::count(jumped.begin(), jumped.end(), "Player leave Floor"), 1);
    // The whole jump lasts about 1.2 s, so 2 s cover the rest of the flight and the landing. The
    // leave line was taken already, which makes the new enter the first line.
    step(100);
    EXPECT_NEAR(player.transform().position().y, 1.0f, 0.05f);
    EXPECT_EQ(take().front(), "Player enter Floor");
}

TEST_F(PhysicsTest, AForcePushesForOneStepAndDepthAndRotationStayPut) {
    // A body of triggers only moves as a solid one does.
    for (bool trigger : {false, true}) {
        SCOPED_TRACE(trigger ? "trigger-only body" : "solid body");
        GameObject& o = box(trigger ? "Shot" : "Crate", {0, 0, 3}, {0.2f, 0.2f, 0.2f}, trigger);
        RigidBody& rb = body(o, false);
        rb.mass = 2.0f;
        step();
        rb.addForce({100, 0, 0});
        rb.velocity.z = 5.0f;  // the side view keeps the depth plane whatever the game asks
        step();
        // Force times step over mass: 100 * 0.02 / 2 = 1 unit per second.
        EXPECT_FLOAT_EQ(rb.velocity.x, 100 * 0.02f / 2.0f);
        step(10);
        // Ten steps later the speed is unchanged, so the force was dropped after its one step and
        // nothing damps the motion.
        EXPECT_FLOAT_EQ(rb.velocity.x, 1.0f) << "a one-off push";
        EXPECT_FLOAT_EQ(o.transform().position().z, 3.0f);
        // The step that takes the force already moves the body at the new speed, so 11 steps count
        // and not 10: 11 * 0.02 = 0.22.
        EXPECT_NEAR(o.transform().position().x, 11 * 0.02f, 1e-4f);
        rb.useGravity = true;
        step(50);
        // 50 steps are 1 s of free fall, giving -9.81. The tight tolerance also rules out damping.
        EXPECT_NEAR(rb.velocity.y, -9.81f * 50 * 0.02f, 1e-3f);
        // Destruction is completed at the end of a frame, so the extra step clears this body away
        // before the next pass puts another on the same spot.
        world.destroy(o);
        step();
    }

    // A box dropped half over a ledge would tip over; contacts never turn a body.
    box("Ledge", {0, -0.5f, 3}, {2, 1, 1});
    // The crate spans x 0.7 to 1.7 and the ledge ends at 1, so its centre hangs over the drop and
    // just 0.3 of its width is supported.
    GameObject& crate = box("Crate", {1.2f, 1.0f, 3}, {1, 1, 1});
    body(crate);
    step(60);
    glm::quat r = crate.transform().rotation();
    // A w of 1 is the identity rotation. The height of 0.5 below is half the crate, which shows it
    // landed flat on the ledge's top at y 0.
    EXPECT_NEAR(r.w, 1.0f, 1e-5f);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, TriggerContactsEnterStayAndLeaveOnBothObjects) {
    GameObject& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    record(zone);
    GameObject& ball = world.createObject("Ball");
    // The zone reaches x 1 and the ball's near side is at 4.5, so the first step finds no overlap.
    ball.transform().setPosition({5, 0, 0});
    ball.addComponent<SphereCollider>().radius = 0.5f;
    body(ball, false);
    record(ball);

    step();
    EXPECT_TRUE(take().empty());
    ball.transform().setPosition({0.5f, 0, 0});
    step();
    // The whole list is compared, so order is checked too: Zone, created first, hears of the pair
    // before Ball does.
    EXPECT_EQ(take(), (std::vector<std::string>{"Zone enter Ball", "Ball enter Zone"}));
    step(2);
    // The step that reports an enter reports no stay. From then on each step gives one stay per
    // side, so two steps make four lines.
    EXPECT_EQ(take(), (std::vector<std::string>{"Zone stay Ball", "Ball stay Zone",
                                                "Zone stay Ball", "Ball stay Zone"}));
    ball.transform().setPosition({5, 0, 0});
    step();
    // The leave takes the place of that step's stay and comes once; the step after it is silent.
    EXPECT_EQ(take(), (std::vector<std::string>{"Zone leave Ball", "Ball leave Zone"}));
    step();
    EXPECT_TRUE(take().empty());
}

TEST_F(PhysicsTest, ContactsNeedATriggerAndARigidBody) {
    // Two static triggers overlap: nobody hears of it.
    record(box("A", {0, 0, 0}, {2, 2, 2}, true));
    record(box("B", {0.5f, 0, 0}, {2, 2, 2}, true));
    // Two solid bodies resting on each other: Bullet's business, not an event.
    box("Ground", {10, -0.5f, 0}, {4, 1, 1});
    GameObject& c = box("C", {10, 0.5f, 0}, {1, 1, 1});
    body(c);
    // C has both a body and a recorder, so silence here is due to the contact being solid on both
    // sides.
    record(c);
    step(10);
    EXPECT_TRUE(take().empty());

    // A kinematic body moved by its transform reports against a static trigger,
    // and a trigger on a child of a body reports to the body's object as well.
    GameObject& mover = world.createObject("Mover");
    mover.transform().setPosition({0, 10, 0});
    // Mover has no collider of its own; whatever it hears must come through the sensor parented to
    // it below.
    body(mover, false).isKinematic = true;
    record(mover);
    GameObject& sensor = box("Sensor", {0, 10, 0}, {0.5f, 0.5f, 0.5f}, true);
    // The contacts expected below need the sensor to keep its world place when parented. It then
    // sits at offset zero from the mover and travels with it to the origin.
    sensor.setParent(&mover);
    record(sensor);
    step();
    EXPECT_TRUE(take().empty());
    mover.transform().setPosition({0, 0, 0});
    step();
    auto got = take();
    for (const char* line : {"Sensor enter A", "Mover enter A", "A enter Sensor", "Sensor enter B",
                             "Mover enter B", "B enter Sensor"})
        EXPECT_EQ(std::count(got.begin(), got.end(), line), 1) << line;
    // Three lines for each of the two zones: the sensor, the mover above it, and the zone. The
    // total rules out extras such as "A enter Mover", since a zone hears of the collider's own
    // object, and it shows that A and B still ignore each other.
    EXPECT_EQ(got.size(), 6u);
}

TEST_F(PhysicsTest, RemovalDuringAHandlerLetsTheStepFinish) {
    GameObject& first = box("First", {0, 0, 0}, {2, 2, 2}, true);
    GameObject& second = box("Second", {0, 0, 0}, {2, 2, 2}, true);
    record(second);
    GameObject& shot = box("Shot", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    body(shot, false);
    record(shot);
    // Turns false once the object is gone, which lets the test ask about the shot without touching
    // a dead reference.
    Weak<GameObject> shotRef = &shot;
    // The first zone removes the shot as soon as it arrives.
    record(first).onEnter = [&](Collider& other) { world.destroy(other.gameObject()); };

    step();
    auto got = take();
    // Destroying the shot inside a handler takes effect at the end of the frame, so all four enter
    // lines of that step still arrive, whichever zone is served first.
    for (const char* line :
         {"First enter Shot", "Shot enter First", "Second enter Shot", "Shot enter Second"})
        EXPECT_EQ(std::count(got.begin(), got.end(), line), 1) << line;
    EXPECT_FALSE(shotRef) << "gone at the end of the frame";
    step(2);
    EXPECT_TRUE(take().empty()) << "a removed collider neither stays nor leaves";

    // Deactivating instead takes it out of the world at once: later handlers of
    // the step no longer hear of it.
    GameObject& other = box("Other", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    body(other, false);
    record(other);
    // Only the handler is swapped; the recorder keeps its list and goes on noting lines.
    first.getComponent<Recorder>()->onEnter = [&](Collider& c) { c.gameObject().setActive(false); };
    step();
    got = take();
    // Lines before this one are left open, because Second may have heard of Other earlier in the
    // step. From here on Other may appear neither as listener nor as the one heard of.
    auto cut = std::find(got.begin(), got.end(), "First enter Other");
    ASSERT_NE(cut, got.end());
    for (auto it = cut + 1; it != got.end(); ++it)
        EXPECT_EQ(it->find("Other"), std::string::npos) << *it;
}

TEST_F(PhysicsTest, NoStepsWhileTimeStandsStill) {
    // The zone spans y -5 to 5 and the rock starts at 3, so it stays inside throughout and a
    // contact is there to report in every step.
    GameObject& zone = box("Zone", {0, 0, 0}, {10, 10, 10}, true);
    record(zone);
    GameObject& rock = box("Rock", {0, 3, 0}, {1, 1, 1});
    RigidBody& rb = body(rock);
    step();
    // Drops the enter line, so that later checks see stays only.
    take();
    float y = rock.transform().position().y;
    glm::vec3 v = rb.velocity;
    world.setTimeScale(0.0f);
    step(30);
    // Exact equality is meant: with no step run, position and velocity are not recomputed at all.
    EXPECT_EQ(rock.transform().position().y, y);
    EXPECT_EQ(rb.velocity, v);
    EXPECT_TRUE(take().empty()) << "no stay events either";
    world.setTimeScale(1.0f);
    step();
    EXPECT_LT(rock.transform().position().y, y);
    // One stay for one step: the thirty frames that stood still are not made up for. Rock has no
    // recorder, so only the zone's side shows.
    EXPECT_EQ(take(), (std::vector<std::string>{"Zone stay Rock"}));
}

TEST_F(PhysicsTest, RaysFromTheCameraHonourReachAndLayers) {
    GameObject& cam = world.createObject("Camera");
    cam.transform().setPosition({0, 0, -10});
    Camera& camera = cam.addComponent<Camera>();
    GameObject& wall = box("Backdrop", {0, 0, 0}, {40, 20, 0.2f});
    wall.tag = "Wall";
    wall.layer = 8;
    // The crate's near face is at z -6, 4 units from the camera, and it hides the wall from the
    // middle of the view.
    GameObject& crate = box("Crate", {0, 0, -5}, {2, 2, 2}, true);  // triggers block rays too
    crate.layer = 1;
    box("Far", {5, 0, 50}, {2, 2, 2});
    step();

    RaycastHit hit;
    ASSERT_TRUE(world.physics().raycast(camera.viewportPointToRay({0.5f, 0.5f, 0}), 10000,
                                        kAllLayers, hit));
    EXPECT_EQ(&hit.collider->gameObject(), &crate);
    EXPECT_NEAR(hit.point.z, -6.0f, 1e-3f);
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);

    // The same ray with only layer 8 in its mask passes through the crate and stops at the wall's
    // front face, half its 0.2 depth before z 0.
    ASSERT_TRUE(world.physics().raycast(camera.viewportPointToRay({0.5f, 0.5f, 0}), 10000,
                                        layerBit(8), hit));
    EXPECT_EQ(hit.collider->tag(), "Wall");
    EXPECT_NEAR(hit.point.z, -0.1f, 1e-3f);

    // Off to the side the ray meets the wall where the screen point lies.
    glm::vec3 screen = camera.worldToScreenPoint({3, 2, 0});
    // x 3 is clear of the crate, which ends at 1. Finding exactly 3 on a face at z -0.1 needs
    // parallel rays; with perspective the ray would meet it near 2.97.
    ASSERT_TRUE(world.physics().raycast(
        camera.viewportPointToRay(camera.screenToViewportPoint(screen)), 10000, kAllLayers, hit));
    EXPECT_EQ(&hit.collider->gameObject(), &wall);
    EXPECT_NEAR(hit.point.x, 3.0f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);

    // The crate is 4 units away, so a reach of 3 falls short of it.
    EXPECT_FALSE(
        world.physics().raycast(camera.viewportPointToRay({0.5f, 0.5f, 0}), 3.0f, kAllLayers, hit))
        << "out of reach";
    EXPECT_FALSE(world.physics().raycast(camera.viewportPointToRay({0.5f, 0.5f, 0}), 10000,
                                         layerBit(3), hit))
        << "no collider on layer 3";
    // No step runs before the next ray, so deactivating must take the collider out at once. Far
    // does not stand in for the wall: it covers y -1 to 1 and the ray runs at y 2.
    wall.setActive(false);
    EXPECT_FALSE(world.physics().raycast(
        camera.viewportPointToRay(camera.screenToViewportPoint(screen)), 10000, kAllLayers, hit))
        << "inactive objects are not in the world";
}

TEST_F(PhysicsTest, TemplatesAndInactiveObjectsAreNeverInTheWorld) {
    GameObject& bullet = world.createTemplate("Bullet");
    bullet.addComponent<BoxCollider>().isTrigger = true;
    bullet.addComponent<RigidBody>().useGravity = false;
    // The copy made below has to carry the list pointer along, or its enter line would not be
    // recorded.
    record(bullet);
    GameObject& target = box("Target", {0, 0, 0}, {1, 1, 1}, true);
    record(target);
    step();
    // The template adds neither body nor collider; the one collider counted is Target's.
    EXPECT_EQ(world.physics().bodyCount(), 0u);
    EXPECT_EQ(world.physics().colliderCount(), 1u);

    GameObject& copy = world.instantiate(bullet, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    step();
    EXPECT_EQ(world.physics().bodyCount(), 1u);
    auto got = take();
    EXPECT_EQ(std::count(got.begin(), got.end(), "Bullet enter Target"), 1);
    copy.setActive(false);
    // The counts are read without a step in between, so leaving the world is immediate and does
    // not wait for the next frame.
    EXPECT_EQ(world.physics().bodyCount(), 0u);
    EXPECT_EQ(world.physics().colliderCount(), 1u);
    copy.setActive(true);
    step();
    got = take();
    EXPECT_EQ(std::count(got.begin(), got.end(), "Bullet enter Target"), 1)
        << "a fresh overlap after reactivation";
}

}  // namespace

namespace {
TEST_F(PhysicsTest, LayersToldToIgnoreEachOtherNeverMeet) {
    world.physics().ignoreLayerCollision(9, 9);
    EXPECT_FALSE(world.physics().layersCollide(9, 9));
    EXPECT_TRUE(world.physics().layersCollide(9, 10));
    // Two falling things on the ignored layer overlap without a word; a third
    // on another layer still meets both.
    GameObject& a = box("A", {0, 0, 0}, {2, 2, 2}, true);
    // A spans x -1 to 1, B -0.5 to 1.5 and C -0.3 to 0.7, so all three overlap one another and
    // only the layers decide who meets.
    GameObject& b = box("B", {0.5f, 0, 0}, {2, 2, 2}, true);
    GameObject& c = box("C", {0.2f, 0, 0}, {1, 1, 1}, true);
    a.layer = b.layer = 9;
    c.layer = 10;
    for (GameObject* o : {&a, &b, &c}) {
        body(*o, false);
        record(*o);
    }
    step();
    auto got = take();
    EXPECT_EQ(std::count(got.begin(), got.end(), "A enter B"), 0);
    EXPECT_EQ(std::count(got.begin(), got.end(), "A enter C"), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), "C enter B"), 1);
    // Two lines each for A with C and for C with B. A meeting B would make it six.
    EXPECT_EQ(got.size(), 4u);
}
}  // namespace

namespace {

// A level played again must go as it went the first time: what the physics
// world did before, in scenes now gone, may not change who hears a contact first.
TEST_F(PhysicsTest, ALevelBuiltAgainHearsItsContactsInTheSameOrder) {
    // Neighbours stand 0.3 apart, so several contacts begin in the same step and their order has
    // something to show.
    auto level = [&](World& w) {
        for (int i = 0; i < 6; ++i) {
            GameObject& o = w.createObject("Crate " + std::to_string(i));
            o.transform().setPosition({float(i) * 0.3f, 0.0f, 0.0f});
            auto& c = o.addComponent<BoxCollider>();
            c.isTrigger = true;
            body(o, false);
            record(o);
        }
    };
    world.registerScene("Level", level);
    world.registerScene("Busy", [&](World& w) {
        // Churns the physics world with a mix of kinds: even numbers are triggers, multiples of 3
        // get a body. Number 9, for instance, is a solid box with a body at (2, 1, 3).
        for (int i = 0; i < 40; ++i) {
            GameObject& o = w.createObject("Filler");
            o.transform().setPosition({float(i % 7), float(i / 7), 3.0f});
            o.addComponent<BoxCollider>().isTrigger = i % 2 == 0;
            if (i % 3 == 0) body(o, false);
        }
    });
    world.switchSceneNow("Level");
    step(2);
    const auto first = take();
    ASSERT_FALSE(first.empty());
    world.switchSceneNow("Busy");
    step(2);
    // This second visit is not compared. It and the stay in Busy after it only add more history
    // before the run that counts.
    world.switchSceneNow("Level");
    step(2);
    take();  // the fillers' leaving
    world.switchSceneNow("Busy");
    step(1);
    world.switchSceneNow("Level");
    // Clearing after the switch leaves just the two steps of the newly built level, the same span
    // that the first recording covers.
    events.clear();
    step(2);
    // Comparing whole lists makes a mere change of order fail, even with the same lines in it.
    EXPECT_EQ(take(), first);
}

}  // namespace
