/*
 * Paints small textures from fixed shapes and maps material names to them. posterDesign and
 * familyLook turn a name into the design or look that paintPoster and paintEnemySkin take, and the
 * two fallback painters need only a name. Each painter hands paintedTexture a size and a callback
 * that draws in pixels, with y growing downwards. Later shapes cover earlier ones, so the order of
 * the calls is part of each picture.
 */
#include "content/builtin_looks.h"

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "platform/render/paint.h"

namespace game {

namespace {

using engine::Painter;
using glm::vec2;

using engine::kTau;

/// Poster design `which` (0 to 3) over the rectangle `centre` +- `half`.
void paintPoster(Painter& p, vec2 centre, vec2 half, int which) {
    const vec2 lo = centre - half, hi = centre + half;
    switch (which) {
        case 0:  // a sunset over the sea
            p.rect(lo, hi, {0.95f, 0.45f, 0.3f, 1});
            // With half.y at 19 the sun reaches 19.2 below the centre. The sea is painted after it
            // and starts 5 below the centre, which hides the sun's lower part.
            p.circle({centre.x + half.x * 0.3f, centre.y + 4}, half.y * 0.8f, {1, 0.85f, 0.4f, 1});
            p.rect({lo.x, centre.y + 5}, hi, {0.2f, 0.3f, 0.55f, 1});
            break;
        case 1:  // a drink in stripes
            p.rect(lo, hi, {0.15f, 0.55f, 0.6f, 1});
            // On a poster 154 wide this gives nine stripes, the last from x 144 to 152, so none
            // crosses the right edge.
            for (float x = lo.x; x < hi.x; x += 18)
                p.rect({x, lo.y}, {x + 8, hi.y}, {0.2f, 0.65f, 0.7f, 1});
            p.rect({centre.x - 10, lo.y + 6}, {centre.x + 10, hi.y - 4}, {0.95f, 0.95f, 0.9f, 1});
            // Painted after the pale rectangle, which starts at lo.y + 6, so it covers the top two
            // rows of that one.
            p.rect({centre.x - 6, lo.y + 2}, {centre.x + 6, lo.y + 8}, {0.9f, 0.3f, 0.3f, 1});
            break;
        case 2:  // a headline and its lines
            p.rect(lo, hi, {0.9f, 0.88f, 0.8f, 1});
            p.rect({lo.x + 10, lo.y + 7}, {centre.x + 20, lo.y + 17}, {0.75f, 0.15f, 0.2f, 1});
            // The test leaves a margin under the last line: at a height of 38, lines start at y 23
            // and 30, and 37 is refused.
            for (float y = lo.y + 23; y + 4 < hi.y; y += 7)
                p.rect({lo.x + 10, y}, {hi.x - 40, y + 3}, {0.35f, 0.35f, 0.4f, 1});
            p.circle({hi.x - 20, centre.y}, half.y * 0.6f, {0.2f, 0.35f, 0.7f, 1});
            break;
        // Takes design 3 and also the negative remainders that % gives for a negative design.
        default: {  // a star in the night
            p.rect(lo, hi, {0.3f, 0.12f, 0.45f, 1});
            std::vector<vec2> star;
            for (int i = 0; i < 10; ++i) {
                // The quarter turn taken off points the first tip upwards. Even points lie on the
                // outer radius and odd ones on the inner, 16.15 and 6.65 for a half.y of 19, which
                // makes five tips.
                float a = float(i) / 10.0f * kTau - kTau / 4;
                float r = i % 2 ? half.y * 0.35f : half.y * 0.85f;
                star.push_back(centre + vec2(std::cos(a), std::sin(a)) * r);
            }
            p.polygon(star, {1, 0.85f, 0.3f, 1});
            break;
        }
    }
}

}  // namespace

// Drifter is the one look that leaves the switch, for the painting at the end, so a value outside
// the enum gets a drone too. Only one path runs per call, so each may move name.
std::shared_ptr<engine::Texture> paintEnemySkin(EnemyLook look, std::string name) {
    switch (look) {
        case EnemyLook::Bubble:
            return engine::paintedTexture(std::move(name), 64, 64, [](Painter& p) {
                p.circle({32, 32}, 29, {0.55f, 0.08f, 0.1f, 1});
                // Smaller than the dark disc and 2 pixels higher, so the rim left showing is 1
                // pixel wide at the top and 5 at the bottom, like a shadow.
                p.circle({32, 30}, 26, {0.86f, 0.2f, 0.17f, 1});
                p.circle({24, 20}, 8, {1, 0.55f, 0.5f, 0.6f});
                for (float x : {22.0f, 42.0f}) {
                    p.circle({x, 30}, 7, {1, 1, 1, 1});
                    // Both pupils shift the same way, so the eyes look to one side.
                    p.circle({x + 1.5f, 31}, 3.2f, {0.08f, 0.05f, 0.08f, 1});
                }
                p.line({14, 20}, {28, 25}, 3, {0.3f, 0.03f, 0.05f, 1});
                p.line({50, 20}, {36, 25}, 3, {0.3f, 0.03f, 0.05f, 1});
                p.line({24, 46}, {40, 46}, 3, {0.3f, 0.03f, 0.05f, 1});
            });
        case EnemyLook::TinyBubble:
            return engine::paintedTexture(std::move(name), 48, 48, [](Painter& p) {
                p.circle({24, 24}, 22, {0.7f, 0.3f, 0.05f, 1});
                p.circle({24, 23}, 19, {1, 0.6f, 0.15f, 1});
                p.circle({18, 16}, 5, {1, 0.85f, 0.6f, 0.7f});
                for (float x : {17.0f, 31.0f}) {
                    p.circle({x, 22}, 4.5f, {1, 1, 1, 1});
                    p.circle({x, 23}, 2.2f, {0.1f, 0.06f, 0.05f, 1});
                }
                p.ellipse({24, 34}, {7, 4}, {0.35f, 0.1f, 0.05f, 1});
            });
        case EnemyLook::BigBubble:
            return engine::paintedTexture(std::move(name), 96, 96, [](Painter& p) {
                std::vector<vec2> spikes;
                for (int i = 0; i < 24; ++i) {
                    float a = float(i) / 24.0f * kTau;
                    // Alternating radii turn 24 points into twelve spikes. The inner radius equals
                    // that of the disc painted next, so no gap opens between them, and the outer
                    // one stays inside the 96 pixels (48 + 47 = 95).
                    float r = i % 2 ? 38.0f : 47.0f;
                    spikes.push_back(vec2(48, 48) + vec2(std::cos(a), std::sin(a)) * r);
                }
                p.polygon(spikes, {0.3f, 0.04f, 0.08f, 1});
                p.circle({48, 48}, 38, {0.5f, 0.07f, 0.12f, 1});
                p.ring({48, 48}, 30, 5, {0.7f, 0.6f, 0.55f, 1});
                p.circle({48, 46}, 14, {1, 0.95f, 0.8f, 1});
                p.circle({48, 47}, 7, {0.9f, 0.1f, 0.1f, 1});
                p.circle({48, 47}, 3, {0.05f, 0.02f, 0.02f, 1});
                p.grain(0.1f, 3);
            });
        case EnemyLook::Unknown:
            // Any enemy: a dim blob with one eye.
            return engine::paintedTexture(std::move(name), 64, 64, [](Painter& p) {
                p.circle({32, 32}, 29, {0.25f, 0.22f, 0.32f, 1});
                p.circle({32, 30}, 26, {0.45f, 0.42f, 0.55f, 1});
                p.circle({32, 28}, 10, {1, 1, 1, 1});
                p.circle({32, 29}, 5, {0.1f, 0.08f, 0.12f, 1});
            });
        case EnemyLook::Drifter:
            break;
    }
    return engine::paintedTexture(std::move(name), 64, 64, [](Painter& p) {
        // A flying drone: wings, a hull, the dome and its gun's eye.
        p.polygon({{2, 36}, {20, 28}, {20, 44}}, {0.15f, 0.4f, 0.2f, 1});
        // The left wing mirrored about x 32: each x becomes 64 - x, so 2 and 20 turn into 62 and
        // 44.
        p.polygon({{62, 36}, {44, 28}, {44, 44}}, {0.15f, 0.4f, 0.2f, 1});
        // Spans x 10 to 54 and comes after the wings, so it covers their inner edges at 20 and 44.
        p.ellipse({32, 38}, {22, 12}, {0.2f, 0.55f, 0.28f, 1});
        p.ellipse({32, 35}, {20, 8}, {0.35f, 0.75f, 0.4f, 1});
        p.ellipse({32, 26}, {11, 9}, {0.65f, 0.9f, 0.95f, 0.9f});
        p.circle({28, 23}, 3, {1, 1, 1, 0.8f});
        p.circle({32, 44}, 5, {0.2f, 0.05f, 0.05f, 1});
        p.circle({32, 44}, 3, {1, 0.2f, 0.3f, 1});
        for (float x : {16.0f, 48.0f}) p.circle({x, 46}, 2.5f, {1, 0.9f, 0.4f, 1});
    });
}

std::shared_ptr<engine::Texture> paintPoster(int design, std::string name) {
    // A banner's 3.2 x 0.8 world units at the level's 48 pixels a unit.
    const vec2 half{77, 19};
    // half serves as the centre too, which puts the rectangle's corners at (0, 0) and (154, 38),
    // the whole texture. Design numbers wrap, so 5 paints design 1.
    return engine::paintedTexture(std::move(name), 154, 38,
                                  [=](Painter& p) { paintPoster(p, half, half, design % 4); });
}

std::shared_ptr<engine::Texture> paintFallback(std::string name) {
    return engine::paintedTexture(std::move(name), 64, 64, [](Painter& p) {
        p.rect({0, 0}, {64, 64}, {0.16f, 0.17f, 0.3f, 1});
        // A twill: fine diagonals, a shade apart.
        for (float d = -64; d < 64; d += 4)
            p.line({d, 64}, {d + 64, 0}, 1.2f, {0.2f, 0.21f, 0.36f, 1});
        // Has to follow the diagonals, which would otherwise run across the band.
        p.rect({0, 29}, {64, 35}, {0.1f, 0.09f, 0.14f, 1});
        p.ring({32, 32}, 5, 2.2f, {0.95f, 0.75f, 0.3f, 1});
        p.line({32, 24}, {32, 28}, 1.6f, {0.95f, 0.75f, 0.3f, 1});
        p.line({32, 36}, {32, 40}, 1.6f, {0.95f, 0.75f, 0.3f, 1});
    });
}

std::shared_ptr<engine::Texture> paintFallbackPortrait(std::string name) {
    return engine::paintedTexture(std::move(name), 64, 64, [](Painter& p) {
        p.verticalGradient(0, 64, {0.22f, 0.17f, 0.36f, 1}, {0.08f, 0.07f, 0.16f, 1});
        p.glow({32, 26}, 30, {0.95f, 0.8f, 0.6f, 0.25f});
        const glm::vec4 figure{0.05f, 0.05f, 0.1f, 1};
        // Centred on the bottom edge, so only the upper half, from y 48, is in the picture as
        // shoulders. The neck, y 38 to 50, overlaps both these and the head, which ends at y 44,
        // so the silhouette has no gaps.
        p.ellipse({32, 64}, {24, 16}, figure);
        p.rect({28, 38}, {36, 50}, figure);
        p.ellipse({32, 30}, {12, 14}, figure);
    });
}

std::optional<int> posterDesign(std::string_view name) {
    // "Ban" then the place and the alternative, 1 to 4 each: neighbouring places,
    // and a place's alternatives, show different posters.
    if (name.size() != 5 || !name.starts_with("Ban")) return std::nullopt;
    // The length test above makes both reads valid. A character that is no digit lands outside 1
    // to 4 and is refused by the next test.
    const int place = name[3] - '0', alternative = name[4] - '0';
    if (place < 1 || place > 4 || alternative < 1 || alternative > 4) return std::nullopt;
    // The alternatives of place 2 give 3, 0, 1 and 2, so "Ban23" shows design 1.
    return (place + alternative) % 4;
}

std::optional<EnemyLook> familyLook(std::string_view name) {
    // Must come before the "B" test, or "Ban23" would be taken for a BigBubble. TinyBubble is not
    // returned for any name, so a caller has to ask for that look itself.
    if (name.starts_with("Ban")) return std::nullopt;
    if (name.starts_with("T")) return EnemyLook::Bubble;
    if (name.starts_with("M")) return EnemyLook::Drifter;
    if (name.starts_with("B")) return EnemyLook::BigBubble;
    if (name == "defaultEnemyTex") return EnemyLook::Unknown;
    return std::nullopt;
}

}  // namespace game
