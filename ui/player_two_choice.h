#pragma once
/// In the character choice of a two-player game: steps player two's character
/// through the nine, forward or back, and names it.

#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "ui/scene_remover.h"

namespace game {

class PlayerTwoChoice : public engine::Behaviour {
    VARNHOLT_COMPONENT(PlayerTwoChoice, engine::Behaviour)
    /// The scene's controller, whose `char2Num` goes to the record.
    engine::Weak<SceneRemover> controller;
    /// Names player two's character.
    engine::Weak<engine::Text> label;

    static void describe(engine::Describer<PlayerTwoChoice>& d);
    void update() override;
    void Next();
    void Previous();
};

}  // namespace game
