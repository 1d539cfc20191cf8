#pragma once
/// @file Seeded uniform random numbers. Both bounds are possible, in either order.

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    /// Where the numbers stand: the seed and how many were drawn from it since.
    struct State {
        std::uint64_t seed = 1;
        std::uint64_t drawn = 0;
        bool operator==(const State&) const = default;
    };

    explicit Random(std::uint64_t seed = 1) { this->seed(seed); }
    void seed(std::uint64_t seed) {
        rng_.seed(seed);
        state_ = {seed, 0};
    }
    State state() const { return state_; }
    /// Goes back (or on) to where `state` stood: a replay starts from its recording's.
    void restore(const State& state) {
        seed(state.seed);
        rng_.discard(state.drawn);
        state_.drawn = state.drawn;
    }

    /// A float between a and b, both possible, a and b in either order.
    float range(float a, float b);
    /// A whole number from a to b, both included, in either order.
    int rangeInt(int a, int b);
    /// A uniform double in [0, 1], both ends possible.
    double unit();

    // The standard's uniform random bit generator, counting what it hands out.
    using result_type = std::mt19937_64::result_type;
    static constexpr result_type min() { return std::mt19937_64::min(); }
    static constexpr result_type max() { return std::mt19937_64::max(); }
    result_type operator()() {
        ++state_.drawn;
        return rng_();
    }

private:
    std::mt19937_64 rng_;
    State state_;
};

}  // namespace engine
