#include "scenes/scenes.h"

namespace game {

void registerScenes(engine::World& world) {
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
