#include "content/leaderboard_lists.h"
#include "content/server_command.h"

namespace game {

void ServerCommand::Download() {
    if (connectionStatus) return;
    auto* board = getComponent<LeaderboardLists>();
    if (!board) return;
    // Only a short list is fetched again; the fetches run on the store, which
    // lives as long as the board.
    if (board->namesHeld() < 2 * LeaderboardLists::kPlaces)
        engine::Component::startRoutine(board->GatherNames());
    if (board->scoresHeld() < LeaderboardLists::kPlaces)
        engine::Component::startRoutine(board->GatherScore());
}

void ServerCommand::Upload() {
    if (connectionStatus) return;
    if (auto* board = getComponent<LeaderboardLists>()) board->Upload();
}

}  // namespace game
