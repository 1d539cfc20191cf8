#pragma once
/// @file Skeletal animation parameters as state the drawing reads.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"

namespace engine {

class Animator : public Component {
    VARNHOLT_COMPONENT(Animator, Component)
    float speed = 1.0f;  ///< playback speed

    void setInteger(std::string_view name, int value) { ints_[std::string(name)] = value; }
    int getInteger(std::string_view name) const;
    void setBool(std::string_view name, bool value) { bools_[std::string(name)] = value; }
    bool getBool(std::string_view name) const;
    void setLayerWeight(int layer, float weight);
    float layerWeight(int layer) const;

    /// Advanced by the drawing with game time and `speed` (the pose clock).
    float clock = 0.0f;

    static void describe(Describer<Animator>& d) {
        d.field("speed", &Animator::speed).property("parameters", &Animator::parameters);
    }
    std::vector<std::string> parameters() const;

private:
    std::map<std::string, int, std::less<>> ints_;
    std::map<std::string, bool, std::less<>> bools_;
    std::vector<float> layerWeights_{1.0f};
};

}  // namespace engine
