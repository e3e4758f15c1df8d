// The Bessel functions of order 0 and 1, J0, Y0, J1 and Y1, in the three
// precisions, one algorithm, computed at 64-bit precision and rounded once.  Below 2 rational approximations in x^2 (Y
// adds (2/pi) J(x) log x); from 2 on the asymptotic form
// sqrt(2/(pi x)) (P cos(x - phase) - Q sin(x - phase)) with the amplitudes
// P and Q rational in 1/x^2 over four intervals, where sin x - cos x and
// sin x + cos x (the phase's cosine and sine times sqrt 2) are taken with
// the better of the two formed from cos 2x, which long double takes from
// the same reduction as sin x and cos x.
#include "bessel.h"

namespace {

using namespace math;
using namespace math::bessel;

// The amplitude P (fQ false) or Q of order 0 or 1 for x >= 2.
template <typename T, int kOrder, bool fQ>
long double amplitude(T x)
{
    using B = Traits<T>;
    int k = B::set(key(x));
    long double z = 1 / ((long double)x * x);
    if constexpr (!fQ) {
        const auto &r = kOrder == 0 ? B::kPzeroR : B::kPoneR;
        const auto &s = kOrder == 0 ? B::kPzeroS : B::kPoneS;
        return 1 + poly(z, r[k]) / B::denP(z, s[k]);
    } else {
        const auto &r = kOrder == 0 ? B::kQzeroR : B::kQoneR;
        const auto &s = kOrder == 0 ? B::kQzeroS : B::kQoneS;
        return ((kOrder == 0 ? -0.125L : 0.375L) + B::numQ(z, r[k]) / B::denQ(z, s[k])) / x;
    }
}

// sqrt(2/(pi x)) times (u a - v b) for J, (u b + v a) for Y, where order 0
// has a = s + c, b = s - c and order 1 a = s - c, b = -s - c (s and c of
// x); the one of a and b that cancels is found as -cos 2x (order 0) or
// cos 2x (order 1) divided by the other.
template <typename T, int kOrder>
long double large(T x, bool fY)
{
    using B = Traits<T>;
    unsigned ix = key(x);
    long double s, c;
    B::trig(x, &s, &c);
    long double a = kOrder == 0 ? s + c : s - c;
    long double b = kOrder == 0 ? s - c : -s - c;
    if (ix < B::kNoOverflow) {
        long double z = B::cos2(x, s, c);
        if (kOrder == 0)
            z = -z;
        if (kOrder == 0 ? s * c < 0 : s * c > 0)
            a = z / b;
        else
            b = z / a;
    }
    long double r;
    if (ix > B::kShortcut)
        r = fY ? b : a;
    else {
        long double u = amplitude<T, kOrder, false>(x);
        long double v = amplitude<T, kOrder, true>(x);
        r = fY ? u * b + v * a : u * a - v * b;
    }
    return B::kInvSqrtPi * r / B::sqrt(x);
}

// The functions of |x| < 2 and beyond, unrounded; the callers round.
template <typename T>
long double j0Of(T x)
{
    using B = Traits<T>;
    if (!isFinite(x))
        return 1 / ((long double)x * x);
    x = absBits(x);
    unsigned ix = key(x);
    if (ix >= B::kTwo)
        return large<T, 0>(x, false);
    if (ix < B::kJ0Small) {
        forceEval(B::kHuge + x);            // inexact, unless x is 0
        if (ix < B::kJ0Tiny)
            return 1;
        return 1 - 0.25L * x * x;
    }
    long double z = (long double)x * x;
    long double r = z * poly(z, B::kJ0R);
    long double s = den(z, B::kJ0S);
    if (ix < B::kOne)
        return 1 + z * (-0.25L + r / s);
    long double u = 0.5L * x;
    return (1 + u) * (1 - u) + z * (r / s);
}

template <typename T>
long double j1Of(T x)
{
    using B = Traits<T>;
    if (!isFinite(x))
        return 1 / (long double)x;
    bool fNeg = fields(x).fSign;
    T y = absBits(x);
    unsigned ix = key(y);
    if (ix >= B::kTwo) {
        long double r = large<T, 1>(y, false);
        return fNeg ? -r : r;
    }
    if (ix < B::kJ1Tiny) {
        forceEval(B::kHuge + x);
        return 0.5L * x;
    }
    long double z = (long double)x * x;
    long double r = z * poly(z, B::kJ1R);
    long double s = den(z, B::kJ1S);
    return 0.5L * x + r * x / s;
}

// Y0 and Y1: +infinity gives 0, -infinity and NaN a NaN (invalid for
// -infinity), 0 gives -infinity with divide-by-zero, x < 0 NaN with invalid.
template <typename T>
bool ySpecial(T x, long double *pr)
{
    long double zero = 0;
    if (!isFinite(x))
        *pr = 1 / ((long double)x + (long double)x * x);
    else if (x == 0)
        *pr = -1 / zero;
    else if (x < 0)
        *pr = zero / zero;
    else
        return false;
    return true;
}

template <typename T>
long double y0Of(T x)
{
    using B = Traits<T>;
    long double r;
    if (ySpecial(x, &r))
        return r;
    unsigned ix = key(x);
    if (ix >= B::kTwo)
        return large<T, 0>(x, true);
    if (ix <= B::kY0Tiny)
        return B::kU00 + B::kTpi * B::log(x);
    long double z = (long double)x * x;
    long double u = poly(z, B::kY0U);
    long double v = den(z, B::kY0V);
    return u / v + B::kTpi * (j0Of(x) * B::log(x));
}

template <typename T>
long double y1Of(T x)
{
    using B = Traits<T>;
    long double r;
    if (ySpecial(x, &r))
        return r;
    unsigned ix = key(x);
    if (ix >= B::kTwo)
        return large<T, 1>(x, true);
    if (ix <= B::kY1Tiny)
        return -B::kTpi / x;
    long double z = (long double)x * x;
    long double u = poly(z, B::kY1U);
    long double v = den(z, B::kY1V);
    return x * (u / v) + B::kTpi * (j1Of(x) * B::log(x) - 1 / (long double)x);
}

// Each function at 64-bit precision, rounded once to its type.
template <typename T, long double (*pfn)(T)>
[[gnu::noipa]] long double guarded(T x)
{
    return pfn(x);
}

template <typename T, long double (*pfn)(T)>
T rounded(T x)
{
    long double r;
    {
        PrecisionGuard<long double> guard;
        r = guarded<T, pfn>(x);
    }
    return roundTo<T>(T(r));
}

}  // namespace

extern "C" {

double _std_j0(double x) { return rounded<double, j0Of<double>>(x); }
float _std_j0f(float x) { return rounded<float, j0Of<float>>(x); }
long double _std_j0l(long double x) { return rounded<long double, j0Of<long double>>(x); }
double _std_j1(double x) { return rounded<double, j1Of<double>>(x); }
float _std_j1f(float x) { return rounded<float, j1Of<float>>(x); }
long double _std_j1l(long double x) { return rounded<long double, j1Of<long double>>(x); }
double _std_y0(double x) { return rounded<double, y0Of<double>>(x); }
float _std_y0f(float x) { return rounded<float, y0Of<float>>(x); }
long double _std_y0l(long double x) { return rounded<long double, y0Of<long double>>(x); }
double _std_y1(double x) { return rounded<double, y1Of<double>>(x); }
float _std_y1f(float x) { return rounded<float, y1Of<float>>(x); }
long double _std_y1l(long double x) { return rounded<long double, y1Of<long double>>(x); }

}  // extern "C"
