/*
 * The board's entry is filled between the store's `Download` and `Upload`, and a missing component
 * just skips its own steps.
 */
#include "leaderboard/hand_over.h"

#include "leaderboard/score_uploading.h"
#include "state/content_store_base.h"

namespace game {

void handOverToLeaderboard(engine::GameObject& persistent, int score,
                           const engine::Text* characterLabel, const std::string& playerName,
                           std::uint64_t handedOverBy) {
    auto* store = persistent.getComponent<ContentStoreBase>();
    auto* board = persistent.getComponent<ScoreUploading>();
    if (store) store->Download();
    if (board) {
        // The fields are set before `Upload` below, so whatever that call starts finds this game's
        // values.
        board->score = score;
        board->characterName = characterLabel ? characterLabel->text : std::string();
        board->playerName = playerName;
        board->handedOverBy = handedOverBy;
    }
    if (store) store->Upload();
}

}  // namespace game
