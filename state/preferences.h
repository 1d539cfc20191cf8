#pragma once
/// The player's preferences that the save file has no field for (it keeps
/// exactly its five): the chosen characters and the volumes, in a small text
/// file of the game's own beside the save, one "name = value" a line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"

namespace game {

/// The preferences file's name in the data folder.
inline constexpr const char* kPreferencesFileName = "preferences.txt";

/// What a fresh record holds comes from its scene values; these are only a start.
struct Preferences {
    int character = 1;          ///< player one's, 1 to 9
    int character2 = 0;         ///< player two's, 0 (none) to 9
    float soundEffects = 1.0f;  ///< 0 to 1
    float music = 0.7f;         ///< 0 to 1
    bool operator==(const Preferences&) const = default;
};

/// The file's text for `p`.
std::string writePreferences(const Preferences& p);

/// `p` with what `text` holds: a line that names no preference, or a value out
/// of its range, changes nothing and is named in `problems`.
Preferences readPreferences(std::string_view text, Preferences p,
                            std::vector<std::string>* problems = nullptr);

/// The preferences file read over `p`; without a file, `p` as it is. A line
/// the game cannot use is named in the log and left out.
Preferences readPreferencesFile(engine::World& world, const Preferences& p);

}  // namespace game
