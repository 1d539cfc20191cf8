#pragma once
/// The game-over hand-over: the last game's score and the names that go with it
/// reach the leaderboard component, between the content store's two gates.

#include <cstdint>
#include <string>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace game {

/// Hands `score` over on the persistent object `persistent`. The leaderboard may
/// be unreachable or not set up (no store, no board): the game ends all the same.
/// Without a label the entry names no character, rather than the last game's.
/// `handedOverBy` is the same for every hand-over of one player's game and
/// differs between games.
void handOverToLeaderboard(engine::GameObject& persistent, int score,
                           const engine::Text* characterLabel, const std::string& playerName,
                           std::uint64_t handedOverBy);

}  // namespace game
