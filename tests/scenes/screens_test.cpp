// Every screen and panel as a phone shows it: each control a finger can hit, its
// text large enough to read, and nothing where a phone's rounded corners or notch
// would cut it off.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/sdl/offscreen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui.h"
#include "scenes/scenes.h"
#include "startup/start_up.h"
#include "state/save_file.h"
#include "state/scene_handler.h"
#include "state/server_index.h"
#include "support/temp_dir.h"
#include "ui/play_hints.h"
#include "ui/theme.h"

namespace {

using engine::UiElement;

/// Nothing listens here: the screens' requests fail at once.
constexpr const char* kNobody = "http://127.0.0.1:1";

struct Box {
    float left, bottom, right, top;
};

class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        // Text is measured as the frames draw it.
        offscreen = engine::sdl::installOffscreen(world);
        world.log().setEcho(false);
        world.files().setFolder(dir.path() / "data");
        ASSERT_EQ(world.settings().set(game::settings::httpsBase, kNobody), "");
        ASSERT_EQ(world.settings().set(game::settings::httpBase, kNobody), "");
        // Signed in, so no screen leaves for the sign-in.
        ASSERT_EQ(world.files().writeAtomic(game::kSaveFileName,
                                            game::writeSaveStream({0, 2, "ID7", "Ann", "0"})),
                  "");
        game::registerScenes(world);
        game::createPersistentObject(world);
    }

    /// Shows every object of that name (a panel, a page, a dialog).
    void show(const std::string& name, bool shown = true) {
        world.forEachObject([&](engine::GameObject& o) {
            if (o.name() == name && !o.isTemplate()) o.setActive(shown);
        });
    }

    /// What the screen's controls and texts must keep clear of.
    static bool inside(const Box& b) {
        const float edge = game::kTheme.space.edge;
        return b.left >= edge && b.bottom >= edge && b.right <= 800.0f - edge &&
               b.top <= 480.0f - edge;
    }
    static Box around(glm::vec2 centre, glm::vec2 size) {
        return {centre.x - size.x / 2, centre.y - size.y / 2, centre.x + size.x / 2,
                centre.y + size.y / 2};
    }
    static std::string describe(const Box& b) {
        return "[" + std::to_string(int(b.left)) + ", " + std::to_string(int(b.bottom)) + "] to [" +
               std::to_string(int(b.right)) + ", " + std::to_string(int(b.top)) + "]";
    }

    /// Checks every element the screen draws; returns how many it checked.
    int checkScreen() {
        const auto& theme = game::kTheme;
        const float target = theme.space.target;
        const int minimum = theme.type.minimum;
        int checked = 0;
        for (UiElement* e : engine::Canvas::elements(world)) {
            const auto& type = e->type();
            const std::string name = e->gameObject().name();
            SCOPED_TRACE(name);
            const glm::vec2 at = e->screenPosition();
            if (type.isA(engine::Text::staticType())) {
                auto& t = static_cast<engine::Text&>(*e);
                if (t.text.empty() || e->getComponent<engine::ScrollView>()) continue;
                EXPECT_GE(t.fontSize, minimum) << "\"" << t.text << "\" is too small to read";
                // The lines as drawn, wrapped at the box's width, centred on it.
                const float lines =
                    float(engine::measureTextHeight(world, t.text, t.fontSize, int(t.size.x)));
                EXPECT_LE(lines, t.size.y + 2.0f)
                    << "\"" << t.text << "\" runs out of its box into its neighbours'";
                const Box b = around(at, {t.size.x, std::max(t.size.y, lines)});
                EXPECT_TRUE(inside(b)) << "\"" << t.text << "\" reaches " << describe(b);
                ++checked;
                continue;
            }
            const bool button = type.isA(engine::Button::staticType());
            const bool control = button || type.isA(engine::InputField::staticType()) ||
                                 type.isA(engine::Dropdown::staticType()) ||
                                 type.isA(engine::Slider::staticType()) ||
                                 type.isA(engine::ScrollView::staticType()) ||
                                 e->getComponent<engine::Draggable>();
            if (!control) continue;
            ++checked;
            EXPECT_GE(e->size.x + 2 * e->reach.x, target) << "too narrow to hit";
            EXPECT_GE(e->size.y + 2 * e->reach.y, target) << "too low to hit";
            Box b = around(at, e->size);
            // A button's base shows below it.
            if (button) b.bottom -= theme.button.normal.raise;
            EXPECT_TRUE(inside(b)) << "drawn at " << describe(b);
            if (button) {
                auto& label = static_cast<engine::Button&>(*e).label;
                // On one line at the smallest size, in the room the face leaves.
                const int width = int(e->size.x) - 12;
                EXPECT_EQ(engine::measureTextHeight(world, label, minimum, width),
                          engine::measureTextHeight(world, label, minimum, 0))
                    << "\"" << label << "\" does not fit its button";
            }
            if (auto* list = dynamic_cast<engine::Dropdown*>(e)) {
                // Its entries, as they open below it.
                const int n = int(list->options.size());
                const Box open = around(list->optionCentre(n - 1), list->size);
                EXPECT_TRUE(inside(open)) << "its last entry opens at " << describe(open);
            }
        }
        return checked;
    }

    testing_support::TempDir dir;
    engine::World world;
    std::unique_ptr<engine::Presenter> offscreen;
};

