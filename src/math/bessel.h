// What the Bessel functions of the three precisions share (bessel.cpp,
// jn.cpp): the thresholds of each type on key(x), its coefficient sets and
// the real functions it calls.  Every type computes in extended precision
// at 64 bits (double takes the x87's unrounded sin, cos and log) and
// rounds once to its type.
#pragma once

#include "math_private.h"
#include "bessel_tables.h"

namespace math::bessel {

// Compile-time policy that lets one algorithm serve three types: bessel.cpp takes key(x), compares
// it with these thresholds to choose a form, and evaluates that form with the tables and functions
// named here. A specialisation must supply the same names, though array lengths and the meaning of
// a key differ by type.
template <typename T>
struct Traits;

template <>
struct Traits<double> {
    static constexpr unsigned kTwo = 0x40000000;
    static constexpr unsigned kNoOverflow = 0x7fe00000;     // below it 2|x| is finite
    static constexpr unsigned kShortcut = 0x48000000;       // above it (2^129) no amplitudes
    // Below kJ0Small (2^-13) J0 is 1 - x^2/4, since the next term, x^4/64, is under 2^-58; below
    // kJ0Tiny (2^-27) the square is lost too and 1 is returned.
    static constexpr unsigned kJ0Small = 0x3f200000, kJ0Tiny = 0x3e400000, kOne = 0x3ff00000;
    static constexpr unsigned kY0Tiny = 0x3e400000;         // y0: up to it, inclusive
    // Under these J1 is x/2 and Y1 is -2/(pi x). kJ1Tiny is tested with <, but kY1Tiny, like
    // kY0Tiny, with <=.
    static constexpr unsigned kJ1Tiny = 0x3e400000, kY1Tiny = 0x3c900000;
    static constexpr unsigned kSet8 = 0x40200000, kSet5 = 0x4012e88b, kSet3 = 0x4006db6d;
    // Added to a small x only to raise inexact.
    static constexpr double kHuge = 1e300;
    // References, not pointers: the array lengths stay in the type, and the polynomial helpers
    // deduce their degree from them.
    static constexpr auto &kJ0R = coeffs::kJ0R, &kJ0S = coeffs::kJ0S, &kY0U = coeffs::kY0U, &kY0V = coeffs::kY0V,
                          &kJ1R = coeffs::kJ1R, &kJ1S = coeffs::kJ1S, &kY1U = coeffs::kY1U, &kY1V = coeffs::kY1V;
    // Indexed first by set(), so the rows must stay in its order, from large x down to 2.
    static constexpr auto &kPzeroR = coeffs::kPzeroR, &kPzeroS = coeffs::kPzeroS, &kQzeroR = coeffs::kQzeroR,
                          &kQzeroS = coeffs::kQzeroS, &kPoneR = coeffs::kPoneR, &kPoneS = coeffs::kPoneS,
                          &kQoneR = coeffs::kQoneR, &kQoneS = coeffs::kQoneS;
    // 1/sqrt(pi) rather than sqrt(2/pi), because s + c and s - c already carry a factor sqrt 2.
    // kU00 is the constant Y0 adds to (2/pi) log x near 0; despite the name of its source it is no
    // threshold.
    static constexpr double kInvSqrtPi = coeffs::kInvSqrtPi, kTpi = coeffs::kTwoOverPi, kU00 = coeffs::kY0Tiny;
    // The set of the amplitudes by x (>= 2): 0 from 8, 1, 2, 3 down to 2.
    static int set(unsigned ix) { return ix >= kSet8 ? 0 : ix >= kSet5 ? 1 : ix >= kSet3 ? 2 : 3; }
    // The fixed lengths make a table of the wrong degree a compile error.
    static long double denP(long double z, const double (&s)[5]) { return poly1(z, s); }
    static long double denQ(long double z, const double (&s)[6]) { return poly1(z, s); }
    static long double numQ(long double z, const double (&r)[6]) { return poly(z, r); }
    // Rounded to double, unlike the raw values that trig below hands out.
    static double sin(double x) { return _std_sin(x); }
    static double cos(double x) { return _std_cos(x); }
    static long double sqrt(long double x) { return sqrtRaw(x); }
    static long double log(double x) { return _std_log_raw(x); }
    // sin |x| and cos |x|, and cos 2|x| (while 2|x| is finite), as the x87
    // leaves them.
    static void trig(double x, long double *ps, long double *pc)
    {
        *ps = _std_sin_raw(x);
        *pc = _std_cos_raw(x);
    }
    // Ignores s and c and evaluates at 2x, so the caller must first check kNoOverflow. The
    // doubling itself is exact.
    static long double cos2(double x, long double, long double) { return _std_cos_raw(x + x); }
    // jn and yn.
    static constexpr unsigned kAsymptotic = 0x52d00000;     // 2^302
    static constexpr unsigned kJnTiny = 0x3e100000;         // 2^-30
    static constexpr int kJnTinyOrder = 33;                 // beyond it the tiny case is 0
    // kLogLimit is 1024 ln 2, about 709.78, past which e^x exceeds the double range. The float and
    // long double limits are likewise close to 128 ln 2 and 16384 ln 2.
    static constexpr double kFraction = 1e9, kLogLimit = 7.09782712893383973096e+02, kRescale = 1e100;
    // Tests the extended value: one too large for double but finite in long double is not counted,
    // and a NaN gives false.
    static bool isMinusInf(long double b) { return b == -__builtin_infl(); }
};

template <>
struct Traits<float> {
    // No key exceeds this kShortcut, so the amplitudes are computed for every float from 2 up.
    // Even at 2^128 the square is only 2^256, well within long double.
    static constexpr unsigned kTwo = 0x40000000, kNoOverflow = 0x7f000000, kShortcut = 0xffffffff;
    static constexpr unsigned kJ0Small = 0x39000000, kJ0Tiny = 0x32000000, kOne = 0x3f800000;
    static constexpr unsigned kY0Tiny = 0x32000000, kJ1Tiny = 0x32000000, kY1Tiny = 0x24800000;
    static constexpr unsigned kSet8 = 0x41000000, kSet5 = 0x40f71c58, kSet3 = 0x4036db68;
    static constexpr float kHuge = 1e30f;
    static constexpr auto &kJ0R = coeffs::kJ0RF, &kJ0S = coeffs::kJ0SF, &kY0U = coeffs::kY0UF,
                          &kY0V = coeffs::kY0VF, &kJ1R = coeffs::kJ1RF, &kJ1S = coeffs::kJ1SF,
                          &kY1U = coeffs::kY1UF, &kY1V = coeffs::kY1VF;
    static constexpr auto &kPzeroR = coeffs::kPzeroRF, &kPzeroS = coeffs::kPzeroSF, &kQzeroR = coeffs::kQzeroRF,
                          &kQzeroS = coeffs::kQzeroSF, &kPoneR = coeffs::kPoneRF, &kPoneS = coeffs::kPoneSF,
                          &kQoneR = coeffs::kQoneRF, &kQoneS = coeffs::kQoneSF;
    static constexpr float kInvSqrtPi = coeffs::kInvSqrtPiF, kTpi = coeffs::kTwoOverPiF, kU00 = coeffs::kY0TinyF;
    // Keys are the float's own bits here, so these limits cannot be exchanged with those of
    // double.
    static int set(unsigned ix) { return ix >= kSet8 ? 0 : ix >= kSet5 ? 1 : ix >= kSet3 ? 2 : 3; }
    static long double denP(long double z, const float (&s)[5]) { return poly1(z, s); }
    static long double denQ(long double z, const float (&s)[6]) { return poly1(z, s); }
    static long double numQ(long double z, const float (&r)[6]) { return poly(z, r); }
    static float sin(float x) { return _std_sinf(x); }
    static float cos(float x) { return _std_cosf(x); }
    static long double sqrt(long double x) { return sqrtRaw(x); }
    static long double log(float x) { return _std_log_raw(x); }
    // s and c come rounded to float before they are widened. Where s + c or s - c cancels, that
    // rounding would dominate, which is why the caller replaces the cancelling one using cos2.
    static void trig(float x, long double *ps, long double *pc)
    {
        *ps = sin(x);
        *pc = cos(x);
    }
    static long double cos2(float x, long double, long double) { return cos(x + x); }
    static constexpr unsigned kAsymptotic = 0xffffffff;     // none
    static constexpr unsigned kJnTiny = 0x30800000;
    static constexpr int kJnTinyOrder = 33;
    static constexpr float kFraction = 1e9f, kLogLimit = 88.721679688f, kRescale = 1e10f;
    static bool isMinusInf(long double b) { return b == -__builtin_infl(); }
};

template <>
struct Traits<long double> {
    // These keys hold the exponent in the upper half and the top 16 mantissa bits in the lower: 2
    // is 0x4000 with 0x8000. A normal number has its leading mantissa bit set, so a limit ending
    // in 0000 falls just below the whole binade of that exponent.
    static constexpr unsigned kTwo = 0x40008000, kNoOverflow = 0x7ffe0000, kShortcut = 0x40810000;
    static constexpr unsigned kJ0Small = 0x3fef0000, kJ0Tiny = 0x3fde0000, kOne = 0x3fff8000;
    // The limits ending in ffff are tested with <= and so take in a whole binade: y0 is tiny below
    // 2^-32, y1 below 2^-64.
    static constexpr unsigned kY0Tiny = 0x3fdeffff, kJ1Tiny = 0x3fde0000, kY1Tiny = 0x3fbeffff;
    static constexpr long double kHuge = 1e4930L;
    static constexpr auto &kJ0R = coeffs::kJ0RL, &kJ0S = coeffs::kJ0SL, &kY0U = coeffs::kY0UL,
                          &kY0V = coeffs::kY0VL, &kJ1R = coeffs::kJ1RL, &kJ1S = coeffs::kJ1SL,
                          &kY1U = coeffs::kY1UL, &kY1V = coeffs::kY1VL;
    static constexpr auto &kPzeroR = coeffs::kPzeroRL, &kPzeroS = coeffs::kPzeroSL, &kQzeroR = coeffs::kQzeroRL,
                          &kQzeroS = coeffs::kQzeroSL, &kPoneR = coeffs::kPoneRL, &kPoneS = coeffs::kPoneSL,
                          &kQoneR = coeffs::kQoneRL, &kQoneS = coeffs::kQoneSL;
    static constexpr long double kInvSqrtPi = coeffs::kInvSqrtPiL, kTpi = coeffs::kTwoOverPiL,
                                 kU00 = coeffs::kY0TinyL;
    // From 8 by the exponent, then by the key.
    static int set(unsigned ix) { return ix >= 0x40028000 ? 0 : ix > 0x40019173 ? 1 : ix > 0x4000b6da ? 2 : 3; }
    // One or two coefficients more than double in each row, so the tables of the two types cannot
    // be swapped.
    static long double denP(long double z, const long double (&s)[7]) { return poly1(z, s); }
    static long double denQ(long double z, const long double (&s)[8]) { return poly1(z, s); }
    // These rows start at the term in z, so the factor is supplied here; leaving it out would add
    // a constant to the leading -1/8 or 3/8 of Q.
    static long double numQ(long double z, const long double (&r)[8]) { return z * poly(z, r); }
    static long double sin(long double x) { return _std_sinl(x); }
    static long double cos(long double x) { return _std_cosl(x); }
    static long double sqrt(long double x) { return sqrtRaw(x); }
    static long double log(long double x) { return _std_logl(x); }
    // cos 2|x| from the same reduction: (c - s)(c + s).
    static void trig(long double x, long double *ps, long double *pc) { _std_sincosl(x, ps, pc); }
    // Needs no 2x and so cannot overflow. The factored form loses less than c * c - s * s when s
    // and c are close in size.
    static long double cos2(long double, long double s, long double c) { return (c - s) * (c + s); }
    static constexpr unsigned kAsymptotic = 0x412d8000;     // 2^302
    static constexpr unsigned kJnTiny = 0x3fde0000;         // 2^-33
    // The order limit is type-specific: the much wider exponent range keeps tiny results
    // representable to far higher orders than in double.
    static constexpr int kJnTinyOrder = 399;
    static constexpr long double kFraction = 1e11L, kLogLimit = 11356.52340629414395L, kRescale = 1e100L;
    static bool isMinusInf(long double b) { return b == -__builtin_infl(); }
};

// The denominators of the small-argument forms: monic for long double,
// 1 + z S(z) for the others.
template <typename C, int N>
inline long double den(long double z, const C (&s)[N])
{
    // Chosen by the coefficient type, since z is long double in every case. A monic table omits
    // its leading 1 and a poly1 table its constant 1, so the wrong evaluator would still compile
    // but give wrong values.
    if constexpr (sizeof(C) == sizeof(long double))
        return polyMonic(z, s);
    else
        return poly1(z, s);
}

}  // namespace math::bessel

extern "C" {
// Entry points defined in bessel.cpp with C linkage. Each sets 64-bit precision for its own work
// and returns a value already rounded to its type, so a caller that continues from these starts
// with that rounding error.
double _std_j0(double);
double _std_j1(double);
double _std_y0(double);
double _std_y1(double);
float _std_j0f(float);
float _std_j1f(float);
float _std_y0f(float);
float _std_y1f(float);
long double _std_j0l(long double);
long double _std_j1l(long double);
long double _std_y0l(long double);
long double _std_y1l(long double);
}
