#pragma once
/// The look the menu screens share: the night-city backdrop, titles, buttons in
/// two weights, and panels that open over a screen with their own way back.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace game::menu {

inline constexpr glm::vec4 kAccent{0.95f, 0.64f, 0.22f, 1.0f};  ///< the main action
inline constexpr glm::vec4 kPlain{0.72f, 0.76f, 0.84f, 1.0f};   ///< every other button
inline constexpr glm::vec4 kInk{0.93f, 0.94f, 0.97f, 1.0f};     ///< text on the backdrop
inline constexpr glm::vec4 kMuted{0.62f, 0.66f, 0.75f, 1.0f};   ///< captions and hints

/// The camera, the sky, a moon and the skyline at the bottom of the screen.
void backdrop(engine::World& world);

/// A label that never takes a press meant for what lies under it.
engine::Text& label(engine::World& world, const std::string& name, const std::string& text,
                    glm::vec2 at, int fontSize, glm::vec2 size,
                    engine::GameObject* parent = nullptr, glm::vec4 color = kInk,
                    engine::Text::Align align = engine::Text::Align::Center);

/// The screen's title, with a shadow under it.
void title(engine::World& world, const std::string& text, glm::vec2 at, int fontSize = 40,
           engine::GameObject* parent = nullptr);

/// A button bound to `method` of `target`.
engine::Button& button(engine::World& world, const std::string& name, const std::string& text,
                       glm::vec2 at, glm::vec2 size, engine::Component& target,
                       const std::string& method, engine::GameObject* parent = nullptr,
                       glm::vec4 color = kPlain);

/// A panel that opens over the screen, hidden at first: a backdrop that keeps the
/// pointer (and so the focus) off the screen beneath, a framed box of `size`
/// around the centre, and its title. Its elements are made as its children.
engine::GameObject& panel(engine::World& world, const std::string& name, const std::string& heading,
                          glm::vec2 size);

/// A slider with its caption to the left.
engine::Slider& slider(engine::World& world, const std::string& name, const std::string& caption,
                       glm::vec2 at, engine::GameObject* parent);

}  // namespace game::menu
