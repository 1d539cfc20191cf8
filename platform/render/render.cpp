/*
 * Holds textures as rows of RGBA bytes, picks the material a renderer draws with, and maps points
 * between world, viewport and screen for an orthographic camera. Encoded images go through
 * `looksDecodable` before `decode` unpacks them. Viewport coordinates run from 0 to 1 across the
 * view, and the screen size in the world's graphics settings scales them to pixels. The point
 * mappings use the camera's position and size but not its rotation.
 */
#include "platform/render/render.h"

#include <stb/stb_image.h>

#include <algorithm>

#include "platform/core/world.h"

namespace engine {

// Sizes below 1 are raised to 1, so there is always a pixel to read. The pixel count uses the
// members, which must therefore be declared before `pixels_`.
Texture::Texture(int width, int height, std::string name)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      name_(std::move(name)),
      pixels_(std::size_t(width_) * std::size_t(height_) * 4, 255) {}

bool Texture::looksDecodable(const std::string& bytes, std::string* error) {
    // The limit also keeps the size within the int that stb takes.
    if (bytes.empty() || bytes.size() > (std::size_t(1) << 30)) {
        if (error) *error = bytes.empty() ? "empty image data" : "image data too large";
        return false;
    }
    int w = 0, h = 0, channels = 0;
    // Reads only the image's header, so data that passes here can still fail in `decode`.
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()),
                               &w, &h, &channels)) {
        if (error) *error = std::string("not a decodable image: ") + stbi_failure_reason();
        return false;
    }
    // Multiplied in 64 bits, since 100000 by 100000 would overflow an int. The limit equals 8192
    // by 8192 pixels, or 256 MiB once decoded.
    if (w <= 0 || h <= 0 || std::int64_t(w) * h > (std::int64_t(1) << 26)) {
        if (error) *error = "image dimensions out of range";
        return false;
    }
    return true;
}

std::shared_ptr<Texture> Texture::decode(const std::string& bytes, std::string* error,
                                         std::string name) {
    if (!looksDecodable(bytes, error)) return nullptr;
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file holds; `channels` still reports the file's own
    // count.
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          int(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        if (error) *error = std::string("not a decodable image: ") + stbi_failure_reason();
        return nullptr;
    }
    auto texture = std::make_shared<Texture>(w, h, std::move(name));
    std::copy(data, data + std::size_t(w) * std::size_t(h) * 4, texture->pixels_.begin());
    stbi_image_free(data);
    return texture;
}

std::shared_ptr<Texture> Texture::solid(glm::vec4 color, int width, int height, std::string name) {
    auto texture = std::make_shared<Texture>(width, height, std::move(name));
    for (int y = 0; y < texture->height_; ++y)
        for (int x = 0; x < texture->width_; ++x) texture->setPixel(x, y, color);
    return texture;
}

// Writes outside the texture are dropped and leave the version alone, whereas `pixel` answers with
// the nearest edge pixel.
void Texture::setPixel(int x, int y, glm::vec4 color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::size_t i = (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4;
    for (int c = 0; c < 4; ++c)
        pixels_[i + std::size_t(c)] =
            std::uint8_t(std::clamp(color[c], 0.0f, 1.0f) * 255.0f + 0.5f);
    ++version_;
}

glm::vec4 Texture::pixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    std::size_t i = (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4;
    return glm::vec4(pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]) / 255.0f;
}

// The copy gets its own private material, so tinting one does not change the other; the shared one
// stays shared. Fields are listed by hand, so a new one must be added here too.
Renderer::Renderer(const Renderer& other)
    : Component(other),
      size(other.size),
      sharedMaterial(other.sharedMaterial),
      alongMotion(other.alongMotion),
      privateMaterial_(other.privateMaterial_ ? std::make_shared<Material>(*other.privateMaterial_)
                                              : nullptr) {}

// The first call splits this renderer off: later changes to the shared material no longer reach
// it. Use `drawnMaterial` just to look, which makes no copy and may return null.
Material& Renderer::material() {
    if (!privateMaterial_)
        privateMaterial_ = sharedMaterial ? std::make_shared<Material>(*sharedMaterial)
                                          : std::make_shared<Material>();
    return *privateMaterial_;
}

const Material* Renderer::drawnMaterial() const {
    return privateMaterial_ ? privateMaterial_.get() : sharedMaterial.get();
}

// ---- camera ------------------------------------------------------------------------

glm::vec2 Camera::screenSize() const {
    const GraphicsSettings& g = world().graphics();
    return {float(g.width), float(g.height)};
}

glm::vec3 Camera::screenToViewportPoint(glm::vec3 screen) const {
    glm::vec2 s = screenSize();
    return {screen.x / s.x, screen.y / s.y, screen.z};
}

Ray Camera::viewportPointToRay(glm::vec3 viewportPoint) const {
    Ray ray;
    ray.origin = viewportToWorldPoint({viewportPoint.x, viewportPoint.y, 0.0f});
    ray.direction = transform().forward();
    return ray;
}

glm::vec3 Camera::viewportToWorldPoint(glm::vec3 viewport) const {
    glm::vec2 s = screenSize();
    // `orthographicSize` is half the view's height: size 5 on a 200 by 100 screen shows 20 by 10
    // world units, and viewport x of 1 lies 10 units right of the camera.
    float halfH = orthographicSize, halfW = orthographicSize * s.x / s.y;
    glm::vec3 c = transform().position();
    return {c.x + (viewport.x - 0.5f) * 2.0f * halfW, c.y + (viewport.y - 0.5f) * 2.0f * halfH,
            c.z + viewport.z};
}

// The inverse of `viewportToWorldPoint`; the size must not be zero. The z returned is the distance
// from the camera along the world's z axis.
glm::vec3 Camera::worldToViewportPoint(glm::vec3 world) const {
    glm::vec2 s = screenSize();
    float halfH = orthographicSize, halfW = orthographicSize * s.x / s.y;
    glm::vec3 c = transform().position();
    return {(world.x - c.x) / (2.0f * halfW) + 0.5f, (world.y - c.y) / (2.0f * halfH) + 0.5f,
            world.z - c.z};
}

glm::vec3 Camera::worldToScreenPoint(glm::vec3 world) const {
    glm::vec3 v = worldToViewportPoint(world);
    glm::vec2 s = screenSize();
    return {v.x * s.x, v.y * s.y, v.z};
}

Camera* Camera::main() {
    Camera* found = nullptr;
    World::current().forEachObject([&](const GameObject& o) {
        // The walk goes on after a match, so `found` is tested to keep the first one. The result
        // is null when no active object has an enabled camera.
        if (found || !o.activeInHierarchy() || o.isTemplate()) return;
        if (auto* c = o.getComponent<Camera>(); c && c->enabled()) found = c;
    });
    return found;
}

}  // namespace engine
