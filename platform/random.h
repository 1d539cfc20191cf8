#pragma once
/// @file Seeded uniform random numbers. Both bounds are possible, in either order.

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) : rng_(seed) {}
    void seed(std::uint64_t seed) { rng_.seed(seed); }

    /// A float between a and b, both possible, a and b in either order.
    float range(float a, float b);
    /// A whole number from a to b, both included, in either order.
    int rangeInt(int a, int b);
    /// A uniform double in [0, 1], both ends possible.
    double unit();
    /// 64 random bits (a seed for another stream).
    std::uint64_t bits() { return rng_(); }

private:
    std::mt19937_64 rng_;
};

}  // namespace engine
