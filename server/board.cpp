#include "server/board.h"

#include <algorithm>
#include <vector>

#include "server/query.h"

namespace server {

namespace {

std::atomic<std::uint64_t> nextCacheId{1};

/// Each serving thread keeps a copy of the answers of its own, so that the many reads of a
/// second touch no count or lock that all threads share: only the generation number, which
/// changes once per board.
struct ThreadCopy {
    std::uint64_t cache = 0;
    std::uint64_t generation = 0;
    std::shared_ptr<const BoardCache::Answers> answers;
};
thread_local ThreadCopy copy;

}  // namespace

BoardCache::BoardCache(Storage& storage, std::chrono::milliseconds maxAge)
    : storage_(storage),
      maxAge_(std::chrono::duration_cast<Clock::duration>(maxAge)),
      id_(nextCacheId++) {}

BoardCache::Answers BoardCache::render(const Leaderboard& board) {
    Answers a;
    std::vector<std::string> names, data;
    for (const auto& e : board) {
        if (!a.scores.empty()) a.scores.push_back('*');
        a.scores += std::to_string(e.score);
        names.push_back(e.player);
        names.push_back(e.character);
        data.push_back(e.player);
        data.push_back(e.character);
        data.push_back(std::to_string(e.score));
    }
    a.names = joinFields(names);
    a.slotData = joinFields(data);
    return a;
}

bool BoardCache::stale(Clock::time_point now) const {
    const auto readAt = readAt_.load(std::memory_order_acquire);
    return readAt == 0 || now.time_since_epoch().count() - readAt >= maxAge_.count();
}

void BoardCache::reload(std::uint64_t writes) {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    if (writesCovered_ >= writes && !stale(now)) return;
    // Every write counted now has committed, so the board read next holds them all.
    const auto covering = writesDone_.load(std::memory_order_acquire);
    // Untrusted until the read has worked: a failed read leaves the next caller to try.
    readAt_.store(0, std::memory_order_release);
    const auto invalidations = invalidations_.load(std::memory_order_acquire);
    current_ = std::make_shared<const Answers>(render(storage_.leaderboard()));
    writesCovered_ = covering;
    generation_.fetch_add(1, std::memory_order_release);
    // A change told while the board was read may have come after it: then the next caller
    // reads again.
    if (invalidations_.load(std::memory_order_acquire) == invalidations) {
        readAt_.store(std::max<Clock::rep>(1, now.time_since_epoch().count()),
                      std::memory_order_release);
    }
}

const BoardCache::Answers& BoardCache::answers() {
    if (stale(Clock::now())) reload(0);
    const auto generation = generation_.load(std::memory_order_acquire);
    if (copy.cache != id_ || copy.generation != generation) {
        std::lock_guard lock(mutex_);
        copy.cache = id_;
        copy.generation = generation_.load(std::memory_order_relaxed);
        copy.answers = std::make_shared<const Answers>(*current_);
    }
    return *copy.answers;
}

void BoardCache::invalidate() {
    invalidations_.fetch_add(1, std::memory_order_acq_rel);
    readAt_.store(0, std::memory_order_release);
}

void BoardCache::writeSlot(int slot, const LeaderboardEntry& entry, std::int64_t time) {
    storage_.writeSlot(slot, entry, time);
    const auto mine = writesDone_.fetch_add(1, std::memory_order_acq_rel) + 1;
    // The write is stored and is acknowledged whatever comes next; should the board not be
    // read again now, none is trusted until it is, so that no answer comes from the board
    // as it was before this write.
    try {
        reload(mine);
    } catch (const StorageError&) {
        readAt_.store(0, std::memory_order_release);
    }
}

}  // namespace server
