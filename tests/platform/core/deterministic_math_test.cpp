// The game state's transcendental functions give the same bits on every build: the
// pinned results below were worked out once on x86-64, and the arm64 build (under
// qemu) and any later build must give them bit for bit. They also stay within one
// unit in the last place of the platform's double-precision libm, and keep C's
// special cases, so the game cannot tell them from the functions they replace.
#include "platform/core/deterministic_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace dmath = engine::dmath;

namespace {

using Unary = float (*)(float);

// One row of the pinned table: the function, its input and the result it must give. The table's
// values are written as hexadecimal floats, which name an exact binary value, so no decimal
// rounding comes between the literal and the bits compared.
struct Pinned {
    const char* name;
    Unary f;
    float x, expected;
};

constexpr float kInf = std::numeric_limits<float>::infinity();

// The bits, not the values: EXPECT_FLOAT_EQ would let a last-bit change through.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
// The overload is picked by the argument's type, so a double result is compared as 64 bits and a
// float result as 32.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

TEST(DeterministicMath, GivesThePinnedBitsOnEveryBuild) {
    const Pinned table[] = {
        {"sin", dmath::sin, 0x1.99999ap-4f, 0x1.98eaeep-4f},
        {"sin", dmath::sin, 0x1.4p+1f, 0x1.326afp-1f},
        {"sin", dmath::sin, -0x1.8p+1f, -0x1.210386p-3f},
        {"sin", dmath::sin, 0x1.9p+6f, -0x1.03425cp-1f},
        {"sin", dmath::sin, 0x1.81cd6cp+13f, -0x1.68961p-1f},
        {"cos", dmath::cos, 0x1.99999ap-4f, 0x1.fd713p-1f},
        {"cos", dmath::cos, 0x1p+0f, 0x1.14a28p-1f},
        {"cos", dmath::cos, -0x1.8p+1f, -0x1.fae04cp-1f},
        {"cos", dmath::cos, 0x1.81cd6cp+13f, 0x1.6b7c4p-1f},
        {"tan", dmath::tan, 0x1p+0f, 0x1.8eb246p+0f},
        {"tan", dmath::tan, 0x1.4p+1f, -0x1.7e79b4p-1f},
        {"tan", dmath::tan, 0x1.9p+6f, -0x1.2ca74ep-1f},
        {"atan", dmath::atan, 0x1.99999ap-4f, 0x1.983e28p-4f},
        {"atan", dmath::atan, 0x1p+0f, 0x1.921fb6p-1f},
        {"atan", dmath::atan, -0x1.8p+1f, -0x1.3fc176p+0f},
        {"atan", dmath::atan, 0x1.81cd6cp+13f, 0x1.921a66p+0f},
        {"asin", dmath::asin, 0x1p-1f, 0x1.0c1524p-1f},
        {"asin", dmath::asin, -0x1.8p-1f, -0x1.b23532p-1f},
        {"asin", dmath::asin, 0x1.ff7ceep-1f, 0x1.86acap+0f},
        {"acos", dmath::acos, 0x1.99999ap-4f, 0x1.787b22p+0f},
        {"acos", dmath::acos, -0x1.8p-1f, 0x1.359d26p+1f},
        {"acos", dmath::acos, 0x1.ff7ceep-1f, 0x1.6e62b4p-5f},
        {"exp", dmath::exp, 0x1.99999ap-4f, 0x1.1aec7cp+0f},
        {"exp", dmath::exp, 0x1.4p+1f, 0x1.85d6fep+3f},
        {"exp", dmath::exp, -0x1.8p+1f, 0x1.97db0cp-5f},
        {"log", dmath::log, 0x1.0624dep-10f, -0x1.ba18aap+2f},
        {"log", dmath::log, 0x1p-1f, -0x1.62e43p-1f},
        {"log", dmath::log, 0x1.34ap+10f, 0x1.c79436p+2f},
    };
    // The bits are compared as integers, so a failure prints bare numbers; the name and the input
    // are streamed to show which row it was.
    for (const Pinned& p : table)
        EXPECT_EQ(bits(p.f(p.x)), bits(p.expected)) << p.name << "(" << p.x << ")";

    // The three calls land in different quadrants: y above zero with x below gives about 2.68, y
    // below with x above about -1.41, and both above a small angle of about 0.06.
    EXPECT_EQ(bits(dmath::atan2(1.0f, -2.0f)), bits(0x1.56c6e8p+1f));
    EXPECT_EQ(bits(dmath::atan2(-3.0f, 0.5f)), bits(-0x1.67d886p+0f));
    EXPECT_EQ(bits(dmath::atan2(0.25f, 4.0f)), bits(0x1.ff55bcp-5f));
    // Bullet's damping: (1 - damping) to the power of the step.
    EXPECT_EQ(bits(dmath::pow(0.98f, 0.02f)), bits(0x1.ffcb0cp-1f));
    EXPECT_EQ(bits(dmath::pow(3.7f, -1.3f)), bits(0x1.75d31p-3f));
    // From here the arguments are double literals, so the double overloads are the ones pinned, to
    // all 64 bits.
    EXPECT_EQ(bits(dmath::sin(1e3)), bits(0x1.a75cc150a206cp-1));
    EXPECT_EQ(bits(dmath::exp(-20.5)), bits(0x1.57a3afeed00acp-30));
    EXPECT_EQ(bits(dmath::log(7.25)), bits(0x1.fb22e98a1c24ep+0));
    EXPECT_EQ(bits(dmath::atan2(-1.0, -1e-3)), bits(-0x1.92613e7a20174p+0));
}

// Distance in units in the last place, for two finite floats of the same sign.
long ulps(float a, float b) {
    // For floats of one sign the bit patterns, read as integers, go up in step with the magnitude,
    // so their difference counts the steps between two values. For example 1.0f is 0x3f800000 and
    // the next float is 0x3f800001, which gives 1. Across signs the difference means nothing, so
    // callers must rule that out first.
    return std::labs(long(std::int32_t(bits(a))) - long(std::int32_t(bits(b))));
}

TEST(DeterministicMath, StaysWithinOneUnitInTheLastPlaceOfLibm) {
    // The reference works in double and is rounded to float once, at the end, so its own error
    // hardly counts against the one unit allowed.
    struct Range {
        const char* name;
        Unary f;
        double (*reference)(double);
        float lo, hi;
    };
    // The ranges keep the results finite and of a clear sign: tan stops at 1.5, short of its pole
    // near 1.5708, exp(88) is about 1.7e38, under the largest float of 3.4e38, and log gets
    // positive input alone.
    const Range ranges[] = {
        {"sin", dmath::sin, ::sin, -200, 200},   {"cos", dmath::cos, ::cos, -200, 200},
        {"tan", dmath::tan, ::tan, -1.5f, 1.5f}, {"asin", dmath::asin, ::asin, -1, 1},
        {"acos", dmath::acos, ::acos, -1, 1},    {"atan", dmath::atan, ::atan, -100, 100},
        {"exp", dmath::exp, ::exp, -87, 88},     {"log", dmath::log, ::log, 1e-30f, 1e30f},
    };
    // A fixed seed repeats the same inputs on each run. The one generator feeds every range in
    // turn, so adding or moving a row changes the inputs of those after it.
    std::mt19937 rng(3);
    for (const Range& r : ranges) {
        std::uniform_real_distribution<float> x(r.lo, r.hi);
        long worst = 0;
        for (int i = 0; i < 20000; ++i) {
            float v = x(rng);
            float want = float(r.reference(v)), got = r.f(v);
            // Zeros of opposite sign compare equal here; without this line they would reach the
            // sign test below and count as 1000.
            if (want == got) continue;  // +0 and -0 too
            // A result of the wrong sign counts as 1000 units, far past the limit, because ulps()
            // holds for equal signs alone.
            worst =
                std::max(worst, std::signbit(want) == std::signbit(got) ? ulps(want, got) : 1000);
        }
        // Checked once per function, so a failure reports the worst of its 20000 samples instead
        // of one line for each.
        EXPECT_LE(worst, 1) << r.name;
    }
    // The base stays positive because a negative one with a fractional power has no real result.
    // Dividing the power by 10 keeps it within 5 either way, so the results run from about 1e-15
    // to 1e15 and stay finite.
    std::uniform_real_distribution<float> any(-50, 50), positive(1e-3f, 20);
    for (int i = 0; i < 20000; ++i) {
        float y = any(rng), x = any(rng), base = positive(rng), power = any(rng) / 10;
        // The result of atan2 takes the sign of y, so both sides have the same sign, as ulps()
        // needs.
        EXPECT_LE(ulps(dmath::atan2(y, x), float(::atan2(double(y), double(x)))), 1) << y << x;
        EXPECT_LE(ulps(dmath::pow(base, power), float(::pow(double(base), double(power)))), 1)
            << base << "^" << power;
    }
}

TEST(DeterministicMath, KeepsTheSpecialCasesOfC) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Signed zeros come through as they went in.
    EXPECT_TRUE(std::signbit(dmath::sin(-0.0f)));
    EXPECT_TRUE(std::signbit(dmath::tan(-0.0f)));
    EXPECT_TRUE(std::signbit(dmath::atan(-0.0f)));
    EXPECT_TRUE(std::signbit(dmath::asin(-0.0f)));
    EXPECT_EQ(dmath::cos(0.0f), 1.0f);
    EXPECT_EQ(dmath::exp(0.0f), 1.0f);
    EXPECT_EQ(dmath::log(1.0f), 0.0f);

