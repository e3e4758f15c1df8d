// The inverse hyperbolic functions acosh, asinh and atanh.
//
// double and float: the published forms on log, log1p and sqrt, templates
// for the twins, evaluated in the next wider type and rounded once.  acoshl is the same form in long double; asinhl and atanhl
// are x87 sequences, which take ln(1 + u) from log1pl (FYL2XP1 for small u,
// FYL2X with the rounding of 1 + u added back above).
#include "math_private.h"
#include "exp_tables.h"

namespace {

using namespace math;

template <typename T>
struct InvHyper;

template <>
struct InvHyper<double> {
    static constexpr unsigned kTwo28 = 0x41b00000, kTwo = 0x40000000, kTiny = 0x3e300000, kHalf = 0x3fe00000;
    static constexpr double kLn2 = coeffs::kLg2, kHuge = 1e300;
};

template <>
struct InvHyper<float> {
    static constexpr unsigned kTwo28 = 0x4d800000, kTwo = 0x40000000, kTiny = 0x31800000, kHalf = 0x3f000000;
    static constexpr float kLn2 = coeffs::kLg2F, kHuge = 1e30f;
};

template <typename T>
T nanOf(T x)
{
    return roundTo<T>((x - x) / (x - x));
}

// The published forms, evaluated in the next wider type (with the wider
// log, log1p and sqrt) and rounded once to T.  The callers hold
// WiderGuard<T>.
template <typename T>
[[gnu::noipa]] T acoshOf(T x)
{
    using H = InvHyper<T>;
    using W = typename Wider<T>::Type;
    using C = Calls<W>;
    unsigned hx = topWord(x);
    if ((hx >> 31) || hx < TopWord<T>::kOne)
        return nanOf(x);
    if (hx >= H::kTwo28) {
        if (hx >= TopWord<T>::kInf)
            return x + x;
        return roundTo<T>(C::log(W(x)) + H::kLn2);
    }
    if (x == T(1))
        return 0;
    W w = x;
    if (hx > H::kTwo) {
        W t = w * w;
        return roundTo<T>(C::log(W(2) * w - W(1) / (w + C::sqrt(t - W(1)))));
    }
    W t = w - W(1);
    return roundTo<T>(C::log1p(t + C::sqrt(W(2) * t + t * t)));
}

template <typename T>
[[gnu::noipa]] T asinhOf(T x)
{
    using H = InvHyper<T>;
    using W = typename Wider<T>::Type;
    using C = Calls<W>;
    unsigned hx = topWord(x), ix = hx & 0x7fffffff;
    if (ix >= TopWord<T>::kInf)
        return x + x;
    if (ix < H::kTiny && H::kHuge + x > T(1))
        return x;
    W a = absBits(x), w;
    if (ix > H::kTwo28) {
        w = C::log(a) + H::kLn2;
    } else if (ix > H::kTwo) {
        w = C::log(W(2) * a + W(1) / (C::sqrt(a * a + W(1)) + a));
    } else {
        W t = a * a;
        w = C::log1p(a + t / (W(1) + C::sqrt(W(1) + t)));
    }
    return roundTo<T>((hx >> 31) ? -w : w);
}

template <typename T>
[[gnu::noipa]] T atanhOf(T x)
{
    using H = InvHyper<T>;
    using W = typename Wider<T>::Type;
    using C = Calls<W>;
    unsigned hx = topWord(x), ix = hx & 0x7fffffff;
    T ax = absBits(x);
    if (isNan(x) || ax > T(1))
        return nanOf(x);
    if (ax == T(1))
        return roundTo<T>(x / T(0));
    if (ix < H::kTiny && H::kHuge + x > T(0))
        return x;
    W a = ax, t;
    if (ix < H::kHalf) {
        t = a + a;
        t = W(0.5) * C::log1p(t + t * a / (W(1) - a));
    } else {
        t = W(0.5) * C::log1p((a + a) / (W(1) - a));
    }
    return roundTo<T>((hx >> 31) ? -t : t);
}

// ---- long double ----------------------------------------------------------------

constexpr long double kLn2L = coeffs::kLn2L;

// a + b as the rounded sum and its exact rounding error (64-bit precision).
struct Sum {
    long double s, e;
};
inline Sum twoSum(long double a, long double b)
{
    long double s = a + b;
    long double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// acosh(1 + t) = log1p(u), u = t + sqrt(2t + t^2), for 0 < t < 3: the
// rounding errors of t^2, of 2t + t^2, of its square root and of u are
// found exactly (products of 32-bit heads, two-sums) and carried to first
// order, which leaves log1pl's own error and one rounding.
long double acoshNear1(long double t)
{
    long double th = high32(t), tl = t - th;
    long double tt = t * t;
    long double ttErr = ((th * th - tt) + 2.0L * th * tl) + tl * tl;
    Sum v = twoSum(t + t, tt);
    long double vErr = v.e + ttErr;
    long double s = sqrtRaw(v.s);
    long double sh = high32(s), sl = s - sh;
    long double sErr = (((v.s - sh * sh) - 2.0L * sh * sl) - sl * sl + vErr) / (s + s);
    Sum u = twoSum(t, s);
    return _std_log1pl(u.s) + (u.e + sErr) / (1.0L + u.s);
}

long double acoshlOf(long double x)
{
    Fields f = fields(x);
    if (f.fSign || f.iExp < 0x3fff)
        return nanOf(x);
    if (f.iExp > 0x401c)
        return f.iExp == 0x7fff ? x + x : _std_logl(x) + kLn2L;
    if (f.iExp == 0x3fff && f.ullMan == 1ull << 63)
        return 0;
    if (f.iExp > 0x4000) {
        long double t = x * x;
        return _std_logl(2.0L * x - 1.0L / (x + sqrtRaw(t - 1.0L)));
    }
    return acoshNear1(x - 1.0L);
}

// asinh |x| on the exponent of |x|: x itself below 2^-33 (inexact), ln|x| +
// ln2 from 2^34, ln(2|x| + 1/(sqrt(x^2 + 1) + |x|)) from 4, else ln(1 + u)
// with u = |x| + x^2/(sqrt(x^2 + 1) + 1).
long double asinhlOf(long double x)
{
    Fields f = fields(x);
    if (f.iExp == 0x7fff)
        return x + x;
    if (f.iExp < 0x3fde) {
        forceEval(0x1p1000L + x);
        return x;
    }
    long double a = absBits(x), r;
    if (f.iExp > 0x4020) {
        r = fyl2x(a, ln2Raw()) + ln2Raw();
    } else if (f.iExp > 0x4000) {
        r = fyl2x(2.0L * a + 1.0L / (sqrtRaw(a * a + 1.0L) + a), ln2Raw());
    } else {
        long double t = a * a;
        r = _std_log1pl(a + t / (sqrtRaw(t + 1.0L) + 1.0L));
    }
    return copySign(r, x);
}

// atanh |x| = ln2/2 log2((1 + t)/(1 - t)) from t = |x| = 1/2 on (t = 1
// gives +-inf with divide-by-zero in every mode, t > 1 and infinity NaN
// with invalid), else ln(1 + u)/2 with u = 2t + 2t^2/(1 - t).
long double atanhlOf(long double x)
{
    if (isNan(x))
        return x + x;
    long double t = absBits(x), r;
    if (t == 1.0L)
        return x / 0.0L;
    if (t >= 0.5L) {
        r = fyl2x((1.0L + t) / (1.0L - t), 0.5L * ln2Raw());
    } else {
        long double u = t + t;
        r = 0.5L * _std_log1pl(u + u * t / (1.0L - t));
    }
    return copySign(r, x);
}

}  // namespace

extern "C" {

double _std_acosh(double x)
{
    WiderGuard<double> guard;
    return acoshOf(x);
}
float _std_acoshf(float x) { return acoshOf(x); }
long double _std_acoshl(long double x) { return acoshlOf(x); }
double _std_asinh(double x)
{
    WiderGuard<double> guard;
    return asinhOf(x);
}
float _std_asinhf(float x) { return asinhOf(x); }
long double _std_asinhl(long double x) { return asinhlOf(x); }
double _std_atanh(double x)
{
    WiderGuard<double> guard;
    return atanhOf(x);
}
float _std_atanhf(float x) { return atanhOf(x); }
long double _std_atanhl(long double x) { return atanhlOf(x); }

}  // extern "C"
