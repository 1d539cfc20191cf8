#pragma once
/// What the level's behaviours below ui/ reach of the scene controller
/// (`SceneRemover`, in ui/, which builds on them): the labels naming the players'
/// characters, whose text goes to the leaderboard when the game ends, and the
/// coin sound the pickups play.

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace game {

class SceneRemoverBase : public engine::Behaviour {
    VARNHOLT_ABSTRACT_COMPONENT(SceneRemoverBase, engine::Behaviour)
    engine::Weak<engine::Text> currentName;
    /// The name label of character `number` (1 to 9); null for another number
    /// and where the scene has no such label.
    virtual engine::Text* characterLabel(int number) = 0;
    /// Plays the coin sound at the sound-effect volume.
    virtual void CoinGet() = 0;
};

}  // namespace game
