#include "scenes/scenes.h"

namespace game {

void registerScenes(engine::World& world) {
    // Scenes whose content comes with later work are registered empty, so that
    // routing to them works from the start; their own files replace them.
    for (const char* name : {"Menu", "City", "Character Selection", "HowToPlay", "Information"})
        world.registerScene(name, [](engine::World&) {});
    registerStartScenes(world);
    registerContentScenes(world);
    registerAccountScenes(world);
}

}  // namespace game
