/*
 * Turns named flags, layer weights and a running clock into the pose the drawing reads. The
 * setters only store state and advanceAnimators moves the clocks; pose() then derives everything
 * afresh, so asking twice without a change between gives the same answer.
 */
#include "platform/render/animation.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace engine {

bool Animator::getBool(std::string_view name) const {
    // A name never set reads as false, and looking it up adds no entry.
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

void Animator::setLayerWeight(int layer, float weight) {
    if (layer < 0) return;
    // Skipped layers get weight 0: setting layer 3 first leaves 1, 0, 0 and the new weight.
    if (std::size_t(layer) >= layerWeights_.size())
        layerWeights_.resize(std::size_t(layer) + 1, 0.0f);
    layerWeights_[std::size_t(layer)] = weight;
}

float Animator::layerWeight(int layer) const {
    if (layer < 0 || std::size_t(layer) >= layerWeights_.size()) return 0.0f;
    return layerWeights_[std::size_t(layer)];
}

Pose Animator::pose() const {
    constexpr float kTau = 6.2831853f;
    constexpr float kStepsPerSecond = 1.6f;
    Pose p;
    bool forward = getBool("Running Forward");
    // Forward wins when both flags are set.
    p.backward = !forward && getBool("Running Backward");
    p.running = forward || p.backward;
    // A backward run plays the same cycle in reverse, which is how it reads on screen.
    float phase = std::fmod(clock * kStepsPerSecond, 1.0f) * kTau * (p.backward ? -1.0f : 1.0f);
    if (p.running) {
        // At clock 0.15625 the phase is a quarter turn: stride 32 forward, -32 backward, bob 0.04
        // either way.
        p.stride = 32.0f * std::sin(phase);
        p.lean = p.backward ? -7.0f : 10.0f;
        p.bob = 0.04f * std::fabs(std::sin(phase));
    } else
        p.bob = 0.02f * layerWeight(1) * (0.5f + 0.5f * std::sin(clock * kTau * 0.7f));
    p.reloading = getBool("Reloading");
    // Swings between 10 and 60 degrees, twice per clock second.
    if (p.reloading) p.reloadTurn = 35.0f + 25.0f * std::sin(clock * kTau * 2.0f);
    // Rising or falling faster than this (units a second), the body is in the air.
    constexpr float kAirborneSpeed = 1.0f;
    const auto* body = gameObject().getComponent<RigidBody>();
    // Without a body on this same object the pose is never airborne.
    p.airborne = body && std::fabs(body->velocity.y) > kAirborneSpeed;
    return p;
}

std::vector<std::string> Animator::parameters() const {
    std::vector<std::string> out;
    for (auto& [name, v] : ints_) out.push_back(fmt::format("{}={}", name, v));
    for (auto& [name, v] : bools_) out.push_back(fmt::format("{}={}", name, v));
    for (std::size_t i = 0; i < layerWeights_.size(); ++i)
        out.push_back(fmt::format("layer{}={}", i, layerWeights_[i]));
    return out;
}

void advanceAnimators(World& world) {
    double dt = world.time().deltaTime;
    world.forEachObject([dt](const GameObject& o) {
        if (o.isTemplate() || !o.activeInHierarchy()) return;
        for (const auto& c : o.components())
            if (c->isLive() && c->type().isA(Animator::staticType()))
                static_cast<Animator&>(*c).advance(dt);
    });
}

}  // namespace engine
