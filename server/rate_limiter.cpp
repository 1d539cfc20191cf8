#include "server/rate_limiter.h"

#include <algorithm>

namespace server {

bool RateLimiter::allow(const std::string& action, const std::string& client,
                        Clock::time_point now) {
    std::lock_guard lock(mutex_);
    prune(now);
    const std::string key = action + '\n' + client;
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{capacity_, now});
    Bucket& b = it->second;
    if (!fresh) {
        const double minutes = std::chrono::duration<double>(now - b.last).count() / 60.0;
        b.tokens = std::min(capacity_, b.tokens + minutes * capacity_);
        b.last = now;
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

void RateLimiter::prune(Clock::time_point now) {
    // A bucket untouched for a minute is full again and can be forgotten; this keeps a flood
    // of distinct clients from growing the table without end.
    if (now - lastPrune_ < std::chrono::minutes(1)) return;
    lastPrune_ = now;
    std::erase_if(buckets_, [&](const auto& entry) {
        return now - entry.second.last >= std::chrono::minutes(1);
    });
}

}  // namespace server
