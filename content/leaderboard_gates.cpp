#include "content/server_command.h"
#include "leaderboard/score_uploading.h"

namespace game {

void ServerCommand::Download() {
    if (connectionStatus) return;
    auto* board = getComponent<ScoreUploading>();
    if (!board) return;
    // Only a short list is fetched again; the fetches run on the store, which
    // lives as long as the board.
    if (board->oName.size() < 2 * ScoreUploading::kPlaces)
        engine::Component::startRoutine(board->GatherNames());
    if (board->num.size() < ScoreUploading::kPlaces)
        engine::Component::startRoutine(board->GatherScore());
}

void ServerCommand::Upload() {
    if (connectionStatus) return;
    if (auto* board = getComponent<ScoreUploading>()) board->Upload();
}

}  // namespace game
