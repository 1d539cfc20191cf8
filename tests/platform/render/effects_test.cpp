// Bursts, flashes and shakes as the draw list shows them, and the reactions
// that scenes give objects.
#include "platform/render/effects.h"

#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/draw_list.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

using namespace engine;

namespace {

struct EffectsTest : ::testing::Test {
    World world;
    EffectsTest() {
        world.log().setEcho(false);
        GameObject& cam = world.createObject("Main Camera");
        cam.transform().localPosition = {0, 0, -10};
        cam.addComponent<Camera>();
    }
    // Each box gets a material of its own, so a colour set for one does not reach another through
    // sharing.
    Renderer& box(const std::string& name, glm::vec3 at, glm::vec4 color) {
        GameObject& o = world.createObject(name);
        o.transform().localPosition = at;
        auto& r = o.addComponent<Renderer>();
        r.sharedMaterial = std::make_shared<Material>(name, color);
        return r;
    }
    // Frames here last 1/30 s, so 15 of them make half a second.
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.runFrame(1.0 / 30.0);
    }
    // Builds the draw list afresh without moving time on. Only the quads of the world part are
    // kept, in drawing order; the interface part is left out.
    std::vector<DrawQuad> quads() {
        std::vector<DrawQuad> out;
        for (auto& c : buildDrawList(world).world)
            if (auto* q = std::get_if<DrawQuad>(&c)) out.push_back(*q);
        return out;
    }
};

TEST_F(EffectsTest, ABurstFliesApartFadesAndIsGoneAfterItsLife) {
    box("Thing", {0, 0, 0}, {0, 0, 1, 1});
    BurstStyle style;
    style.count = 8;
    style.life = 0.5f;
    // Without gravity the particles only fly outward. A pull downward could bring some back
    // towards the start and spoil the distance check.
    style.gravity = 0.0f;
    world.effects().burst({1, 1, 0}, style);
    frames();
    auto early = quads();
    ASSERT_EQ(early.size(), 9u) << "the box and eight particles";
    frames(5);
    auto later = quads();
    ASSERT_EQ(later.size(), 9u);
    // Each particle is farther from where it burst and fainter.
    const glm::vec2 from = glm::vec2(400 + 48, 240 - 48);
    // Starts at 1 because quad 0 is the box, and relies on particles keeping their order between
    // frames. The burst point is in pixels, 48 to the unit with y running down from the centre
    // (400, 240), so (1, 1) becomes (448, 192).
    for (std::size_t i = 1; i < later.size(); ++i) {
        EXPECT_GT(glm::length(later[i].centre - from), glm::length(early[i].centre - from));
        EXPECT_LT(later[i].color.w, early[i].color.w);
    }
    // At time scale 0 a burst stands still with the game.
    world.setTimeScale(0.0f);
    // A full second of frames, twice the burst's life, would have ended it if it ran on real time.
    frames(30);
    EXPECT_EQ(quads().size(), 9u);
    world.setTimeScale(1.0f);
    // With the 6 frames from before the pause this makes 18, or 0.6 s of game time, just past the
    // life of 0.5 s.
    frames(12);
    EXPECT_EQ(quads().size(), 1u) << "gone after half a second of game time";
}

TEST_F(EffectsTest, AFlashTintsTheObjectAndItsChildrenThenFadesEvenWhileTimeStands) {
    Renderer& body = box("Body", {0, 0, 0}, {0, 0, 1, 1});
    Renderer& skin = box("Skin", {0, 0, 0}, {0, 1, 0, 1});
    skin.gameObject().setParent(&body.gameObject());
    Renderer& other = box("Other", {3, 0, 0}, {0, 0, 1, 1});
    (void)other;
    // Set before the flash starts, so whatever fading follows can only come from real time.
    world.setTimeScale(0.0f);
    world.effects().flash(body.gameObject(), {1, 0, 0, 1}, 0.5f);
    frames();
    auto lit = quads();
    ASSERT_EQ(lit.size(), 5u) << "three boxes, and the light of the two that flash";
    int reddened = 0;
    // The alpha test leaves out the quads of light, which are blended another way. None of the
    // boxes has red of its own, so red above 0.5 can only be the tint.
    for (auto& q : lit)
        if (q.blend == Blend::Alpha && q.color.x > 0.5f) ++reddened;
    EXPECT_EQ(reddened, 2) << "the flashing object and its child, not the other";
    // 17 frames since the flash began, about 0.57 s, are past its 0.5 s. Both light quads must be
    // gone, leaving the three boxes.
    frames(16);
    EXPECT_EQ(quads().size(), 3u) << "over after half a second, though game time stands";
}

