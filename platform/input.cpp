/*
 * Writers put raw values into maps, and beginFrame turns switches and touches into the view that
 * readers get for the frame. Axes skip that step: a value from setAxis is visible to the next axis
 * call at once. Buttons and keys share one mechanism, in which press counts changes as they come
 * in and latch turns the counts into flags.
 */
#include "platform/input.h"

#include <cmath>

namespace engine {

float Input::axis(std::string_view name) const {
    auto it = axes_.find(name);
    if (it == axes_.end()) return 0.0f;
    float best = 0.0f;
    // The strict comparison lets the lowest source number win a tie: -0.5 from source 0 and 0.5
    // from source 1 read as -0.5.
    for (auto [source, value] : it->second)
        if (std::fabs(value) > std::fabs(best)) best = value;
    return best;
}

// Looks up without inserting, so a name that was never written gives null, which the readers below
// turn into false.
const Input::Switch* Input::find(const std::map<std::string, Switch, std::less<>>& map,
                                 std::string_view name) const {
    auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
}

bool Input::button(std::string_view name) const {
    auto* s = find(buttons_, name);
    return s && s->held;
}
bool Input::buttonDown(std::string_view name) const {
    auto* s = find(buttons_, name);
    return s && s->wentDown;
}
bool Input::buttonUp(std::string_view name) const {
    auto* s = find(buttons_, name);
    return s && s->wentUp;
}
bool Input::key(std::string_view name) const {
    auto* s = find(keys_, name);
    return s && s->held;
}
bool Input::keyDown(std::string_view name) const {
    auto* s = find(keys_, name);
    return s && s->wentDown;
}
bool Input::keyUp(std::string_view name) const {
    auto* s = find(keys_, name);
    return s && s->wentUp;
}

void Input::setAxis(std::string_view name, float value, int source) {
    auto it = axes_.find(name);
    if (it == axes_.end()) it = axes_.emplace(std::string(name), std::map<int, float>{}).first;
    // The value stays until the same source writes again, so a device has to write 0 to let go of
    // an axis.
    it->second[source] = value;
}

// Counts changes of the combined state, not of one source: a second device pressing a held button
// adds no down, and releasing one of the two adds no up. Down, up, down between two frames gives
// downs 2 and ups 1, which latch turns into wentDown, wentUp and held all true.
void Input::press(Switch& s, bool down, int source) {
    bool wasHeld = false;
    for (auto [src, held] : s.sources) wasHeld = wasHeld || held;
    s.sources[source] = down;
    bool nowHeld = false;
    for (auto [src, held] : s.sources) nowHeld = nowHeld || held;
    if (!wasHeld && nowHeld) ++s.downs;
    if (wasHeld && !nowHeld) ++s.ups;
}

void Input::latch(Switch& s) {
    bool held = false;
    for (auto [src, h] : s.sources) held = held || h;
    s.wentDown = s.downs > 0;
    s.wentUp = s.ups > 0;
    s.held = held;
    // Without this reset the same press would be reported again in the next frame.
    s.downs = s.ups = 0;
}

void Input::setButton(std::string_view name, bool down, int source) {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) it = buttons_.emplace(std::string(name), Switch{}).first;
    press(it->second, down, source);
}

void Input::setKey(std::string_view name, bool down) {
    auto it = keys_.find(name);
    if (it == keys_.end()) it = keys_.emplace(std::string(name), Switch{}).first;
    press(it->second, down, 0);
}

void Input::touch(int fingerId, glm::vec2 position, TouchPhase phase) {
    auto it = rawTouches_.find(fingerId);
    if (it != rawTouches_.end() && it->second.fresh && it->second.phase == TouchPhase::Began &&
        phase != TouchPhase::Ended && phase != TouchPhase::Canceled) {
        // Moving before the first frame saw the touch: it still begins there.
        it->second.position = position;
        return;
    }
    rawTouches_[fingerId] = {position, phase, true};
}

// Pending presses go as well, and a held button simply reads as not held, without a buttonUp. If
// its device reports it down again, that counts as a new press.
void Input::clear() {
    axes_.clear();
    buttons_.clear();
    keys_.clear();
    rawTouches_.clear();
    touches_.clear();
}

void Input::beginFrame() {
    for (auto& [name, s] : buttons_) latch(s);
    for (auto& [name, s] : keys_) latch(s);
    touches_.clear();
    for (auto it = rawTouches_.begin(); it != rawTouches_.end();) {
        RawTouch& t = it->second;
        bool over = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        if (!t.fresh) {
            if (over) {
                it = rawTouches_.erase(it);
                continue;
            }
            t.phase = TouchPhase::Stationary;
        }
        touches_.push_back({it->first, t.position, t.phase});
        t.fresh = false;
        ++it;
    }
}

}  // namespace engine
