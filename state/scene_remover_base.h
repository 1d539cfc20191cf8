#pragma once
/// What the player controllers read of the scene controller (`SceneRemover`, in
/// ui/, which builds on the players): the label naming player one's character,
/// whose text goes to the leaderboard when the game ends.

#include "platform/ui.h"
#include "platform/world.h"

namespace game {

class SceneRemoverBase : public engine::Behaviour {
    VARNHOLT_ABSTRACT_COMPONENT(SceneRemoverBase, engine::Behaviour)
    engine::Weak<engine::Text> currentName;
};

}  // namespace game
