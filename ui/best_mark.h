#pragma once
/// Shows the game-over panel's "New best!" when the game beat the best score
/// the level began with, and hides it otherwise.

#include "platform/core/world.h"

namespace game {

class BestMark : public engine::Behaviour {
    VARNHOLT_COMPONENT(BestMark, engine::Behaviour)
    engine::Weak<engine::GameObject> mark;
    /// The record's best when the level began.
    int bestAtStart = 0;
    void start() override;
    void lateUpdate() override;
};

}  // namespace game
