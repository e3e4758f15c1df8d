// Cube roots.
//
// cbrt and cbrtf, the published form: a first estimate from the bits (the
// word of |x| divided by 3, plus a constant that centres its error), then
// the rational step t (G + F/(s + E + D/s)), s = C + t^3/x (the [2/2] Pade
// approximant of (t^3/x)^(-1/3)); double chops t just above the root and
// takes one Newton step more.  cbrtf takes both steps in double, Newton's
// too.
//
// cbrtl is a cube root of its own rather than powl(x, 1/3): that exponent
// is 1/3 rounded, which costs hundreds of ulps, makes exact cubes inexact
// and loses the sign of -0.  |x| = m 2^(3q) with m in [1, 8) (a subnormal
// normalised first), the double cube root of m, one Newton step at 64-bit
// precision, and 2^q.  An exact cube comes back exact.
#include "math_private.h"
#include "exp_tables.h"

namespace {

using namespace math;

template <typename T>
struct Cbrt;

template <>
struct Cbrt<double> {
    static constexpr unsigned kB1 = coeffs::kCbrtB1, kB2 = coeffs::kCbrtB2;
    static constexpr double kScale = 0x1p54;
};

template <>
struct Cbrt<float> {
    static constexpr unsigned kB1 = coeffs::kCbrtB1F, kB2 = coeffs::kCbrtB2F;
    static constexpr float kScale = 0x1p24f;
};

// The estimate from the bits in T; the rational step and the Newton step in
// double (float's result, from 24 bits of the rational step alone, would
// err by up to 3 ulps; the Newton step in double leaves one rounding).
template <typename T>
T cbrtOf(T x)
{
    using K = Cbrt<T>;
    unsigned hx = topWord(x);
    unsigned uSign = hx & 0x80000000u;
    hx ^= uSign;
    if (hx >= TopWord<T>::kInf)
        return x + x;
    if (x == T(0))
        return x;
    x = absBits(x);
    T t0;
    if (hx < (1u << TopWord<T>::kShift)) {
        t0 = K::kScale * x;
        t0 = withTopWord(T(0), (topWord(t0) & 0x7fffffff) / 3 + K::kB2);
    } else {
        t0 = withTopWord(T(0), hx / 3 + K::kB1);
    }
    double t = t0, a = x;
    double r = t * t / a;
    double s = coeffs::kCbrtC + r * t;
    t *= coeffs::kCbrtG + coeffs::kCbrtF / (s + coeffs::kCbrtE + coeffs::kCbrtD / s);
    if constexpr (sizeof(T) == sizeof(double))
        t = fromWords(highWord(t) + 1, 0);
    s = t * t;
    r = a / s;
    double w = t + t;
    r = (r - t) / (w + r);
    t = t + t * r;
    T y = roundTo<T>(T(t));
    return withTopWord(y, topWord(y) | uSign);
}

// cbrt of m in [1, 8) at 64-bit precision: t - (t^3 - m)/(3 t^2).
[[gnu::noipa]] long double cbrtReduced(long double m)
{
    long double t = _std_cbrt(double(m));
    return t - (t * t * t - m) / (3.0L * t * t);
}

}  // namespace

extern "C" {

double _std_cbrt(double x) { return cbrtOf(x); }
float _std_cbrtf(float x) { return cbrtOf(x); }

long double _std_cbrtl(long double x)
{
    Fields f = fields(x);
    if (f.iExp == 0x7fff || (f.iExp == 0 && f.ullMan == 0))
        return x + x;
    int e = _std_ilogbl(x);
    int q = (e >= 0 ? e : e - 2) / 3;
    long double m = _std_scalbnl(absBits(x), -3 * q);
    PrecisionGuard<long double> guard;
    return copySign(_std_scalbnl(cbrtReduced(m), q), x);
}

}  // extern "C"
