// The account screens as the pointer meets them: every control can be reached.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui.h"
#include "scenes/scenes.h"
#include "state/scene_handler.h"

namespace {

// Shows a hidden part of the scene, and hides another one if named.
void show(engine::World& world, const char* hide, const char* shown) {
    if (hide) {
        engine::GameObject* hidden = world.find(hide);
        // A failed ASSERT leaves show() and not the test that called it, so the view is still
        // measured afterwards.
        ASSERT_TRUE(hidden);
        hidden->setActive(false);
    }
    // Goes through the world's objects because the part to show is still inactive. Each object of
    // that name is switched on.
    world.forEachObject([&](engine::GameObject& o) {
        if (o.name() == shown) o.setActive(true);
    });
}

TEST(AccountLayout, NothingCoversAControlAndEveryControlIsOnScreen) {
    engine::World world;
    world.log().setEcho(false);
    game::registerScenes(world);
    game::createPersistentObject(world);
    struct View {
        const char* scene;
        std::function<void()> arrange;
        int controls;
    };
    // The number is how many controls must answer to the pointer. Controls under the "SignedUp"
    // panel are still examined but fail the hit test, which is why 2 remain of a form with 10.
    const View views[] = {
        {"CreateSaveData", [] {}, 5},
        {"Sign Up", [] {}, 10},
        {"Sign Up", [&] { show(world, nullptr, "SignedUp"); }, 2},  // the panel covers the form
        {"ForgotPass", [] {}, 3},
        {"ForgotPass", [&] { show(world, "Page1", "Page2"); }, 5},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.scene);
        world.switchSceneNow(v.scene);
        v.arrange();
        engine::Canvas& canvas = world.canvas();
        int reachable = 0;
        for (engine::UiElement* e : engine::Canvas::elements(world)) {
            const auto& t = e->type();
            if (!t.isA(engine::Button::staticType()) && !t.isA(engine::InputField::staticType()) &&
                !t.isA(engine::Dropdown::staticType()))
                continue;
            // The position is the element's middle, so half the size on either side must stay
            // within 800 by 480.
            const glm::vec2 at = e->screenPosition();
            SCOPED_TRACE(e->gameObject().name());
            bool onScreen = at.x - e->size.x / 2 >= 0 && at.x + e->size.x / 2 <= 800 &&
                            at.y - e->size.y / 2 >= 0 && at.y + e->size.y / 2 <= 480;
            EXPECT_TRUE(onScreen);
            // Its middle and its four inner corners answer to it.
            bool hit = true;
            // The corners are taken 2 units inside the edge: a control of 100 by 40 is probed 48
            // to the side and 18 up or down. One probe that meets another element is enough to
            // fail it.
            for (glm::vec2 d : {glm::vec2(0, 0), glm::vec2(-1, -1), glm::vec2(1, -1),
                                glm::vec2(-1, 1), glm::vec2(1, 1)})
                hit = hit && canvas.hitTest(at + d * (e->size * 0.5f - 2.0f)) == e;
            reachable += hit && onScreen;
        }
        // An exact count, so an extra control fails the view just as a covered one does.
        EXPECT_EQ(reachable, v.controls);
    }
}

}  // namespace
