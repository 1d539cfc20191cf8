#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "server/storage.h"

namespace server {

/// The leaderboard as the score downloads answer it, held in memory so that the most asked
/// answers need no database: replaced after every slot write this process acknowledges, and
/// read again once it is older than `maxAge`, for the writes of other processes (several
/// servers on one database) and of the operator's commands.
///
/// What it promises: an answer never comes from a board older than a write that this process
/// acknowledged before the answer began; a write of another process shows within `maxAge`
/// (plus one database read). With a `maxAge` of zero every answer reads the database.
class BoardCache {
public:
    /// The three downloads of the board, rendered once per board.
    struct Answers {
        std::string scores;    ///< scores, fifth best first
        std::string names;     ///< player and character of each slot
        std::string slotData;  ///< player, character and score of each slot
    };

    BoardCache(Storage& storage, std::chrono::milliseconds maxAge);

    /// The board's answers, fresh as promised; throws StorageError when they must be read
    /// and the database cannot be. The reference holds until this thread's next call.
    const Answers& answers();
    /// Stores the write, then installs a board that holds it before returning.
    void writeSlot(int slot, const LeaderboardEntry& entry, std::int64_t time);
    /// Another process changed the board: it is read again before the next answer. Safe
    /// from any thread.
    void invalidate();

    static Answers render(const Leaderboard& board);

private:
    using Clock = std::chrono::steady_clock;
    /// Reads the board and installs it, unless one read after `writes` writes is in already.
    void reload(std::uint64_t writes);
    bool stale(Clock::time_point now) const;

    Storage& storage_;
    const Clock::duration maxAge_;
    const std::uint64_t id_;  ///< tells this cache's copies on a thread from another's
    std::mutex mutex_;        ///< held while a board is read and installed
    std::shared_ptr<const Answers> current_;
    /// Bumped at each install, after `current_` is in place.
    std::atomic<std::uint64_t> generation_{0};
    /// When the installed board was read, in steady-clock ticks; 0: none to trust.
    std::atomic<Clock::rep> readAt_{0};
    /// Bumped by invalidate(): a board read while it moved may be older than the change.
    std::atomic<std::uint64_t> invalidations_{0};
    /// Slot writes of this process committed so far, and how many the installed board holds.
    std::atomic<std::uint64_t> writesDone_{0};
    std::uint64_t writesCovered_ = 0;
};

}  // namespace server
