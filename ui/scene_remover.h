#pragma once
/// The scene controller of the menus and the level: the target of their buttons.
/// In the level its `currentName` label names player one's character.

#include "platform/ui.h"
#include "platform/world.h"

namespace game {

class SceneRemover : public engine::Behaviour {
    VARNHOLT_COMPONENT(SceneRemover, engine::Behaviour)
    engine::Weak<engine::Text> currentName;

    static void describe(engine::Describer<SceneRemover>& d) { d.field("currentName", &SceneRemover::currentName); }
};

}  // namespace game
