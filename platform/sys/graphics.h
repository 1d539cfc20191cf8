#pragma once
/// @file Display settings that the game asks for: quality preset, frame rate,
/// resolution. The front end gives them their effect.

#include <glm/vec2.hpp>

namespace engine {

/// @brief The logical screen: UI positions, touches and the draw list are in its
/// pixels (origin bottom left); the front end scales it to the window.
inline constexpr int kScreenWidth = 800;
inline constexpr int kScreenHeight = 480;
inline constexpr glm::vec2 kScreenSize{float(kScreenWidth), float(kScreenHeight)};

/// @brief What one quality preset changes in the picture.
struct QualityPreset {
    const char* name;
    float renderScale;     ///< the world is drawn at this fraction of the screen and scaled up
    bool linearFiltering;  ///< textures are filtered when scaled, else nearest pixel
    float glow;            ///< strength of the additive light glow, 0 = lights not drawn
    bool effectsLayer;     ///< the vignette and scanline layer over the world
};

class GraphicsSettings {
public:
    static constexpr int kPresetCount = 6;  ///< presets 0 to 5

    int qualityLevel() const { return quality_; }
    /// Selects a preset 0 to 5; other numbers are ignored. `applyExpensiveChanges`
    /// makes changes such as texture filtering take effect at once.
    void setQualityLevel(int level, bool applyExpensiveChanges = true);

    /// @brief The table of presets, 0 (fastest) to 5 (best looking).
    static const QualityPreset& preset(int level);
    /// @brief The preset the drawing uses now. A change made without
    /// `applyExpensiveChanges` keeps the old filtering until the next one with it.
    QualityPreset currentPreset() const;

    int targetFrameRate = 30;
    int width = kScreenWidth;
    int height = kScreenHeight;
    bool fullscreen = true;
    void setResolution(int w, int h, bool full) {
        width = w;
        height = h;
        fullscreen = full;
    }

private:
    int quality_ = 2;
    int filteringFrom_ = 2;  ///< the preset whose filtering is in effect
};

}  // namespace engine
