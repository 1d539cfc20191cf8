/*
 * Keeps the sparks, object flashes and view shake of a world and works out their look whenever it
 * is asked. Nothing is stepped from frame to frame: starting an effect stores its start time and
 * style, and the const readers compute position, tint or offset from the clock. `react` turns an
 * object's cue into those same starting calls. Entries that have run out are passed over by the
 * readers and erased when a later burst or flash starts.
 */
#include "platform/render/effects.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/core/world.h"

namespace engine {

std::unique_ptr<SceneEffects> makeSceneEffects(World& world) {
    return std::make_unique<Effects>(world);
}
// The cast is unchecked: it holds only while `effects_` points to an object made by
// `makeSceneEffects`.
Effects& World::effects() { return static_cast<Effects&>(*effects_); }
const Effects& World::effects() const { return static_cast<const Effects&>(*effects_); }

double Effects::gameNow() const { return world_.time().time; }
double Effects::realNow() const { return world_.time().unscaledTime; }

void Effects::burst(glm::vec3 at, const BurstStyle& style) {
    if (style.count <= 0) return;
    prune();
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Each spark gets its own slice of the circle: with 4 sparks, spark 1 leaves between 90 and
    // 180 degrees.
    for (int i = 0; i < style.count; ++i) {
        // Evenly round the circle, each a little off, at its own speed.
        float angle = (float(i) + unit(random_)) / float(style.count) * glm::two_pi<float>();
        float speed = style.speed * (0.35f + 0.65f * unit(random_));
        sparks_.push_back(
            {at, glm::vec2(std::cos(angle), std::sin(angle)) * speed, gameNow(), style});
    }
}

void Effects::flash(const GameObject& object, glm::vec4 color, float seconds) {
    if (color.w <= 0.0f || seconds <= 0.0f) return;
    prune();
    // One flash per object: a new one replaces a flash still running, whatever its strength.
    flashes_[object.handle().key()] = {color, realNow(), seconds};
}

void Effects::shake(float amplitude, float seconds) {
    if (amplitude <= 0.0f || seconds <= 0.0f) return;
    // A second shake on top of one still running takes the stronger of the two.
    glm::vec2 now = shakeOffset();
    if (std::max(std::fabs(now.x), std::fabs(now.y)) > amplitude) return;
    shakeAmplitude_ = amplitude;
    shakeStart_ = realNow();
    shakeSeconds_ = seconds;
}

void Effects::clear() {
    sparks_.clear();
    flashes_.clear();
    shakeAmplitude_ = 0.0f;
}

// The two lists run on different clocks, so each must be tested against the one that stamped it.
void Effects::prune() {
    const double now = gameNow();
    std::erase_if(sparks_, [now](const Spark& s) { return now - s.born >= s.style.life; });
    const double real = realNow();
    std::erase_if(flashes_,
                  [real](const auto& f) { return real - f.second.start >= f.second.seconds; });
}

std::vector<Particle> Effects::particles() const {
    std::vector<Particle> out;
    const double now = gameNow();
    out.reserve(sparks_.size());
    for (const Spark& s : sparks_) {
        const BurstStyle& style = s.style;
        float t = float(now - s.born);
        if (t < 0.0f || t >= style.life) continue;
        // Halfway through its life a spark has half its alpha and 0.7 of its size.
        float left = 1.0f - t / style.life;
        glm::vec3 at = s.from + glm::vec3(s.velocity * t, 0.0f) +
                       glm::vec3(0.0f, 0.5f * style.gravity * t * t, 0.0f);
        glm::vec4 color = style.color;
        color.w *= left;
        out.push_back({at, color, style.size * (0.4f + 0.6f * left), style.glow});
    }
    return out;
}

glm::vec4 Effects::flashOn(const GameObject& object) const {
    if (flashes_.empty()) return glm::vec4(0.0f);
    const double now = realNow();
    for (const GameObject* o = &object; o; o = o->parent()) {
        auto it = flashes_.find(o->handle().key());
        if (it == flashes_.end()) continue;
        const Flash& f = it->second;
        float left = 1.0f - float((now - f.start) / f.seconds);
        if (left <= 0.0f) return glm::vec4(0.0f);
        return {f.color.x, f.color.y, f.color.z, f.color.w * std::min(left, 1.0f)};
    }
    return glm::vec4(0.0f);
}

glm::vec2 Effects::shakeOffset() const {
    if (shakeAmplitude_ <= 0.0f) return glm::vec2(0.0f);
    float t = float(realNow() - shakeStart_);
    if (t < 0.0f || t >= shakeSeconds_) return glm::vec2(0.0f);
    // A quick wobble that dies away; the same offsets every run.
    float left = 1.0f - t / float(shakeSeconds_);
    // Squaring makes the fade steep: at half time a quarter of the amplitude is left.
    float a = shakeAmplitude_ * left * left;
    return {a * std::sin(t * 71.0f), a * std::cos(t * 53.0f)};
}

void react(GameObject& object, Happening h) {
    Reactions* reactions = object.getComponentInParent<Reactions>();
    if (!reactions || !reactions->isLive()) return;
    const Cue& cue = reactions->on(h);
    Effects& effects = object.world().effects();
    // A cue left at its defaults needs no test here, since alpha 0, count 0 and shake 0 each
    // return early. The sound does, because calling an empty std::function throws.
    effects.flash(object, cue.flash, cue.flashSeconds);
    effects.burst(object.transform().position(), cue.burst);
    effects.shake(cue.shake, cue.shakeSeconds);
    if (cue.sound) cue.sound(object);
}

}  // namespace engine
