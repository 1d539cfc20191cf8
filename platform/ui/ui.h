#pragma once
/// @file UI canvas elements. An element's object position is its centre in the
/// pixels of the 800 x 480 screen (origin bottom left); `size` is its extent.
/// The front end draws them over the world and routes mouse and touch to them;
/// the script driver presses, types, selects and slides them directly.

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace engine {

class Texture;

/// Common part of every canvas element.
class UiElement : public Component {
    VARNHOLT_ABSTRACT_COMPONENT(UiElement, Component)
    glm::vec2 size{160.0f, 40.0f};
    /// How far beyond its size each way it still takes the pointer: a control
    /// drawn clear of a screen's corner can answer a finger that reaches into it.
    glm::vec2 reach{0.0f};
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    /// Screen position of the element's centre (its object's x and y).
    glm::vec2 screenPosition() const;
    void setScreenPosition(glm::vec2 position);
    bool contains(glm::vec2 screenPoint) const;
    /// Takes mouse and touch: an element under the pointer hides what lies below it.
    bool raycastTarget = true;
    /// A control that Tab and the controller's d-pad move the focus to.
    bool navigable = true;
    /// Drawn (and hit) above every element that is not, whatever the age of its
    /// object: for notices on the persistent object that must show over any scene.
    bool overlay = false;
};

/// A text label.
class Text : public UiElement {
    VARNHOLT_COMPONENT(Text, UiElement)
    std::string text;
    int fontSize = 20;
    enum class Align { Left, Center, Right } align = Align::Center;
    static void describe(Describer<Text>& d) {
        d.field("text", &Text::text).field("fontSize", &Text::fontSize);
    }
};

/// @brief How tall `text` stands in pixels when wrapped at `wrapWidth`, as the
/// world's presenter draws it; without one that can say, the height is
/// estimated from the font size.
int measureTextHeight(const World& world, const std::string& text, int pixelSize, int wrapWidth);

/// Lets the text of the label on its object scroll within the label's box: the
/// pointer drags it, the mouse wheel turns it, and Up and Down move it while it
/// has the focus. Give it the label's size.
class ScrollView : public UiElement {
    VARNHOLT_COMPONENT(ScrollView, UiElement)
    float scroll = 0.0f;  ///< pixels of the text above the box's top edge
    float step = 40.0f;   ///< one press of Up or Down, one notch of the wheel
    static void describe(Describer<ScrollView>& d) {
        d.field("scroll", &ScrollView::scroll).property("maxScroll", &ScrollView::maxScroll);
    }
    /// How far the text can move: its height less the box's, at least 0.
    float maxScroll() const;
    /// Moves the text up by `pixels` (down when negative), within its bounds.
    void scrollBy(float pixels) { scroll = scrolledBy(pixels); }
    /// Where `scrollBy(pixels)` would leave `scroll`.
    float scrolledBy(float pixels) const;
};

/// A coloured image (or one with a texture).
class Image : public UiElement {
    VARNHOLT_COMPONENT(Image, UiElement)
    std::shared_ptr<Texture> sprite;
    float radius = 0.0f;  ///< its corners' radius in pixels; 0 square
    static void describe(Describer<Image>& d) { d.field("color", &Image::color); }
};

/// A panel or card: a face with rounded corners, a frame and a shadow under it,
/// drawn as the canvas's theme says. It takes the pointer like an image does.
class Panel : public UiElement {
    VARNHOLT_COMPONENT(Panel, UiElement)
    bool framed = true;
    bool shadow = true;
    static void describe(Describer<Panel>& d) { d.field("color", &Panel::color); }
};

/// Makes what its object holds come and go as the theme's motion says: a
/// `Panel` fades and rises into place when its object is shown and fades out when
/// it is hidden; a `Veil` (a cover over a screen that has just been built) fades
/// away from the moment it is made. Only the drawing changes: every control
/// answers from the first frame.
class Transition : public Component {
    VARNHOLT_COMPONENT(Transition, Component)
    enum class Kind { Panel, Veil } kind = Kind::Panel;
    bool rise = true;        ///< a panel rises into place as it fades in (its dim does not)
    double shownAt = -1.0;   ///< unscaled time; -1 never
    double hiddenAt = -1.0;  ///< unscaled time of a hide after the object was seen
    void onEnable() override;
    void onDisable() override;
    /// How far the coming in has gone at unscaled time `now`, 0 to 1 (eased).
    float in(double now, float seconds) const;
    /// How much of the going out is left at `now`, 1 to 0; 0 once it has gone.
    float out(double now, float seconds) const;

private:
    std::uint64_t shownFrame_ = 0;
};

/// Shows the number in its object's label counting up from 0 each time the
/// object is shown; the label's text itself always holds the whole number.
class CountUp : public Component {
    VARNHOLT_COMPONENT(CountUp, Component)
    double shownAt = -1.0;
    void onEnable() override;
    /// The label's text as it shows at `now`, counting for `seconds`.
    std::string shown(const std::string& text, double now, float seconds) const;
};

/// An image whose texture the game sets (portraits).
class RawImage : public UiElement {
    VARNHOLT_COMPONENT(RawImage, UiElement)
    std::shared_ptr<Texture> texture;
};

/// A button bound to a public no-argument method of a behaviour.
class Button : public UiElement {
    VARNHOLT_COMPONENT(Button, UiElement)
    Weak<Component> target;
    std::string method;
    bool interactable = true;
    /// The screen's main button: Enter presses it.
    bool isDefault = false;
    /// The screen's way back (Back, Close, Cancel): Escape and the controller's
    /// B press it.
    bool isCancel = false;
    std::string label;
    static void describe(Describer<Button>& d) {
        d.field("method", &Button::method)
            .field("interactable", &Button::interactable)
            .field("label", &Button::label);
    }
    /// Runs the bound method, then the further ones. Returns an error text,
    /// empty on success.
    std::string press();
    void bind(Component& behaviour, std::string methodName) {
        target = &behaviour;
        method = std::move(methodName);
    }
    /// Another method the press runs after the bound one, in the order added.
    void bindThen(Component& behaviour, std::string methodName) {
        then.push_back({&behaviour, std::move(methodName)});
    }

private:
    struct Call {
        Weak<Component> target;
        std::string method;
    };
    std::string call(const Call& c);
    std::vector<Call> then;
};

/// A text input field.
class InputField : public UiElement {
    VARNHOLT_COMPONENT(InputField, UiElement)
    std::string text;
    std::string placeholder;
    bool password = false;     ///< shown masked
    int characterLimit = 0;    ///< 0: no limit
    std::string_view refused;  ///< characters that typing does not enter (ASCII, static text)
    bool focused = false;
    std::size_t caret = 0;  ///< byte offset in `text`
    static void describe(Describer<InputField>& d) {
        d.field("text", &InputField::text).field("password", &InputField::password);
    }
    /// Replaces the text (cut to `characterLimit` characters) and puts the caret at its end.
    void setText(std::string value);

    // Editing as the keyboard does it. The caret moves over whole UTF-8 characters.
    /// @brief Inserts typed text at the caret; control characters and `refused`
    /// ones are dropped and the text stops growing at `characterLimit` characters.
    void insert(std::string_view typed);
    void backspace();      ///< removes the character before the caret
    void deleteForward();  ///< removes the character after the caret
    void moveLeft();
    void moveRight();
    void home();
    void end();
    /// @brief What the field shows: the text, or one "*" a character when masked.
    std::string displayText() const;
    /// @brief The caret's position in characters of `displayText`.
    std::size_t caretCharacters() const;
};

/// A choice list (drop-down).
class Dropdown : public UiElement {
    VARNHOLT_COMPONENT(Dropdown, UiElement)
    std::vector<std::string> options;
    int value = 0;
    bool expanded = false;
    /// How many times the player chose an entry. A choice of the entry already
    /// shown leaves `value` as it was, and only this tells it happened.
    unsigned choices = 0;
    static void describe(Describer<Dropdown>& d) {
        d.field("value", &Dropdown::value).field("options", &Dropdown::options);
    }
    /// Selects an entry; an index outside the list is refused (returns false).
    bool select(int index);
    /// The player's choice (a press, a key, a script's `select`): selects the
    /// entry and counts the choice, the entry already shown included.
    bool choose(int index);
    /// @brief Centre of entry `index` of the opened list, which hangs below the box.
    glm::vec2 optionCentre(int index) const;
    /// @brief The entry of the opened list under a screen point, or -1.
    int optionAt(glm::vec2 screenPoint) const;
};

/// A slider from 0 to 1.
class Slider : public UiElement {
    VARNHOLT_COMPONENT(Slider, UiElement)
    float value = 0.0f;
    static void describe(Describer<Slider>& d) { d.field("value", &Slider::value); }
    void setValue(float v);
    /// @brief Sets the value from a pointer's x across the slider's width.
    void setFromScreen(glm::vec2 screenPoint);
};

/// Lets the pointer move its image within `range` pixels of where it rests, as
/// the thumb of an on-screen movement pad; on release it springs back.
class Draggable : public Component {
    VARNHOLT_COMPONENT(Draggable, Component)
    glm::vec2 range{50.0f, 0.0f};
    bool returnOnRelease = true;
    bool dragging = false;
    glm::vec2 rest{0.0f};  ///< where the image was when the drag began
    static void describe(Describer<Draggable>& d) {
        d.field("range", &Draggable::range).field("dragging", &Draggable::dragging);
    }
};

}  // namespace engine
