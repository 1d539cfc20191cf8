#pragma once
/// The leaderboard component on the persistent object. The game-over hand-over
/// leaves the last game's score and names here; ranking and uploading them is
/// this component's job.

#include <string>

#include "platform/world.h"

namespace game {

class ScoreUploading : public engine::Behaviour {
    VARNHOLT_COMPONENT(ScoreUploading, engine::Behaviour)
    int score = 0;
    std::string characterName;
    std::string playerName;

    static void describe(engine::Describer<ScoreUploading>& d) {
        d.field("score", &ScoreUploading::score)
            .field("characterName", &ScoreUploading::characterName)
            .field("playerName", &ScoreUploading::playerName);
    }
};

}  // namespace game
