#pragma once
/// What the services beside the content store reach of it (`ServerCommand`, in
/// content/, which they do not build on): the sign-in screen switches it off and
/// starts its server lists, the leaderboard reads its board addresses, and the
/// game-over hand-over passes through the leaderboard gates.

#include <string>
#include <vector>

#include "platform/core/routine.h"
#include "platform/core/world.h"

namespace game {

class ContentStoreBase : public engine::Behaviour {
    VARNHOLT_ABSTRACT_COMPONENT(ContentStoreBase, engine::Behaviour)
    /// The leaderboard's addresses from the server lists, by position.
    virtual const std::vector<std::string>& leaderboardAddresses() const = 0;
    /// The server-list routine, unstarted.
    virtual engine::Routine Shootout() = 0;
    /// The leaderboard gates: fetch the leaderboard lists again while they are
    /// short, and hand the last game's score on; neither while a server failed.
    virtual void Download() = 0;
    virtual void Upload() = 0;
};

}  // namespace game
