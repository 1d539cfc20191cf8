#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace server {

/// Who may try a password on an account, and when: guessing spread over many addresses stays
/// bounded, and no one can keep the owner out by guessing wrong on purpose.
///
/// - Failures are counted per account and address prefix (IPv4 /24, IPv6 /64) together.
///   The first `prefixFailures` from a prefix are free (a typo or two, then the right
///   password at once); after them the prefix waits 1 s, 2 s, 4 s ... (at most
///   `longestDelay`) since its last failure on that account.
/// - Failures are counted per account from all prefixes, forgotten by halves every
///   `accountHalfLife`. From `accountFailures` on, the account's failures are slowed down:
///   an attempt from an address that never signed in to it waits 1 s, 2 s, 4 s ... (at
///   most `longestDelay`) since the account's last failure. A slow-down, never a lock.
/// - A prefix the account has not failed from yet gets its first try past that slow-down,
///   a few times an hour (`freshTries`), so that a guesser with a handful of addresses cannot
///   keep the owner out of a new one either.
/// - An address that signed in to the account lately (`knownFor`) goes past the account's
///   slow-down, and has `knownFailures` free failures of its own before it waits.
/// An attempt that is held back is not looked at: it costs no hash, and tells nothing.
///
/// The counts live in this process's memory, bounded in size; a restart forgets them.
class SignInGuard {
public:
    using Clock = std::chrono::steady_clock;
    struct Rules {
        unsigned accountFailures = 10;
        unsigned prefixFailures = 3;
        unsigned knownFailures = 10;
        double freshTries = 5;  ///< an hour, as a bucket that holds as many
        std::chrono::seconds firstDelay{1};
        std::chrono::seconds longestDelay{15 * 60};
        std::chrono::seconds accountHalfLife{6 * 3600};
        std::chrono::seconds pairMemory{24 * 3600};
        std::chrono::seconds knownFor{30 * 24 * 3600};
    };
    struct Verdict {
        bool allowed = true;
        std::chrono::seconds retryAfter{0};
    };

    explicit SignInGuard(Rules rules);

    /// Whether an attempt on `account` (its id, or the text of a login without one) from
    /// `address` in `prefix` is looked at now; when it is, it may spend a fresh try.
    Verdict admit(const std::string& account, const std::string& address, const std::string& prefix,
                  Clock::time_point now);
    void failed(const std::string& account, const std::string& prefix, Clock::time_point now);
    void succeeded(const std::string& account, const std::string& address, Clock::time_point now);

private:
    struct Pair {
        unsigned failures = 0;
        Clock::time_point last{};
    };
    struct Account {
        double failures = 0;  ///< as of `updated`
        Clock::time_point updated{}, lastFailure{};
        double freshLeft = 0;  ///< fresh tries left, as of `updated`
        std::vector<std::pair<std::string, Clock::time_point>> known;  ///< newest last
    };
    Account& account(const std::string& id, Clock::time_point now);
    void decay(Account& a, Clock::time_point now) const;
    Clock::duration delay(double beyond) const;
    void prune(Clock::time_point now);

    Rules rules_;
    std::mutex mutex_;
    std::unordered_map<std::string, Account> accounts_;
    std::unordered_map<std::string, Pair> pairs_;  ///< keyed by account, "\n", prefix
    Clock::time_point lastPrune_{};
};

}  // namespace server
