#ifndef VARNHOLT_DETERMINISTIC_MATH_H
#define VARNHOLT_DETERMINISTIC_MATH_H
/// @file The transcendental functions of the game state, the same bits on every build.
///
/// The rule: whatever moves the game state (the behaviours, the physics glue and Bullet
/// itself) takes sin, cos, tan, asin, acos, atan, atan2, exp, log and pow from here,
/// never from the platform's libm. glibc, emscripten's libc and each architecture's
/// libm differ in the last bit of these, and a replay checks the game state bit for
/// bit, so a replay recorded on one build would part on another. Everything below is
/// IEEE addition, multiplication, division, sqrt and exact operations (floor, fmod,
/// frexp, ldexp, copysign), which round the same everywhere so long as nothing fuses
/// a*b+c: every target builds with -ffp-contract=off and without fast-math
/// (cmake/determinism.cmake). sqrt, floor, fmod and the like are exact or correctly
/// rounded by IEEE and may come from <cmath>. The looks (effects, shakes, particles,
/// art, sound) may keep the platform's functions.
///
/// The work is done in double: a float result is nearly always the correctly rounded
/// one, a double one is good to a few units in the last place (pow to about 1e-13
/// relative where |y log x| is large).
///
/// Bullet's btScalar.h carries a copy of this header (scripts/third-party patches it
/// in), so the guard is a macro rather than `#pragma once`: both copies are the same
/// file and the second one included is skipped.

#include <cmath>
#include <limits>

