/*
 * Paints shapes into a texture's RGBA bytes on the CPU. A shape method hands `shape` a bounding
 * box and a function telling how much of a pixel is covered; `shape` asks it at each pixel centre
 * and `blend` lays the colour down by that share. Most shapes get the share from `edge`, which
 * turns a signed distance into a rim one pixel wide. Calls take effect at once, so later shapes
 * lie over earlier ones.
 */
#include "platform/render/paint.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace engine {

namespace {
/// Coverage of a pixel whose centre lies `d` pixels inside an edge (negative: outside).
float edge(float d) { return std::clamp(d + 0.5f, 0.0f, 1.0f); }
}  // namespace

// Both members refer into the texture, which must outlive the painter and keep its size while it
// is in use.
Painter::Painter(Texture& texture) : texture_(texture), pixels_(texture.pixels()) {}

void Painter::blend(int x, int y, glm::vec4 color, float cover) {
    // Pixels off the texture are ignored, so callers may pass any position.
    if (x < 0 || y < 0 || x >= texture_.width() || y >= texture_.height()) return;
    float a = std::clamp(color.w * cover, 0.0f, 1.0f);
    if (a <= 0.0f) return;
    std::uint8_t* p =
        &pixels_[(std::size_t(y) * std::size_t(texture_.width()) + std::size_t(x)) * 4];
    float below = float(p[3]) / 255.0f;
    // Alpha is not premultiplied, so colours are weighted by alpha and divided by the result.
    // Half-opaque white over opaque black gives grey 128 with alpha 255; over a fully transparent
    // pixel it stays white with alpha 128, and the hidden colour does not show through.
    float out = a + below * (1.0f - a);
    for (int c = 0; c < 3; ++c) {
        float was = float(p[c]) / 255.0f;
        float v = out > 0.0f ? (color[c] * a + was * below * (1.0f - a)) / out : 0.0f;
        p[c] = std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    p[3] = std::uint8_t(std::clamp(out, 0.0f, 1.0f) * 255.0f + 0.5f);
}

template <class F>
void Painter::shape(glm::vec2 min, glm::vec2 max, glm::vec4 color, F coverage) {
    // The box is widened by a pixel for the soft rim, then cut to the texture.
    int x0 = std::max(0, int(std::floor(min.x)) - 1), y0 = std::max(0, int(std::floor(min.y)) - 1);
    int x1 = std::min(texture_.width() - 1, int(std::ceil(max.x)) + 1);
    int y1 = std::min(texture_.height() - 1, int(std::ceil(max.y)) + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float c = coverage(float(x) + 0.5f, float(y) + 0.5f);
            if (c > 0.0f) blend(x, y, color, c);
        }
}

void Painter::fill(glm::vec4 color) {
    for (int y = 0; y < texture_.height(); ++y)
        for (int x = 0; x < texture_.width(); ++x) {
            std::uint8_t* p =
                &pixels_[(std::size_t(y) * std::size_t(texture_.width()) + std::size_t(x)) * 4];
            for (int c = 0; c < 4; ++c)
                p[c] = std::uint8_t(std::clamp(color[c], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
}

void Painter::verticalGradient(float y0, float y1, glm::vec4 top, glm::vec4 bottom) {
    for (int y = std::max(0, int(y0)); y < std::min(texture_.height(), int(std::ceil(y1))); ++y) {
        // Sampled at the row's centre: a band from 0 to 4 gives 0.125, 0.375, 0.625 and 0.875. The
        // test avoids dividing by an empty band's height.
        float t = y1 > y0 ? std::clamp((float(y) + 0.5f - y0) / (y1 - y0), 0.0f, 1.0f) : 0.0f;
        glm::vec4 c = top + (bottom - top) * t;
        for (int x = 0; x < texture_.width(); ++x) blend(x, y, c, 1.0f);
    }
}

void Painter::rect(glm::vec2 min, glm::vec2 max, glm::vec4 color) {
    shape(min, max, color, [&](float x, float y) {
        // The nearest side decides. With a left side at 10, pixel 10 is fully covered and pixel 9
        // not at all; at 10.5, pixel 10 is half covered.
        return edge(std::min({x - min.x, max.x - x, y - min.y, max.y - y}));
    });
}

void Painter::circle(glm::vec2 centre, float radius, glm::vec4 color) {
    ellipse(centre, glm::vec2(radius), color);
}

void Painter::ellipse(glm::vec2 centre, glm::vec2 radii, glm::vec4 color) {
    // Also keeps the divisions below away from zero.
    if (radii.x <= 0.0f || radii.y <= 0.0f) return;
    shape(centre - radii, centre + radii, color, [&](float x, float y) {
        glm::vec2 d((x - centre.x) / radii.x, (y - centre.y) / radii.y);
        float r = glm::length(d);
        // Distance to the rim in pixels, near enough for soft edges.
        return edge((1.0f - r) * std::min(radii.x, radii.y));
    });
}

void Painter::ring(glm::vec2 centre, float radius, float width, glm::vec4 color) {
    glm::vec2 reach(radius + width);
    shape(centre - reach, centre + reach, color, [&](float x, float y) {
        float r = glm::length(glm::vec2(x, y) - centre);
        // `radius` is the middle of the band: radius 10 and width 4 cover distances 8 to 12.
        return edge(width * 0.5f - std::fabs(r - radius));
    });
}

void Painter::line(glm::vec2 a, glm::vec2 b, float width, glm::vec4 color) {
    glm::vec2 lo = glm::min(a, b) - glm::vec2(width), hi = glm::max(a, b) + glm::vec2(width);
    glm::vec2 ab = b - a;
    // The floor keeps the division defined when both ends coincide; the line is then a dot `width`
    // across.
    float length2 = std::max(glm::dot(ab, ab), 1e-6f);
    shape(lo, hi, color, [&](float x, float y) {
        glm::vec2 p(x, y);
        float t = std::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f);
        return edge(width * 0.5f - glm::length(p - (a + ab * t)));
    });
}

void Painter::polygon(const std::vector<glm::vec2>& corners, glm::vec4 color) {
    if (corners.size() < 3) return;
    glm::vec2 lo = corners[0], hi = corners[0];
    for (glm::vec2 c : corners) {
        lo = glm::min(lo, c);
        hi = glm::max(hi, c);
    }
    shape(lo, hi, color, [&](float x, float y) {
        // Inside by the crossing rule; the soft edge from the distance to the nearest side.
        bool inside = false;
        float nearest = 1e9f;
        // `j` trails `i` and starts at the last corner, so the closing side is included.
        for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            glm::vec2 a = corners[j], b = corners[i];
            // Comparing both ends with the same strict test counts a shared corner once and skips
            // level sides, so the division is never by zero. Where sides cross each other, doubly
            // enclosed areas come out as holes.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
            glm::vec2 ab = b - a;
            float t = std::clamp(
                glm::dot(glm::vec2(x, y) - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
            nearest = std::min(nearest, glm::length(glm::vec2(x, y) - (a + ab * t)));
        }
        return edge(inside ? nearest : -nearest);
    });
}

void Painter::glow(glm::vec2 centre, float radius, glm::vec4 inner) {
    shape(centre - glm::vec2(radius), centre + glm::vec2(radius), inner, [&](float x, float y) {
        float t = std::clamp(1.0f - glm::length(glm::vec2(x, y) - centre) / radius, 0.0f, 1.0f);
        // The square makes the falloff soft: halfway out, a quarter of the strength is left.
        return t * t;
    });
}

void Painter::grain(float amount, unsigned seed) {
    unsigned state = seed * 2654435761u + 1u;
    for (std::size_t i = 0; i + 3 < pixels_.size(); i += 4) {
        // Stepped before the transparency test, so a pixel's grain depends on its place and the
        // seed, not on which other pixels are painted.
        state = state * 1664525u + 1013904223u;
        if (pixels_[i + 3] == 0) continue;
        // The top 24 bits become a number from -1 to 1, so an amount of 0.1 scales by 0.9 to 1.1.
        // One factor for all three channels keeps the hue.
        float shade = 1.0f + amount * (float(state >> 8) / float(1u << 24) * 2.0f - 1.0f);
        for (int c = 0; c < 3; ++c)
            pixels_[i + std::size_t(c)] =
                std::uint8_t(std::clamp(float(pixels_[i + std::size_t(c)]) * shade, 0.0f, 255.0f));
    }
}

std::shared_ptr<Texture> paintedTexture(std::string name, int width, int height,
                                        const std::function<void(Painter&)>& paint) {
    auto texture = std::make_shared<Texture>(width, height, std::move(name));
    Painter p(*texture);
    // A new texture starts opaque white; without this the shapes would be blended onto white.
    p.fill({0, 0, 0, 0});
    paint(p);
    return texture;
}

}  // namespace engine
