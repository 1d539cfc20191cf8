/*
 * Rounds the slider's fraction to the nearest whole per cent: 0.756 gives 75.6, shown as "76 %".
 */
#include "ui/slider_value.h"

#include <cmath>
#include <string>

namespace game {

void SliderValue::lateUpdate() {
    const engine::Slider* s = slider.get();
    auto* label = getComponent<engine::Text>();
    if (!s || !label) return;
    label->text = std::to_string(int(std::lround(s->value * 100.0f))) + " %";
}

}  // namespace game
