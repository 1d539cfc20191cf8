#pragma once
/// Player two's character: chosen by stepping through the nine, forward or back,
/// in the character choice of a two-player game, and named on a label there and
/// in the level.

#include <string>

#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "ui/scene_remover.h"

namespace game {

/// Steps the controller's `char2Num` through the nine characters.
class PlayerTwoChoice : public engine::Behaviour {
    VARNHOLT_COMPONENT(PlayerTwoChoice, engine::Behaviour)
    /// The scene's controller, whose `char2Num` goes to the record.
    engine::Weak<SceneRemover> controller;

    static void describe(engine::Describer<PlayerTwoChoice>& d);
    void Next();
    void Previous();
};

/// Names player two's character on its own label, after `prefix`.
class PlayerTwoName : public engine::Behaviour {
    VARNHOLT_COMPONENT(PlayerTwoName, engine::Behaviour)
    engine::Weak<SceneRemover> controller;
    std::string prefix;

    static void describe(engine::Describer<PlayerTwoName>& d);
    void update() override;
};

}  // namespace game
