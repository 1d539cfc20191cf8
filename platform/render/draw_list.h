#pragma once
/// @file What one frame draws, worked out from the world without any device: the
/// world's boxes, glows and labels seen through the camera, then the UI on top.
/// Positions are pixels of the logical screen with the origin at the TOP left
/// (the drawing's convention; the game's screen positions start at the bottom).

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/sys/graphics.h"
#include "platform/ui/ui.h"

namespace engine {

class World;
class Canvas;
class Texture;

enum class Blend { Alpha, Add };

/// @brief A textured or plain rectangle, rotated about its centre.
struct DrawQuad {
    glm::vec2 centre{0.0f};
    glm::vec2 size{0.0f};
    float angle = 0.0f;  ///< degrees, clockwise on screen
    bool flipX = false;
    std::shared_ptr<Texture> texture;  ///< null: plain colour
    glm::vec4 color{1.0f};
    Blend blend = Blend::Alpha;
    /// The region of the texture drawn: left, top, right, bottom, 0 to 1.
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};
    bool ellipse = false;  ///< the ellipse inside the rectangle instead of the rectangle
    /// Rounded corners of this radius in pixels (at most half the shorter side).
    float radius = 0.0f;
    /// With an alpha of 0 or more: the colour at the bottom edge, shading evenly
    /// from `color` at the top.
    glm::vec4 bottomColor{-1.0f};
    bool shaded() const { return bottomColor.w >= 0.0f; }
};

/// @brief A line (or lines) of text in DejaVu Sans.
struct DrawText {
    std::string text;
    int pixelSize = 20;
    glm::vec2 centre{0.0f};
    glm::vec2 box{0.0f};  ///< the box the text sits in; 0 wide: no wrapping
    Text::Align align = Text::Align::Center;
    glm::vec4 color{1.0f};
    int caret = -1;           ///< draws a caret before this character, -1 none
    bool singleLine = false;  ///< no wrapping; cut at the box's edge (fields, lists)
    /// 0 or more: the text starts at the box's top, moved up by this many pixels,
    /// and is cut at the box's edges (a scrolled text).
    float scroll = -1.0f;
};

using DrawCommand = std::variant<DrawQuad, DrawText>;

struct DrawList {
    glm::vec2 screen = kScreenSize;
    glm::vec4 background{0.0f, 0.0f, 0.0f, 1.0f};
    QualityPreset quality = GraphicsSettings::preset(2);
    std::vector<DrawCommand> world;  ///< back to front
    std::vector<DrawCommand> ui;     ///< bottom to top
};

/// @brief Works out the frame: renderers, lights (as additive glows) and world
/// labels of live objects, farthest z first, then the canvas elements.
/// `canvas` (optional) gives pressed looks.
DrawList buildDrawList(const World& world, const Canvas* canvas = nullptr);

/// @brief A soft round spot, white with alpha falling off to the edge: the glow of lights.
const std::shared_ptr<Texture>& glowTexture();

/// @brief Where the logical screen lands in an output of another size: scaled
/// to fit, centred, the rest left as bars. {x, y, width, height}, y down.
struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
};
Viewport letterbox(int outputWidth, int outputHeight, int screenWidth, int screenHeight);
/// @brief An output pixel (y down) to a game screen position (origin bottom
/// left); points in the bars are clamped to the screen's edge.
glm::vec2 outputToScreen(const Viewport& view, glm::vec2 output, glm::vec2 screen);

}  // namespace engine
