#pragma once
/// @file Named axes and buttons, keyboard keys and touches, latched once per frame.
///
/// Back ends (keyboard, controllers, mouse, touch screen) and the script driver
/// write raw state at any time between frames; at the start of each frame the
/// state is latched, so "went down" and "went up" hold for exactly one frame and
/// a press and release between two frames still counts as both.
/// Screen positions are pixels of the 800 x 480 screen, origin at the bottom left.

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

private:
    struct Switch {
        std::map<int, bool> sources;
        int downs = 0;
        int ups = 0;
        bool held = false;
        bool wentDown = false;
        bool wentUp = false;
    };
    static void press(Switch& s, bool down, int source);
    static void latch(Switch& s);
    const Switch* find(const std::map<std::string, Switch, std::less<>>& map,
                       std::string_view name) const;

    std::map<std::string, std::map<int, float>, std::less<>> axes_;
    std::map<std::string, Switch, std::less<>> buttons_;
    std::map<std::string, Switch, std::less<>> keys_;
    struct RawTouch {
        glm::vec2 position;
        TouchPhase phase;
        bool fresh;  ///< changed since the last latch
    };
    std::map<int, RawTouch> rawTouches_;
    std::vector<Touch> touches_;
};

}  // namespace engine
