#include "art/menu_art.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <random>
#include <vector>

#include "platform/render/paint.h"

namespace game::art {

namespace {

using engine::Painter;
using glm::vec2;
using glm::vec4;

/// One letter as strokes: each a run of points in the letter's box, which is
/// `kLetterWidth` wide and 1 high, y down.
struct Letter {
    std::vector<std::vector<vec2>> strokes;
    bool sight = false;  ///< the O: a ring with ticks instead of strokes
};
constexpr float kLetterWidth = 0.72f;

const Letter& letter(char c) {
    static const Letter v{{{{0, 0}, {0.36f, 1}, {0.72f, 0}}}};
    static const Letter a{{{{0, 1}, {0.36f, 0}, {0.72f, 1}}, {{0.15f, 0.66f}, {0.57f, 0.66f}}}};
    static const Letter r{{{{0, 1},
                            {0, 0},
                            {0.44f, 0},
                            {0.64f, 0.09f},
                            {0.7f, 0.25f},
                            {0.63f, 0.41f},
                            {0.44f, 0.5f},
                            {0, 0.5f}},
                           {{0.38f, 0.5f}, {0.72f, 1}}}};
    static const Letter n{{{{0, 1}, {0, 0}, {0.72f, 1}, {0.72f, 0}}}};
    static const Letter h{{{{0, 0}, {0, 1}}, {{0.72f, 0}, {0.72f, 1}}, {{0, 0.5f}, {0.72f, 0.5f}}}};
    static const Letter o{{}, true};
    static const Letter l{{{{0, 0}, {0, 1}, {0.64f, 1}}}};
    static const Letter t{{{{0, 0}, {0.72f, 0}}, {{0.36f, 0}, {0.36f, 1}}}};
    switch (c) {
        case 'V':
            return v;
        case 'A':
            return a;
        case 'R':
            return r;
        case 'N':
            return n;
        case 'H':
            return h;
        case 'O':
            return o;
        case 'L':
            return l;
        default:
            return t;
    }
}

/// Paints the word's shapes with strokes `width` wide in `color`.
void word(Painter& p, const char* text, vec2 origin, float height, float width, vec4 color) {
    constexpr float kLean = 0.18f;  // of the height, the tops forward of the feet
    constexpr float kGap = 0.22f;
    float x = origin.x;
    for (const char* c = text; *c; ++c) {
        const Letter& l = letter(*c);
        auto at = [&](vec2 u) {
            return vec2(x + (u.x + (1.0f - u.y) * kLean) * height, origin.y + u.y * height);
        };
        if (l.sight) {
            // The sight stands upright, a little wider than a letter.
            vec2 centre = at({kLetterWidth * 0.5f, 0.5f});
            float radius = height * 0.42f;
            p.ring(centre, radius, width, color);
            for (vec2 d : {vec2(0, -1), vec2(0, 1), vec2(-1, 0), vec2(1, 0)})
                p.line(centre + d * (radius - width * 1.1f), centre + d * (radius + width * 0.9f),
                       width * 0.55f, color);
            p.circle(centre, width * 0.42f, color);
        }
        for (const auto& stroke : l.strokes)
            for (std::size_t i = 1; i < stroke.size(); ++i)
                p.line(at(stroke[i - 1]), at(stroke[i]), width, color);
        // An L leaves room at its top right for what follows to tuck into.
        const float tuck = *c == 'L' ? 0.16f : 0.0f;
        x += (kLetterWidth + kGap - tuck) * height + (l.sight ? height * 0.1f : 0.0f);
    }
}

}  // namespace

std::shared_ptr<engine::Texture> logo() {
    static const std::shared_ptr<engine::Texture> made = [] {
        const int w = int(kLogoSize.x), h = int(kLogoSize.y);
        constexpr float kHeight = 70.0f, kStroke = 15.0f, kOutline = 7.0f;
        const vec2 origin{14.0f, 16.0f};
        const vec4 white{1, 1, 1, 1};
        // The letters' shapes first, as masks; then the shadow, the outline and
        // the shaded fill are laid in from them.
        auto mask = [&](float width) {
            return engine::paintedTexture("Logo Mask", w, h, [&](Painter& p) {
                word(p, "VARNHOLT", origin, kHeight, width, white);
            });
        };
        auto fill = mask(kStroke);
        auto outline = mask(kStroke + 2.0f * kOutline);
        return engine::paintedTexture("Logo", w, h, [&](Painter& p) {
            const vec2 shadow{6, 7};
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int sx = x - int(shadow.x), sy = y - int(shadow.y);
                    if (sx >= 0 && sy >= 0)
                        p.blend(x, y, {0.0f, 0.0f, 0.03f, 1.0f}, 0.55f * outline->pixel(sx, sy).w);
                    p.blend(x, y, {0.17f, 0.06f, 0.13f, 1.0f}, outline->pixel(x, y).w);
                    float cover = fill->pixel(x, y).w;
                    if (cover <= 0.0f) continue;
                    // Gold at the top, ember at the feet, and a shine across the upper third.
                    float down = std::clamp((float(y) - origin.y) / kHeight, 0.0f, 1.0f);
                    vec4 top{1.0f, 0.94f, 0.66f, 1.0f}, middle{1.0f, 0.72f, 0.26f, 1.0f},
                        bottom{0.9f, 0.36f, 0.12f, 1.0f};
                    vec4 c = down < 0.5f ? glm::mix(top, middle, down * 2.0f)
                                         : glm::mix(middle, bottom, down * 2.0f - 1.0f);
                    if (down > 0.27f && down < 0.33f) c = glm::mix(c, white, 0.45f);
                    p.blend(x, y, c, cover);
                }
        });
    }();
    return made;
}