    // Holds the two arguments in call order for both tables below: for atan2 they are y and x, for
    // pow the y field is the base and x the power.
    struct Binary {
        float y, x, expected;
    };
    const float pi = float(M_PI), half = float(M_PI / 2);
    const Binary atan2s[] = {
        {0.0f, 1.0f, 0.0f},    {-0.0f, 1.0f, -0.0f},        {0.0f, -1.0f, pi},
        {-0.0f, -1.0f, -pi},   {0.0f, -0.0f, pi},           {1.0f, 0.0f, half},
        {-1.0f, -0.0f, -half}, {kInf, kInf, float(M_PI_4)}, {-kInf, -kInf, float(-3 * M_PI_4)},
        {1.0f, kInf, 0.0f},    {1.0f, -kInf, pi},           {kInf, 5.0f, half},
    };
    // Comparing bits tells -0 from +0, which a comparison of values would let pass.
    for (const Binary& b : atan2s) {
        float got = dmath::atan2(b.y, b.x);
        EXPECT_EQ(bits(got), bits(b.expected)) << "atan2(" << b.y << ", " << b.x << ")";
    }

    // A power of zero, or a base of one, gives 1 even beside a NaN. A negative zero or a negative
    // base keeps its sign for an odd whole power, and 10 to the 50th is past the largest float, so
    // it becomes infinity.
    const Binary pows[] = {
        {-2.0f, 3.0f, -8.0f}, {-2.0f, 2.0f, 4.0f},  {5.0f, 0.0f, 1.0f},   {nan, 0.0f, 1.0f},
        {1.0f, nan, 1.0f},    {0.0f, -1.0f, kInf},  {-0.0f, 3.0f, -0.0f}, {-0.0f, -3.0f, -kInf},
        {2.0f, kInf, kInf},   {0.5f, kInf, 0.0f},   {2.0f, -kInf, 0.0f},  {-1.0f, kInf, 1.0f},
        {2.0f, 10.0f, 1024},  {10.0f, 50.0f, kInf},
    };
    for (const Binary& p : pows) {
        float got = dmath::pow(p.y, p.x);
        EXPECT_EQ(bits(got), bits(p.expected)) << "pow(" << p.y << ", " << p.x << ")";
    }

