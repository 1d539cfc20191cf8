#pragma once
/// The tips a new player needs, in one table: How to play shows them, the
/// loading screen one at a time, and the first game of a new save the ones
/// marked for it, in the level.

#include <span>

namespace game {

struct PlayHint {
    const char* text;
    /// Shown in the level during the first game of a new save.
    bool inFirstGame;
};

/// Every tip, the most needed first.
std::span<const PlayHint> playHints();

}  // namespace game