namespace engine::dmath {

namespace detail {

inline constexpr double kPi = 0x1.921fb54442d18p+1;
inline constexpr double kHalfPi = 0x1.921fb54442d18p+0;
inline constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
inline constexpr double kThreeQuarterPi = 0x1.2d97c7f3321d2p+1;
inline constexpr double kSixthPi = 0x1.0c152382d7366p-1;
inline constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 in three parts whose first two end in zeros, so that k times either is exact
// for |k| below 2^20: the reduced argument keeps its precision up to |x| ~ 1.6e6.
inline constexpr double kHalfPi1 = 0x1.921fb54400000p+0;
inline constexpr double kHalfPi2 = 0x1.0b4611a600000p-34;
inline constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
inline constexpr double kSqrt3 = 0x1.bb67ae8584caap+0;
inline constexpr double kTanTwelfthPi = 0x1.126145e9ecd56p-2;
inline constexpr double kSqrtHalf = 0x1.6a09e667f3bcdp-1;
// ln 2 in two parts, the first ending in zeros, so that k * kLn2Hi is exact.
inline constexpr double kLn2Hi = 0x1.62e42fee00000p-1;
inline constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
inline constexpr double kInvLn2 = 0x1.71547652b82fep+0;

// Taylor series, evaluated from the highest term down. On the reduced ranges below the
// first term left out is under 1e-19 of the result.
inline double sinKernel(double r) {        // |r| <= pi/4
    if (std::fabs(r) < 0x1p-27) return r;  // sin r rounds to r; this keeps -0 too
    double z = r * r;
    double p = 1.0 / 355687428096000.0;
    p = p * z - 1.0 / 1307674368000.0;
    p = p * z + 1.0 / 6227020800.0;
    p = p * z - 1.0 / 39916800.0;
    p = p * z + 1.0 / 362880.0;
    p = p * z - 1.0 / 5040.0;
    p = p * z + 1.0 / 120.0;
    p = p * z - 1.0 / 6.0;
    return r + r * z * p;
}

inline double cosKernel(double r) {  // |r| <= pi/4
    double z = r * r;
    double p = 1.0 / 6402373705728000.0;
    p = p * z - 1.0 / 20922789888000.0;
    p = p * z + 1.0 / 87178291200.0;
    p = p * z - 1.0 / 479001600.0;
    p = p * z + 1.0 / 3628800.0;
    p = p * z - 1.0 / 40320.0;
    p = p * z + 1.0 / 720.0;
    p = p * z - 1.0 / 24.0;
    p = p * z + 0.5;
    return 1.0 - z * p;
}

/// x less the nearest multiple k of pi/2; `quadrant` is k mod 4, from 0 to 3.
inline double reduceHalfPi(double x, int& quadrant) {
    double k = std::floor(x * kTwoOverPi + 0.5);
    double q = std::fmod(k, 4.0);  // exact; NaN for an infinite or NaN x
    quadrant = q < 0 ? int(q + 4.0) : (q >= 0 ? int(q) : 0);
    return ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
}

inline double atanSeries(double t) {  // |t| <= tan(pi/12)
    double z = t * t;
    double p = 1.0 / 29.0;
    for (int n = 27; n >= 1; n -= 2) p = p * z + ((n - 1) / 2 % 2 == 0 ? 1.0 : -1.0) / n;
    return t * p;
}

}  // namespace detail

inline double sin(double x) {
    int quadrant;
    double r = detail::reduceHalfPi(x, quadrant);
    switch (quadrant) {
        case 0:
            return detail::sinKernel(r);
        case 1:
            return detail::cosKernel(r);
        case 2:
            return -detail::sinKernel(r);
        default:
            return -detail::cosKernel(r);
    }
}

inline double cos(double x) {
    int quadrant;
    double r = detail::reduceHalfPi(x, quadrant);
    switch (quadrant) {
        case 0:
            return detail::cosKernel(r);
        case 1:
            return -detail::sinKernel(r);
        case 2:
            return -detail::cosKernel(r);
        default:
            return detail::sinKernel(r);
    }
}

inline double tan(double x) {
    int quadrant;
    double r = detail::reduceHalfPi(x, quadrant);
    double s = detail::sinKernel(r), c = detail::cosKernel(r);
    return quadrant % 2 == 0 ? s / c : -c / s;
}

inline double atan(double x) {
    if (std::isnan(x)) return x;
    double a = std::fabs(x);
    bool inverted = a > 1.0;
    if (inverted) a = 1.0 / a;
    double r;
    if (a > detail::kTanTwelfthPi) {
        // atan(a) = pi/6 + atan(tan(atan(a) - pi/6)), which brings a under tan(pi/12).
        r = detail::kSixthPi +
            detail::atanSeries((a * detail::kSqrt3 - 1.0) / (a + detail::kSqrt3));
    } else {
        r = detail::atanSeries(a);
    }
    if (inverted) r = detail::kHalfPi - r;
    return std::copysign(r, x);
}

/// The angle of (x, y) from the x axis, with the signed zeros and infinities as C's.
inline double atan2(double y, double x) {
    using detail::kHalfPi, detail::kPi;
    if (std::isnan(x) || std::isnan(y)) return x + y;
    if (y == 0.0) return std::signbit(x) ? std::copysign(kPi, y) : y;
    if (x == 0.0) return std::copysign(kHalfPi, y);
    if (std::isinf(x)) {
        if (std::isinf(y))
            return std::copysign(x > 0 ? detail::kQuarterPi : detail::kThreeQuarterPi, y);
        return x > 0 ? std::copysign(0.0, y) : std::copysign(kPi, y);
    }
    if (std::isinf(y)) return std::copysign(kHalfPi, y);
    // The quotient under 1 keeps the series short and the result precise.
    if (std::fabs(y) > std::fabs(x)) return std::copysign(kHalfPi, y) - atan(x / y);
    double r = atan(y / x);
    return x > 0 ? r : r + std::copysign(kPi, y);
}

/// NaN outside [-1, 1].
inline double asin(double x) { return atan2(x, std::sqrt((1.0 - x) * (1.0 + x))); }
inline double acos(double x) { return atan2(std::sqrt((1.0 - x) * (1.0 + x)), x); }

inline double exp(double x) {
    if (std::isnan(x)) return x;
    if (x > 709.782712893384) return std::numeric_limits<double>::infinity();
    if (x < -745.1332191019412) return 0.0;
    double k = std::floor(x * detail::kInvLn2 + 0.5);
    double r = (x - k * detail::kLn2Hi) - k * detail::kLn2Lo;  // |r| <= ln(2)/2
    double p = 1.0 / 6227020800.0;
    static constexpr double kFactorials[] = {479001600.0, 39916800.0, 3628800.0, 362880.0, 40320.0,
                                             5040.0,      720.0,      120.0,     24.0,     6.0,
                                             2.0,         1.0,        1.0};
    for (double f : kFactorials) p = p * r + 1.0 / f;
    return std::ldexp(p, int(k));
}

inline double log(double x) {
    if (std::isnan(x)) return x;
    if (x < 0.0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0) return -std::numeric_limits<double>::infinity();
    if (std::isinf(x)) return x;
    int e;
    double m = std::frexp(x, &e);  // exact: x = m * 2^e, m in [1/2, 1)
    if (m < detail::kSqrtHalf) {
        m *= 2.0;
        --e;
    }
    // log m = 2 atanh s, s = (m - 1) / (m + 1), |s| <= 0.172; m - 1 is exact.
    double s = (m - 1.0) / (m + 1.0), z = s * s;
    double p = 1.0 / 23.0;
    for (int n = 21; n >= 1; n -= 2) p = p * z + 1.0 / n;
    return e * detail::kLn2Hi + (e * detail::kLn2Lo + 2.0 * s * p);
}

/// x to the power y, with the special cases of C's pow.
inline double pow(double x, double y) {
    if (y == 0.0 || x == 1.0) return 1.0;
    if (std::isnan(x) || std::isnan(y)) return x + y;
    if (std::isinf(y)) {
        double a = std::fabs(x);
        if (a == 1.0) return 1.0;
        return (a > 1.0) == (y > 0) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    bool integer = std::floor(y) == y;
    bool odd = integer && std::fmod(y, 2.0) != 0.0;
    if (x == 0.0) {
        double r = y > 0 ? 0.0 : std::numeric_limits<double>::infinity();
        return odd ? std::copysign(r, x) : r;
    }
    if (x < 0.0) {
        if (!integer) return std::numeric_limits<double>::quiet_NaN();
        double r = pow(-x, y);
        return odd ? -r : r;
    }
    return exp(y * log(x));
}

// The float forms: the same work in double, rounded once at the end.
inline float sin(float x) { return float(sin(double(x))); }
inline float cos(float x) { return float(cos(double(x))); }
inline float tan(float x) { return float(tan(double(x))); }
inline float asin(float x) { return float(asin(double(x))); }
inline float acos(float x) { return float(acos(double(x))); }
inline float atan(float x) { return float(atan(double(x))); }
inline float atan2(float y, float x) { return float(atan2(double(y), double(x))); }
inline float exp(float x) { return float(exp(double(x))); }
inline float log(float x) { return float(log(double(x))); }
inline float pow(float x, float y) { return float(pow(double(x), double(y))); }

}  // namespace engine::dmath

#endif
