#pragma once
/// @file What the drawing reads: textures, materials, renderers, lights, world
/// text labels and the camera. The front end draws them (platform/sdl/); the game
/// only creates objects and sets fields.

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/physics/physics.h"

namespace engine {

/// An RGBA image, 8 bits a channel, rows from the top.
class Texture {
public:
    Texture(int width, int height, std::string name = {});
    /// Decodes PNG, JPEG and the other formats stb_image reads. Returns null and
    /// sets `error` when the bytes are not an image.
    static std::shared_ptr<Texture> decode(const std::string& bytes, std::string* error = nullptr,
                                           std::string name = {});
    /// The checks of `decode` that need no decoding: the format and the size in
    /// the header. False, with `error` set as `decode` would set it, when they fail.
    static bool looksDecodable(const std::string& bytes, std::string* error = nullptr);
    /// One colour all over.
    static std::shared_ptr<Texture> solid(glm::vec4 color, int width = 4, int height = 4,
                                          std::string name = {});

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    std::vector<std::uint8_t>& pixels() {
        ++version_;
        return pixels_;
    }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    void setPixel(int x, int y, glm::vec4 color);
    glm::vec4 pixel(int x, int y) const;
    /// Bumped by every change, so back ends know when to upload again.
    std::uint64_t version() const { return version_; }

private:
    int width_;
    int height_;
    std::string name_;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t version_ = 1;
};

/// A material: main texture and colour. Shared between every renderer that uses it,
/// so replacing its main texture changes all of them.
class Material {
public:
    explicit Material(std::string name = {}, glm::vec4 color = {1, 1, 1, 1})
        : name(std::move(name)), color(color) {}
    std::string name;
    glm::vec4 color;
    std::shared_ptr<Texture> mainTexture;
};

/// @brief One piece of a mesh: a box or an ellipse on its model, showing a region
/// of the material's main texture (or the material's colour alone), moved by one
/// limb of the model's pose.
struct MeshPart {
    enum class Shape { Box, Ellipse };
    /// What moves the part while its model runs: the body bobs and leans; legs
    /// and arms also swing about their `joint`.
    enum class Limb { Body, FrontLeg, BackLeg, FrontArm, BackArm };

    glm::vec2 centre{0.0f};  ///< from the object's origin in world units; +x is the facing side
    glm::vec2 size{1.0f, 1.0f};
    glm::vec2 joint{0.0f};  ///< the hip or shoulder a leg or an arm swings about, as `centre`
    float angle = 0.0f;     ///< degrees, turning the facing side up
    Shape shape = Shape::Box;
    Limb limb = Limb::Body;
    /// The region of the main texture shown: left, top, right, bottom, 0 to 1.
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};
    bool textured = true;  ///< false: the tint alone, whatever the texture (faces, metal)
    glm::vec4 tint{1.0f};  ///< multiplies the material's colour
    /// Order among the pieces of the objects of one model: larger is nearer
    /// (0 to 9; the pieces of a hair or chain object lie among the body's).
    float depth = 0.0f;
};

/// A named shape with its own look (the body meshes that character models swap).
struct Mesh {
    std::string name;
    glm::vec2 size{1.0f, 1.0f};
    glm::vec4 tint{1, 1, 1, 1};
    /// Pieces drawn in place of one box of `size`; `size` is then the model's
    /// extent, by which the pose's bob is measured.
    std::vector<MeshPart> parts{};
};

/// Draws its object's box (or quad) with a material. `size` is in world units,
/// centred on the object; z orders the drawing.
class Renderer : public Component {
    VARNHOLT_COMPONENT(Renderer, Component)
    glm::vec2 size{1.0f, 1.0f};
    std::shared_ptr<Material> sharedMaterial;
    /// The quad's width follows the way its object's body moves on screen,
    /// whatever the object's turn: a shot drawn as a streak along its flight.
    bool alongMotion = false;
    /// The renderer's own material: a private copy of the shared one made on
    /// first use, so a change shows on this object only.
    Material& material();
    bool hasPrivateMaterial() const { return privateMaterial_ != nullptr; }
    /// The material the drawing uses.
    const Material* drawnMaterial() const;

    Renderer() = default;
    Renderer(const Renderer& other);

private:
    std::shared_ptr<Material> privateMaterial_;
};

/// A flat sprite that can be switched on and off (the muzzle flash).
class SpriteRenderer : public Renderer {
    VARNHOLT_COMPONENT(SpriteRenderer, Renderer)
};

/// A character model's skin whose mesh can be swapped for another object's mesh.
class SkinnedMeshRenderer : public Renderer {
    VARNHOLT_COMPONENT(SkinnedMeshRenderer, Renderer)
    std::shared_ptr<Mesh> sharedMesh;
};

/// A light, drawn as an additive glow around its object.
class Light : public Component {
    VARNHOLT_COMPONENT(Light, Component)
    glm::vec4 color{1.0f, 0.9f, 0.6f, 1.0f};
    float range = 1.5f;
    float intensity = 1.0f;
};

/// A text label drawn in the world (the enemies' "HP: n").
class TextMesh : public Component {
    VARNHOLT_COMPONENT(TextMesh, Component)
    std::string text;
    float characterSize = 0.25f;  ///< world units per line
    glm::vec4 color{1, 1, 1, 1};
    static void describe(Describer<TextMesh>& d) { d.field("text", &TextMesh::text); }
};

/// The side-view camera: orthographic over the x-y plane, looking along +z.
class Camera : public Component {
    VARNHOLT_COMPONENT(Camera, Component)
    float orthographicSize = 5.0f;  ///< half the view height in world units
    glm::vec4 background{0.08f, 0.09f, 0.12f, 1.0f};

    /// Screen pixels (origin bottom left) to viewport (0 to 1 across).
    glm::vec3 screenToViewportPoint(glm::vec3 screen) const;
    glm::vec3 viewportToWorldPoint(glm::vec3 viewport) const;
    /// The ray through a viewport point (0 to 1 across the screen), for
    /// `Physics::raycast`: the side-view camera is orthographic, so it runs along
    /// the view direction.
    Ray viewportPointToRay(glm::vec3 viewportPoint) const;
    glm::vec3 worldToViewportPoint(glm::vec3 world) const;
    glm::vec3 worldToScreenPoint(glm::vec3 world) const;
    glm::vec2 screenSize() const;
    /// The camera that draws the scene: the first live one.
    static Camera* main();
};

}  // namespace engine
