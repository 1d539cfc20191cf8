#pragma once
/// The leaderboard's part in the content store: the download pass starts its two
/// list downloads, and the store's two gates fetch the lists again while they
/// are short and hand the last game's score on. The leaderboard component builds
/// on the content store (server lists, server text), so the store knows it only
/// by this face.

#include <cstddef>

#include "platform/core/routine.h"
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
    /// The two list downloads, unstarted, for whoever starts them to own.
    virtual engine::Routine GatherNames() = 0;
    virtual engine::Routine GatherScore() = 0;
    /// Entries the lists hold: a whole board is five scores and ten names.
    virtual std::size_t scoresHeld() const = 0;
    virtual std::size_t namesHeld() const = 0;
    /// Ranks the last game's score and writes the places it displaces.
    virtual void Upload() = 0;
};

}  // namespace game
