// The pace of sign-in attempts on one account, on a clock of the test's own: guessing stays
// bounded however many addresses it comes from, and the owner is never locked out.
#include "server/sign_in_guard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using server::SignInGuard;
using Clock = SignInGuard::Clock;
using std::chrono::seconds;

struct Guesser {
    SignInGuard& guard;
    Clock::time_point now = Clock::time_point() + std::chrono::hours(1000);

    /// A wrong password from `address` in `prefix` if it is looked at; whether it was.
    bool guess(const std::string& address, const std::string& prefix,
               const std::string& account = "acct") {
        if (!guard.admit(account, address, prefix, now).allowed) return false;
        guard.failed(account, prefix, now);
        return true;
    }
    std::string prefixOf(int n) const { return "10." + std::to_string(n) + ".0.0/24"; }
    std::string addressOf(int n) const { return "10." + std::to_string(n) + ".0.1"; }

    /// Guesses from `addresses` prefixes for `span`, each as soon as it is let, checked every
    /// second; how many were looked at.
    int guessFor(int addresses, seconds span) {
        int looked = 0;
        for (auto end = now + span; now < end; now += seconds(1)) {
            for (int a = 0; a < addresses; ++a) looked += guess(addressOf(a), prefixOf(a));
        }
        return looked;
    }
};

TEST(SignInGuard, APrefixWaitsLongerAfterEachFailure) {
    SignInGuard guard({});
    Guesser g{guard};
    // The first three are free: a typo or two and then the right password at once.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(g.guess("10.0.0.1", "10.0.0.0/24")) << i;
    // Then 1 s, 2 s, 4 s since the last failure, whichever address of the prefix asks.
    for (const int wait : {1, 2, 4, 8}) {
        const auto v = guard.admit("acct", "10.0.0.9", "10.0.0.0/24", g.now);
        EXPECT_FALSE(v.allowed) << wait;
        EXPECT_EQ(v.retryAfter, seconds(wait));
        g.now += seconds(wait);
        EXPECT_TRUE(g.guess("10.0.0.9", "10.0.0.0/24")) << wait;
    }
    // Another account, and another prefix, are not held back by it.
    EXPECT_TRUE(guard.admit("other", "10.0.0.1", "10.0.0.0/24", g.now).allowed);
    EXPECT_TRUE(guard.admit("acct", "10.1.0.1", "10.1.0.0/24", g.now).allowed);
}

TEST(SignInGuard, GuessingStaysBoundedHoweverManyAddressesItComesFrom) {
    for (const int addresses : {1, 100, 1000}) {
        SignInGuard guard({});
        Guesser g{guard};
        const int firstHour = g.guessFor(addresses, seconds(3600));
        const int laterHour = g.guessFor(addresses, seconds(3600));
        // A prefix's first failure and a few fresh tries an hour pass; the rest keep the
        // account's pace, which stretches to one in 15 minutes.
        EXPECT_LE(firstHour, 60) << addresses << " addresses";
        EXPECT_LE(laterHour, 15) << addresses << " addresses";
        EXPECT_GE(laterHour, 1) << "a slow-down, not a lock";
    }
}

TEST(SignInGuard, TheOwnerIsNeverKeptOut) {
    SignInGuard guard({});
    Guesser g{guard};
    g.guard.succeeded("acct", "192.0.2.7", g.now);  // the owner's usual address
    g.now += seconds(600);
    g.guessFor(5, seconds(3600));
    // From the address it signed in from before, at once, however the account is guessed at.
    EXPECT_TRUE(guard.admit("acct", "192.0.2.7", "192.0.2.0/24", g.now).allowed);
    // From a new address: its first try goes past the account's pace, as fresh tries are
    // left (a handful of guessers spent theirs at the start) ...
    EXPECT_TRUE(guard.admit("acct", "198.51.100.4", "198.51.100.0/24", g.now).allowed);
    // ... and an address held back waits at most the longest delay, never for good.
    for (int i = 0; i < 3; ++i) g.guess("203.0.113.1", "203.0.113.0/24");
    for (int i = 0; i < 30; ++i) {
        const auto v = guard.admit("acct", "203.0.113.1", "203.0.113.0/24", g.now);
        if (v.allowed) {
            guard.failed("acct", "203.0.113.0/24", g.now);
            continue;
        }
        EXPECT_LE(v.retryAfter, seconds(15 * 60));
        g.now += v.retryAfter;
        EXPECT_TRUE(guard.admit("acct", "203.0.113.1", "203.0.113.0/24", g.now).allowed);
    }
}

TEST(SignInGuard, AKnownAddressHasFailuresOfItsOwnBeforeItWaits) {
    SignInGuard guard({});
    Guesser g{guard};
    guard.succeeded("acct", "192.0.2.7", g.now);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(g.guess("192.0.2.7", "192.0.2.0/24")) << i;
    EXPECT_FALSE(guard.admit("acct", "192.0.2.7", "192.0.2.0/24", g.now).allowed);
    // A neighbour in its prefix is not known: it waits for the prefix's pace.
    EXPECT_FALSE(guard.admit("acct", "192.0.2.8", "192.0.2.0/24", g.now).allowed);
}

}  // namespace
