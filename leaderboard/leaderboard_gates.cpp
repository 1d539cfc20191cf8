#include "leaderboard/score_uploading.h"

namespace game {

void ScoreUploading::refetchShortLists(engine::Component& owner) {
    // Only a short list is fetched again; the fetches run on the content store,
    // which lives as long as the board.
    if (namesHeld() < 2 * kPlaces) owner.startRoutine(GatherNames());
    if (scoresHeld() < kPlaces) owner.startRoutine(GatherScore());
}

}  // namespace game
