#include "scenes/menu_look.h"

#include <fmt/format.h>

#include "platform/render/draw_list.h"
#include "platform/render/render.h"
#include "scenes/builders.h"

namespace game::menu {

namespace {

constexpr glm::vec4 kSky{0.06f, 0.07f, 0.12f, 1.0f};
constexpr glm::vec4 kHorizon{0.11f, 0.1f, 0.18f, 1.0f};
constexpr glm::vec4 kBuilding{0.035f, 0.04f, 0.07f, 1.0f};
constexpr glm::vec4 kWindow{0.98f, 0.8f, 0.42f, 0.85f};
constexpr glm::vec4 kDim{0.0f, 0.0f, 0.0f, 0.62f};
constexpr glm::vec4 kBox{0.12f, 0.14f, 0.2f, 0.98f};

/// The skyline, left to right: each building's width and height in pixels, and
/// the windows lit in it (a row and a column each, counted from its bottom left).
struct Building {
    float width, height;
    std::initializer_list<std::pair<int, int>> lit;
};
const Building kSkyline[] = {
    {70, 120, {{1, 1}, {3, 0}}},  {46, 80, {{0, 1}}},          {90, 170, {{2, 2}, {4, 1}, {5, 3}}},
    {54, 100, {{1, 0}}},          {80, 140, {{3, 2}, {1, 1}}}, {40, 60, {}},
    {100, 190, {{6, 1}, {2, 3}}}, {60, 110, {{2, 1}}},         {84, 150, {{4, 0}, {1, 2}}},
    {50, 90, {{0, 0}}},           {76, 130, {{3, 1}}},         {64, 105, {{2, 0}}},
};
constexpr float kWindowSize = 8.0f;
/// The camera's scale: half the screen's height shows 5 units.
constexpr float kPixelsPerUnit = engine::kScreenHeight / 10.0f;
constexpr float kWindowPitch = 18.0f;

engine::Image& rect(engine::World& world, const std::string& name, glm::vec2 at, glm::vec2 size,
                    glm::vec4 color, engine::GameObject* parent = nullptr) {
    auto& i = image(world, {name.c_str(), at, size, color}, parent);
    i.raycastTarget = false;
    return i;
}

}  // namespace

void backdrop(engine::World& world) {
    camera(world).background = kSky;
    // In the world, not on the canvas, so a screen's models stand in front of it.
    auto shape = [&](const std::string& name, glm::vec2 at, glm::vec2 size, glm::vec4 color,
                     float depth, engine::GameObject* parent = nullptr) -> engine::Renderer& {
        glm::vec2 inWorld = (at - kScreenCentre) / kPixelsPerUnit;
        if (parent) inWorld -= glm::vec2(parent->transform().localPosition);
        // A child's depth is in front of its parent.
        return look(object(world, name, {inWorld, depth}, parent), size / kPixelsPerUnit, color);
    };
    // The glow over the city, lighter towards the rooftops.
    for (int band = 0; band < 4; ++band) {
        float t = float(band) / 3.0f;
        shape(fmt::format("Horizon {}", band + 1), {kScreenCentre.x, 200.0f - 30.0f * float(band)},
              {engine::kScreenSize.x, 60.0f}, kSky + (kHorizon - kSky) * (0.4f + 0.6f * t),
              9.0f - 0.1f * band);
    }
    auto& moon =
        shape("Moon", {660.0f, 380.0f}, {150.0f, 150.0f}, {0.95f, 0.92f, 0.8f, 0.55f}, 8.0f);
    moon.sharedMaterial->mainTexture = engine::glowTexture();
    float x = 0.0f;
    int number = 0;
    for (const Building& b : kSkyline) {
        ++number;
        auto& body = shape(fmt::format("Building {}", number), {x + b.width / 2, b.height / 2},
                           {b.width, b.height}, kBuilding, 7.0f);
        for (auto [row, column] : b.lit)
            shape("Window", {x + 12.0f + column * kWindowPitch, 14.0f + row * kWindowPitch},
                  {kWindowSize, kWindowSize}, kWindow, -0.01f, &body.gameObject());
        x += b.width;
    }
}

engine::Text& label(engine::World& world, const std::string& name, const std::string& text,
                    glm::vec2 at, int fontSize, glm::vec2 size, engine::GameObject* parent,
                    glm::vec4 color, engine::Text::Align align) {
    auto& t = game::label(world, {name.c_str(), text.c_str(), at, size, fontSize}, parent);
    t.raycastTarget = false;
    t.color = color;
    t.align = align;
    return t;
}

void title(engine::World& world, const std::string& text, glm::vec2 at, int fontSize,
           engine::GameObject* parent) {
    const glm::vec2 size{760.0f, float(fontSize) * 1.5f};
    label(world, "Title Shadow", text, at + glm::vec2(3.0f, -3.0f), fontSize, size, parent,
          {0.0f, 0.0f, 0.0f, 0.6f});
    label(world, "Title", text, at, fontSize, size, parent, kInk);
}

engine::Button& button(engine::World& world, const std::string& name, const std::string& text,
                       glm::vec2 at, glm::vec2 size, engine::Component& target,
                       const std::string& method, engine::GameObject* parent, glm::vec4 color) {
    auto& b = game::button(world, {name.c_str(), text.c_str(), at, size}, &target, method, parent);
    b.color = color;
    return b;
}

engine::GameObject& panel(engine::World& world, const std::string& name, const std::string& heading,
                          glm::vec2 size) {
    auto& p = world.createObject(name);
    auto& dim = rect(world, name + " Backdrop", kScreenCentre, engine::kScreenSize, kDim, &p);
    dim.raycastTarget = true;  // the screen beneath takes no press while the panel is open
    rect(world, name + " Frame", kScreenCentre, size + glm::vec2(4.0f), kAccent, &p);
    rect(world, name + " Box", kScreenCentre, size, kBox, &p);
    title(world, heading, kScreenCentre + glm::vec2(0.0f, size.y / 2 - 30.0f), 28, &p);
    p.setActive(false);
    return p;
}

engine::Slider& slider(engine::World& world, const std::string& name, const std::string& caption,
                       glm::vec2 at, engine::GameObject* parent) {
    label(world, name + " Label", caption, {at.x - 250.0f, at.y}, 18, {200.0f, 28.0f}, parent, kInk,
          engine::Text::Align::Right);
    auto& s = world.createObject(name, parent).addComponent<engine::Slider>();
    s.size = {280.0f, 24.0f};
    s.color = kAccent;
    s.setScreenPosition(at);
    return s;
}

}  // namespace game::menu