const StreetFront& menuStreetFront() {
    static const StreetFront made = [] {
        StreetFront front;
        const int w = int(kStreetFrontSize.x), h = int(kStreetFrontSize.y);
        std::minstd_rand random(31);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        struct Building {
            float left, right, top;
            vec4 face;
        };
        std::vector<Building> buildings;
        const vec4 faces[] = {
            {0.13f, 0.11f, 0.22f, 1}, {0.16f, 0.12f, 0.21f, 1}, {0.11f, 0.13f, 0.22f, 1}};
        // Widths that add up to the picture's, so its two ends meet when it wraps.
        for (float x = 0.0f; x < float(w) - 1.0f;) {
            float width = std::min(70.0f + unit(random) * 80.0f, float(w) - x);
            if (float(w) - x - width < 50.0f) width = float(w) - x;
            buildings.push_back(
                {x, x + width, 10.0f + unit(random) * 70.0f, faces[buildings.size() % 3]});
            x += width;
        }
        for (const Building& b : buildings) {
            constexpr float kPitch = 15.0f;
            for (float y = b.top + 14.0f; y + 10.0f < float(h) - 8.0f; y += kPitch)
                for (float x = b.left + 9.0f; x + 7.0f < b.right - 6.0f; x += kPitch) {
                    front.windows.push_back({x, y, x + 7.0f, y + 9.0f});
                    front.lit.push_back(unit(random) < 0.3f);
                }
        }
        front.picture = engine::paintedTexture("Menu Street Front", w, h, [&](Painter& p) {
            for (const Building& b : buildings) {
                p.rect({b.left, b.top}, {b.right, float(h)}, b.face);
                p.rect({b.left, b.top}, {b.right, b.top + 4.0f},
                       glm::min(b.face * 1.4f, vec4(1.0f)));  // the roof's edge
                // A mast or a water tank on some roofs.
                float middle = (b.left + b.right) * 0.5f;
                if (b.right - b.left > 110.0f)
                    p.rect({middle - 12.0f, b.top - 14.0f}, {middle + 12.0f, b.top}, b.face);
                else
                    p.line({middle, b.top}, {middle, b.top - 16.0f}, 2.0f, b.face);
            }
            for (std::size_t i = 0; i < front.windows.size(); ++i) {
                const vec4& r = front.windows[i];
                p.rect({r.x, r.y}, {r.z, r.w}, front.lit[i] ? kWindowLit : kWindowDark);
            }
        });
        return front;
    }();
    return made;
}

}  // namespace game::art
