#pragma once
/// @file Routes mouse, touch and typing to the UI elements: hit-testing from the
/// top of the drawing down, presses, drags, focus and text editing.
///
/// Back ends call the pointer and key functions whenever events arrive; the
/// world's canvas applies them in frame phase 1 (World::runFrame calls dispatch),
/// so buttons run their methods inside the frame like every other callback.

#include <glm/common.hpp>
#include <glm/vec2.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui.h"

namespace engine {

/// What a player did with the controls, for a sound to answer: the focus moved
/// to another control, a control was pressed, or a way back was taken.
enum class UiCue { Focus, Press, Back };

/// @brief The UI event router of one world: `World::canvas()`. Another one made
/// for the same world answers hit tests but is never dispatched.
class Canvas : public UiDispatch {
public:
    /// How far Left and Right move a focused slider.
    static constexpr float kSliderStep = 0.1f;

    explicit Canvas(World& world) : world_(world) {}
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    /// Pointer `pointer` (0 the mouse, others fingers) at a screen point.
    void pointerDown(int pointer, glm::vec2 screen);
    void pointerMove(int pointer, glm::vec2 screen);
    void pointerUp(int pointer, glm::vec2 screen);
    /// The mouse moved with no button held (for the hover look).
    void pointerHover(glm::vec2 screen);
    void textInput(std::string typed);
    void editKey(EditKey key);
    void navigate(NavKey key);
    /// The mouse wheel turned by `notches` (positive: away from the player).
    void wheel(float notches);
    /// @brief Frame phase 1: applies the events queued since the last frame, and
    /// when touches press, the frame's touches first.
    void dispatch() override;
    /// @brief Presses with the frame's touches as well as device events (headless
    /// runs, where touches come from the script driver): a touch that began
    /// presses, one that moved drags, one that ended releases, and one that began
    /// and ended between two frames is a tap.
    void setTouchesPress(bool on) { touchesPress_ = on; }
    bool touchesPress() const { return touchesPress_; }
    /// The touches that press (setTouchesPress) and where each was last seen: a
    /// replay starts from them, so its first frame presses as the game's did.
    const std::map<int, glm::vec2>& followedTouches() const { return followed_; }
    void restoreFollowedTouches(std::map<int, glm::vec2> touches) {
        followed_ = std::move(touches);
    }
    /// Events queued and not yet dispatched.
    const std::vector<InputEvent>& queued() const { return queue_; }
    /// Hears every event as it is queued; null for none.
    void setObserver(InputObserver* observer) { observer_ = observer; }

    /// @brief Live UI elements from the bottom of the drawing to the top: roots
    /// in the order they were made, each parent below its children, siblings in order.
    static std::vector<UiElement*> elements(const World& world);
    /// @brief The top element under a point that takes the pointer, or null.
    UiElement* hitTest(glm::vec2 screen) const;
    InputField* focused() const { return focus_.get(); }
    /// The control that Tab or the d-pad moved to (or a field a press focused).
    Component* selected() const;
    /// True while some pointer holds this element down (for the pressed look).
    bool pressed(const Component& element) const;
    /// True while the mouse rests over this control (for the hover look).
    bool hovered(const Component& element) const;
    /// True while a field wants typed text (the back end turns on text entry).
    bool wantsText() const { return focus_.get() != nullptr; }

    /// What the last dispatch did, in order (each frame's dispatch starts afresh).
    const std::vector<UiCue>& cues() const { return cues_; }

    /// The look every element is drawn with; a game installs its own.
    UiTheme& theme() { return theme_; }
    const UiTheme& theme() const { return theme_; }

private:
    struct Down {
        int pointer;
        glm::vec2 at;
    };
    struct Move {
        int pointer;
        glm::vec2 at;
    };
    struct Up {
        int pointer;
        glm::vec2 at;
    };
    struct Typed {
        std::string text;
    };
    struct Key {
        EditKey key;
    };
    struct Hover {
        glm::vec2 at;
    };
    struct Nav {
        NavKey key;
    };
    struct Wheel {
        float notches;
    };
    void queue(InputEvent event);
    /// Queues the pointer events that the frame's touches stand for.
    void followTouches(const std::vector<Touch>& touches);
    void flush();

    void apply(const Down& e);
    void apply(const Move& e);
    void apply(const Up& e);
    void apply(const Typed& e);
    void apply(const Key& e);
    void apply(const Hover& e);
    void apply(const Nav& e);
    void apply(const Wheel& e);
    void setFocus(InputField* field);
    /// Moves the keyboard and controller focus; a field takes typing with it.
    void select(Component* control);
    /// The live controls the focus can reach (those the pointer could press), in
    /// drawing order.
    std::vector<Component*> selectables() const;
    /// Tab and Shift+Tab: the next or previous control, in drawing order.
    void moveFocus(int step);
    /// The d-pad: the nearest control whose centre lies that way.
    void moveFocus(glm::vec2 direction);
    /// Enter or A on the focused control: a button presses, a list opens or closes.
    bool pressSelected();
    /// Enter: the first default button the pointer could press takes it.
    void pressDefault();
    /// Whether a press at the element's centre reaches it: nothing lies over
    /// it, such as an open panel's backdrop.
    bool reachable(UiElement& element) const;
    /// Escape or B: an open list closes, else the topmost live cancel button takes the press.
    void goBack();
    /// Runs a button's methods, logging what went wrong, and says so in the cues.
    void press(Button& button);
    Dropdown* openDropdown() const;

    struct Capture {
        Weak<Component> handler;
        glm::vec2 grab{0.0f};  ///< pointer position minus the element's, at the press
    };
    World& world_;
    std::vector<InputEvent> queue_;
    InputObserver* observer_ = nullptr;
    std::map<int, Capture> captures_;
    Weak<InputField> focus_;
    Weak<Component> selected_;
    std::optional<glm::vec2> hover_;
    std::map<int, glm::vec2> followed_;  ///< touches followTouches has pressed with
    bool touchesPress_ = false;
    UiTheme theme_;
    std::vector<UiCue> cues_;
};

}  // namespace engine
