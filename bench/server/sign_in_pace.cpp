// Guesses an attacker gets on one account under the default sign-in pace, on a simulated
// clock: from 1, 100 and 1,000 address prefixes, each guessing as soon as it is let, in the
// first hour and in the sixth; and what the account's owner meets meanwhile.
#include <cstdio>
#include <string>

#include "server/sign_in_guard.h"

namespace {

using server::SignInGuard;
using Clock = SignInGuard::Clock;
using std::chrono::seconds;

struct Attack {
    SignInGuard guard{SignInGuard::Rules{}};
    Clock::time_point now = Clock::time_point() + std::chrono::hours(1000);
    int prefixes;

    int hour() {
        int looked = 0;
        for (auto end = now + std::chrono::hours(1); now < end; now += seconds(1)) {
            for (int p = 0; p < prefixes; ++p) {
                const auto prefix =
                    "10." + std::to_string(p / 256) + "." + std::to_string(p % 256) + ".0/24";
                if (guard.admit("acct", prefix + "!", prefix, now).allowed) {
                    guard.failed("acct", prefix, now);
                    ++looked;
                }
            }
        }
        return looked;
    }
};

}  // namespace

int main() {
    std::printf("guesses looked at on one account, default pace\n");
    for (const int prefixes : {1, 100, 1000}) {
        Attack attack{.prefixes = prefixes};
        attack.guard.succeeded("acct", "192.0.2.7", attack.now);  // the owner, once
        const int first = attack.hour();
        int sixth = 0;
        for (int h = 2; h <= 6; ++h) sixth = attack.hour();
        // The owner: from the address it signed in from before, and from a new one.
        const auto known = attack.guard.admit("acct", "192.0.2.7", "192.0.2.0/24", attack.now);
        const auto fresh =
            attack.guard.admit("acct", "198.51.100.4", "198.51.100.0/24", attack.now);
        attack.guard.failed("acct", "198.51.100.0/24", attack.now);  // a typo there
        const auto again =
            attack.guard.admit("acct", "198.51.100.4", "198.51.100.0/24", attack.now);
        std::printf(
            "%5d prefixes: %3d in the first hour, %3d in the sixth; the owner from its own "
            "address: %s; from a new one: %s, after a typo there waits %lld s\n",
            prefixes, first, sixth, known.allowed ? "at once" : "held back",
            fresh.allowed ? "at once"
                          : ("waits " + std::to_string(fresh.retryAfter.count()) + " s").c_str(),
            static_cast<long long>(again.retryAfter.count()));
    }
}
