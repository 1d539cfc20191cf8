#pragma once
/// The leaderboard component on the persistent object. It downloads the five
/// places of the online leaderboard (scores, and player and character names),
/// holds them for the leaderboard panel, and at game over ranks the last score
/// against them and rewrites the places it displaces, one request per place.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "state/content_store_base.h"
#include "state/leaderboard_lists.h"

namespace game {

class ScoreUploading : public LeaderboardLists {
    VARNHOLT_COMPONENT(ScoreUploading, LeaderboardLists)
    /// The longest player or character name the leaderboard server stores, in
    /// UTF-16 code units.
    static constexpr std::size_t kMaxNameUnits = 40;

    engine::Weak<ContentStoreBase> ser;
    std::string data;                   ///< the last list answer, failed or not
    std::vector<int> num;               ///< the scores, place 0 first
    std::vector<std::string> oName;     ///< player and character name per place
    std::vector<std::string> dataBase;  ///< the full-data pieces; nothing reads them
    int score = 0;
    std::string characterName;
    std::string playerName;
    /// Who handed `score` over: one key for each player of each game (the
    /// player controller's handle), so that the same game handed over again is
    /// told from a new game that ended with the same values.
    std::uint64_t handedOverBy = 0;

    static void describe(engine::Describer<ScoreUploading>& d) {
        d.field("ser", &ScoreUploading::ser)
            .field("data", &ScoreUploading::data)
            .field("num", &ScoreUploading::num)
            .field("oName", &ScoreUploading::oName)
            .field("dataBase", &ScoreUploading::dataBase)
            .field("score", &ScoreUploading::score)
            .field("characterName", &ScoreUploading::characterName)
            .field("playerName", &ScoreUploading::playerName)
            .method("downloadNames", &ScoreUploading::downloadNames)
            .method("downloadScore", &ScoreUploading::downloadScore)
            .method("Upload", &ScoreUploading::Upload);
    }

    /// Takes the content store of the persistent object.
    void onCreate() override;

    void downloadNames() override;
    void downloadScore() override;
    /// The list downloads, unstarted. Each appends the first board of its answer
    /// (five scores, ten names) and leaves its list alone when the answer holds
    /// less than a board.
    engine::Routine GatherScore();
    engine::Routine GatherNames();
    engine::Routine fullData();
    std::size_t scoresHeld() const { return num.size(); }
    std::size_t namesHeld() const { return oName.size(); }
    void refetchShortLists(engine::Component& owner) override;

    /// Ranks `score` for `playerName` and `characterName` and starts the write
    /// of the places it displaces. While an earlier write is unanswered, the
    /// entry waits for it: the server may store one write's requests in any
    /// order, so two writes in flight could overwrite each other. A hand-over
    /// whose entry the server took is not written again while it stands on the
    /// board; one whose writes failed is.
    void Upload() override;
    /// The writes, unstarted: `PostScores`k rewrites places 0 to k-1, the last of
    /// them with the new entry and each place below with the one above it.
    engine::Routine PostScores1(int newScore);
    engine::Routine PostScores2(int newScore);
    engine::Routine PostScores3(int newScore);
    engine::Routine PostScores4(int newScore);
    engine::Routine PostScores5(int newScore);

private:
    struct Entry {
        std::string player;
        std::string character;
        int score = 0;
        std::uint64_t handedOverBy = 0;
        bool operator==(const Entry&) const = default;
    };
    /// What one place write puts in its place.
    struct Place {
        std::string player;
        std::string character;
        int score = 0;
    };
    enum class List { scores, names, fullData };

    engine::Routine gather(List list);
    void take(List list, const std::string& answer);
    void rank(const Entry& entry);
    /// Logs why the server would refuse the entry, and then returns true.
    bool refused(const Entry& entry);
    engine::Routine write(std::size_t top, Entry entry);
    /// What places 0 to `top` hold once the entry is written; empty when the
    /// lists lack a piece they need.
    std::vector<Place> shifted(std::size_t top, const Entry& entry) const;
    const std::string& address(std::size_t position) const;
    /// The device's copy takes what the server acknowledged in `place`.
    void hold(std::size_t place, const Place& content);

    /// True when `entry` is one the server took and it still stands on the board.
    bool standing(const Entry& entry) const;

    bool writing_ = false;
    std::deque<Entry> waiting_;
    /// The last entries the server took, as many as the board has places: two
    /// players' game overs may each be handed over more than once.
    std::deque<Entry> written_;
};

}  // namespace game
