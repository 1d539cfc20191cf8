#pragma once
/// The leaderboard's part in the content store: the download pass starts its two
/// list downloads, and the store's two gates pass on to it while no server
/// failed. The leaderboard component (in leaderboard/, a sibling of the store's
/// folder) is known to the store only by this face.

#include <cstddef>

#include "platform/core/world.h"

namespace game {

class LeaderboardLists : public engine::Behaviour {
    VARNHOLT_ABSTRACT_COMPONENT(LeaderboardLists, engine::Behaviour)
    /// Places on the board; place 0 holds the fifth-best entry, place 4 the best.
    static constexpr std::size_t kPlaces = 5;

    /// Starts the name-list download.
    virtual void downloadNames() = 0;
    /// Starts the score-list download.
    virtual void downloadScore() = 0;
    /// The download gate past the store's check: fetches a list again while it
    /// is short, the fetch owned by `owner` (the store).
    virtual void refetchShortLists(engine::Component& owner) = 0;
    /// Ranks the last game's score and writes the places it displaces.
    virtual void Upload() = 0;
};

}  // namespace game
