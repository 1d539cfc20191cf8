/*
 * Paints the night city's backdrop, the weapon, pickup, shot and control pictures, and synthesises
 * the sound effects, handing each out as a shared pointer. Most painters give made() a name, a
 * size and a lambda, and the finished texture is kept under that name; enemy skins and sounds have
 * maps of their own, keyed by their enum. Coordinates are pixels with y growing downwards, and
 * later strokes lie over earlier ones, so the order of calls in a lambda is part of the picture.
 * Random scenery uses fixed seeds, and sounds are functions of time that synth() samples.
 */
#include "art/city_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "content/builtin_looks.h"
#include "platform/render/paint.h"

namespace game::art {

namespace {

using engine::Painter;
using glm::vec2;
using glm::vec4;

using engine::kTau;
/// The street's top, in pixels from the top of the screen.
constexpr float kStreetTop = 408.0f;

/// Made once, on first use, and shared from then on.
std::shared_ptr<engine::Texture> made(const std::string& name, int width, int height,
                                      const std::function<void(Painter&)>& paint) {
    // Only the name is looked up: on a hit the size and the lambda are ignored, so two different
    // pictures must never share a name.
    static std::map<std::string, std::shared_ptr<engine::Texture>> cache;
    // An unknown name gets an empty pointer here, and the reference lets the next line fill that
    // same map entry.
    auto& texture = cache[name];
    if (!texture) texture = engine::paintedTexture(name, width, height, paint);
    return texture;
}

// Scales the colour but keeps alpha. Nothing is clamped, so a factor above 1 brightens: 0.17 at
// 1.35 becomes about 0.23.
vec4 shade(vec4 c, float f) { return {c.x * f, c.y * f, c.z * f, c.w}; }

/// A heart of `size` pixels across, centred.
void heart(Painter& p, vec2 centre, float size, vec4 color) {
    // Two circles make the lobes and a triangle the point. At size 44 the radius is 11.88, so the
    // heart reaches about 23 pixels to each side, 17 up and 21 down: slightly wider than `size`,
    // which matters when fitting it to a texture.
    const float r = size * 0.27f;
    p.circle(centre + vec2(-r * 0.95f, -r * 0.45f), r, color);
    p.circle(centre + vec2(r * 0.95f, -r * 0.45f), r, color);
    p.polygon({centre + vec2(-size * 0.5f, -r * 0.2f), centre + vec2(size * 0.5f, -r * 0.2f),
               centre + vec2(0.0f, size * 0.48f)},
              color);
}

/// Lit and dark windows in a grid over a building's face.
void windows(Painter& p, float left, float right, float top, float bottom, float pitch,
             std::minstd_rand& random, float lit, vec4 on, vec4 off) {
    // The caller's generator is taken by reference and advanced, so a change to the pitch, the
    // area or the lit share also changes every building drawn afterwards in that texture.
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // At pitch 17 a window is 7.65 wide and 9.35 high. The loop tests ask for only 0.4 of a pitch,
    // so the last window may pass the right edge by up to 0.05 of a pitch and the bottom by up to
    // 0.15; the callers' side insets absorb the first.
    for (float y = top + pitch * 0.5f; y + pitch * 0.4f < bottom; y += pitch)
        for (float x = left + pitch * 0.45f; x + pitch * 0.4f < right; x += pitch) {
            // A dark window takes one random number and a lit one takes two, the second for its
            // brightness.
            bool shines = unit(random) < lit;
            vec4 c = shines ? on * (0.75f + 0.25f * unit(random)) : off;
            // Dimming scaled alpha along with the colour, so a lit window is made opaque again; a
            // dark one keeps the alpha it was given.
            c.w = shines ? 1.0f : off.w;
            p.rect({x, y}, {x + pitch * 0.45f, y + pitch * 0.55f}, c);
        }
}

}  // namespace

// ---- the backdrop ------------------------------------------------------------------------

std::shared_ptr<engine::Texture> sky() {
    return made("Sky", 800, 480, [](Painter& p) {
        // The three bands share their colours at rows 260 and 420, so no seam shows; change both
        // sides of a boundary together.
        p.verticalGradient(0, 260, {0.03f, 0.04f, 0.11f, 1}, {0.12f, 0.09f, 0.24f, 1});
        p.verticalGradient(260, 420, {0.12f, 0.09f, 0.24f, 1}, {0.42f, 0.2f, 0.3f, 1});
        p.verticalGradient(420, 480, {0.42f, 0.2f, 0.3f, 1}, {0.42f, 0.2f, 0.3f, 1});
        // A fixed seed gives the same stars each time the sky is painted.
        std::minstd_rand random(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < 140; ++i) {
            // Multiplying two random numbers crowds the stars towards the top: the average height
            // is row 75, where a single number would give 150.
            vec2 at{unit(random) * 800.0f, unit(random) * unit(random) * 300.0f};
            float bright = 0.35f + 0.65f * unit(random);
            p.circle(at, 0.5f + unit(random) * 0.9f, {1, 1, 0.92f, bright});
        }
        // The moon comes after the stars so that its disc covers those behind it.
        p.glow({640, 92}, 90, {0.95f, 0.85f, 0.7f, 0.35f});
        p.circle({640, 92}, 27, {0.98f, 0.95f, 0.84f, 1});
        p.circle({630, 84}, 6, {0.86f, 0.83f, 0.74f, 0.8f});
        p.circle({651, 101}, 4, {0.86f, 0.83f, 0.74f, 0.8f});
    });
}

std::shared_ptr<engine::Texture> farSkyline() {
    return made("Far Skyline", 800, 220, [](Painter& p) {
        // Each building draws its numbers in a fixed order: width, top, mast, windows, then the
        // gap. Inserting a draw anywhere reshapes the rest of the skyline.
        std::minstd_rand random(11);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const vec4 body{0.11f, 0.1f, 0.21f, 1};
        // Starting left of the texture cuts the first building at the edge instead of leaving a
        // gap. Each step is at least 40 pixels, so the loop ends.
        for (float x = -10.0f; x < 800.0f;) {
            float width = 40.0f + unit(random) * 60.0f;
            float top = 10.0f + unit(random) * 120.0f;
            p.rect({x, top}, {x + width, 220}, body);
            if (unit(random) < 0.4f)
                p.line({x + width * 0.5f, top}, {x + width * 0.5f, top - 18.0f}, 2.0f, body);
            // The dark colour has zero alpha, so unlit windows add no colour of their own to the
            // distant walls.
            windows(p, x + 4, x + width - 4, top + 6, 220, 11, random, 0.12f,
                    {0.55f, 0.5f, 0.7f, 1}, {0, 0, 0, 0});
            x += width + unit(random) * 6.0f;
        }
    });
}

std::shared_ptr<engine::Texture> nearSkyline() {
    return made("Near Skyline", 800, 180, [](Painter& p) {
        // The texture's top row stands 180 pixels above the street.
        const float top0 = kStreetTop - 180.0f;
        std::minstd_rand random(23);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const vec4 faces[] = {
            {0.17f, 0.15f, 0.27f, 1}, {0.2f, 0.16f, 0.25f, 1}, {0.15f, 0.17f, 0.26f, 1}};
        int n = 0;
        for (float x = -6.0f; x < 800.0f; ++n) {
            float width = 150.0f + unit(random) * 70.0f;
            float top = 4.0f + unit(random) * 24.0f;
            // Cycling through the three shades keeps neighbouring buildings from having the same
            // colour.
            vec4 face = faces[n % 3];
            p.rect({x, top}, {x + width, 180}, face);
            p.rect({x, top}, {x + width, top + 5}, shade(face, 1.35f));  // the roof's edge
            windows(p, x + 8, x + width - 8, top + 12, 170, 17, random, 0.35f,
                    {1.0f, 0.82f, 0.45f, 1}, shade(face, 0.7f));
            x += width + 2.0f;
        }
        // The four billboards, each in a frame on two posts: the banners, or
        // the posters, cover their faces.
        for (const glm::vec3& place : kBannerPlaces) {
            // Converts a world position, with y up and the origin at the centre of the 800 by 480
            // screen, to this texture's pixels. The top row is screen row 228, so a banner at
            // world height 0 is centred on row 12.
            vec2 centre{400.0f + place.x * kPixelsPerUnit,
                        240.0f - place.y * kPixelsPerUnit - top0};
            // Half the banner's size in pixels; the posts, frame and lamps are all placed from it,
            // so they follow a change of banner size.
            vec2 half = kBannerSize * kPixelsPerUnit * 0.5f;
            vec2 frame(6.0f);
            for (float side : {-0.3f, 0.3f})
                p.rect({centre.x + side * half.x * 2 - 3, centre.y + half.y},
                       {centre.x + side * half.x * 2 + 3, centre.y + half.y + 26},
                       {0.1f, 0.1f, 0.13f, 1});
            // Three nested rectangles, largest first: a dark rim and a lighter one, 3 pixels each,
            // then the face at exactly the banner's size.
            p.rect(centre - half - frame, centre + half + frame, {0.08f, 0.08f, 0.11f, 1});
            p.rect(centre - half - frame * 0.5f, centre + half + frame * 0.5f,
                   {0.55f, 0.5f, 0.62f, 1});
            p.rect(centre - half, centre + half, {0.12f, 0.12f, 0.18f, 1});
            // The lamps that light it from above.
            for (float side : {-0.5f, 0.0f, 0.5f})
                p.glow({centre.x + side * half.x * 1.6f, centre.y - half.y - 2}, 16,
                       {1, 0.9f, 0.6f, 0.5f});
        }
    });
}

std::shared_ptr<engine::Texture> street() {
    return made("Street", 800, 72, [](Painter& p) {
        // The 72 rows reach from the street's top at 408 to the bottom of the 480-pixel screen.
        p.rect({0, 0}, {800, 72}, {0.2f, 0.19f, 0.22f, 1});
        // The kerb, the pavement's flags, then the road below.
        p.rect({0, 0}, {800, 6}, {0.62f, 0.6f, 0.6f, 1});
        p.rect({0, 6}, {800, 9}, {0.32f, 0.31f, 0.33f, 1});
        // Joints every 48 pixels, kept to rows 9 to 40 so that they stop at the pavement's lower
        // edge.
        for (float x = 0; x < 800; x += 48) p.rect({x, 9}, {x + 2, 40}, {0.14f, 0.13f, 0.16f, 1});
        p.rect({0, 40}, {800, 44}, {0.12f, 0.11f, 0.13f, 1});
        p.rect({0, 44}, {800, 72}, {0.13f, 0.13f, 0.15f, 1});
        for (float x = 20; x < 800; x += 110)
            p.rect({x, 57}, {x + 50, 61}, {0.75f, 0.68f, 0.35f, 0.8f});
        // The grain goes last so that it covers the kerb, pavement and road alike.
        p.grain(0.18f, 5);
    });
}

// ---- the players ---------------------------------------------------------------------------

std::shared_ptr<engine::Texture> barrel() {
    return made("Barrel", 40, 10, [](Painter& p) {
        // The gun lies along the x axis with its grip near the left end and its muzzle at the
        // right.
        p.rect({0, 2}, {40, 8}, {0.18f, 0.18f, 0.2f, 1});
        p.rect({0, 2}, {40, 4}, {0.35f, 0.35f, 0.38f, 1});
        p.rect({4, 6}, {12, 10}, {0.3f, 0.22f, 0.15f, 1});  // the grip
        p.rect({36, 1}, {40, 9}, {0.1f, 0.1f, 0.12f, 1});
    });
}

std::shared_ptr<engine::Texture> muzzleFlash() {
    return made("Muzzle Flash", 32, 32, [](Painter& p) {
        std::vector<vec2> star;
        for (int i = 0; i < 16; ++i) {
            float a = float(i) / 16.0f * kTau;
            // Alternating radii turn 16 corners into a star of eight points; corner 0 is a tip at
            // (31, 16), just inside the 32-pixel texture.
            float r = i % 2 ? 5.0f : 15.0f;
            star.push_back(vec2(16, 16) + vec2(std::cos(a), std::sin(a)) * r);
        }
        p.glow({16, 16}, 16, {1, 0.8f, 0.3f, 0.9f});
        p.polygon(star, {1, 0.85f, 0.35f, 1});
        p.circle({16, 16}, 5, {1, 1, 0.9f, 1});
    });
}

// ---- enemies -------------------------------------------------------------------------------

std::shared_ptr<engine::Texture> skin(Family family) {
    // These textures come from paintEnemySkin() rather than made(), so they are kept in a map of
    // their own.
    static std::map<Family, std::shared_ptr<engine::Texture>> cache;
    auto& texture = cache[family];
    if (!texture) {
        // Both tables are indexed by the family's integer value. The values must run from 0 to 3
        // in this order, and a new family needs an entry in each table.
        const EnemyLook looks[] = {EnemyLook::Bubble, EnemyLook::TinyBubble, EnemyLook::BigBubble,
                                   EnemyLook::Drifter};
        const char* names[] = {"Bubble Skin", "Tiny Bubble Skin", "Big Bubble Skin",
                               "Drifter Skin"};
        texture = paintEnemySkin(looks[int(family)], names[int(family)]);
    }
    return texture;
}

// ---- pickups and shots ---------------------------------------------------------------------

std::shared_ptr<engine::Texture> pickup(Pickup kind) {
    // Ammo breaks out to the return below the switch, which also gives every path through the
    // function a result.
    switch (kind) {
        case Pickup::Coin:
            return made("Coin", 48, 48, [](Painter& p) {
                p.circle({24, 24}, 22, {0.65f, 0.42f, 0.05f, 1});
                p.circle({24, 24}, 19, {1, 0.8f, 0.15f, 1});
                p.ring({24, 24}, 14, 2, {0.8f, 0.55f, 0.08f, 1});
                p.polygon(
                    {{17, 15}, {21, 15}, {24, 27}, {27, 15}, {31, 15}, {25.5f, 33}, {22.5f, 33}},
                    {0.75f, 0.5f, 0.06f, 1});
                p.line({13, 15}, {18, 10}, 3, {1, 1, 0.85f, 0.9f});
            });
        case Pickup::Heart:
            return made("Heart Pickup", 48, 48, [](Painter& p) {
                // The darker heart is larger and one pixel lower, so it shows as a rim that is
                // thicker underneath.
                heart(p, {24, 25}, 44, {0.55f, 0.04f, 0.1f, 1});
                heart(p, {24, 24}, 38, {0.95f, 0.18f, 0.3f, 1});
                p.circle({15, 16}, 4, {1, 0.75f, 0.8f, 0.9f});
            });
        case Pickup::ExtraHeart:
            return made("Extra Heart Pickup", 48, 48, [](Painter& p) {
                heart(p, {24, 25}, 46, {1, 0.8f, 0.25f, 1});
                heart(p, {24, 24}, 38, {1, 0.45f, 0.7f, 1});
                p.rect({21, 13}, {27, 33}, {1, 1, 1, 1});
                p.rect({14, 20}, {34, 26}, {1, 1, 1, 1});
            });
        case Pickup::Ammo:
            break;
    }
    return made("Ammo Pickup", 48, 48, [](Painter& p) {
        // The cartridges reach down to row 26 and the box starts at row 22, so drawing the box
        // second makes them stand inside it.
        for (float x : {14.0f, 24.0f, 34.0f}) {
            p.rect({x - 3.5f, 8}, {x + 3.5f, 26}, {0.85f, 0.65f, 0.25f, 1});
            p.ellipse({x, 8}, {3.5f, 4}, {0.7f, 0.5f, 0.2f, 1});
        }
        p.rect({5, 22}, {43, 44}, {0.25f, 0.35f, 0.18f, 1});
        p.rect({5, 22}, {43, 26}, {0.38f, 0.5f, 0.28f, 1});
        p.rect({16, 30}, {32, 38}, {0.9f, 0.85f, 0.5f, 1});
        // Repeating the box's green inside the label leaves only a pale frame, 3 pixels wide at
        // the sides and 2 above and below.
        p.rect({19, 32}, {29, 36}, {0.25f, 0.35f, 0.18f, 1});
    });
}

std::shared_ptr<engine::Texture> fireball() {
    return made("Fireball", 48, 48, [](Painter& p) {
        p.glow({24, 24}, 24, {1, 0.35f, 0.05f, 0.9f});
        p.circle({24, 24}, 15, {0.95f, 0.3f, 0.05f, 1});
        p.circle({24, 23}, 11, {1, 0.62f, 0.12f, 1});
        p.circle({23, 22}, 6, {1, 0.95f, 0.6f, 1});
    });
}

std::shared_ptr<engine::Texture> bulletStreak() {
    return made("Bullet Streak", 32, 8, [](Painter& p) {
        for (int x = 0; x < 32; ++x) {
            // Dividing by 31 makes t exactly 0 in the first column and 1 in the last. Height and
            // alpha both follow it, so the streak grows from nothing at its tail on the left to a
            // bright head on the right.
            float t = float(x) / 31.0f;
            p.rect({float(x), 4 - 3 * t}, {float(x + 1), 4 + 3 * t},
                   {1, 0.75f + 0.25f * t, 0.3f + 0.6f * t, t});
        }
        p.circle({28, 4}, 3, {1, 1, 0.9f, 1});
    });
}

std::shared_ptr<engine::Texture> laserStreak() {
    return made("Laser Streak", 48, 10, [](Painter& p) {
        // Widest and faintest first: each narrower stroke leaves the one before it visible as a
        // halo.
        p.line({5, 5}, {43, 5}, 9, {1, 0.1f, 0.45f, 0.45f});
        p.line({5, 5}, {43, 5}, 4, {1, 0.35f, 0.7f, 1});
        p.line({8, 5}, {40, 5}, 1.5f, {1, 0.9f, 0.95f, 1});
    });
}

std::shared_ptr<engine::Texture> reticle(int player) {
    // Only player 2 gets the orange sight; any other number gets the cyan one. The two need
    // different names because made() would otherwise return whichever was painted first.
    if (player == 2)
        return made("Reticle 2", 48, 48, [](Painter& p) {
            const vec4 orange{1, 0.6f, 0.15f, 1};
            p.ring({24, 24}, 17, 3, orange);
            p.polygon({{24, 14}, {34, 24}, {24, 34}, {14, 24}}, {1, 0.6f, 0.15f, 0.35f});
            p.ring({24, 24}, 7, 2, orange);
            p.circle({24, 24}, 2, {1, 1, 1, 1});
        });
    return made("Reticle 1", 48, 48, [](Painter& p) {
        const vec4 cyan{0.3f, 0.95f, 1, 1};
        p.ring({24, 24}, 15, 3, cyan);
        // Each arm runs from 10 to 22 pixels out, crossing the ring at 15 and leaving the middle
        // clear around the dot.
        for (vec2 d : {vec2(1, 0), vec2(-1, 0), vec2(0, 1), vec2(0, -1)})
            p.line(vec2(24) + d * 10.0f, vec2(24) + d * 22.0f, 3, cyan);
        p.circle({24, 24}, 2.5f, {1, 1, 1, 1});
    });
}

std::shared_ptr<engine::Texture> heartIcon() {
    return made("Heart Icon", 24, 24, [](Painter& p) {
        heart(p, {12, 12.5f}, 22, {0.5f, 0.03f, 0.08f, 1});
        heart(p, {12, 12}, 19, {1, 1, 1, 1});
        p.circle({7.5f, 8}, 2, {1, 1, 1, 0.6f});
    });
}

std::shared_ptr<engine::Texture> capacityIcon() {
    // The place an extra heart can fill: a rim around a dark socket.
    return made("Capacity Icon", 28, 28, [](Painter& p) {
        // Both hearts share a centre, unlike the pickups, so the rim is nearly even, about 2 to 3
        // pixels all round.
        heart(p, {14, 14}, 26, {1, 1, 1, 1});
        heart(p, {14, 14}, 20, {0.08f, 0.08f, 0.12f, 1});
    });
}

std::shared_ptr<engine::Texture> padRing() {
    return made("Pad Ring", 150, 90, [](Painter& p) {
        p.ellipse({75, 45}, {73, 43}, {1, 1, 1, 0.35f});
        p.ellipse({75, 45}, {68, 38}, {0, 0, 0, 0.35f});
        // The two arrowheads mirror each other about x = 75; move them as a pair.
        p.polygon({{14, 45}, {26, 35}, {26, 55}}, {1, 1, 1, 0.8f});
        p.polygon({{136, 45}, {124, 35}, {124, 55}}, {1, 1, 1, 0.8f});
    });
}

std::shared_ptr<engine::Texture> padThumb() {
    return made("Pad Thumb", 44, 44, [](Painter& p) {
        p.circle({22, 22}, 21, {0.15f, 0.15f, 0.2f, 0.8f});
        p.circle({22, 22}, 18, {1, 1, 1, 1});
        p.circle({18, 17}, 7, {1, 1, 1, 0.6f});
    });
}

// ---- sounds --------------------------------------------------------------------------------

namespace {

constexpr int kRate = 22050;

/// A clip from a function of time in seconds, -1 to 1.
std::shared_ptr<engine::AudioClip> synth(const char* name, double seconds,
                                         const std::function<double(double)>& wave) {
    // The length is cut to whole samples: 0.11 seconds gives 2425.
    std::vector<std::int16_t> samples(std::size_t(seconds * kRate));
    // Clamping must come before the conversion, since a mix such as the shot's can pass 1 and a
    // value outside the 16-bit range has no defined result. Full level is 20000 of a possible
    // 32767, which leaves headroom.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(std::clamp(wave(double(i) / kRate), -1.0, 1.0) * 20000.0);
    return std::make_shared<engine::AudioClip>(name, kRate, 1, std::move(samples));
}

/// White noise that is the same in every run.
double noise(double t) {
    // Time is turned back into a sample number and hashed, so no state is kept between calls. The
    // time must not be negative, because it is converted to an unsigned integer; the
    // multiplications wrap around by design of unsigned arithmetic.
    std::uint32_t n = std::uint32_t(t * kRate) * 747796405u + 2891336453u;
    n = ((n >> ((n >> 28u) + 4u)) ^ n) * 277803737u;
    // Dividing 32 bits by 2 to the 31st gives 0 up to just under 2, so the result runs from -1 to
    // just under 1.
    return double((n >> 22u) ^ n) / 2147483648.0 - 1.0;
}

/// The phase of a tone whose pitch slides from `f0` to `f1` over `length` seconds.
double slide(double t, double f0, double f1, double length) {
    // The phase is the running sum of the pitch, hence the half. Sliding from 990 to 520 over 0.14
    // seconds gives 105.7 cycles, the average pitch of 755 times the time; multiplying the current
    // pitch by the time would make the tone fall far too low.
    double k = (f1 - f0) / length;
    return kTau * (f0 * t + 0.5 * k * std::min(t, length) * std::min(t, length));
}

// Zero counts as positive, so a wave starting at phase 0 begins at full level at once.
double square(double phase) { return std::sin(phase) >= 0 ? 1.0 : -1.0; }

}  // namespace

// Builds a clip on the first request and returns the kept one afterwards. Each case must assign
// `clip`: a value without a case would come back as an empty pointer and be tried again at the
// next call.
std::shared_ptr<engine::AudioClip> sound(Sound which) {
    static std::map<Sound, std::shared_ptr<engine::AudioClip>> cache;
    auto& clip = cache[which];
    if (clip) return clip;
    switch (which) {
        case Sound::Shot:
            clip = synth("Shot", 0.11, [](double t) {
                // The decay leaves under one percent of the level at the end, so the clip stops
                // without an audible cut.
                return std::exp(-t * 45) *
                       (0.7 * noise(t) + 0.6 * std::sin(slide(t, 160, 55, 0.1)));
            });
            break;
        case Sound::Hurt:
            clip = synth("Hurt", 0.22, [](double t) {
                return std::exp(-t * 12) *
                       (0.45 * square(slide(t, 240, 110, 0.22)) + 0.2 * noise(t));
            });
            break;
        case Sound::Death:
            clip = synth("Death", 1.2, [](double t) {
                // Three notes falling, the last held.
                const double notes[] = {392.0, 311.1, 233.1};
                // Notes begin at 0, 0.22 and 0.44 seconds, and the cap keeps the third until the
                // end. At 0.5 seconds k is 2 and `since` is 0.06.
                int k = std::min(2, int(t / 0.22));
                double since = t - 0.22 * k;
                double f = notes[k];
                // The fade restarts at full level with each note; the last falls more slowly
                // because it has 0.76 seconds to fill.
                double fade = k < 2 ? std::exp(-since * 6) : std::exp(-since * 2.2);
                // The arcsine of a sine is a triangle wave between plus and minus half of pi; the
                // factor scales it to between -1 and 1.
                double tri = 2.0 / 3.14159 * std::asin(std::sin(kTau * f * t));
                return 0.6 * fade * (tri + 0.3 * std::sin(kTau * f * 0.5 * t));
            });
            break;
        case Sound::Hit:
            clip = synth("Hit", 0.08, [](double t) {
                return std::exp(-t * 60) *
                       (0.5 * noise(t) + 0.5 * std::sin(slide(t, 900, 300, 0.08)));
            });
            break;
        case Sound::Burst:
            clip = synth("Burst", 0.3, [](double t) {
                // The extra factor takes the noise to zero exactly at the clip's end, so it dies
                // away sooner than the falling tone under it.
                return std::exp(-t * 14) *
                       (0.7 * noise(t) * (1 - t / 0.3) + 0.5 * std::sin(slide(t, 420, 70, 0.3)));
            });
            break;
        case Sound::Laser:
            clip = synth("Laser", 0.32, [](double t) {
                return std::exp(-t * 7) * 0.35 * square(slide(t, 1500, 260, 0.32));
            });
            break;
        case Sound::Pickup:
            clip = synth("Pickup", 0.22, [](double t) {
                // The step from 660 to 990 is a rising fifth.
                double f = t < 0.08 ? 660.0 : 990.0;
                return std::exp(-t * 9) * 0.55 * std::sin(kTau * f * t);
            });
            break;
        case Sound::Coin:
            clip = synth("Coin", 0.26, [](double t) {
                double f = t < 0.06 ? 987.8 : 1318.5;
                return std::exp(-t * 10) * 0.5 *
                       (std::sin(kTau * f * t) + 0.3 * std::sin(kTau * 2 * f * t));
            });
            break;
        case Sound::Reload:
            clip = synth("Reload", 0.4, [](double t) {
                // The clip out, the clip in, and the bolt.
                double out = std::exp(-t * 90) * noise(t);
                // The test holds the sound back until its moment. Without it the exponent would be
                // positive beforehand: at time 0 the factor would be about 1.8 million, and the
                // clamp would turn the opening into harsh noise.
                double in = t > 0.18 ? std::exp(-(t - 0.18) * 80) * noise(t) : 0.0;
                double ping = t > 0.3 ? std::exp(-(t - 0.3) * 40) * std::sin(kTau * 2200 * t) : 0.0;
                return 0.6 * out + 0.7 * in + 0.25 * ping;
            });
            break;
        case Sound::Focus:
            clip = synth("Focus", 0.05, [](double t) {
                // A soft tick, short enough to run along a row of buttons.
                return std::exp(-t * 90) * 0.35 * std::sin(kTau * 1760 * t);
            });
            break;
        case Sound::Press:
            clip = synth("Press", 0.12, [](double t) {
                // A click, then the key's note rising a fifth.
                double f = t < 0.035 ? 880.0 : 1318.5;
                // The noise fades far faster than the note, to about 2 percent after 0.01 seconds,
                // so it is heard only as the click.
                return std::exp(-t * 28) * 0.45 *
                           (std::sin(kTau * f * t) + 0.25 * square(kTau * f * t)) +
                       std::exp(-t * 400) * 0.3 * noise(t);
            });
            break;
        case Sound::Back:
            clip = synth("Back", 0.14, [](double t) {
                return std::exp(-t * 22) * 0.4 * std::sin(slide(t, 990, 520, 0.14));
            });
            break;
        case Sound::Error:
            clip = synth("Error", 0.28, [](double t) {
                // Two low buzzes.
                double gate = (t < 0.1 || (t > 0.14 && t < 0.26)) ? 1.0 : 0.0;
                // The gate switches fully on and off with no fade, giving buzzes of 0.1 and 0.12
                // seconds with 0.04 of silence between them.
                return gate * 0.3 * (square(kTau * 196 * t) + 0.5 * std::sin(kTau * 147 * t));
            });
            break;
    }
    return clip;
}

}  // namespace game::art
