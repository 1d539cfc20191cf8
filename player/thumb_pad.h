#pragma once
/// The on-screen movement pad: a finger that lands on the pad drags its thumb
/// image sideways, and the thumb springs back to rest when the finger lifts.
/// While no finger holds it, the run keys (or a stick) push the thumb through
/// their input axis as far as a finger would. The player controller reads only
/// where the thumb is.

#include <string>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace game {

class ThumbPad : public engine::Behaviour {
    VARNHOLT_COMPONENT(ThumbPad, engine::Behaviour)
    /// The thumb image that moves.
    engine::Weak<engine::Image> thumb;
    /// How far the thumb can leave its rest position, in screen pixels.
    float reach = 50.0f;
    /// The input axis that pushes the thumb while no finger holds it; empty: none.
    std::string axis;

    static void describe(engine::Describer<ThumbPad>& d) {
        d.field("thumb", &ThumbPad::thumb)
            .field("reach", &ThumbPad::reach)
            .field("axis", &ThumbPad::axis);
    }
    void start() override;
    void update() override;

private:
    float restX_ = 0.0f;
    int finger_ = -1;  ///< the finger holding the pad, -1 for none
};

}  // namespace game
