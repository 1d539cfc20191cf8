// The hidden-extras switch and the sprite-driven switch.
#include "enemies/switches.h"

#include "level_fixture.h"
#include "platform/render/render.h"

using namespace enemies_test;

namespace {

// Gives every watcher the same two extras, which start hidden, so a test can drive the switches
// either through the record's ultimateActivate flag or by showing an extra itself. Each test sets
// a watcher's flags before its first frame, changes one input, runs frames and then reads
// activeSelf or a colour.
struct SwitchTest : LevelTest {
    game::SceneHandler* record = nullptr;
    engine::GameObject* nivium = nullptr;
    engine::GameObject* nivium2 = nullptr;
    SwitchTest() {
        record = &sceneHandler();
        nivium = &world.createObject("Extra");
        nivium2 = &world.createObject("Extra 2");
        nivium->setActive(false);
        nivium2->setActive(false);
    }
    game::active& watcher(const std::string& name) {
        auto& a = world.createObject(name).addComponent<game::active>();
        a.nivium = nivium;
        a.nivium2 = nivium2;
        return a;
    }
};

TEST_F(SwitchTest, UnlockShowsTheExtrasForGoodAndHidesWatchersThatAskForIt) {
    auto& shower = watcher("Shower");
    shower.button = true;
    auto& hider = watcher("Hider");
    hider.hP = true;
    auto& unlockHider = watcher("Unlock hider");
    unlockHider.disableButton = true;
    auto& plain = watcher("Plain");

    frames(5);
    EXPECT_FALSE(nivium->activeSelf());
    EXPECT_TRUE(hider.gameObject().activeSelf())
        << "nothing to react to while the extras are locked";
    EXPECT_TRUE(unlockHider.gameObject().activeSelf());

    // Unlocking is the only change here, so whatever flips in the next single frame comes from
    // this flag.
    record->ultimateActivate = true;
    frames(1);
    EXPECT_TRUE(nivium->activeSelf());
    EXPECT_TRUE(nivium2->activeSelf());
    EXPECT_FALSE(unlockHider.gameObject().activeSelf());
    // The hider runs after the shower, so it finds the extra shown in the same frame.
    EXPECT_FALSE(hider.gameObject().activeSelf());

    // Taking the flag back shows that the switch works one way. The plain watcher has no flag set,
    // so it stays active even with both extras shown.
    record->ultimateActivate = false;
    frames(3);
    EXPECT_TRUE(nivium->activeSelf()) << "nothing hides the extras again";
    EXPECT_TRUE(plain.gameObject().activeSelf());
    // The streamed faults().front() is evaluated only when the expectation fails, so it never runs
    // on an empty list.
    EXPECT_TRUE(faults().empty()) << faults().front();
}

TEST_F(SwitchTest, ActiveMeansActiveInTheHierarchy) {
    auto& parent = world.createObject("Panel");
    parent.setActive(false);
    nivium->setParent(&parent);
    nivium->setActive(true);  // shown itself, but under a hidden panel
    auto& hider = watcher("Hider");
    hider.hP = true;
    frames(2);
    EXPECT_TRUE(hider.gameObject().activeSelf());
    // Only the parent changes between the two checks, so the hider must be reacting to the extra's
    // state in the hierarchy, not to its own flag.
    parent.setActive(true);
    frames(1);
    EXPECT_FALSE(hider.gameObject().activeSelf());
}

TEST_F(SwitchTest, ColourFollowsWhileTheWatchedObjectIsShown) {
    auto& source = world.createObject("Colour").addComponent<engine::Image>();
    source.color = {1, 0, 0, 1};
    auto& tinted = watcher("Tinted");
    tinted.setColor = true;
    tinted.newColor1 = &source;
    auto& image = tinted.gameObject().addComponent<engine::Image>();
    image.color = {1, 1, 1, 1};
    // The extra is still hidden during these frames, so the image must keep its white instead of
    // taking the source's red.
    frames(2);
    EXPECT_EQ(image.color, glm::vec4(1, 1, 1, 1));
    nivium->setActive(true);
    frames(1);
    EXPECT_EQ(image.color, glm::vec4(1, 0, 0, 1));
}

TEST_F(LevelTest, LaserFollowsItsSprite) {
    auto& laser = world.createObject("Laser beam");
    auto& holder = world.createObject("Emitter");
    auto& sprite = holder.addComponent<engine::SpriteRenderer>();
    holder.addComponent<game::OnbyRender>().laser = &laser;
    // The sequence covers switching on, staying on for a second frame, switching off and switching
    // on again, with one frame for each step.
    for (bool on : {false, true, true, false, true}) {
        sprite.setEnabled(on);
        frames(1);
        EXPECT_EQ(laser.activeSelf(), on);
    }
}

}  // namespace
