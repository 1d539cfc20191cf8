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
}

}  // namespace game
