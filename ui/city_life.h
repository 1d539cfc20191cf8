#pragma once
/// Keeps the night city behind the menus alive: its skyline layers drift at
/// paces of their own (the nearer the faster) and wrap round, windows light up
/// and go dark, the moon's glow breathes, and now and then an enemy drifts down
/// out of the sky. It draws from numbers of its own, so the menus change nothing
/// of the game's random numbers, and it moves with unscaled time.

#include <glm/vec2.hpp>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/render/render.h"

namespace game {

class CityLife : public engine::Behaviour {
    VARNHOLT_COMPONENT(CityLife, engine::Behaviour)
    /// A layer drifting left: an object carrying two copies of a picture
    /// `width` units wide side by side, so that it wraps round unseen.
    struct Layer {
        engine::Weak<engine::GameObject> object;
        float speed = 0.0f;  ///< units a second
        float width = 0.0f;
    };
    std::vector<Layer> layers;

    /// A window of a drifting layer, drawn over each of the layer's two copies.
    struct Window {
        engine::Weak<engine::Renderer> looks[2];
        bool lit = false;
        double changesAt = 0.0;  ///< unscaled time
    };
    std::vector<Window> windows;
    glm::vec4 lit{1.0f}, dark{0.0f, 0.0f, 0.0f, 1.0f};
    /// Seconds a window keeps its state, at least and at most.
    glm::vec2 windowHold{2.0f, 9.0f};

    engine::Weak<engine::Renderer> moonGlow;
    float glowStrength = 0.45f;

    /// The falling enemy: hidden between its falls, which begin above the screen
    /// at a height of `fallFrom` and end below at `fallTo` (world units).
    engine::Weak<engine::GameObject> faller;
    float fallFrom = 6.0f, fallTo = -6.0f;
    float fallSpan = 6.0f;            ///< the furthest from the middle it falls at
    float fallSeconds = 7.0f;         ///< from top to bottom
    glm::vec2 fallPause{4.0f, 9.0f};  ///< seconds between two falls, at least and at most

    void start() override;
    void update() override;

private:
    void showWindow(Window& window);
    engine::Random random_{20240611};
    double fallStart_ = -1.0;
    double nextFall_ = 0.0;
    float fallX_ = 0.0f;
};

}  // namespace game
