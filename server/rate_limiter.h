#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server {

/// Attempts per key (a client address, an account) and action, as token buckets: each holds
/// up to `capacity` attempts and refills evenly over `period`, so a burst is allowed once and
/// then the steady rate. The routes see only this interface, so that servers sharing one
/// database could later keep the counts there instead of in each process.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    struct Verdict {
        bool allowed = true;
        /// When refused: how long until the next attempt is free, rounded up.
        std::chrono::seconds retryAfter{0};
    };

    virtual ~RateLimiter() = default;

    /// Spends one attempt; refused when none is left.
    virtual Verdict take(std::string_view action, std::string_view key, Clock::time_point now) = 0;

    Verdict take(std::string_view action, std::string_view key) {
        return take(action, key, Clock::now());
    }
};

/// The buckets in this process's memory: each server process counts on its own.
class MemoryRateLimiter final : public RateLimiter {
public:
    struct Rule {
        double capacity = 10;
        std::chrono::seconds period{60};
    };
    /// Actions without a rule are never limited.
    explicit MemoryRateLimiter(std::map<std::string, Rule, std::less<>> rules);

    using RateLimiter::take;
    Verdict take(std::string_view action, std::string_view key, Clock::time_point now) override;

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
        Clock::duration period;
    };
    void prune(Clock::time_point now);

    std::map<std::string, Rule, std::less<>> rules_;
    Clock::duration longestPeriod_{};
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point lastPrune_{};
};

}  // namespace server
