#pragma once
/// @file Skeletal animation parameters as state the drawing reads.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace engine {

/// @brief The pose the drawing shows for an animator: a running stride that leans
/// toward the facing side when running forward and away from it when running
/// backward, and a reload gesture.
struct Pose {
    float lean = 0.0f;    ///< degrees, positive toward the facing side
    float stride = 0.0f;  ///< leg swing in degrees, sign alternating with the step
    float bob = 0.0f;     ///< vertical bounce as a fraction of the body height
    bool running = false;
    bool backward = false;
    bool reloading = false;
    /// In the air (the body on the same object rises or falls fast): the legs tuck.
    bool airborne = false;
    float reloadTurn = 0.0f;  ///< angle of the magazine gesture in degrees
};

class Animator : public Component {
    VARNHOLT_COMPONENT(Animator, Component)
    float speed = 1.0f;  ///< playback speed

    void setInteger(std::string_view name, int value) { ints_[std::string(name)] = value; }
    void setBool(std::string_view name, bool value) { bools_[std::string(name)] = value; }
    bool getBool(std::string_view name) const;
    void setLayerWeight(int layer, float weight);
    float layerWeight(int layer) const;

    /// Advanced by the drawing with game time and `speed` (the pose clock).
    float clock = 0.0f;
    /// @brief Moves the pose clock on by `gameSeconds` at the playback speed.
    void advance(double gameSeconds) { clock += float(gameSeconds) * speed; }
    /// @brief The pose at the current clock, from "Running Forward",
    /// "Running Backward" and "Reloading"; standing, the weight of layer 1 is
    /// the breath that lifts the body now and then.
    Pose pose() const;

    static void describe(Describer<Animator>& d) {
        d.field("speed", &Animator::speed).property("parameters", &Animator::parameters);
    }
    std::vector<std::string> parameters() const;

private:
    std::map<std::string, int, std::less<>> ints_;
    std::map<std::string, bool, std::less<>> bools_;
    std::vector<float> layerWeights_{1.0f};
};

class World;
/// @brief Moves every live animator's pose clock on by the frame's game time
/// (the drawing calls it once a frame, so poses stand still at time scale 0).
void advanceAnimators(World& world);

}  // namespace engine
