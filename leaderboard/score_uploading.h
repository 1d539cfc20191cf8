#pragma once
/// The leaderboard component on the persistent object: the five scores and the
/// names that go with them, the last game's score and names left by the
/// game-over hand-over, and the routines that fetch and post them.

#include <string>
#include <vector>

#include "content/leaderboard_lists.h"

namespace game {

class ScoreUploading : public LeaderboardLists {
    VARNHOLT_COMPONENT(ScoreUploading, LeaderboardLists)
    std::vector<int> num;            ///< the downloaded scores, slot 0 (fifth-best) first
    std::vector<std::string> oName;  ///< player and character name per slot
    int score = 0;
    std::string characterName;
    std::string playerName;

    static void describe(engine::Describer<ScoreUploading>& d) {
        d.field("num", &ScoreUploading::num)
            .field("oName", &ScoreUploading::oName)
            .field("score", &ScoreUploading::score)
            .field("characterName", &ScoreUploading::characterName)
            .field("playerName", &ScoreUploading::playerName)
            .method("downloadNames", &ScoreUploading::downloadNames)
            .method("downloadScore", &ScoreUploading::downloadScore)
            .method("Upload", &ScoreUploading::Upload);
    }

    void downloadNames() override;
    void downloadScore() override;
    /// Hands the last game's score to the leaderboard.
    void Upload();
};

}  // namespace game
