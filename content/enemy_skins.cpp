#include "content/enemy_skins.h"

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "platform/paint.h"

namespace game {

namespace {

using engine::Painter;
using glm::vec2;

constexpr float kTau = 6.2831853f;

std::shared_ptr<engine::Texture> painted(std::string name, int width, int height,
                                         const std::function<void(Painter&)>& paint) {
    auto texture = std::make_shared<engine::Texture>(width, height, std::move(name));
    Painter p(*texture);
    // Clearing to zero alpha keeps the canvas see-through wherever the look paints nothing, such
    // as the corners around a round body.
    p.fill({0, 0, 0, 0});
    paint(p);
    return texture;
}

}  // namespace

std::shared_ptr<engine::Texture> paintEnemySkin(EnemyLook look, std::string name) {
    switch (look) {
        case EnemyLook::Bubble:
            return painted(std::move(name), 64, 64, [](Painter& p) {
                // The dark disc shows as a rim around the lighter one, which is smaller and sits 2
                // pixels higher: 1 pixel of rim at the top (3 to 4), 5 at the bottom (56 to 61).
                p.circle({32, 32}, 29, {0.55f, 0.08f, 0.1f, 1});
                p.circle({32, 30}, 26, {0.86f, 0.2f, 0.17f, 1});
                p.circle({24, 20}, 8, {1, 0.55f, 0.5f, 0.6f});
                for (float x : {22.0f, 42.0f}) {
                    p.circle({x, 30}, 7, {1, 1, 1, 1});
                    p.circle({x + 1.5f, 31}, 3.2f, {0.08f, 0.05f, 0.08f, 1});
                }
                p.line({14, 20}, {28, 25}, 3, {0.3f, 0.03f, 0.05f, 1});
                p.line({50, 20}, {36, 25}, 3, {0.3f, 0.03f, 0.05f, 1});
                p.line({24, 46}, {40, 46}, 3, {0.3f, 0.03f, 0.05f, 1});
            });
        case EnemyLook::TinyBubble:
            return painted(std::move(name), 48, 48, [](Painter& p) {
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
            return painted(std::move(name), 96, 96, [](Painter& p) {
                std::vector<vec2> spikes;
                for (int i = 0; i < 24; ++i) {
                    float a = float(i) / 24.0f * kTau;
                    // Even points are tips and odd ones valleys, so 24 points make 12 spikes. The
                    // count must stay even for the last point, a valley, to meet the first tip.
                    // Tips reach 48 + 47 = 95, just inside the 96-pixel canvas.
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
            return painted(std::move(name), 64, 64, [](Painter& p) {
                p.circle({32, 32}, 29, {0.25f, 0.22f, 0.32f, 1});
                p.circle({32, 30}, 26, {0.45f, 0.42f, 0.55f, 1});
                p.circle({32, 28}, 10, {1, 1, 1, 1});
                p.circle({32, 29}, 5, {0.1f, 0.08f, 0.12f, 1});
            });
        // Leaves the switch for the painting below it, which also gives the function a return
        // value on every path.
        case EnemyLook::Drifter:
            break;
    }
    return painted(std::move(name), 64, 64, [](Painter& p) {
        // A flying drone: wings, a hull, the dome and its gun's eye.
        p.polygon({{2, 36}, {20, 28}, {20, 44}}, {0.15f, 0.4f, 0.2f, 1});
        p.polygon({{62, 36}, {44, 28}, {44, 44}}, {0.15f, 0.4f, 0.2f, 1});
        // The hull spans x 10 to 54 and hides the wings' inner edges at 20 and 44, so it has to
        // come after them.
        p.ellipse({32, 38}, {22, 12}, {0.2f, 0.55f, 0.28f, 1});
        p.ellipse({32, 35}, {20, 8}, {0.35f, 0.75f, 0.4f, 1});
        p.ellipse({32, 26}, {11, 9}, {0.65f, 0.9f, 0.95f, 0.9f});
        p.circle({28, 23}, 3, {1, 1, 1, 0.8f});
        p.circle({32, 44}, 5, {0.2f, 0.05f, 0.05f, 1});
        p.circle({32, 44}, 3, {1, 0.2f, 0.3f, 1});
        for (float x : {16.0f, 48.0f}) p.circle({x, 46}, 2.5f, {1, 0.9f, 0.4f, 1});
    });
}

std::optional<EnemyLook> familyLook(std::string_view name) {
    // Must precede the "B" test, or "Ban11" would come out as a big bubble.
    if (name.starts_with("Ban")) return std::nullopt;
    if (name.starts_with("T")) return EnemyLook::Bubble;
    if (name.starts_with("M")) return EnemyLook::Drifter;
    if (name.starts_with("B")) return EnemyLook::BigBubble;
    if (name == "defaultEnemyTex") return EnemyLook::Unknown;
    return std::nullopt;
}

}  // namespace game
