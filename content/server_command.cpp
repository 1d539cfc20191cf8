#include "content/server_command.h"

namespace game {

void ServerCommand::startRoutine() { engine::Component::startRoutine(Shootout()); }

engine::Routine ServerCommand::Shootout() {
    // The server lists arrive with the HTTP client.
    co_return;
}

}  // namespace game
