#include "scenes/scenes.h"

#include "platform/ui/canvas.h"
#include "ui/theme.h"

namespace game {

void registerScenes(engine::World& world) {
    // Every screen is drawn in the game's one look.
    world.canvas().theme() = kTheme;
    registerStartScenes(world);
    registerContentScenes(world);
    registerCityScene(world);
    registerMenuScene(world);
    registerCharacterSelection(world);
    registerHowToPlay(world);
    registerInformation(world);
    registerAccountScenes(world);
    registerLeaderboardScenes(world);
    // Every scene of the scene map exists, so routing to it works; those whose
    // content comes later start empty.
    for (const char* name : {"StartingApplication", "CreateSaveData", "Sign Up", "ForgotPass",
                             "LoadingAssets", "NoConnection", "Menu", "Loading", "City",
                             "Character Selection", "HowToPlay", "Information"})
        if (!world.hasScene(name)) world.registerScene(name, [](engine::World&) {});
}

}  // namespace game
