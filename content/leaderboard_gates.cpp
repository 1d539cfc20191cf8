#include "content/server_command.h"

namespace game {

// The lists and the upload itself belong to the leaderboard component; until it
// can fetch and rank, passing the gate has nothing to start.
void ServerCommand::Download() {
    if (connectionStatus) return;
}

void ServerCommand::Upload() {
    if (connectionStatus) return;
}

}  // namespace game
