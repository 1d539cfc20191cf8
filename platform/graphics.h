#pragma once
/// @file Display settings that the game asks for: quality preset, frame rate,
/// resolution. The front end gives them their effect.

namespace engine {

class GraphicsSettings {
public:
    static constexpr int kPresetCount = 6;  ///< presets 0 to 5

    int qualityLevel() const { return quality_; }
    /// Selects a preset 0 to 5; other numbers are ignored. `applyExpensiveChanges`
    /// makes changes such as texture filtering take effect at once.
    void setQualityLevel(int level, bool applyExpensiveChanges = true);
    int qualitySelections() const { return selections_; }

    int targetFrameRate = 30;
    int width = 800;
    int height = 480;
    bool fullscreen = true;
    void setResolution(int w, int h, bool full) {
        width = w;
        height = h;
        fullscreen = full;
    }

private:
    int quality_ = 2;
    int selections_ = 0;
};

}  // namespace engine
