// The 80-bit exponentials: expl, exp2l, exp10l and expm1l, on the x87 core
// 2^t = 2^i (F2XM1(t - i) + 1) with i = FRNDINT(t).
//
// For base e and 10 the product t = x log2(base) is rounded, and at
// |t| near 2^14 that costs thousands of ulps.  The core keeps the
// product's error c = x log2(base) - t, found exactly from 32-bit halves of
// x and of the constant, and folds 2^c = 1 + c ln2 into the F2XM1 value.
// That is exact arithmetic at 64-bit precision, which these functions set
// for their computation (under a 53-bit caller the rounded t alone would
// cost millions of ulps); the caller's rounding mode stays.
#include "math_private.h"
#include "exp_tables.h"
#include <errno.h>

namespace {

using namespace math;

struct Log2Of {
    long double full, hi, lo;   // rounded to 64 bits; 32-bit head and the rest
};
constexpr Log2Of kLog2e = {coeffs::kLog2eL, coeffs::kLog2eHiL, coeffs::kLog2eLoL};
constexpr Log2Of kLog2Ten = {coeffs::kLog2TenL, coeffs::kLog2TenHiL, coeffs::kLog2TenLoL};

// How i is found from t: rounded down, in the caller's mode, or 0 (for
// |t| <= 1, which F2XM1 takes as it is).
enum class Round { kDown, kCaller, kZero };

// base^x = 2^i (1 + p) for finite |x| < 2^14.
ExpParts parts(long double x, const Log2Of &l, Round round)
{
    long double t = x * l.full;
    long double i = round == Round::kDown ? frndintDown(t) : round == Round::kCaller ? frndint(t) : 0.0L;
    long double xh = high32(x);
    long double xl = x - xh;
    long double c = ((xh * l.hi - t) + xh * l.lo + xl * l.hi) + xl * l.lo;
    long double p = f2xm1(t - i);
    p = p + c * coeffs::kLn2L * (1.0L + p);
    return {p, i};
}

// The exponent field from which |x| >= 2^14: the result overflows or
// underflows for every base here, and 2^(+-2^15) gives the flags.
constexpr int kHuge = 0x3fff + 14;
// Below 2^-66 the result is 1 + x.
constexpr int kTiny = 0x3fff - 66;

// base^x with the infinities and NaN settled as the x87 functions do
// (+infinity returned, -infinity gives +0).  The callers that set the
// precision call it out of line, so that its arithmetic stays inside.
[[gnu::noipa]] long double power(long double x, const Log2Of &l, Round round)
{
    Fields f = fields(x);
    if (f.iExp == 0x7fff)
        return isNan(x) ? x + x : f.fSign ? 0.0L : x;
    if (f.iExp >= kHuge)
        return fscale(1.0L, f.fSign ? -32768.0L : 32768.0L);
    if (f.iExp < kTiny)
        return 1.0L + x;
    ExpParts e = parts(x, l, round);
    return fscale(1.0L + e.p, e.i);
}

// e^x - 1 = 2^i p - (1 - 2^i), where 2^i and 1 - 2^i are exact while
// |i| <= 63; below ln 2 it is p with i = 0, free of that cancellation.
// From x = 43 on the result is e^x - 1 itself (e^x is beyond 2^62, and 2^i
// would overflow from x = 11356 on), from 64 on e^x, which rounds as
// e^x - 1 does in every mode; below -45 it is -1 plus a part below half an
// ulp, which only a directed rounding sees.
[[gnu::noipa]] long double expm1Of(long double x)
{
    if (x >= 64.0L)
        return power(x, kLog2e, Round::kCaller);
    if (x >= 43.0L)
        return power(x, kLog2e, Round::kCaller) - 1.0L;
    if (x < -45.0L)
        return -1.0L + 0x1p-100L;
    if (absBits(x) < 0.69L)
        return parts(x, kLog2e, Round::kZero).p;
    ExpParts e = parts(x, kLog2e, Round::kCaller);
    return fscale(e.p, e.i) - (1.0L - fscale(1.0L, e.i));
}

}  // namespace

namespace math {

ExpParts expParts(long double x, bool fDown)
{
    return parts(x, kLog2e, fDown ? Round::kDown : Round::kCaller);
}

}  // namespace math

extern "C" {

// i is t rounded down, so t - i lies in [0, 1); an infinite result from a
// finite x is a range error.
long double _std_expl(long double x)
{
    PrecisionGuard<long double> guard;
    long double r = power(x, kLog2e, Round::kDown);
    if (!isFinite(r) && isFinite(x))
        errno = ERANGE;
    return r;
}

long double _std_exp10l(long double x)
{
    PrecisionGuard<long double> guard;
    return power(x, kLog2Ten, Round::kCaller);
}

// 2^x needs no product: i = FRNDINT(x) and x - i are exact.
long double _std_exp2l(long double x)
{
    Fields f = fields(x);
    if (f.iExp == 0x7fff)
        return isNan(x) ? x + x : f.fSign ? 0.0L : x;
    if (f.iExp < kTiny)
        return 1.0L + x;
    long double i = frndint(x);
    return fscale(f2xm1(x - i) + 1.0L, i);
}

long double _std_expm1l(long double x)
{
    Fields f = fields(x);
    if (f.iExp == 0x7fff)
        return isNan(x) ? x + x : f.fSign ? -1.0L : x;
    if (f.iExp == 0 && f.ullMan == 0)
        return x;
    PrecisionGuard<long double> guard;
    return expm1Of(x);
}

}  // extern "C"
