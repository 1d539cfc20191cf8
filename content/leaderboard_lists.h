#pragma once
/// The leaderboard's part in the download pass: as the pass begins it starts the
/// leaderboard's two list downloads. The leaderboard component builds on the
/// content store (server lists, server text), so the store knows it only by this face.

#include "platform/world.h"

namespace game {

class LeaderboardLists : public engine::Behaviour {
    VARNHOLT_ABSTRACT_COMPONENT(LeaderboardLists, engine::Behaviour)
    /// Starts the name-list download.
    virtual void downloadNames() = 0;
    /// Starts the score-list download.
    virtual void downloadScore() = 0;
};

}  // namespace game
