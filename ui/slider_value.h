#pragma once
/// Shows a slider's value, in per cent, in the label of its own object.

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace game {

class SliderValue : public engine::Behaviour {
    VARNHOLT_COMPONENT(SliderValue, engine::Behaviour)
    engine::Weak<engine::Slider> slider;
    void lateUpdate() override;
};

}  // namespace game
