#pragma once
/// What the menu screens are built from, all in the theme's look (ui/theme.h)
/// and from layout tables like every other screen's: the living night city
/// behind them, the logo, titles, cards, the controls with their captions, and
/// panels that open over a screen with their own way back.

#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "scenes/builders.h"

namespace game::menu {

/// The camera and the night city behind a menu screen, alive: drifting
/// skylines, windows, the moon's glow and an enemy falling now and then; or
/// standing still behind a screen whose own figures should hold the eye.
enum class City { Alive, Still };
void backdrop(engine::World& world, City city = City::Alive);

/// A screen's builder whose screen comes up out of the dark as it opens.
engine::SceneBuilder comingIn(engine::SceneBuilder build);

/// The drawn logo, centred at `at`, `scale` times its own size.
engine::Image& logo(engine::World& world, glm::vec2 at, float scale = 1.0f,
                    engine::GameObject* parent = nullptr);

/// A title with a shadow under it (named after it, with " Shadow").
void title(engine::World& world, const LabelLayout& layout, engine::GameObject* parent = nullptr);

struct CardLayout {
    const char* name;
    glm::vec2 at;
    glm::vec2 size;
};
/// A framed card on the screen that a group of controls stands on.
engine::Panel& card(engine::World& world, const CardLayout& layout,
                    engine::GameObject* parent = nullptr);

struct PanelLayout {
    const char* name;
    const char* heading;
    glm::vec2 size;
    glm::vec2 at = kScreenCentre;
};
/// A panel that opens over the screen, hidden at first: the dim that keeps the
/// pointer (and so the focus) off the screen beneath, the card with its heading
/// at the top, coming and going as the theme's motion says. Its elements are
/// made as its children.
engine::GameObject& panel(engine::World& world, const PanelLayout& layout);
/// The top of the panel's card, less its heading: where its contents begin.
float contentTop(const PanelLayout& layout);

/// A caption and the control it names. The caption stands above the control,
/// or at its left when `captionWidth` is not 0; the control is `width` wide and
/// the theme's target high.
struct ControlLayout {
    const char* name;
    const char* caption;
    glm::vec2 at;  ///< the control's centre
    float width;
    float captionWidth = 0.0f;
};
engine::InputField& field(engine::World& world, const ControlLayout& layout, bool masked = false,
                          engine::GameObject* parent = nullptr);
engine::Dropdown& dropdown(engine::World& world, const ControlLayout& layout,
                           std::vector<std::string> options, engine::GameObject* parent = nullptr);
/// A slider with its value, in per cent, at its right.
engine::Slider& slider(engine::World& world, const ControlLayout& layout,
                       engine::GameObject* parent = nullptr);
/// The caption of a control, as `field` and the others place it.
engine::Text& caption(engine::World& world, const ControlLayout& layout,
                      engine::GameObject* parent = nullptr);

/// A long text in its box that scrolls by pointer, wheel, keys and d-pad, as
/// the information page and the credits show theirs.
engine::Text& scrollingText(engine::World& world, const LabelLayout& layout,
                            engine::GameObject* parent = nullptr);

/// A panel holding a long text that scrolls, and its way back: the terms, the
/// credits and the information page. The text's object is the panel's name and
/// "Text".
struct TextPanel {
    engine::GameObject& panel;
    engine::Text& text;
};
TextPanel textPanel(engine::World& world, const PanelLayout& layout, const std::string& text,
                    const ButtonLayout& close, engine::Component& target);

}  // namespace game::menu
