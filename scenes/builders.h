#pragma once
/// The scenes' one set of builders: objects, colliders and looks in the world,
/// and canvas elements made from rows of layout tables. Canvas positions are
/// the element's centre in screen pixels (origin bottom left).

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/sys/graphics.h"
#include "platform/ui/ui.h"
#include "ui/theme.h"

namespace game {

/// Where full-screen panels sit and most titles are centred.
inline constexpr glm::vec2 kScreenCentre{engine::kScreenWidth / 2.0f, engine::kScreenHeight / 2.0f};

/// Which of the theme's colours a label, button or panel takes.
enum class Tone { Plain, Accent, Muted, Danger, Error, Success };

struct LabelLayout {
    const char* name;
    const char* text;
    glm::vec2 at;
    glm::vec2 size;
    int fontSize;
    Tone tone = Tone::Plain;
    engine::Text::Align align = engine::Text::Align::Center;
};

struct ImageLayout {
    const char* name;
    glm::vec2 at;
    glm::vec2 size;
    glm::vec4 color;
    float radius = 0.0f;
};

/// What Enter or Escape presses on a screen.
enum class Key { None, Default, Cancel };

struct ButtonLayout {
    const char* name;
    const char* text;
    glm::vec2 at;
    glm::vec2 size;
    /// The method of the builder's target that the press runs (none: unbound).
    const char* method = nullptr;
    Tone tone = Tone::Plain;
    Key key = Key::None;
};

// ---- the world ------------------------------------------------------------------------

engine::GameObject& object(engine::World& w, const std::string& name, glm::vec3 at = {},
                           engine::GameObject* parent = nullptr);
/// "Main Camera", ten units in front of the x-y plane, looking along +z.
engine::Camera& camera(engine::World& w);
engine::BoxCollider& box(engine::GameObject& o, glm::vec3 size, bool trigger = false,
                         glm::vec3 center = {});
/// Draws the object as a box of `size` world units with that material.
engine::Renderer& look(engine::GameObject& o, glm::vec2 size,
                       std::shared_ptr<engine::Material> material);
/// A material showing `picture`, tinted by `tint`.
std::shared_ptr<engine::Material> textured(const std::string& name,
                                           std::shared_ptr<engine::Texture> picture,
                                           glm::vec4 tint = {1.0f, 1.0f, 1.0f, 1.0f});
/// The same in a plain colour, with a material of its own named after the object.
engine::Renderer& look(engine::GameObject& o, glm::vec2 size, glm::vec4 color);

/// An advertisement banner at banner place `place` (1 to 4), `size` world units
/// in a dark frame: it shows the place's first downloaded alternative until its
/// `BannerHandler` draws one.
engine::GameObject& banner(engine::World& w, const std::string& name, int place, glm::vec3 at,
                           glm::vec2 size);

// ---- the canvas -----------------------------------------------------------------------

/// The theme's colour of a tone: on a button's face, or as a label's ink.
glm::vec4 toneColor(Tone tone, bool onButton = false);

/// A label in its tone. It never takes a press meant for what lies under it.
engine::Text& label(engine::World& w, const LabelLayout& layout,
                    engine::GameObject* parent = nullptr);
engine::Image& image(engine::World& w, const ImageLayout& layout,
                     engine::GameObject* parent = nullptr);
/// A button in its tone, answering to Enter or Escape as its key says, unbound.
engine::Button& button(engine::World& w, const ButtonLayout& layout,
                       engine::GameObject* parent = nullptr);
/// The same, bound to the layout's method of `target`.
engine::Button& button(engine::World& w, const ButtonLayout& layout, engine::Component& target,
                       engine::GameObject* parent = nullptr);

}  // namespace game
