#include "platform/input/keyboard.h"

#include <algorithm>

namespace engine {

const std::vector<KeyBinding>& keyBindings() {
    static const std::vector<KeyBinding> bindings = {
        // Player one: A/D run, W or Space jump, I/J/K/L aim, Left Ctrl or U fire, R reload.
        {"A", "Horizontal", -1.0f, ""},
        {"D", "Horizontal", 1.0f, ""},
        {"W", "", 0.0f, "Jump"},
        {"Space", "", 0.0f, "Jump"},
        {"J", "HorizontalLook", -1.0f, ""},
        {"L", "HorizontalLook", 1.0f, ""},
        // Look axes read like a stick: up is negative.
        {"I", "VerticalLook", -1.0f, ""},
        {"K", "VerticalLook", 1.0f, ""},
        {"Left Ctrl", "", 0.0f, "Fire1"},
        {"U", "", 0.0f, "Fire1"},
        {"R", "", 0.0f, "Reload"},
        // Player two: arrows run and jump, keypad 8/4/5/6 aim, Right Ctrl or keypad 0 fire,
        // Right Shift or keypad period reload.
        {"Left", "Horizontal 2", -1.0f, ""},
        {"Right", "Horizontal 2", 1.0f, ""},
        {"Up", "", 0.0f, "Jump"},
        {"Keypad 4", "HorizontalLook 2", -1.0f, ""},
        {"Keypad 6", "HorizontalLook 2", 1.0f, ""},
        {"Keypad 8", "VerticalLook 2", -1.0f, ""},
        {"Keypad 5", "VerticalLook 2", 1.0f, ""},
        {"Keypad 2", "VerticalLook 2", 1.0f, ""},
        {"Right Ctrl", "", 0.0f, "FireP2"},
        {"Keypad 0", "", 0.0f, "FireP2"},
        {"Right Shift", "", 0.0f, "Reload3"},
        {"Keypad .", "", 0.0f, "Reload3"},
    };
    return bindings;
}

bool Keyboard::held(std::string_view key) const { return down_.find(key) != down_.end(); }

void Keyboard::press(std::string_view key, bool down, std::string_view label) {
    if (held(key) == down) return;
    std::string name(label.empty() ? key : label);
    if (down) {
        down_.emplace(std::string(key), name);
    } else {
        // Released under the label it was pressed with, should the layout have changed since.
        auto it = down_.find(key);
        name = it->second;
        down_.erase(it);
    }
    if (!name.empty()) input_.setKey(name, down);
    for (const KeyBinding& b : keyBindings()) {
        if (b.key != key) continue;
        // Two keys on one axis cancel out; a button is held while any of its keys is.
        if (!b.axis.empty()) {
            float v = 0.0f;
            for (const KeyBinding& other : keyBindings())
                if (other.axis == b.axis && held(other.key)) v += other.value;
            input_.setAxis(b.axis, std::clamp(v, -1.0f, 1.0f), source_);
        } else {
            bool any = false;
            for (const KeyBinding& other : keyBindings())
                if (other.button == b.button && held(other.key)) any = true;
            input_.setButton(b.button, any, source_);
        }
    }
}

void Keyboard::releaseAll() {
    std::vector<std::string> keys;
    for (auto& [key, label] : down_) keys.push_back(key);
    for (const std::string& key : keys) press(key, false);
}

}  // namespace engine
