#pragma once
/// @file Named axes and buttons, keyboard keys and touches, latched once per frame.
///
/// Back ends (keyboard, controllers, mouse, touch screen) and the script driver
/// write raw state at any time between frames; at the start of each frame the
/// state is latched, so "went down" and "went up" hold for exactly one frame, a
/// press and release between two frames still counts as both (a touch that
/// begins and ends between two frames begins in one and ends in the next), and
/// a value written during a frame is read from the next one on.
/// Screen positions are pixels of the 800 x 480 screen, origin at the bottom left.

#include <cstdint>
#include <glm/vec2.hpp>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

/// Editing keys a focused input field understands. Tab, Shift+Tab, Enter and
/// Escape also move between a screen's controls, press them and go back (the UI
/// dispatch applies them).
enum class EditKey { Backspace, Delete, Left, Right, Home, End, Enter, Escape, Tab, BackTab };

/// A game controller's way through a screen: the d-pad moves the focus to the
/// nearest control in its direction (or moves a focused slider or open list),
/// A presses the focused control, B presses the screen's cancel button.
enum class NavKey { Up, Down, Left, Right, Press, Back };

/// @brief One write of a back end to the input or to the UI dispatch: what a
/// replay keeps of a frame's input, and plays back through the same functions.
struct InputEvent {
    enum class Kind : std::uint8_t {
        Axis,         ///< `name`, `id` the source, `value`
        Button,       ///< `name`, `id` the source, `down`
        Key,          ///< `name`, `down`
        Touch,        ///< `id` the finger, `position`, `phase`
        PointerDown,  ///< `id` the pointer, `position` (UI dispatch)
        PointerMove,
        PointerUp,
        Text,          ///< `name` holds the typed text (UI dispatch)
        EditKey,       ///< `editKey` (UI dispatch)
        PointerHover,  ///< `position` of the mouse with no button held (UI dispatch)
        Navigate,      ///< `navKey` (UI dispatch)
        Wheel,         ///< `value` the notches the wheel turned (UI dispatch)
    };
    Kind kind = Kind::Axis;
    std::string name;
    int id = 0;
    float value = 0.0f;
    bool down = false;
    glm::vec2 position{0.0f};
    TouchPhase phase = TouchPhase::Began;
    EditKey editKey = EditKey::Enter;
    NavKey navKey = NavKey::Press;
    bool operator==(const InputEvent&) const = default;

    static InputEvent axis(std::string name, float value, int source);
    static InputEvent button(std::string name, bool down, int source);
    static InputEvent key(std::string name, bool down);
    static InputEvent touch(int finger, glm::vec2 at, TouchPhase phase);
    /// PointerDown, PointerMove, PointerUp or PointerHover.
    static InputEvent pointer(Kind kind, int pointer, glm::vec2 at);
    static InputEvent text(std::string typed);
    static InputEvent edit(EditKey key);
    static InputEvent navigate(NavKey key);
    static InputEvent wheel(float notches);
};

/// @brief Hears every write to the input and the UI dispatch as it is made (a
/// replay recording).
class InputObserver {
public:
    virtual ~InputObserver() = default;
    virtual void observe(const InputEvent& event) = 0;
};

class Input {
public:
    // ---- what behaviours read -------------------------------------------------
    float axis(std::string_view name) const;
    bool button(std::string_view name) const;      ///< held this frame
    bool buttonDown(std::string_view name) const;  ///< went down this frame
    bool buttonUp(std::string_view name) const;    ///< went up this frame
    bool key(std::string_view name) const;
    bool keyDown(std::string_view name) const;
    bool keyUp(std::string_view name) const;
    const std::vector<Touch>& touches() const { return touches_; }

    // ---- what back ends write ---------------------------------------------------
    /// `source` tells devices apart: an axis reads the value of largest size over
    /// its sources, a button is held while any source holds it.
    void setAxis(std::string_view name, float value, int source = 0);
    void setButton(std::string_view name, bool down, int source = 0);
    void setKey(std::string_view name, bool down);
    void touch(int fingerId, glm::vec2 position, TouchPhase phase);
    void clear();

    /// Frame phase 1: latch the raw state for this frame.
    void beginFrame();

    /// @brief The state written and not yet latched, all the next latch reads:
    /// a replay starts from it.
    struct Raw {
        struct Switch {
            std::map<int, bool> sources;
            int downs = 0;  ///< presses since the last latch
            int ups = 0;
            bool operator==(const Switch&) const = default;
        };
        struct Finger {
            glm::vec2 position{0.0f};
            TouchPhase phase = TouchPhase::Began;
            bool fresh = false;  ///< changed since the last latch
            /// Began since the last latch and `phase` (ended or canceled) since:
            /// the next latch sees it begin, the one after sees it end.
            bool tapped = false;
            bool operator==(const Finger&) const = default;
        };
        std::map<std::string, std::map<int, float>, std::less<>> axes;
        std::map<std::string, Switch, std::less<>> buttons;
        std::map<std::string, Switch, std::less<>> keys;
        std::map<int, Finger> touches;
        bool operator==(const Raw&) const = default;
    };
    const Raw& raw() const { return raw_; }
    /// Takes over raw state as the next latch will read it (what was latched stays).
    void restoreRaw(Raw raw) { raw_ = std::move(raw); }
    /// Null for none; the observer must outlive its turn.
    void setObserver(InputObserver* observer) { observer_ = observer; }

private:
    struct Latched {
        bool held = false;
        bool wentDown = false;
        bool wentUp = false;
    };
    static void press(Raw::Switch& s, bool down, int source);
    static Latched latch(Raw::Switch& s);
    static const Latched* find(const std::map<std::string, Latched, std::less<>>& map,
                               std::string_view name);

    Raw raw_;
    std::map<std::string, float, std::less<>> axes_;
    std::map<std::string, Latched, std::less<>> buttons_;
    std::map<std::string, Latched, std::less<>> keys_;
    std::vector<Touch> touches_;
    InputObserver* observer_ = nullptr;
};

}  // namespace engine
