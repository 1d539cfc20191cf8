#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

/// Token buckets per client and action: each holds up to `perMinute` requests and refills
/// evenly over a minute, so a burst is allowed once and then the steady rate.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(unsigned perMinute) : capacity_(perMinute) {}

    /// Takes one token; false when the bucket is empty.
    bool allow(const std::string& action, const std::string& client,
               Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };
    void prune(Clock::time_point now);

    double capacity_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point lastPrune_{};
};

}  // namespace server
