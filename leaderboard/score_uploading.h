#pragma once
/// The leaderboard component on the persistent object: the five scores and the
/// names that go with them, and the routines that fetch and post them.

#include "platform/world.h"

namespace game {

class ScoreUploading : public engine::Behaviour {
    VARNHOLT_COMPONENT(ScoreUploading, engine::Behaviour)
    static void describe(engine::Describer<ScoreUploading>& d) {
        d.method("downloadNames", &ScoreUploading::downloadNames).method("downloadScore", &ScoreUploading::downloadScore);
    }

    /// Starts the name-list download.
    void downloadNames();
    /// Starts the score-list download.
    void downloadScore();
};

}  // namespace game
