// The download progress bar follows the content store's progress.
#include <gtest/gtest.h>

#include "content/server_command.h"
#include "scenes/scenes.h"
#include "startup/start_up.h"

using namespace engine;
using namespace game;

namespace {

TEST(LoadingProgressBar, FillsWithTheShareOfThePassDone) {
    World world;
    world.log().setEcho(false);
    world.registerScene("LoadingAssets", [](World& w) { addLoadingAssetsVisuals(w); });
    auto& persistent = world.createObject("SceneHandler");
    world.dontDestroyOnLoad(persistent);
    auto& store = persistent.addComponent<ServerCommand>();
    world.switchSceneNow("LoadingAssets");
    auto* bar = world.find("ProgressBar")->getComponent<LoadingProgressBar>();
    auto* fill = world.find("ProgressFill")->getComponent<Image>();
    struct Case {
        PassProgress progress;
        float share;
    };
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

}  // namespace
