// The hyperbolic functions cosh, sinh and tanh.
//
// double and float: the published forms on exp and expm1, templates for the
// twins, evaluated in the next wider type (long double at 64-bit precision
// for double, double for float) and rounded once, so that they err by
// little more than that rounding.  long double: the x87 exponential core (i rounded down, as for
// expl), with three things the plain formulas (e +- 1/e)/2 and
// (e - 1)/(e + 1) get wrong put right: below 1 sinhl and tanhl take expm1l,
// which keeps the small values and the sign of -0 that the differences
// cancel away; from 48 on coshl and sinhl are 2^(t-1) itself, so that they
// overflow only where e^x/2 does (not e^x, and not 1/e for negative x,
// which would raise divide-by-zero); the infinities give the C99 values
// (coshl +inf, sinhl +-inf, tanhl +-1), and tanhl is +-1 from 23 on, where
// e^(2x) would once overflow to inf/inf.  coshl and sinhl set ERANGE when
// their result overflows.
#include "math_private.h"
#include <errno.h>

namespace {

using namespace math;

template <typename T>
struct Hyper;

template <>
struct Hyper<double> {
    static constexpr unsigned kHalfLn2 = 0x3fd62e43, kTinyCosh = 0x3c800000, kTinySinh = 0x3e300000;
    static constexpr unsigned kTwentyTwo = 0x40360000, kLnMax = 0x40862e42;
    static constexpr unsigned kTinyTanh = 0x3c800000;
    static constexpr double kHuge = 1e300, kShuge = 1e307, kTiny = 1e-300;
    // |x| up to the overflow threshold of cosh and sinh, about 710.4758.
    static bool belowOverflow(double x)
    {
        unsigned ix = highWord(x) & 0x7fffffff;
        return ix < 0x408633ce || (ix == 0x408633ce && lowWord(x) <= 0x8fb9f87du);
    }
};

template <>
struct Hyper<float> {
    static constexpr unsigned kHalfLn2 = 0x3eb17218, kTinyCosh = 0x24000000, kTinySinh = 0x31800000;
    static constexpr unsigned kTwentyTwo = 0x41b00000, kLnMax = 0x42b17180;
    static constexpr unsigned kTinyTanh = 0x24000000;
    static constexpr float kHuge = 1e30f, kShuge = 1e37f, kTiny = 1e-30f;
    static bool belowOverflow(float x) { return (floatBits(x) & 0x7fffffff) <= 0x42b2d4fc; }
};

// The published forms, evaluated in the next wider type (with the wider
// exp and expm1) and rounded once to T.  The callers hold WiderGuard<T>.
template <typename T>
[[gnu::noipa]] T coshOf(T x)
{
    using H = Hyper<T>;
    using W = typename Wider<T>::Type;
    using C = Calls<W>;
    unsigned ix = topWord(x) & 0x7fffffff;
    if (ix >= TopWord<T>::kInf)
        return roundTo<T>(x * x);
    W a = absBits(x);
    if (ix < H::kHalfLn2) {
        W t = C::expm1(a);
        W w = W(1) + t;
        if (ix < H::kTinyCosh)
            return roundTo<T>(w);
        return roundTo<T>(W(1) + (t * t) / (w + w));
    }
    if (ix < H::kTwentyTwo) {
        W t = C::exp(a);
        return roundTo<T>(W(0.5) * t + W(0.5) / t);
    }
    if (ix < H::kLnMax)
        return roundTo<T>(W(0.5) * C::exp(a));
    if (H::belowOverflow(x)) {
        W w = C::exp(W(0.5) * a);
        W t = W(0.5) * w;
        return roundTo<T>(t * w);
    }
    return roundTo<T>(H::kHuge * H::kHuge);
}

template <typename T>
[[gnu::noipa]] T sinhOf(T x)
{
    using H = Hyper<T>;
    using W = typename Wider<T>::Type;
    using C = Calls<W>;
    unsigned ix = topWord(x) & 0x7fffffff;
    if (ix >= TopWord<T>::kInf)
        return x + x;
    W h = (topWord(x) >> 31) ? W(-0.5) : W(0.5);
    W a = absBits(x);
    if (ix < H::kTwentyTwo) {
        if (ix < H::kTinySinh && H::kShuge + x > T(1))
            return x;
        W t = C::expm1(a);
        if (ix < TopWord<T>::kOne)
            return roundTo<T>(h * (W(2) * t - t * t / (t + W(1))));
        return roundTo<T>(h * (t + t / (t + W(1))));
    }
    if (ix < H::kLnMax)
        return roundTo<T>(h * C::exp(a));
    if (H::belowOverflow(x)) {
        W w = C::exp(W(0.5) * a);
        W t = h * w;
        return roundTo<T>(t * w);
    }
    return roundTo<T>(x * H::kShuge);
}

// From 22 on tanh is 1 less a part below half an ulp, with the sign put in
// before the rounding, so that a directed mode rounds it the right way.
template <typename T>
[[gnu::noipa]] T tanhOf(T x)
{
    using H = Hyper<T>;
    using W = typename Wider<T>::Type;
    using C = Calls<W>;
    unsigned hx = topWord(x), ix = hx & 0x7fffffff;
    bool fNeg = (hx >> 31) != 0;
    if (ix >= TopWord<T>::kInf)
        return roundTo<T>(fNeg ? T(1) / x - T(1) : T(1) / x + T(1));
    if (ix >= H::kTwentyTwo)
        return roundTo<T>(fNeg ? H::kTiny - T(1) : T(1) - H::kTiny);
    if (ix < H::kTinyTanh)
        return roundTo<T>(x * (T(1) + x));
    W a = absBits(x), z;
    if (ix >= TopWord<T>::kOne) {
        W t = C::expm1(a + a);
        z = W(1) - W(2) / (t + W(2));
    } else {
        W t = C::expm1(W(-2) * a);
        z = -t / (t + W(2));
    }
    return roundTo<T>(fNeg ? -z : z);
}

// ---- long double ----------------------------------------------------------------

// The point from which e^-|x| no longer reaches the last bit of e^|x|, and
// the one from which e^|x| overflows for certain (expParts needs less).
constexpr long double kNoInverse = 48.0L;
constexpr int kHugeExp = 0x3fff + 14;

// e^a for 1 <= a < 48, and e^a/2 for 48 <= a < 2^14.
inline long double expOf(long double a)
{
    ExpParts e = expParts(a, true);
    return fscale(1.0L + e.p, e.i);
}
inline long double halfExpOf(long double a)
{
    ExpParts e = expParts(a, true);
    return fscale(1.0L + e.p, e.i - 1.0L);
}

// n/(t + c) for 0 <= t and c > 0, without the rounding error of t + c
// (recovered exactly by the two-sum and taken off the quotient to first
// order): the small-argument forms below divide by such sums.
inline long double overSum(long double n, long double t, long double c)
{
    long double s = t + c;
    long double tt = s - c;
    long double e = (t - tt) + (c - (s - tt));
    long double q = n / s;
    return q - q * (e / s);
}

// cosh |x| and sinh |x| for finite x, computed at 64-bit precision.
[[gnu::noipa]] long double coshAbs(long double a)
{
    if (fields(a).iExp >= kHugeExp)
        return fscale(1.0L, 32768.0L);
    if (a >= kNoInverse)
        return halfExpOf(a);
    if (a < 0.5L) {
        long double t = _std_expm1l(a);
        return 1.0L + (t * t) / (2.0L * (1.0L + t));
    }
    long double e = expOf(a);
    return 0.5L * (e + 1.0L / e);
}

[[gnu::noipa]] long double sinhAbs(long double a)
{
    if (fields(a).iExp >= kHugeExp)
        return fscale(1.0L, 32768.0L);
    if (a >= kNoInverse)
        return halfExpOf(a);
    if (a < 1.0L) {
        long double t = _std_expm1l(a);
        return 0.5L * (t + overSum(t, t, 1.0L));
    }
    long double e = expOf(a);
    return 0.5L * (e - 1.0L / e);
}

// tanh |x|: t/(t + 2) with t = expm1(2|x|) below 1, (e - 1)/(e + 1) as
// 1 - 2/(e + 1) with e = e^(2|x|) below 23 (e - 1 and e + 1 would each
// round where the result is nearly 1), and 1 less a part below half an ulp
// beyond.
[[gnu::noipa]] long double tanhAbs(long double a, bool fNeg)
{
    if (a >= 23.0L)
        return fNeg ? 0x1p-100L - 1.0L : 1.0L - 0x1p-100L;
    if (a < 1.0L) {
        long double t = _std_expm1l(a + a);
        return overSum(t, t, 2.0L);
    }
    long double e = expOf(a + a);
    return 1.0L - 2.0L / (e + 1.0L);
}

long double rangeChecked(long double r)
{
    if (!isFinite(r))
        errno = ERANGE;
    return r;
}

}  // namespace

extern "C" {

double _std_cosh(double x)
{
    WiderGuard<double> guard;
    return coshOf(x);
}
float _std_coshf(float x) { return coshOf(x); }
double _std_sinh(double x)
{
    WiderGuard<double> guard;
    return sinhOf(x);
}
float _std_sinhf(float x) { return sinhOf(x); }
double _std_tanh(double x)
{
    WiderGuard<double> guard;
    return tanhOf(x);
}
float _std_tanhf(float x) { return tanhOf(x); }

long double _std_coshl(long double x)
{
    if (!isFinite(x))
        return isNan(x) ? x + x : absBits(x);
    PrecisionGuard<long double> guard;
    return rangeChecked(coshAbs(absBits(x)));
}

long double _std_sinhl(long double x)
{
    if (!isFinite(x))
        return x + x;
    PrecisionGuard<long double> guard;
    return rangeChecked(copySign(sinhAbs(absBits(x)), x));
}

long double _std_tanhl(long double x)
{
    if (!isFinite(x))
        return isNan(x) ? x + x : copySign(1.0L, x);
    PrecisionGuard<long double> guard;
    return copySign(tanhAbs(absBits(x), fields(x).fSign), x);
}

}  // extern "C"
