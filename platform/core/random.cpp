#include "platform/core/random.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

double Random::unit() {
    // 53 random bits over 2^53 - 1 steps: 0 and 1 are both possible.
    return double((*this)() >> 11) / double((std::uint64_t(1) << 53) - 1);
}

float Random::range(float a, float b) {
    float lo = std::min(a, b), hi = std::max(a, b);
    float v = float(lo + (double(hi) - lo) * unit());
    return std::clamp(v, lo, hi);
}

int Random::rangeInt(int a, int b) {
    int lo = std::min(a, b), hi = std::max(a, b);
    // Not std::uniform_int_distribution: each standard library maps the bits its own
    // way (libc++, the browser build's, unlike libstdc++), and the game state must not
    // depend on the build. Rejecting the top partial run of 2^64 keeps it unbiased.
    std::uint64_t span = std::uint64_t(std::int64_t(hi) - lo) + 1;
    std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() -
                          std::numeric_limits<std::uint64_t>::max() % span;
    std::uint64_t bits;
    do bits = (*this)();
    while (bits >= limit);
    return int(std::int64_t(lo) + std::int64_t(bits % span));
}

}  // namespace engine
