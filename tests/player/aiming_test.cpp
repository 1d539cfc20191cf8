// The reticle controller, its timers and the guns, on the real level.
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "support/city_fixture.h"

namespace city_test {
namespace {

using namespace game;
using testing_support::City;

struct Aiming : City {
    Aiming() {
        build();
        settle();
        record().joys = true;
    }
    void press(const char* button, int frameCount = 1) {
        input().setButton(button, true);
        frames(frameCount);
        input().setButton(button, false);
    }
    /// Frames until the reload timer has refilled, or -1 within the limit.
    int framesUntilRefilled(int limit) {
        for (int i = 1; i <= limit; ++i) {
            frames();
            if (!reticle().reload) return i;
        }
        return -1;
    }
    glm::vec2 screenOf(glm::vec3 world) {
        return glm::vec2(named("Main Camera").require<engine::Camera>().worldToScreenPoint(world));
    }
};

enum class Start { Nothing, ReloadButton, OneShot };

struct ReloadCase {
    const char* what;
    int clip, reserve;
    Start start;
    int clipAfter, reserveAfter;
};

TEST_F(Aiming, ReloadCyclesEndWithTheWorkedCounts) {
    const ReloadCase cases[] = {
        {"empty clip reloads by itself", 0, 90, Start::Nothing, 30, 60},
        {"button with a part clip", 12, 90, Start::ReloadButton, 30, 72},
        {"low reserve: the clip becomes the reserve", 12, 20, Start::ReloadButton, 20, 0},
        {"full clip, large reserve: nothing moves", 30, 90, Start::ReloadButton, 30, 90},
        {"full clip, small reserve: the clip is dropped", 30, 10, Start::ReloadButton, 10, 0},
        {"the last bullet fired, then a refill", 1, 50, Start::OneShot, 30, 20},
    };
    for (const ReloadCase& c : cases) {
        SCOPED_TRACE(c.what);
        ReticleController& r = reticle();
        r.reloadSpeed = 2.0f;
        r.clipSize = 30;
        r.bulletsToUse = c.clip;
        r.ammuReserve = c.reserve;
        if (c.start == Start::ReloadButton) press("Reload");
        if (c.start == Start::OneShot) {
            press("Fire1");
            EXPECT_EQ(r.bulletsToUse, 0);
            frames();  // the next frame notices the empty clip
        }
        if (c.start == Start::Nothing) frames();
        ASSERT_TRUE(r.reload);
        // 2 s of game time is 60 frames, timed from the activation.
        int took = framesUntilRefilled(70);
        EXPECT_GE(took, 60);
        EXPECT_LE(took, 61);
        EXPECT_EQ(r.bulletsToUse, c.clipAfter);
        EXPECT_EQ(r.ammuReserve, c.reserveAfter);
        frames(70);
        EXPECT_EQ(r.bulletsToUse, c.clipAfter) << "the refill happens once per activation";
        EXPECT_FALSE(r.reloadController->activeSelf());
    }
}

TEST_F(Aiming, AnEmptyClipWithAnEmptyReserveStaysEmpty) {
    reticle().bulletsToUse = 0;
    reticle().ammuReserve = 0;
    // Held for the full 60 frames, so neither a shot nor a reload may come from trying again and
    // again.
    input().setButton("Fire1", true);
    frames(60);
    EXPECT_FALSE(reticle().reload);
    EXPECT_EQ(reticle().bulletsToUse, 0);
    EXPECT_EQ(bullets(), 0);
}

TEST_F(Aiming, HeldFireShootsOncePerCoolDown) {
    reticle().fireRate = 0.25f;
    input().setButton("Fire1", true);
    std::vector<int> shotFrames;
    // Shots are read from the clip count, not from the bullets in the level, because a bullet
    // appears only some time after the shot is decided.
    int last = reticle().bulletsToUse;
    for (int f = 0; f < 60; ++f) {
        frames();
        if (reticle().bulletsToUse != last) shotFrames.push_back(f);
        last = reticle().bulletsToUse;
    }
    ASSERT_GE(shotFrames.size(), 4u);
    for (std::size_t i = 1; i < shotFrames.size(); ++i) {
        int gap = shotFrames[i] - shotFrames[i - 1];
        // 0.25 s is 7.5 frames; starting and noticing the cool-down take a frame or two more.
        EXPECT_GE(gap, 8);
        EXPECT_LE(gap, 11);
        // The bounds above allow a range, but the gap must not vary within a run.
        EXPECT_EQ(gap, shotFrames[1] - shotFrames[0]) << "a steady rate";
    }
    EXPECT_GT(bullets(), 0);
}

// The cool-down starts timing in the frame after a shot (which activates it) and
// the shot after it is decided in the frame after it ends: at 30 frames a second
// the gap is 1 + the wait's frames (a wait of zero lasts one) + 1.
struct CadenceCase {
    float fireRate;
    int framesBetweenShots;
};

TEST_F(Aiming, HeldFireShootsAtTheCoolDownsCadence) {
    const CadenceCase cases[] = {
        {0.0f, 3},    // two shots 0.1 s apart
        {0.1f, 5},    // 0.1 s is three frames exactly
        {0.12f, 6},   // five shots a second
        {0.25f, 10},  // 7.5 frames round up to 8
        {0.5f, 17},
    };
    for (const CadenceCase& c : cases) {
        SCOPED_TRACE(c.fireRate);
        ReticleController& r = reticle();
        r.fireRate = c.fireRate;
        r.bulletsToUse = r.clipSize = 200;
        input().setButton("Fire1", true);
        std::vector<int> shotFrames;
        int last = r.bulletsToUse;
        for (int f = 0; f < 4 * c.framesBetweenShots + 1; ++f) {
            frames();
            if (r.bulletsToUse != last) shotFrames.push_back(f);
            last = r.bulletsToUse;
        }
        input().setButton("Fire1", false);
        frames(20);  // the last cool-down runs out before the next case
        ASSERT_EQ(shotFrames.size(), 5u);
        for (std::size_t i = 1; i < shotFrames.size(); ++i)
            EXPECT_EQ(shotFrames[i] - shotFrames[i - 1], c.framesBetweenShots) << "shot " << i;
    }
}

TEST_F(Aiming, TwoShotsAPointOneSecondApartEachLaunchTheirBullet) {
    reticle().fireRate = 0.0f;
    input().setButton("Fire1", true);
    frames();  // the first shot
    input().setButton("Fire1", false);
    EXPECT_EQ(reticle().bulletsToUse, 29);
    frames(2);
    EXPECT_EQ(bullets(), 1) << "0.06 s after its flash";
    input().setButton("Fire1", true);
    frames();  // 0.1 s after the first, while its flash routine still runs
    input().setButton("Fire1", false);
    EXPECT_EQ(reticle().bulletsToUse, 28);
    EXPECT_EQ(bullets(), 1);
    frames(2);
    EXPECT_EQ(bullets(), 2);
}

struct ReloadCadenceCase {
    float reloadSpeed;
    int framesToRefill;  ///< after the frame that pressed "Reload"
};

TEST_F(Aiming, AReloadTakesItsTimeFromTheFrameItIsActivated) {
    // "Reload" sets the request after the activation step, so the timer starts
    // in the next frame; the wait's frames (one for a wait of zero) follow.
    const ReloadCadenceCase cases[] = {{0.0f, 2}, {0.1f, 4}, {0.5f, 16}, {2.0f, 61}};
    for (const ReloadCadenceCase& c : cases) {
        SCOPED_TRACE(c.reloadSpeed);
        ReticleController& r = reticle();
        r.reloadSpeed = c.reloadSpeed;
        r.bulletsToUse = 10;
        r.ammuReserve = 90;
        press("Reload");
        int took = framesUntilRefilled(80);
        EXPECT_EQ(took, c.framesToRefill);
        EXPECT_EQ(r.bulletsToUse, 30);
        frames(3);
    }
}

TEST_F(Aiming, FrozenTimeKeepsTheDecidedBulletAndTheCoolDownButNotTheReticle) {
    auto& pauseButton = named("Pause Button").require<engine::Button>();
    ASSERT_EQ(pauseButton.press(), "");
    ASSERT_EQ(world.timeScale(), 0.0f);
    glm::vec3 before = named("Reticle").transform().position();
    input().setAxis("HorizontalLook", 1.0f);
    input().setButton("Fire1", true);
    frames();
    EXPECT_EQ(reticle().bulletsToUse, 29);
    EXPECT_TRUE(named("Fire").require<engine::SpriteRenderer>().enabled())
        << "the flash shows at once";
    frames(30);
    EXPECT_EQ(reticle().bulletsToUse, 29) << "the cool-down stands still";
    EXPECT_EQ(bullets(), 0) << "the bullet waits for time to run";
    EXPECT_NEAR(named("Reticle").transform().position().x, before.x + 31 * 1.4f, 1e-3f);
    input().setAxis("HorizontalLook", 0.0f);

    ASSERT_EQ(pauseButton.press(), "");
    EXPECT_EQ(world.timeScale(), 1.0f);
    frames(2);
    EXPECT_EQ(bullets(), 1);
}

TEST_F(Aiming, AReloadWaitsOutThePause) {
    reticle().reloadSpeed = 2.0f;
    reticle().bulletsToUse = 10;
    // Runs one frame itself. With the 30 below, 31 frames of the reload have passed when time
    // stops.
    press("Reload");
    frames(30);
    world.setTimeScale(0.0f);
    frames(100);
    EXPECT_TRUE(reticle().reload);
    world.setTimeScale(1.0f);
    // A whole reload takes 60 to 64 frames. Less the 31 already run, that leaves 29 to 33, and the
    // 100 frames of the pause count for nothing.
    int rest = framesUntilRefilled(40);
    EXPECT_GE(rest, 29);
    EXPECT_LE(rest, 33);
}

TEST_F(Aiming, OverlappingFlashesEachLaunchTheirOwnBullet) {
    auto& gun = named("Player").require<Guns>();
    // Counting from here, the first bullet appears on frame 2. The second call comes after frame 3
    // and its bullet appears on frame 5, so the later flash neither cancels nor hurries the
    // earlier one.
    gun.spawnBullet();  // 0.06 s later: the second frame
    frames(1);
    EXPECT_EQ(bullets(), 0);
    frames(2);
    gun.spawnBullet();  // 0.1 s after the first
    EXPECT_EQ(bullets(), 1);
    frames(1);
    EXPECT_EQ(bullets(), 1);
    frames(1);
    EXPECT_EQ(bullets(), 2);
    EXPECT_EQ(reticle().bulletsToUse, 30) << "a button shot takes no ammunition";

    // The bullet flies along the chamber, without gravity, and is gone after 1.3 s.
    engine::GameObject& shot = named("Bullet");
    EXPECT_FALSE(shot.require<engine::RigidBody>().isKinematic);
    EXPECT_FALSE(shot.require<engine::RigidBody>().useGravity);
    // The launched bullet must not carry the gun component.
    EXPECT_EQ(shot.getComponent<Guns>(), nullptr);
    glm::vec3 from = shot.transform().position();
    frames(5);
    glm::vec3 to = shot.transform().position();
    glm::vec3 along = named("Chamber").transform().forward();
    // The projection on the chamber's direction counts only movement along it, so a bullet that
    // drifts sideways or backwards fails.
    EXPECT_GT(glm::dot(to - from, along), 0.5f);
    // With the five frames above, even the younger bullet is 45 frames old, or 1.5 s, which is
    // past its 1.3 s.
    frames(40);
    EXPECT_EQ(bullets(), 0);
}

struct LookCase {
    const char* axis;
    float value;
    // The movement expected for each frame, not for the whole case.
    glm::vec2 step;
};

TEST_F(Aiming, LookAxesStepTheReticleAndTheTorsoTargetPastTheThreshold) {
    const LookCase cases[] = {
        {"HorizontalLook", 0.39f, {0, 0}},     {"HorizontalLook", 0.4f, {1.4f, 0}},
        {"HorizontalLook", -0.4f, {-1.4f, 0}}, {"VerticalLook", 1.0f, {0, -1.4f}},
        {"VerticalLook", -0.5f, {0, 1.4f}},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(std::string(c.axis) + " " + std::to_string(c.value));
        glm::vec3 r0 = named("Reticle").transform().position();
        glm::vec3 t0 = named("Torso Target").transform().position();
        input().setAxis(c.axis, c.value);
        frames(2);
        input().setAxis(c.axis, 0.0f);
        glm::vec3 r1 = named("Reticle").transform().position();
        glm::vec3 t1 = named("Torso Target").transform().position();
        EXPECT_NEAR(r1.x - r0.x, 2 * c.step.x, 1e-4f);
        EXPECT_NEAR(r1.y - r0.y, 2 * c.step.y, 1e-4f);
        EXPECT_NEAR(t1.x - t0.x, 2 * c.step.x, 1e-4f);
        EXPECT_NEAR(t1.y - t0.y, 2 * c.step.y, 1e-4f);
    }
}

TEST_F(Aiming, TouchesOnTheWallAimAndDecideShots) {
    record().joys = false;
    reticle().machineGun = false;
    reticle().fireRate = 0.1f;
    glm::vec2 high = screenOf({3.0f, 2.5f, 0.0f});
    input().touch(1, high, engine::TouchPhase::Began);
    frames();
    glm::vec3 at = named("Reticle").transform().position();
    EXPECT_NEAR(at.x, 3.0f, 0.05f);
    EXPECT_NEAR(at.y, 2.5f, 0.05f);
    EXPECT_EQ(at.z, 0.0f);
    EXPECT_EQ(reticle().bulletsToUse, 29);
    EXPECT_NEAR(named("Torso Target").transform().position().y, 1.0f, 1e-4f)
        << "backdrop height + 1";
    frames(30);
    EXPECT_EQ(reticle().bulletsToUse, 29) << "a held finger fires once";

    input().touch(1, high, engine::TouchPhase::Ended);
    frames();
    glm::vec2 low = screenOf({-1.0f, -2.0f, 0.0f});
    input().touch(2, low, engine::TouchPhase::Began);
    frames();
    EXPECT_EQ(reticle().bulletsToUse, 28) << "a new touch fires again";
    EXPECT_NEAR(named("Torso Target").transform().position().x, -1.0f, 0.05f);
    EXPECT_NEAR(named("Torso Target").transform().position().y, 1.0f, 1e-4f);
    input().touch(2, low, engine::TouchPhase::Ended);
    frames(10);

    // The movement pad is shielded: its touches neither aim nor fire.
    glm::vec3 parked = named("Reticle").transform().position();
    input().touch(3, {102.0f, 80.0f}, engine::TouchPhase::Began);
    frames(5);
    EXPECT_EQ(named("Reticle").transform().position(), parked);
    EXPECT_EQ(reticle().bulletsToUse, 28);
}

TEST_F(Aiming, ATapShorterThanAFrameFiresOnceInEitherFiringMode) {
    record().joys = false;
    reticle().fireRate = 0.1f;
    const glm::vec2 at = screenOf({2.0f, 1.0f, 0.0f});
    int clip = reticle().bulletsToUse;
    for (bool machineGun : {false, true}) {
        SCOPED_TRACE(machineGun ? "machine gun" : "one shot a touch");
        reticle().machineGun = machineGun;
        for (int tap = 0; tap < 3; ++tap) {
            // Pressed and released between two frames, as a quick click is.
            input().touch(0, at, engine::TouchPhase::Began);
            input().touch(0, at, engine::TouchPhase::Ended);
            frames(10);  // past the cool-down
            EXPECT_EQ(reticle().bulletsToUse, --clip);
            EXPECT_FALSE(reticle().shooting) << "the end of the tap ends the decision";
        }
    }
}

TEST_F(Aiming, AFingerThatSlidesOffTheWallKeepsFiringUnlessAControlTakesIt) {
    struct Case {
        const char* what;
        glm::vec2 to;
        int clipAfter;
    };
    const Case cases[] = {
        // Beside the backdrop no touch meets the wall, so the decision stands,
        // and a shot leaves after every frame whatever the cool-down.
        {"off the backdrop", {-4000.0f, 240.0f}, 24},
        // The pad's shield takes the finger: it decides no more shots.
        {"onto the movement pad", {102.0f, 80.0f}, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        settle();
        record().joys = false;
        reticle().machineGun = false;
        input().touch(1, screenOf({2.0f, 1.0f, 0.0f}), engine::TouchPhase::Began);
        frames();
        EXPECT_EQ(reticle().bulletsToUse, 29);
        input().touch(1, c.to, engine::TouchPhase::Moved);
        frames(5);
        EXPECT_EQ(reticle().shooting, c.clipAfter < 29);
        EXPECT_EQ(reticle().bulletsToUse, c.clipAfter);
    }
}

TEST_F(Aiming, AHeldFingerFiresNothingWhileAPanelStandsOverIt) {
    struct Case {
        const char* what;
        bool gameOver;  ///< else the pause
    };
    for (const Case& c : {Case{"the pause", false}, Case{"game over", true}}) {
        SCOPED_TRACE(c.what);
        build();
        settle();
        record().joys = false;
        reticle().machineGun = true;
        reticle().fireRate = 0.1f;
        input().touch(0, screenOf({2.0f, 1.0f, 0.0f}), engine::TouchPhase::Began);
        frames(7);
        // The panel comes up just after a shot was decided, which a held finger
        // would otherwise keep deciding.
        for (int i = 0; i < 10 && !reticle().shooting; ++i) frames();
        ASSERT_TRUE(reticle().shooting);
        const int firing = reticle().bulletsToUse;
        ASSERT_LT(firing, 30) << "the held finger fires";
        if (c.gameOver) {
            one().HP = 1;
            one().GameOver();
        } else {
            ASSERT_EQ(named("Pause Button").require<engine::Button>().press(), "");
        }
        ASSERT_EQ(world.timeScale(), 0.0f);
        frames(90);
        EXPECT_FALSE(reticle().shooting);
        EXPECT_EQ(reticle().bulletsToUse, firing) << "nothing leaves the clip while time stands";
        if (c.gameOver) continue;
        // Resumed, the finger on the backdrop fires again.
        ASSERT_EQ(named("Pause Button").require<engine::Button>().press(), "");
        frames(10);
        EXPECT_LT(reticle().bulletsToUse, firing);
    }
}

}  // namespace
}  // namespace city_test
