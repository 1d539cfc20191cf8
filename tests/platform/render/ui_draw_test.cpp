// The canvas as the draw list shows it: panels coming and going, a screen's
// veil, numbers counting up and a pressed button sinking onto its base.
#include "platform/render/ui_draw.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/core/world.h"
#include "platform/render/draw_list.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui.h"

using namespace engine;

namespace {

struct UiDrawTest : ::testing::Test {
    World world;
    // Taken from the world, and the theme from the canvas in turn. Members are initialised in the
    // order they are declared, so these three must stay in this order.
    Canvas& canvas = world.canvas();
    const UiTheme& theme = canvas.theme();

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.runFrame(1.0 / 30.0);
    }
    DrawList drawn() { return buildDrawList(world, &canvas); }
    /// The first quad of that size, as drawn.
    std::optional<DrawQuad> quadOfSize(glm::vec2 size) {
        // Sizes are compared exactly, which works because the transitions tested here move and
        // fade a quad without scaling it. The loop's reference keeps the whole temporary draw list
        // alive until the loop ends; the quad is returned as a copy because it would not outlive
        // that.
        for (const DrawCommand& c : drawn().ui)
            if (auto* q = std::get_if<DrawQuad>(&c); q && q->size == size) return *q;
        return std::nullopt;
    }
    // The strings as drawn, which can differ from the text a label holds while a number is
    // counting.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const DrawCommand& c : drawn().ui)
            if (auto* t = std::get_if<DrawText>(&c)) out.push_back(t->text);
        return out;
    }
};

}  // namespace

TEST_F(UiDrawTest, APanelRisesAndFadesInAsItShowsAndFadesOutAsItHides) {
    GameObject& root = world.createObject("Dialog");
    // The transition sits on the root and the panel on its child, so the child's drawing has to
    // follow its parent's showing and hiding.
    root.addComponent<Transition>();
    GameObject& box = world.createObject("Dialog Box", &root);
    box.transform().setPosition({400, 240, 0});
    auto& face = box.addComponent<Panel>();
    face.size = {300, 200};
    face.color = {0.2f, 0.2f, 0.3f, 1.0f};
    // Hidden as its scene is built: it was never seen, so it has nothing to fade out of.
    root.setActive(false);
    frames();
    EXPECT_FALSE(quadOfSize(face.size)) << "a panel hidden at once never shows";

    root.setActive(true);
    frames();
    auto early = quadOfSize(face.size);
    ASSERT_TRUE(early);
    EXPECT_LT(early->color.w, 0.9f) << "still fading in";
    EXPECT_GT(early->centre.y, 240.0f + 0.5f) << "still rising (the drawing's y runs down)";
    frames(10);
    auto settled = quadOfSize(face.size);
    ASSERT_TRUE(settled);
    // Once in, the panel must have exactly its own colour and place, with no remainder of the fade
    // or the rise.
    EXPECT_FLOAT_EQ(settled->color.w, 1.0f);
    EXPECT_FLOAT_EQ(settled->centre.y, 240.0f);

    root.setActive(false);
    frames();
    // The object is inactive by now, yet still drawn for the length of the fade.
    auto leaving = quadOfSize(face.size);
    ASSERT_TRUE(leaving) << "a hidden panel fades out";
    EXPECT_LT(leaving->color.w, 1.0f);
    EXPECT_GT(leaving->color.w, 0.0f);
    EXPECT_EQ(canvas.hitTest({400, 240}), nullptr) << "what fades out takes no press";
    // Turns the theme's seconds into frames. The cast rounds down, so 2 more frames make sure the
    // end is passed: 0.25 s would give 7 + 2 = 9 frames, or 0.3 s.
    frames(int(theme.motion.panelOut * 30) + 2);
    EXPECT_FALSE(quadOfSize(face.size)) << "and then is gone";
}

TEST_F(UiDrawTest, AVeilFadesOffANewScreenWithoutHoldingItsControlsUp) {
    GameObject& o = world.createObject("Veil");
    o.transform().setPosition({400, 240, 0});
    auto& veil = o.addComponent<Image>();
    veil.size = {800, 480};
    // Without this the veil, which covers the button's place, could take the press itself.
    veil.raycastTarget = false;
    o.addComponent<Transition>().kind = Transition::Kind::Veil;
    GameObject& b = world.createObject("Play", nullptr);
    b.transform().setPosition({400, 240, 0});
    auto& play = b.addComponent<Button>();
    frames();
    auto covering = quadOfSize(veil.size);
    ASSERT_TRUE(covering);
    EXPECT_GT(covering->color.w, 0.2f);
    // Checked while the veil is still visibly there, so a player need not wait for the fade to
    // end.
    EXPECT_EQ(canvas.hitTest({400, 240}), &play) << "the button answers under the veil";
    frames(int(theme.motion.screenIn * 30) + 2);
    EXPECT_FALSE(quadOfSize(veil.size)) << "the veil has gone";
}

TEST_F(UiDrawTest, ANumberCountsUpEachTimeItShowsWhileTheLabelKeepsIt) {
    GameObject& panel = world.createObject("Panel");
    GameObject& o = world.createObject("Score", &panel);
    auto& score = o.addComponent<Text>();
    score.text = "Score 1200";
    o.addComponent<CountUp>();
    // Hidden and shown again to start the count: the number runs when the panel above it shows,
    // though CountUp sits on the label.
    panel.setActive(false);
    frames();
    panel.setActive(true);
    frames();
    auto first = texts();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NE(first[0], "Score 1200") << "counting from nought";
    // rfind with position 0 looks only at the start, so this is a prefix test: the words before
    // the number stay put while it counts.
    EXPECT_EQ(first[0].rfind("Score ", 0), 0u) << first[0];
    frames(int(theme.motion.countUp * 30) + 2);
    EXPECT_EQ(texts(), std::vector<std::string>{"Score 1200"});
    // Counting alters only what is drawn. Code that reads the label gets the full number at any
    // moment.
    EXPECT_EQ(score.text, "Score 1200") << "the label always holds the whole number";

    // No frame runs before the check, so the drawn text follows the label at once, even though
    // CountUp is still attached.
    score.text = "Game over";
    EXPECT_EQ(texts(), std::vector<std::string>{"Game over"}) << "no number, nothing to count";
}

TEST_F(UiDrawTest, APressedButtonSinksOntoItsBase) {
    GameObject& o = world.createObject("Play");
    o.transform().setPosition({400, 240, 0});
    auto& play = o.addComponent<Button>();
    frames();
    auto rest = quadOfSize(play.size);
    ASSERT_TRUE(rest);
    canvas.pointerDown(0, {400, 240});
    frames();
    auto pressed = quadOfSize(play.size);
    ASSERT_TRUE(pressed);
    // y runs down in the drawing, so sinking shows as a positive difference.
    EXPECT_FLOAT_EQ(pressed->centre.y - rest->centre.y, theme.button.normal.raise)
        << "the face moves down by the depth it stood at";
    canvas.pointerUp(0, {400, 240});
    // Moves the pointer off the button, so that the face is compared in the same state, neither
    // pressed nor hovered, in which its rest position was measured.
    canvas.pointerHover({20, 20});
    frames();
    EXPECT_FLOAT_EQ(quadOfSize(play.size)->centre.y, rest->centre.y);
}
