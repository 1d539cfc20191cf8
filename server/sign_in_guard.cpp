#include "server/sign_in_guard.h"

#include <algorithm>
#include <cmath>

namespace server {

namespace {

// Accounts and prefixes remembered at most; beyond, the quietest are forgotten first, so
// that a flood of names or addresses cannot grow the tables without end.
constexpr std::size_t rememberedEntries = 200000;
constexpr std::size_t knownPerAccount = 8;

std::chrono::seconds roundUp(SignInGuard::Clock::duration d) {
    return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(d));
}

}  // namespace

SignInGuard::SignInGuard(Rules rules) : rules_(rules) {}

SignInGuard::Clock::duration SignInGuard::delay(double beyond) const {
    // 1 s, 2 s, 4 s ... for each failure beyond the free ones, up to the longest.
    const double seconds = std::chrono::duration<double>(rules_.firstDelay).count() *
                           std::exp2(std::min(beyond, 40.0));
    return std::min<Clock::duration>(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)),
        rules_.longestDelay);
}

void SignInGuard::decay(Account& a, Clock::time_point now) const {
    if (now <= a.updated) return;
    const double elapsed = std::chrono::duration<double>(now - a.updated).count();
    a.failures *=
        std::exp2(-elapsed / std::chrono::duration<double>(rules_.accountHalfLife).count());
    a.freshLeft = std::min(rules_.freshTries, a.freshLeft + elapsed / 3600.0 * rules_.freshTries);
    a.updated = now;
}

SignInGuard::Account& SignInGuard::account(const std::string& id, Clock::time_point now) {
    auto [it, fresh] = accounts_.try_emplace(id);
    if (fresh) {
        it->second.updated = now;
        it->second.freshLeft = rules_.freshTries;
    }
    decay(it->second, now);
    return it->second;
}

SignInGuard::Verdict SignInGuard::admit(const std::string& id, const std::string& address,
                                        const std::string& prefix, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    prune(now);
    auto& a = account(id, now);
    const auto pairIt = pairs_.find(id + '\n' + prefix);
    const Pair pair = pairIt == pairs_.end() ? Pair{} : pairIt->second;
    const bool known = std::any_of(a.known.begin(), a.known.end(), [&](const auto& k) {
        return k.first == address && now - k.second < rules_.knownFor;
    });
    // The prefix's own pace: free failures first (more for a known address), then doubling.
    auto ready = now;
    const unsigned free = known ? rules_.knownFailures : rules_.prefixFailures;
    if (pair.failures >= free) ready = std::max(ready, pair.last + delay(pair.failures - free));
    // The account's pace, for the addresses it does not know; a prefix that has not failed
    // on it yet may go past it a few times an hour.
    bool fresh = false;
    // The count fades continuously: rounded, it says how many failures it still stands for.
    if (!known && a.failures + 0.5 >= rules_.accountFailures) {
        const auto account =
            a.lastFailure + delay(std::max(0.0, a.failures - rules_.accountFailures));
        fresh = account > now && pair.failures == 0 && a.freshLeft >= 1;
        if (!fresh) ready = std::max(ready, account);
    }
    // Held back: told the longer of the two waits, so that the next try then is looked at.
    if (now < ready) return {false, roundUp(ready - now)};
    if (fresh) a.freshLeft -= 1;
    return {};
}

void SignInGuard::failed(const std::string& id, const std::string& prefix, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto& a = account(id, now);
    a.failures += 1;
    a.lastFailure = now;
    auto& pair = pairs_[id + '\n' + prefix];
    ++pair.failures;
    pair.last = now;
}

void SignInGuard::succeeded(const std::string& id, const std::string& address,
                            Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto& a = account(id, now);
    std::erase_if(a.known, [&](const auto& k) { return k.first == address; });
    a.known.emplace_back(address, now);
    if (a.known.size() > knownPerAccount) a.known.erase(a.known.begin());
}

void SignInGuard::prune(Clock::time_point now) {
    if (now - lastPrune_ < std::chrono::minutes(1) &&
        accounts_.size() + pairs_.size() < 2 * rememberedEntries) {
        return;
    }
    lastPrune_ = now;
    std::erase_if(pairs_, [&](const auto& e) { return now - e.second.last >= rules_.pairMemory; });
    for (auto it = accounts_.begin(); it != accounts_.end();) {
        auto& a = it->second;
        decay(a, now);
        std::erase_if(a.known, [&](const auto& k) { return now - k.second >= rules_.knownFor; });
        it = a.failures < 0.5 && a.known.empty() ? accounts_.erase(it) : std::next(it);
    }
    // Still too many: the quietest go, those whose last failure is oldest first.
    const auto dropOldest = [](auto& table, auto lastOf) {
        if (table.size() <= rememberedEntries) return;
        std::vector<std::pair<Clock::time_point, std::string>> byAge;
        for (const auto& [key, entry] : table) byAge.emplace_back(lastOf(entry), key);
        const auto drop = table.size() - rememberedEntries;
        std::nth_element(byAge.begin(), byAge.begin() + static_cast<std::ptrdiff_t>(drop),
                         byAge.end());
        for (std::size_t i = 0; i < drop; ++i) table.erase(byAge[i].second);
    };
    dropOldest(pairs_, [](const Pair& p) { return p.last; });
    dropOldest(accounts_, [](const Account& a) { return a.lastFailure; });
}

}  // namespace server
