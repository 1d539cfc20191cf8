#include "leaderboard/score_uploading.h"

namespace game {

// The leaderboard lists arrive with the leaderboard itself.
void ScoreUploading::downloadNames() {}
void ScoreUploading::downloadScore() {}
// The ranking and the slot writes arrive with the leaderboard itself.
void ScoreUploading::Upload() {}

}  // namespace game
