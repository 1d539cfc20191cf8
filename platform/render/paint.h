#pragma once
/// @file Painting into a texture in code: the game's own art (backdrops, skins,
/// pickups, icons) is made with these at start-up. Shapes have soft edges one
/// pixel wide and are laid over what is there. Coordinates are pixels from the
/// top left, as the texture's rows run.

#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/render.h"

namespace engine {

class Painter {
public:
    explicit Painter(Texture& texture);

    /// Every pixel this colour (replacing, not laid over).
    void fill(glm::vec4 color);
    /// A band from row `y0` to row `y1` fading from `top` to `bottom`, laid over.
    void verticalGradient(float y0, float y1, glm::vec4 top, glm::vec4 bottom);
    void rect(glm::vec2 min, glm::vec2 max, glm::vec4 color);
    void circle(glm::vec2 centre, float radius, glm::vec4 color);
    void ellipse(glm::vec2 centre, glm::vec2 radii, glm::vec4 color);
    void ring(glm::vec2 centre, float radius, float width, glm::vec4 color);
    /// A thick line with round ends.
    void line(glm::vec2 a, glm::vec2 b, float width, glm::vec4 color);
    /// A filled polygon (any winding), corners in order.
    void polygon(const std::vector<glm::vec2>& corners, glm::vec4 color);
    /// A soft spot: `inner` at the centre fading to nothing at `radius`.
    void glow(glm::vec2 centre, float radius, glm::vec4 inner);
    /// Varies the brightness of every opaque pixel by up to `amount`, the same for
    /// a given `seed`: grain for stone, asphalt and metal.
    void grain(float amount, unsigned seed);

    /// Lays `color` over the pixel with `cover` (0 to 1) of it.
    void blend(int x, int y, glm::vec4 color, float cover);

private:
    /// Runs `coverage(x, y)` (0 to 1) for each pixel of the box, blending `color`.
    template <class F>
    void shape(glm::vec2 min, glm::vec2 max, glm::vec4 color, F coverage);

    Texture& texture_;
    std::vector<std::uint8_t>& pixels_;
};

/// A full turn in radians, for shapes laid out round a centre.
inline constexpr float kTau = 6.2831853f;

/// A transparent texture of `width` × `height` named `name`, painted by `paint`.
std::shared_ptr<Texture> paintedTexture(std::string name, int width, int height,
                                        const std::function<void(Painter&)>& paint);

}  // namespace engine
