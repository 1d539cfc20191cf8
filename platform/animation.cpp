#include "platform/animation.h"

#include <fmt/format.h>

namespace engine {

int Animator::getInteger(std::string_view name) const {
    auto it = ints_.find(name);
    return it == ints_.end() ? 0 : it->second;
}

bool Animator::getBool(std::string_view name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

void Animator::setLayerWeight(int layer, float weight) {
    if (layer < 0) return;
    // Layers skipped over get weight 0: setting layer 3 on a new animator, which holds only layer
    // 0 at weight 1, leaves layers 1 and 2 at 0.
    if (std::size_t(layer) >= layerWeights_.size()) layerWeights_.resize(std::size_t(layer) + 1, 0.0f);
    layerWeights_[std::size_t(layer)] = weight;
}

float Animator::layerWeight(int layer) const {
    if (layer < 0 || std::size_t(layer) >= layerWeights_.size()) return 0.0f;
    return layerWeights_[std::size_t(layer)];
}

std::vector<std::string> Animator::parameters() const {
    std::vector<std::string> out;
    for (auto& [name, v] : ints_) out.push_back(fmt::format("{}={}", name, v));
    for (auto& [name, v] : bools_) out.push_back(fmt::format("{}={}", name, v));
    for (std::size_t i = 0; i < layerWeights_.size(); ++i) out.push_back(fmt::format("layer{}={}", i, layerWeights_[i]));
    return out;
}

}  // namespace engine
