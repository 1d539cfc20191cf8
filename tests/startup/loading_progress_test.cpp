// The download progress bar follows the content store's progress.
#include <gtest/gtest.h>

#include "content/server_command.h"
#include "scenes/scenes.h"
#include "startup/start_up.h"
#include "ui/play_hints.h"

using namespace engine;
using namespace game;

namespace {

// The share must come from the last two counts of the progress, the whole pass, and not from the
// two before them. Portraits stands at 8 of 8, which alone would fill the bar, yet 54 of 76 gives
// about 0.71.
TEST(LoadingProgressBar, FillsWithTheShareOfThePassDone) {
    World world;
    world.log().setEcho(false);
    world.registerScene("LoadingAssets", [](World& w) { addLoadingAssetsVisuals(w); });
    auto& persistent = world.createObject("SceneHandler");
    // The scene switch below would destroy an ordinary object, and `store` is a reference used
    // after it.
    world.dontDestroyOnLoad(persistent);
    auto& store = persistent.addComponent<ServerCommand>();
    world.switchSceneNow("LoadingAssets");
    auto* bar = world.find("ProgressBar")->getComponent<LoadingProgressBar>();
    auto* fill = world.find("ProgressFill")->getComponent<Image>();
    struct Case {
        PassProgress progress;
        float share;
    };
    // The default progress comes first because it has nothing counted yet: the bar must then read
    // 0, not the result of dividing by an empty total.
    for (const Case& c : {Case{{}, 0.0f}, Case{{"Portraits", 8, 8, 54, 76}, 54.0f / 76},
                          Case{{"Music", 20, 20, 76, 76}, 1.0f}}) {
        store.progress = c.progress;
        world.runFrame(1.0 / 30.0);
        EXPECT_FLOAT_EQ(bar->progress, c.share) << c.progress.text();
        EXPECT_FLOAT_EQ(fill->size.x, bar->fullWidth * c.share) << c.progress.text();
        // The fill grows from the frame's left edge.
        EXPECT_FLOAT_EQ(fill->screenPosition().x - fill->size.x / 2, 400.0f - bar->fullWidth / 2)
            << c.progress.text();
    }
}

TEST(LoadingHints, ShowsEveryTipInTurnAndFadesBetweenThem) {
    World world;
    world.log().setEcho(false);
    world.registerScene("LoadingAssets", [](World& w) { addLoadingAssetsVisuals(w); });
    world.switchSceneNow("LoadingAssets");
    // A frame of zero length lets the behaviours start without moving the clock, so the first tip
    // begins at 0, in step with `now`.
    world.runFrame(0.0);
    auto* hints = world.find("Tip")->getComponent<LoadingHints>();
    auto* tip = world.find("Tip")->getComponent<Text>();
    const auto table = playHints();
    ASSERT_GE(table.size(), 2u);
    const double period = hints->period, fade = hints->fade;
    double now = 0.0;
    // Takes an absolute time and covers the whole gap in one frame, so the times passed must never
    // go backwards.
    auto runTo = [&](double t) {
        world.runFrame(t - now);
        now = t;
    };
    // Round the table and into it again: the first comes back after the last.
    for (std::size_t k = 0; k <= table.size(); ++k) {
        SCOPED_TRACE(k);
        const double begins = double(k) * period;
        // Halfway through a fade the alpha must lie strictly between 0 and 1, which tells a
        // gradual fade from a sudden switch.
        runTo(begins + fade / 2);
        EXPECT_EQ(tip->text, table[k % table.size()].text);
        EXPECT_GT(tip->color.w, 0.0f);
        EXPECT_LT(tip->color.w, 1.0f) << "fading in";
        runTo(begins + period / 2);
        EXPECT_EQ(tip->text, table[k % table.size()].text);
        EXPECT_FLOAT_EQ(tip->color.w, 1.0f);
        EXPECT_EQ(hints->shown, int(k % table.size()));
        runTo(begins + period - fade / 2);
        EXPECT_LT(tip->color.w, 1.0f) << "fading out";
    }
}

}  // namespace
