// powl: the special cases by classification, binary powering for
// integral |y| < 2^63, and otherwise 2^(y log2 x) on the x87 (FYL2XP1 near
// 1, else FYL2X; F2XM1 and FSCALE).
//
// The powering multiplies in double-extended arithmetic (a head and a tail
// of 64 bits each, the products' errors found exactly from 32-bit halves),
// so that x^n is rounded once however large n is: plain 80-bit products
// lose about n/2 ulps, which for x near 1 and large n leaves nothing.  The
// log path carries the rounding error of the product y log2 x into the
// F2XM1 value, as the exponentials do; what remains is the logarithm's own
// error times |y log2 x|.  A negative x with |y| >= 2^63 (an integer, odd
// only below 2^64) takes the log path on |x| with the sign of the parity,
// where the logarithm of a negative number would have given NaN.  All of it
// runs at 64-bit precision whatever the caller's.
#include "math_private.h"

namespace {

using namespace math;

// hi + lo, |lo| below half an ulp of hi.
struct Wide {
    long double hi, lo;
};

// Products below 2^-16000 keep their head only: the tail's parts would
// underflow (and raise underflow) before the result does.
Wide times(Wide a, Wide b)
{
    long double p = a.hi * b.hi;
    if (!isFinite(p) || absBits(p) < 0x1p-16000L)
        return {p, 0};
    long double ah = high32(a.hi), al = a.hi - ah, bh = high32(b.hi), bl = b.hi - bh;
    long double e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    e += a.hi * b.lo + a.lo * b.hi;
    long double hi = p + e;
    if (!isFinite(hi))
        return {hi, 0};
    return {hi, e - (hi - p)};
}

// 1/x as hi + lo: r = 1/x rounded, and r (1 - x r) from the exact residual.
Wide reciprocal(long double x)
{
    long double r = 1.0L / x;
    if (!isFinite(r) || absBits(r) < 0x1p-16000L)
        return {r, 0};
    long double xh = high32(x), xl = x - xh, rh = high32(r), rl = r - rh;
    long double res = (((1.0L - xh * rh) - xh * rl) - xl * rh) - xl * rl;
    return {r, r * res};
}

// |x|^n or |x|^-n, n >= 1, by binary powering.
long double powering(long double ax, unsigned long long n, bool fInverse)
{
    Wide base = fInverse ? reciprocal(ax) : Wide{ax, 0};
    Wide acc = {1.0L, 0};
    for (;;) {
        if (n & 1)
            acc = times(acc, base);
        n >>= 1;
        if (!n)
            break;
        base = times(base, base);
    }
    return acc.hi + acc.lo;
}

// 2^(y log2 x) for x > 0 (finite, not 1) and finite y; from |t| = 2^15
// on the result overflows or underflows whatever the rest of t.
long double viaLog(long double x, long double y)
{
    long double d = x - 1.0L;
    long double l = absBits(d) <= 0.29L ? fyl2xp1(d, 1.0L) : fyl2x(x, 1.0L);
    long double t = y * l;
    if (absBits(t) >= 32768.0L)
        return fscale(1.0L, t);
    long double yh = high32(y), yl = y - yh, lh = high32(l), ll = l - lh;
    long double c = ((yh * lh - t) + yh * ll + yl * lh) + yl * ll;
    long double i = frndint(t);
    long double p = f2xm1(t - i);
    p = p + c * ln2Raw() * (1.0L + p);
    return fscale(1.0L + p, i);
}

// y as an integer: 0 not one, 1 odd, 2 even.
int integerKind(long double y)
{
    Fields f = fields(y);
    int e = f.iExp - Format<long double>::kBias;
    if (e > 63)
        return 2;
    if (e < 0)
        return 0;
    int iUnit = 63 - e;
    if (iUnit > 0 && (f.ullMan & ((1ull << iUnit) - 1)))
        return 0;
    return (f.ullMan >> iUnit & 1) ? 1 : 2;
}

[[gnu::noipa]] long double powOf(long double x, long double y)
{
    Fields fx = fields(x), fy = fields(y);
    if (fy.iExp == 0 && fy.ullMan == 0)
        return 1.0L;
    if (isNan(y))
        return x == 1.0L ? 1.0L : y + y;
    long double ax = absBits(x);
    if (!isFinite(y)) {
        if (isNan(x))
            return x + x;
        if (ax == 1.0L)
            return 1.0L;
        return (ax > 1.0L) != fy.fSign ? __builtin_infl() : 0.0L;
    }
    if (isNan(x))
        return x + x;
    int iKind = integerKind(y);
    bool fOdd = iKind == 1 && fx.fSign;
    if (ax == 0.0L) {
        if (!fy.fSign)
            return fOdd ? x : 0.0L;
        return 1.0L / (fOdd ? x : 0.0L);
    }
    if (!isFinite(x)) {
        long double r = fy.fSign ? 0.0L : __builtin_infl();
        return fOdd ? -r : r;
    }
    long double r;
    if (iKind != 0 && fy.iExp - Format<long double>::kBias < 63) {
        int e = fy.iExp - Format<long double>::kBias;
        r = powering(ax, fy.ullMan >> (63 - e), fy.fSign);
    } else if (fx.fSign && iKind == 0) {
        return (x - x) / (x - x);
    } else {
        r = ax == 1.0L ? 1.0L : viaLog(ax, y);
    }
    return fOdd ? -r : r;
}

}  // namespace

extern "C" long double _std_powl(long double x, long double y)
{
    PrecisionGuard<long double> guard;
    return powOf(x, y);
}
