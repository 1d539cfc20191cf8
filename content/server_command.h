#pragma once
/// The content store on the persistent object: download addresses, downloaded
/// content and the connection flags the rest of the game consults.

#include <string>
#include <vector>

#include "platform/routine.h"
#include "platform/world.h"

namespace game {

class ServerCommand : public engine::Behaviour {
    VARNHOLT_COMPONENT(ServerCommand, engine::Behaviour)
    std::string data;
    bool connectionStatus = false;
    bool disableMe = false;
    std::vector<std::string> globalList;
    std::vector<std::string> globalScore;
    bool offlineMode = false;
    bool noConnection = false;

    static void describe(engine::Describer<ServerCommand>& d) {
        d.field("data", &ServerCommand::data)
            .field("connectionStatus", &ServerCommand::connectionStatus)
            .field("disableMe", &ServerCommand::disableMe)
            .field("globalList", &ServerCommand::globalList)
            .field("globalScore", &ServerCommand::globalScore)
            .field("offlineMode", &ServerCommand::offlineMode)
            .field("noConnection", &ServerCommand::noConnection)
            .method("startRoutine", &ServerCommand::startRoutine);
    }

    /// Starts the server-list routine on this component, so it outlives the start scene.
    void startRoutine();
    /// The server-list routine, unstarted.
    engine::Routine Shootout();

    /// The leaderboard gates: fetch the leaderboard lists again while they are
    /// short, and hand the last game's score on; neither while a server failed.
    void Download();
    void Upload();
};

}  // namespace game