    // NaN is unequal to itself and has many bit patterns, so these cases ask isnan instead of
    // comparing.
    EXPECT_TRUE(std::isnan(dmath::pow(-2.0f, 0.5f)));
    EXPECT_TRUE(std::isnan(dmath::asin(1.5f)));
    EXPECT_TRUE(std::isnan(dmath::acos(-1.0001f)));
    EXPECT_TRUE(std::isnan(dmath::log(-1.0f)));
    EXPECT_TRUE(std::isnan(dmath::sin(kInf)));
    EXPECT_TRUE(std::isnan(dmath::cos(nan)));
    EXPECT_EQ(dmath::log(0.0f), -kInf);
    EXPECT_EQ(dmath::log(kInf), kInf);
    EXPECT_EQ(dmath::exp(-kInf), 0.0f);
    // e to the 100th is about 2.7e43, past the largest float, so the result overflows to infinity.
    EXPECT_EQ(dmath::exp(100.0f), kInf);
    // The double overload: e to the -1000th is below even the smallest subnormal double, so it
    // goes to zero.
    EXPECT_EQ(dmath::exp(-1000.0), 0.0);
    EXPECT_EQ(dmath::atan(kInf), half);
    EXPECT_EQ(dmath::acos(-1.0f), pi);
}

}  // namespace
