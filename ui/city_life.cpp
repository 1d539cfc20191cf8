/*
 * Animates the backdrop from the world's unscaled clock. start() gives the windows and the first
 * fall their due times; update() then moves the layers, flips due windows, sets the glow and runs
 * the fall, which comes last because a missing or waiting faller ends the method early.
 */
#include "ui/city_life.h"

#include <cmath>

namespace game {

void CityLife::start() {
    const double now = world().time().unscaledTime;
    for (Window& w : windows) {
        // Starting from 0 and not windowHold.x spreads out the first changes.
        w.changesAt = now + random_.range(0.0f, windowHold.y);
        showWindow(w);
    }
    nextFall_ = now + random_.range(1.0f, fallPause.x);
    if (engine::GameObject* f = faller.get()) f->setActive(false);
}

void CityLife::showWindow(Window& window) {
    for (auto& look : window.looks)
        if (engine::Renderer* r = look.get()) r->material().color = window.lit ? lit : dark;
}

void CityLife::update() {
    const double now = world().time().unscaledTime;
    const float dt = float(world().time().unscaledDeltaTime);
    for (Layer& layer : layers) {
        engine::GameObject* o = layer.object.get();
        // A width of zero could keep the wrapping loop below from ever ending.
        if (!o || layer.width <= 0.0f) continue;
        glm::vec3& at = o->transform().localPosition;
        at.x -= layer.speed * dt;
        // The second copy has come to where the first began.
        while (at.x <= -layer.width) at.x += layer.width;
    }
    for (Window& w : windows) {
        if (now < w.changesAt) continue;
        w.lit = !w.lit;
        w.changesAt = now + random_.range(windowHold.x, windowHold.y);
        showWindow(w);
    }
    if (engine::Renderer* glow = moonGlow.get()) {
        // A slow breath, with a faster shimmer laid over it.
        float breath =
            0.8f + 0.15f * std::sin(float(now) * 0.9f) + 0.05f * std::sin(float(now) * 3.1f);
        glow->material().color.w = glowStrength * breath;
    }
    engine::GameObject* f = faller.get();
    if (!f) return;
    // A negative fallStart_ means that no fall is under way.
    if (fallStart_ < 0.0 && now >= nextFall_) {
        fallStart_ = now;
        fallX_ = random_.range(-fallSpan, fallSpan);
        f->setActive(true);
    }
    if (fallStart_ < 0.0) return;
    const float t = float(now - fallStart_) / fallSeconds;
    if (t >= 1.0f) {
        f->setActive(false);
        fallStart_ = -1.0;
        nextFall_ = now + random_.range(fallPause.x, fallPause.y);
        return;
    }
    // It sways as it sinks, as the level's falling enemies do.
    glm::vec3& at = f->transform().localPosition;
    at.x = fallX_ + 0.5f * std::sin(t * 9.0f);
    // With the default heights, t = 0.5 gives 6 - 12 * 0.5 = 0, halfway down.
    at.y = fallFrom + (fallTo - fallFrom) * t;
}

}  // namespace game
