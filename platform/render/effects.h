#pragma once
/// @file Short-lived looks of the frame that say what just happened: bursts of
/// particles, a flash of an object, a shake of the view. Game code asks for
/// them, mostly through the reactions the scenes give objects (`react`); the
/// drawing shows them; a scene change clears them. They never touch the game:
/// their random numbers are their own, so a game plays out the same with or
/// without them.

#include <array>
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace engine {

class World;

/// @brief How a burst of particles looks and moves.
struct BurstStyle {
    int count = 0;  ///< 0: no burst
    glm::vec4 color{1.0f};
    float speed = 4.0f;     ///< world units a second at most; each particle draws its own share
    float life = 0.45f;     ///< seconds of game time
    float size = 0.14f;     ///< world units, shrinking to nothing over the life
    float gravity = -6.0f;  ///< world units a second squared, along y
    bool glow = false;      ///< soft round spots added to the picture, for sparks and sparkles
};

/// @brief One particle as the drawing places it.
struct Particle {
    glm::vec3 at;
    glm::vec4 color;
    float size;
    bool glow;
};

/// @brief The effects of one world (`World::effects()`). Bursts run in game
/// time, so they stand still with the game; flashes and shakes in unscaled time,
/// so the one that ends the game still dies away on the frozen picture.
class Effects : public SceneEffects {
public:
    explicit Effects(World& world) : world_(world) {}

    void burst(glm::vec3 at, const BurstStyle& style);
    /// Tints the object's pictures, and its children's, toward `color`, fading over `seconds`.
    void flash(const GameObject& object, glm::vec4 color, float seconds);
    /// Shakes the view of the world (not the interface) by up to `amplitude` world units.
    void shake(float amplitude, float seconds);
    void clear() override;

    // ---- what the drawing reads ------------------------------------------------
    std::vector<Particle> particles() const;
    /// The flash on an object (its own, else its nearest parent's): the tint in
    /// xyz and its strength now in w; w is 0 for none.
    glm::vec4 flashOn(const GameObject& object) const;
    /// How far the view is shaken now, in world units.
    glm::vec2 shakeOffset() const;
    bool anyFlash() const { return !flashes_.empty(); }

private:
    struct Spark {
        glm::vec3 from;
        glm::vec2 velocity;
        double born;
        BurstStyle style;
    };
    struct Flash {
        glm::vec4 color;
        double start, seconds;
    };
    double gameNow() const;
    double realNow() const;
    void prune();

    World& world_;
    std::vector<Spark> sparks_;
    std::unordered_map<std::uint64_t, Flash> flashes_;  ///< by object handle
    float shakeAmplitude_ = 0.0f;
    double shakeStart_ = 0.0, shakeSeconds_ = 0.0;
    std::minstd_rand random_{20240611u};
};

/// @brief What can happen to an object that the scenes give a reaction to.
enum class Happening {
    Hit,        ///< took a hit and lives on (an enemy, a player)
    Destroyed,  ///< shot down
    Taken,      ///< a pickup was taken
    Fired,      ///< fired a shot
    Reloading,  ///< began a reload
};
inline constexpr std::size_t kHappenings = 5;

/// @brief One reaction: a flash of the object, a burst where it is, a shake of
/// the view and a sound (audio's `oneShot`).
struct Cue {
    glm::vec4 flash{0.0f};  ///< the tint; alpha 0: no flash
    float flashSeconds = 0.15f;
    BurstStyle burst;
    float shake = 0.0f;
    float shakeSeconds = 0.25f;
    /// Plays the sound on the reacting object; empty: none.
    std::function<void(GameObject&)> sound;
};

/// @brief The reactions the scene gives an object, one cue a happening. Copies
/// of a template carry them.
class Reactions : public Component {
    VARNHOLT_COMPONENT(Reactions, Component)
    std::array<Cue, kHappenings> cues{};
    Cue& on(Happening h) { return cues[std::size_t(h)]; }
};

/// @brief Says that `h` happened to `object`: the cue its reactions (or its
/// nearest parent's) hold for it plays. Without reactions nothing shows.
void react(GameObject& object, Happening h);

}  // namespace engine
