#pragma once
/// The menus' own pictures, painted in code like the level's: the game's logo
/// and the street front the menus' city stands on, with where its windows are
/// so that they can light up and go dark.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <vector>

#include "platform/render/render.h"

namespace game::art {

/// "VARNHOLT" in leaning block letters, gold shading to ember, in a dark outline
/// with a shadow, the O a gun sight: `kLogoSize` pixels, drawn at that size.
std::shared_ptr<engine::Texture> logo();
inline constexpr glm::vec2 kLogoSize{560.0f, 112.0f};

/// A row of buildings for the front of the menus' city, 800 pixels wide so that
/// two side by side wrap round as they drift.
struct StreetFront {
    std::shared_ptr<engine::Texture> picture;
    /// Its windows: left, top, right, bottom in the picture's pixels (y down).
    std::vector<glm::vec4> windows;
    /// Whether each window is lit in the picture.
    std::vector<bool> lit;
};
const StreetFront& menuStreetFront();
inline constexpr glm::vec2 kStreetFrontSize{800.0f, 170.0f};

/// The colours of a lit and a dark window of the street front.
inline constexpr glm::vec4 kWindowLit{1.0f, 0.82f, 0.45f, 1.0f};
inline constexpr glm::vec4 kWindowDark{0.09f, 0.08f, 0.16f, 1.0f};

}  // namespace game::art
