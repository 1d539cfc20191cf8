/*
 * Collects input written at any time between frames and turns it into a state that stays fixed
 * until the next latch. The setters and `touch` report each write to the observer, if one is set,
 * and then change `raw_`. `beginFrame` reads `raw_` and fills the latched maps and the touch list,
 * which the query methods read, so a write shows up after the next `beginFrame`. The `InputEvent`
 * factories build the records passed to the observer, each filling the fields its kind uses and
 * leaving the rest at their defaults.
 */
#include "platform/input/input.h"

#include <cmath>
#include <utility>

namespace engine {

InputEvent InputEvent::axis(std::string name, float value, int source) {
    InputEvent e;
    e.kind = Kind::Axis;
    e.name = std::move(name);
    e.value = value;
    e.id = source;
    return e;
}

// Built on `key`, which fills the name and the down flag; the kind must then be overwritten, or
// the event would pass for a keyboard key.
InputEvent InputEvent::button(std::string name, bool down, int source) {
    InputEvent e = key(std::move(name), down);
    e.kind = Kind::Button;
    e.id = source;
    return e;
}

InputEvent InputEvent::key(std::string name, bool down) {
    InputEvent e;
    e.kind = Kind::Key;
    e.name = std::move(name);
    e.down = down;
    return e;
}

InputEvent InputEvent::touch(int finger, glm::vec2 at, TouchPhase phase) {
    InputEvent e = pointer(Kind::Touch, finger, at);
    e.phase = phase;
    return e;
}

InputEvent InputEvent::pointer(Kind kind, int pointer, glm::vec2 at) {
    InputEvent e;
    e.kind = kind;
    e.id = pointer;
    e.position = at;
    return e;
}

InputEvent InputEvent::text(std::string typed) {
    InputEvent e;
    e.kind = Kind::Text;
    e.name = std::move(typed);
    return e;
}

InputEvent InputEvent::edit(EditKey key) {
    InputEvent e;
    e.kind = Kind::EditKey;
    e.editKey = key;
    return e;
}

InputEvent InputEvent::navigate(NavKey key) {
    InputEvent e;
    e.kind = Kind::Navigate;
    e.navKey = key;
    return e;
}

InputEvent InputEvent::wheel(float notches) {
    InputEvent e;
    e.kind = Kind::Wheel;
    e.value = notches;
    return e;
}

float Input::axis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

// Null means the name has not been latched since the start or the last `clear`; the queries then
// answer false, as for a button at rest.
const Input::Latched* Input::find(const std::map<std::string, Latched, std::less<>>& map,
                                  std::string_view name) {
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

// The value stays stored for its source until that source writes again, so a device has to write 0
// to let go of the axis.
void Input::setAxis(std::string_view name, float value, int source) {
    if (observer_) observer_->observe(InputEvent::axis(std::string(name), value, source));
    auto it = raw_.axes.find(name);
    if (it == raw_.axes.end())
        it = raw_.axes.emplace(std::string(name), std::map<int, float>{}).first;
    it->second[source] = value;
}

// Counts changes of the combined state, not of each source. If source 0 goes down, source 1 goes
// down, then 0 and 1 go up, the result is one down and one up. Repeating a state that already
// holds counts nothing.
void Input::press(Raw::Switch& s, bool down, int source) {
    bool wasHeld = false;
    for (auto [src, held] : s.sources) wasHeld = wasHeld || held;
    s.sources[source] = down;
    bool nowHeld = false;
    for (auto [src, held] : s.sources) nowHeld = nowHeld || held;
    if (!wasHeld && nowHeld) ++s.downs;
    if (wasHeld && !nowHeld) ++s.ups;
}

// Resetting the counters limits an edge to one frame, while `held` is worked out again from the
// sources. A press and release between two latches leaves downs = 1 and ups = 1, so both edges are
// true and `held` is false.
Input::Latched Input::latch(Raw::Switch& s) {
    Latched out;
    for (auto [src, h] : s.sources) out.held = out.held || h;
    out.wentDown = s.downs > 0;
    out.wentUp = s.ups > 0;
    s.downs = s.ups = 0;
    return out;
}

void Input::setButton(std::string_view name, bool down, int source) {
    if (observer_) observer_->observe(InputEvent::button(std::string(name), down, source));
    auto it = raw_.buttons.find(name);
    if (it == raw_.buttons.end()) it = raw_.buttons.emplace(std::string(name), Raw::Switch{}).first;
    press(it->second, down, source);
}

void Input::setKey(std::string_view name, bool down) {
    if (observer_) observer_->observe(InputEvent::key(std::string(name), down));
    auto it = raw_.keys.find(name);
    if (it == raw_.keys.end()) it = raw_.keys.emplace(std::string(name), Raw::Switch{}).first;
    press(it->second, down, 0);
}

void Input::touch(int fingerId, glm::vec2 position, TouchPhase phase) {
    if (observer_) observer_->observe(InputEvent::touch(fingerId, position, phase));
    const bool over = phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
    auto it = raw_.touches.find(fingerId);
    // Until a latch has reported the beginning, a move may change the position but not the phase,
    // or the frame would never see `Began`.
    if (it != raw_.touches.end() && it->second.fresh && it->second.phase == TouchPhase::Began) {
        Raw::Finger& t = it->second;
        t.position = position;
        // Moving before the first frame saw the touch: it still begins there. A
        // tap shorter than a frame (the commonest shot on a phone, and a quick
        // click) still begins, and ends a frame later.
        if (over) {
            t.phase = phase;
            t.tapped = true;
        }
        return;
    }
    raw_.touches[fingerId] = {position, phase, true, false};
}

// The observer stays set and is not told of the clearing.
void Input::clear() {
    raw_ = {};
    axes_.clear();
    buttons_.clear();
    keys_.clear();
    touches_.clear();
}

void Input::beginFrame() {
    // Names are only ever added to the raw state (until clear), so the latched
    // maps are updated in place.
    for (auto& [name, sources] : raw_.axes) {
        float strongest = 0.0f;
        // The comparison ignores the sign but the stored value keeps it: 0.4 and -0.9 give -0.9.
        // On a tie such as 0.5 and -0.5, the lower source number wins, since the map is walked in
        // ascending order.
        for (auto [source, value] : sources)
            if (std::fabs(value) > std::fabs(strongest)) strongest = value;
        axes_[name] = strongest;
    }
    for (auto& [name, s] : raw_.buttons) buttons_[name] = latch(s);
    for (auto& [name, s] : raw_.keys) keys_[name] = latch(s);
    touches_.clear();
    for (auto it = raw_.touches.begin(); it != raw_.touches.end();) {
        Raw::Finger& t = it->second;
        bool over = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        // Nothing new since the last latch: an end has already been shown for one frame, so the
        // finger is dropped, and a finger still down becomes stationary.
        if (!t.fresh) {
            if (over) {
                it = raw_.touches.erase(it);
                continue;
            }
            t.phase = TouchPhase::Stationary;
        }
        // A tap takes three latches: the first reports `Began` and leaves `fresh` set, the second
        // reports the stored end, and the third erases the finger.
        if (t.tapped) {
            // Its end stays fresh for the next latch.
            touches_.push_back({it->first, t.position, TouchPhase::Began});
            t.tapped = false;
            ++it;
            continue;
        }
        touches_.push_back({it->first, t.position, t.phase});
        t.fresh = false;
        ++it;
    }
}

}  // namespace engine
