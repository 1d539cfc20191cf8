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
#include <string>
#include <vector>

#include "platform/ui.h"
#include "platform/world.h"

namespace engine {

/// @brief The UI event router of one world: `World::canvas()`. Another one made
/// for the same world answers hit tests but is never dispatched.
class Canvas {
public:
    explicit Canvas(World& world) : world_(world) {}
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    /// Pointer `pointer` (0 the mouse, others fingers) at a screen point.
    void pointerDown(int pointer, glm::vec2 screen);
    void pointerMove(int pointer, glm::vec2 screen);
    void pointerUp(int pointer, glm::vec2 screen);
    void textInput(std::string typed);
    void editKey(EditKey key);
    /// @brief Frame phase 1: applies the events queued since the last frame, and
    /// when touches press, the frame's touches first.
    void dispatch();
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
    /// True while some pointer holds this element down (for the pressed look).
    bool pressed(const Component& element) const;
    /// True while a field wants typed text (the back end turns on text entry).
    bool wantsText() const { return focus_.get() != nullptr; }

private:
    void queue(InputEvent event);
    /// Queues the pointer events that the frame's touches stand for.
    void followTouches(const std::vector<Touch>& touches);
    void flush();

    void down(int pointer, glm::vec2 at);
    void move(int pointer, glm::vec2 at);
    void up(int pointer, glm::vec2 at);
    void typed(const std::string& text);
    void edit(EditKey key);
    void setFocus(InputField* field);
    /// Tab and Shift+Tab: the next or previous live input field, in drawing order.
    void moveFocus(int step);
    /// Enter: the first live default button takes the press.
    void pressDefault();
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
    std::map<int, glm::vec2> followed_;  ///< touches followTouches has pressed with
    bool touchesPress_ = false;
};

}  // namespace engine