TEST_F(EffectsTest, AShakeMovesTheWorldAndNotTheInterface) {
    box("Thing", {0, 0, 0}, {0, 0, 1, 1});
    auto& label = world.createObject("Label").addComponent<Text>();
    label.text = "still";
    label.setScreenPosition({400, 240});
    frames();
    const glm::vec2 rest = quads()[0].centre;
    world.effects().shake(0.3f, 0.4f);
    frames(2);
    DrawList shaken = buildDrawList(world);
    EXPECT_NE(std::get<DrawQuad>(shaken.world[0]).centre, rest);
    // Compared exactly: the label may not move by even a fraction of a pixel while the world is
    // shaken.
    EXPECT_EQ(std::get<DrawText>(shaken.ui[0]).centre, glm::vec2(400, 240));
    frames(15);
    // Exact as well, so the shake has to end with no offset left over.
    EXPECT_EQ(quads()[0].centre, rest) << "and it settles";
}

TEST_F(EffectsTest, AShotDrawnAlongItsMotionPointsWhereItFlies) {
    Renderer& shot = box("Shot", {0, 0, 0}, {1, 1, 0, 1});
    shot.size = {0.6f, 0.1f};
    shot.alongMotion = true;
    auto& body = shot.gameObject().addComponent<RigidBody>();
    body.useGravity = false;
    struct Case {
        glm::vec3 velocity;
        float angle;  ///< clockwise on screen
    };
    // Angles follow the screen, where y runs down: flying up gives -90, and down to the left gives
    // 135.
    for (Case c : {Case{{5, 0, 0}, 0.0f}, Case{{0, 5, 0}, -90.0f}, Case{{-5, -5, 0}, 135.0f}}) {
        // No frame runs between setting the velocity and drawing, so the angle comes from the
        // body's velocity and not from how far it has moved.
        body.velocity = c.velocity;
        EXPECT_NEAR(quads()[0].angle, c.angle, 0.01f);
    }
}

TEST_F(EffectsTest, AReactionPlaysItsCueOnTheVoiceTheSceneGaveIt) {
    Renderer& enemy = box("Enemy", {0, 0, 0}, {0, 0, 1, 1});
    auto& voice = world.createObject("Voice").addComponent<AudioSource>();
    // An object without Reactions can be told of a happening; the call simply has no effect.
    react(enemy.gameObject(), Happening::Hit);
    frames();
    EXPECT_EQ(quads().size(), 1u) << "without reactions nothing shows";

    // on() gives a reference to the stored cue, so the lines below fill it in place.
    Cue& hit = enemy.gameObject().addComponent<Reactions>().on(Happening::Hit);
    hit.flash = {1, 1, 1, 1};
    hit.burst.count = 4;
    // The source sits on a separate object, so the voice counted at the end shows that the sound
    // did not go to the enemy.
    hit.sound = oneShot(AudioClip::tone("Hit", 0.1), &voice);
    react(enemy.gameObject(), Happening::Hit);
    react(enemy.gameObject(), Happening::Destroyed);  // no cue for it: nothing more
    frames();
    EXPECT_EQ(quads().size(), 1u + 1u + 4u) << "the enemy, its flash and four particles";
    EXPECT_EQ(voice.voices().size(), 1u) << "the sound plays where the scene said";
}

}  // namespace
