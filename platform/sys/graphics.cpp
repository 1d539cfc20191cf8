/*
 * Keeps the table of quality presets and picks from it. Two indexes are held: the chosen level,
 * and the level whose texture filtering is in force, which can lag behind.
 */
#include "platform/sys/graphics.h"

#include <algorithm>

namespace engine {

namespace {
// Each step up buys one visible improvement, so a player can tell them apart.
constexpr QualityPreset kPresets[GraphicsSettings::kPresetCount] = {
    {"Fastest", 0.5f, false, 0.0f, false}, {"Fast", 0.75f, false, 0.0f, false},
    {"Simple", 1.0f, false, 0.6f, false},  {"Good", 1.0f, true, 0.8f, false},
    {"Beautiful", 1.0f, true, 1.0f, true}, {"Fantastic", 1.0f, true, 1.3f, true},
};
}  // namespace

const QualityPreset& GraphicsSettings::preset(int level) {
    // Out-of-range levels land on the nearest end: -1 gives "Fastest", 9 gives "Fantastic".
    return kPresets[std::clamp(level, 0, kPresetCount - 1)];
}

// Going from 2 to 4 without the expensive changes gives glow 1.0 and the effects layer, but still
// unfiltered textures.
QualityPreset GraphicsSettings::currentPreset() const {
    QualityPreset p = preset(quality_);
    p.linearFiltering = preset(filteringFrom_).linearFiltering;
    return p;
}

void GraphicsSettings::setQualityLevel(int level, bool applyExpensiveChanges) {
    if (level < 0 || level >= kPresetCount) return;
    quality_ = level;
    if (applyExpensiveChanges) filteringFrom_ = level;
}

}  // namespace engine
