#pragma once
/// @file The keyboard's part in the game: which key moves which input axis or
/// holds which button. Keys are named by their place on the keyboard, as SDL
/// names its scancodes ("A", "Space", "Left", "Keypad 4"), so the layout does
/// not matter. The window's back end and the script driver both press keys
/// here, so a key does the same whichever of them pressed it, and every write
/// reaches the input through its ordinary calls.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"

namespace engine {

/// @brief One key's part: it moves `axis` by `value`, or holds `button`.
struct KeyBinding {
    std::string_view key;
    std::string_view axis;  ///< empty: a button
    float value = 0.0f;
    std::string_view button;
};

/// @brief Player one on the left of the keyboard, player two on the arrows and
/// the keypad (the README's table).
const std::vector<KeyBinding>& keyBindings();

class Keyboard {
public:
    /// Writes to `input` as `source`, so it combines with the other devices.
    Keyboard(Input& input, int source) : input_(input), source_(source) {}

    /// @brief A key went down or up. `label` is what the layout prints on the key
    /// (empty: the same as `key`); the game's own keys are read by it. A press of
    /// a key already down (a repeat) changes nothing.
    void press(std::string_view key, bool down, std::string_view label = {});
    /// @brief Lets go of every key still down (the window lost the focus, so
    /// their releases will never come).
    void releaseAll();
    bool held(std::string_view key) const;

private:
    Input& input_;
    int source_;
    /// The keys down, with the label each was pressed with.
    std::map<std::string, std::string, std::less<>> down_;
};

}  // namespace engine
