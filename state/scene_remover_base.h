#pragma once
/// What the player controllers read of the scene controller (`SceneRemover`, in
/// ui/, which builds on the players): the labels naming the players' characters,
/// whose text goes to the leaderboard when the game ends.

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace game {

class SceneRemoverBase : public engine::Behaviour {
    VARNHOLT_ABSTRACT_COMPONENT(SceneRemoverBase, engine::Behaviour)
    engine::Weak<engine::Text> currentName;
    /// The name label of character `number` (1 to 9); null for another number
    /// and where the scene has no such label.
    virtual engine::Text* characterLabel(int number) = 0;
};

}  // namespace game
