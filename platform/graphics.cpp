/*
 * Stores the chosen quality preset and counts each valid selection, repeats included.
 */
#include "platform/graphics.h"

namespace engine {

void GraphicsSettings::setQualityLevel(int level, bool /*applyExpensiveChanges*/) {
    if (level < 0 || level >= kPresetCount) return;
    quality_ = level;
    ++selections_;
}

}  // namespace engine
