// erf and erfc in the three precisions, one algorithm over five regions of
// |x|: a rational function of x^2 near 0, one of |x| - 1 around 1, and
// beyond 1.25 erfc x = exp(-z^2 - 0.5625) exp((z - |x|)(z + |x|) + R/S)/|x|
// with R/S rational in 1/x^2 (two sets) and z |x| cut to a head whose
// square is exact; far out the results are 1 or 0 and 2 with inexact.
// Float and double share the published shapes (computed at 64-bit
// precision and rounded once); long double has larger
// ones of its own, and takes from 6.625 the values that 6 gives the others
// (its 64 bits still see erfc below 6.6) and reaches 0 near 106.75.
#include "math_private.h"
#include "erf_tables.h"

namespace {

using namespace math;

// Thresholds on key(x) and the coefficient sets of each type.
template <typename T>
struct Erf;

template <>
struct Erf<double> {
    static constexpr unsigned kSmall = 0x3feb0000;      // 0.84375
    static constexpr unsigned kTiny = 0x3e300000;       // 2^-28
    static constexpr unsigned kUnderflow = 0x00800000;  // efx x could underflow
    static constexpr unsigned kErfcTiny = 0x3c700000;   // 2^-56
    static constexpr unsigned kMid = 0x3ff40000;        // 1.25
    static constexpr unsigned kTailErf = 0x4006db6e;    // 1/0.35
    static constexpr unsigned kTailErfc = 0x4006db6d;
    static constexpr unsigned kOne = 0x40180000;        // 6: erf is 1, erfc of -x is 2
    static constexpr unsigned kZero = 0x403c0000;       // 28: erfc is 0
    static constexpr double kTinyValue = 1e-300;
    static constexpr auto &kPp = coeffs::kErfPp, &kQq = coeffs::kErfQq, &kPa = coeffs::kErfPa,
                          &kQa = coeffs::kErfQa, &kRa = coeffs::kErfRa, &kSa = coeffs::kErfSa,
                          &kRb = coeffs::kErfRb, &kSb = coeffs::kErfSb;
    static constexpr double kErx = coeffs::kErx, kEfx = coeffs::kEfx, kEfx8 = coeffs::kEfx8;
    // |x| with its low word cleared: its square is exact.
    static double head(double x) { return withLowWord(x, 0); }
};

template <>
struct Erf<float> {
    static constexpr unsigned kSmall = 0x3f580000, kTiny = 0x31800000, kUnderflow = 0x04000000,
                              kErfcTiny = 0x23800000, kMid = 0x3fa00000, kTailErf = 0x4036db6e,
                              kTailErfc = 0x4036db6d, kOne = 0x40c00000, kZero = 0x41e00000;
    static constexpr float kTinyValue = 1e-30f;
    static constexpr auto &kPp = coeffs::kErfPpF, &kQq = coeffs::kErfQqF, &kPa = coeffs::kErfPaF,
                          &kQa = coeffs::kErfQaF, &kRa = coeffs::kErfRaF, &kSa = coeffs::kErfSaF,
                          &kRb = coeffs::kErfRbF, &kSb = coeffs::kErfSbF;
    static constexpr float kErx = coeffs::kErxF;
    // In double: the float constant's own rounding would decide results
    // near the middle between two floats.
    static constexpr double kEfx = coeffs::kEfx, kEfx8 = coeffs::kEfx8;
    // 11 significant bits: the square plus 0.5625 is exact in float also
    // where the square passes 64 (with 12, erfcf erred by 40 ulps there).
    static float head(float x) { return fromFloatBits(floatBits(x) & 0xffffe000u); }
};

template <>
struct Erf<long double> {
    static constexpr unsigned kSmall = 0x3ffed800;      // 0.84375
    static constexpr unsigned kTiny = 0x3fde8000;       // 2^-33
    static constexpr unsigned kUnderflow = 0x00038000;  // 2^-16380
    static constexpr unsigned kErfcTiny = 0x3fbd8000;   // 2^-66
    static constexpr unsigned kMid = 0x3fffa000;        // 1.25
    static constexpr unsigned kTailErf = 0x4000b6db, kTailErfc = 0x4000b6db;
    static constexpr unsigned kOne = 0x4001d400;        // 6.625
    static constexpr unsigned kZero = 0x4005d580;       // 106.75
    static constexpr long double kTinyValue = 1e-4900L;
    static constexpr auto &kPp = coeffs::kErfPpL, &kQq = coeffs::kErfQqL, &kPa = coeffs::kErfPaL,
                          &kQa = coeffs::kErfQaL, &kRa = coeffs::kErfRaL, &kSa = coeffs::kErfSaL,
                          &kRb = coeffs::kErfRbL, &kSb = coeffs::kErfSbL;
    static constexpr long double kErx = coeffs::kErxL, kEfx = coeffs::kEfxL, kEfx8 = coeffs::kEfx8L;
    // 24 bits: the square and the square plus 0.5625 are exact.
    static long double head(long double x)
    {
        LongParts p = longParts(x);
        return fromLongParts(p.ullMan & ~0xffffffffffull, p.usSignExp);
    }
};

// The exponential of each type; double and float take the x87's 80-bit
// result of exp, which the tail multiplies and divides before its one
// rounding (two roundings of expf cost erfcf 2 ulps).
inline long double expOf(double x) { return _std_exp_raw(x); }
inline long double expOf(float x) { return _std_exp_raw(x); }
inline long double expOf(long double x) { return _std_expl(x); }

// x P(x^2)/Q(x^2) of the first region, in extended precision.
template <typename T>
long double small(T x)
{
    using E = Erf<T>;
    long double z = (long double)x * x;
    long double r = poly(z, E::kPp);
    long double s = poly1(z, E::kQq);
    return x * (r / s);
}

// erf(1 + s) - erx for 0.84375 <= |x| < 1.25, s = |x| - 1 (exact), in
// extended precision: erfc subtracts it from 1 - erx, where its roundings
// would show.
template <typename T>
long double middle(T ax)
{
    using E = Erf<T>;
    long double s = ax - 1;
    long double p = poly(s, E::kPa);
    long double q = poly1(s, E::kQa);
    return p / q;
}

// |x| erfc |x| for |x| >= 1.25, the first coefficient set below fFirst.
template <typename T>
long double tail(T ax, bool fFirst)
{
    using E = Erf<T>;
    T s = 1 / (ax * ax);
    T r, q;
    if (fFirst) {
        r = poly(s, E::kRa);
        q = poly1(s, E::kSa);
    } else {
        r = poly(s, E::kRb);
        q = poly1(s, E::kSb);
    }
    T z = E::head(ax);
    long double e1 = expOf(T(-z * z - T(0.5625)));
    long double e2 = expOf(T((z - ax) * (z + ax) + r / q));
    return e1 * e2;
}

template <typename T>
[[gnu::noipa]] T erfOf(T x)
{
    using E = Erf<T>;
    bool fNeg = fields(x).fSign;
    unsigned ix = key(x);
    if (!isFinite(x))
        return isNan(x) ? x + x : fNeg ? T(-1) : T(1);
    if (ix < E::kSmall) {
        if (ix < E::kTiny) {
            // 2/sqrt(pi) x; near the underflow at a larger scale (eight
            // times, or 2^64 for long double, whose 64 bits 8 x + efx8 x
            // would round).
            if (ix < E::kUnderflow) {
                if constexpr (Format<T>::kDigits == 64) {
                    T y = x * 0x1p64L;
                    return roundTo<T>((y + E::kEfx * y) * 0x1p-64L);
                } else
                    return roundTo<T>(T(0.125) * (8 * x + E::kEfx8 * x));
            }
            return roundTo<T>(x + E::kEfx * x);
        }
        return roundTo<T>(T(x + small(x)));
    }
    T ax = absBits(x);
    if (ix < E::kMid) {
        long double y = middle(ax);
        return fNeg ? roundTo<T>(T(-E::kErx - y)) : roundTo<T>(T(E::kErx + y));
    }
    if (ix >= E::kOne)
        return fNeg ? roundTo<T>(E::kTinyValue - 1) : roundTo<T>(1 - E::kTinyValue);
    long double r = tail(ax, ix < E::kTailErf);
    return fNeg ? roundTo<T>(T(r / ax - 1)) : roundTo<T>(T(1 - r / ax));
}

template <typename T>
[[gnu::noipa]] T erfcOf(T x)
{
    using E = Erf<T>;
    bool fNeg = fields(x).fSign;
    unsigned ix = key(x);
    if (!isFinite(x))
        return isNan(x) ? x + x : fNeg ? T(2) : T(0);
    if (ix < E::kSmall) {
        if (ix < E::kErfcTiny)
            return roundTo<T>(1 - x);
        long double r = small(x);
        if (x < T(0.25))
            return roundTo<T>(T(1 - (x + r)));
        return roundTo<T>(T(0.5L - (r + (x - 0.5L))));
    }
    T ax = absBits(x);
    if (ix < E::kMid) {
        long double y = middle(ax);
        return fNeg ? roundTo<T>(T(1 + (E::kErx + y))) : roundTo<T>(T((1 - E::kErx) - y));
    }
    if (ix < E::kZero) {
        if (fNeg && ix >= E::kOne)
            return roundTo<T>(2 - E::kTinyValue);
        long double r = tail(ax, ix < E::kTailErfc);
        return fNeg ? roundTo<T>(T(2 - r / ax)) : roundTo<T>(T(r / ax));
    }
    return fNeg ? roundTo<T>(2 - E::kTinyValue) : roundTo<T>(E::kTinyValue * E::kTinyValue);
}

// Every type computes at 64-bit precision: double and float round their
// extended intermediates once, whatever the caller's precision control.
template <typename T>
T erfGuarded(T x)
{
    PrecisionGuard<long double> guard;
    return erfOf(x);
}

template <typename T>
T erfcGuarded(T x)
{
    PrecisionGuard<long double> guard;
    return erfcOf(x);
}

}  // namespace

extern "C" {

double _std_erf(double x) { return erfGuarded(x); }
float _std_erff(float x) { return erfGuarded(x); }
long double _std_erfl(long double x) { return erfGuarded(x); }
double _std_erfc(double x) { return erfcGuarded(x); }
float _std_erfcf(float x) { return erfcGuarded(x); }
long double _std_erfcl(long double x) { return erfcGuarded(x); }

}  // extern "C"
