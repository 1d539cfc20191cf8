/*
 * Decides whether an attempt may go ahead by keeping one token bucket per pair of action and key.
 * A bucket is refilled only when it is next used, from the time passed since then, so no timer is
 * needed. One mutex guards the buckets and the pruning time; the rules do not change after
 * construction and are read without it.
 */
#include "server/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace server {

MemoryRateLimiter::MemoryRateLimiter(std::map<std::string, Rule, std::less<>> rules)
    : rules_(std::move(rules)) {
    for (const auto& [action, rule] : rules_) {
        longestPeriod_ = std::max<Clock::duration>(longestPeriod_, rule.period);
    }
}

RateLimiter::Verdict MemoryRateLimiter::take(std::string_view action, std::string_view key,
                                             Clock::time_point now) {
    const auto rule = rules_.find(action);
    if (rule == rules_.end()) return {};
    const double capacity = rule->second.capacity;
    const auto period = std::chrono::duration_cast<Clock::duration>(rule->second.period);
    std::lock_guard lock(mutex_);
    prune(now);
    std::string id(action);
    id += '\n';
    id += key;
    auto [it, fresh] = buckets_.try_emplace(std::move(id), Bucket{capacity, now, period});
    Bucket& b = it->second;
    if (!fresh) {
        const double periods =
            std::chrono::duration<double>(now - b.last) / std::chrono::duration<double>(period);
        // With a capacity of 10 and a period of 60 s, 30 s of quiet add 5 tokens, never beyond 10.
        b.tokens = std::min(capacity, b.tokens + periods * capacity);
        b.last = now;
    }
    if (b.tokens < 1.0) {
        // A refusal costs no token. With 0.25 tokens left, capacity 10 and 60 s, the wait is 0.75
        // / 10 * 60 = 4.5 s, told as 5.
        const double wait =
            (1.0 - b.tokens) / capacity * std::chrono::duration<double>(period).count();
        return {false, std::chrono::seconds(static_cast<long>(std::ceil(wait)))};
    }
    b.tokens -= 1.0;
    return {};
}

void MemoryRateLimiter::prune(Clock::time_point now) {
    // A bucket untouched for its period is full again and can be forgotten; this keeps a
    // flood of distinct keys from growing the table without end.
    if (now - lastPrune_ < std::min<Clock::duration>(longestPeriod_, std::chrono::minutes(1))) {
        return;
    }
    lastPrune_ = now;
    std::erase_if(buckets_, [&](const auto& entry) {
        return now - entry.second.last >= entry.second.period;
    });
}

}  // namespace server
