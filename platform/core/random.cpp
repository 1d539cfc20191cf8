#include "platform/core/random.h"

#include <algorithm>
#include <cmath>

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
    std::uniform_int_distribution<int> dist(lo, hi);
    return dist(*this);
}

}  // namespace engine