TEST_F(Screens, EveryControlCanBeHitAndEveryTextReadClearOfTheEdges) {
    struct View {
        const char* scene;
        std::vector<const char*> shown = {};  ///< panels, pages and dialogs opened over it
        std::vector<const char*> hidden = {};
        bool twoPlayers = false;
        bool frame =
            true;  ///< run the screen's first frame (its per-frame steps choose what shows)
    };
    const View views[] = {
        {"StartingApplication"},
        {"CreateSaveData"},
        {"Sign Up"},
        {"Sign Up", {"SignedUp"}},
        {"ForgotPass"},
        {"ForgotPass", {"Page2"}, {"Page1"}},
        {"ForgotPass", {"Page3"}, {"Page1"}},
        {"LoadingAssets"},
        {"NoConnection"},
        {"Menu"},
        {"Menu", {"Options"}},
        {"Menu", {"Options", "Terms"}},
        {"Menu", {"Credits"}},
        {"Menu", {"Leaderboard"}},
        {"Menu", {"SignOut"}},
        {"Menu", {"IntegrityCheck"}},
        {"Character Selection", {"Eighth Slot Background", "Char8Button"}},
        {"Character Selection", {}, {}, true},
        {"HowToPlay"},
        {"Information"},
        {"City"},
        {"City", {"Pause Panel"}},
        {"City", {"Game Over Panel", "New Best"}},
        {"City", {"Game Over Panel", "New Best"}, {}, true},
        // It routes on in its first frame.
        {"Loading", {}, {}, false, false},
    };
    for (const View& v : views) {
        std::string what = v.scene;
        for (const char* name : v.shown) what += std::string(" + ") + name;
        SCOPED_TRACE(what + (v.twoPlayers ? ", two players" : ""));
        ASSERT_EQ(world.settings().set(game::kTwoPlayers, v.twoPlayers ? "1" : "0"), "");
        game::startInScene(world, v.scene);
        ASSERT_EQ(world.activeSceneName(), v.scene);
        if (v.frame) world.runFrame(1.0 / 30.0);
        ASSERT_EQ(world.activeSceneName(), v.scene) << "the screen stays";
        for (const char* name : v.hidden) show(name, false);
        for (const char* name : v.shown) show(name);
        EXPECT_GT(checkScreen(), 0) << "a screen with nothing to read or press";
    }
}

TEST_F(Screens, EveryTipOfTheLoadingScreenFitsItsCard) {
    game::startInScene(world, "LoadingAssets");
    world.runFrame(1.0 / 30.0);
    auto* tip = world.find("Tip")->getComponent<engine::Text>();
    auto* hints = world.find("Tip")->getComponent<game::LoadingHints>();
    const auto table = game::playHints();
    // Each tip in the middle of its time, at its full size.
    world.runFrame(hints->period / 2);
    for (std::size_t k = 0; k < table.size(); ++k) {
        SCOPED_TRACE(table[k].text);
        ASSERT_EQ(tip->text, table[k].text);
        checkScreen();
        world.runFrame(hints->period);
    }
}

}  // namespace
