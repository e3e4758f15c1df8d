// __dtoa: the decimal digits of a double, shortest or of a given count,
// rounded in the current rounding mode.
#include "d2a.h"
#include "pow10_table.h"

using namespace d2a;

namespace {

int decimalLength(ULLong u)
{
    int n = 1;
    while (n < 20 && u >= kPow10u64[n])
        n++;
    return n;
}

// The digits of the integer u, with decpt, trailing zeros dropped.
char *integerDigits(ULLong u, int *decpt, char **rve)
{
    char ach[21];
    int n = decimalLength(u);
    for (int i = n - 1; i >= 0; i--) {
        ach[i] = (char)('0' + u % 10);
        u /= 10;
    }
    *decpt = n;
    while (n > 1 && ach[n - 1] == '0')
        n--;
    ach[n] = '\0';
    return __nrv_alloc_D2A(ach, rve, n);
}

// The quick fixed-count path for modes 2 and 3 to nearest: the value
// times an exact power of ten, rounded once in double, is within 2^-7 of
// an integer of at most 14 digits; kept only when it is not near a tie.
char *quickFixed(double d, int k, int mode, int ndigits, int *decpt, char **rve)
{
    int ilim = mode == 2 ? (ndigits > 0 ? ndigits : 1) : ndigits + k + 1;
    if (ilim <= 0 || ilim > 14)
        return nullptr;
    int j = ilim - 1 - k;
    if (j < -22 || j > 22)
        return nullptr;
    volatile double y = j >= 0 ? d * __tens_D2A[j] : d / __tens_D2A[-j];
    double yi = (double)(long long)y;   // y is below 10^15 and non-negative
    volatile double f = y - yi;
    if (f > 0.5 - 1.0 / 32 && f < 0.5 + 1.0 / 32)
        return nullptr;
    ULLong n = (ULLong)(long long)yi + (f > 0.5 ? 1 : 0);
    if (n < kPow10u64[ilim - 1])
        return nullptr;     // k was one too large
    char *s = integerDigits(n, decpt, rve);
    if (s)
        *decpt += k + 1 - ilim;
    return s;
}

// ---- Shortest digits to nearest on 64-bit integers -------------------------
// The value and the two ends of its rounding interval, as 64-bit integers
// of one binary exponent, are multiplied by a power of ten from the table
// so that the exponent lies in [-60, -32]: the integer part of the upper
// end then has at most ten digits and the fraction room for one more
// digit per step.  Each scaled number is within one unit of the exact one,
// so the digits are generated from the upper end widened by a unit, and
// kept only when they are certainly inside the interval and certainly the
// nearest to the value among the digit strings of their length in it; the
// few values where that cannot be told (and the very smallest, beyond the
// table) are left to the big integers.

struct Fp {
    ULLong f;
    int e;      // the value is f * 2^e
};

// f * 10^q with the product rounded to its top 64 bits.
Fp scaled(ULLong f, int e, const Pow10 &p)
{
    ULLong hi, lo;
    mul64(f, p.m, &hi, &lo);
    return {hi + (lo >> 63), e + p.e2 + 64};
}

// rest is the distance from the widened upper end down to the digits,
// distHigh that of the value (within unit), tenKappa the step of the last
// digit.  Moves the last digit down while that brings it nearer to the
// value, and keeps it when no other string could be nearer and it lies
// inside the interval whatever the errors.
bool weed(char *pch, int len, ULLong distHigh, ULLong unsafe, ULLong rest, ULLong tenKappa, ULLong unit)
{
    const ULLong distNear = distHigh - unit, distFar = distHigh + unit;
    while (rest < distNear && unsafe - rest >= tenKappa &&
           (rest + tenKappa < distNear || distNear - rest >= rest + tenKappa - distNear)) {
        pch[len - 1]--;
        rest += tenKappa;
    }
    if (rest < distFar && unsafe - rest >= tenKappa &&
        (rest + tenKappa < distFar || distFar - rest > rest + tenKappa - distFar))
        return false;
    return 2 * unit <= rest && rest <= unsafe - 4 * unit;
}

// The shortest digits of m * 2^e (m a double's significand, not zero) to
// nearest; fHalfLow when the gap below is half the gap above.  NULL when
// the integers cannot decide.
char *shortestQuick(ULLong m, int e, bool fHalfLow, int *decpt, char **rve)
{
    // The value and the ends, all with the exponent of the normalised
    // upper end (2m + 1) * 2^(e - 1).
    const int sh = __builtin_clzll(m) - 1;
    const int eFp = e - 1 - sh;
    const ULLong fW = m << (sh + 1), fHigh = (2 * m + 1) << sh;
    const ULLong fLow = fHalfLow ? (4 * m - 1) << (sh - 1) : (2 * m - 1) << sh;

    // The power 10^q that brings the exponent into [-60, -32].
    int q = (int)(((long long)(-61 - eFp) * 78913 + (1 << 18) - 1) >> 18);
    for (;;) {
        if (q < kPow10Min || q > kPow10Max)
            return nullptr;
        int eS = eFp + kPow10.a[q - kPow10Min].e2 + 64;
        if (eS < -60)
            q++;
        else if (eS > -32)
            q--;
        else
            break;
    }
    const Pow10 &p = kPow10.a[q - kPow10Min];
    const Fp w = scaled(fW, eFp, p), high = scaled(fHigh, eFp, p), low = scaled(fLow, eFp, p);

    const int shift = -w.e;
    const ULLong one = 1ull << shift;
    ULLong unit = 1;
    const ULLong tooHigh = high.f + unit;
    ULLong unsafe = tooHigh - (low.f - unit);
    ULong integrals = (ULong)(tooHigh >> shift);
    ULLong fractionals = tooHigh & (one - 1);
    int kappa = 1;
    ULong divisor = 1;
    while (kappa < 10 && integrals >= divisor * 10) {
        divisor *= 10;
        kappa++;
    }

    char ach[24];
    int len = 0;
    bool fOk = false;
    for (;;) {
        ULong dig = integrals / divisor;
        ach[len++] = (char)('0' + dig);
        integrals %= divisor;
        kappa--;
        ULLong rest = ((ULLong)integrals << shift) + fractionals;
        if (rest < unsafe) {
            fOk = weed(ach, len, tooHigh - w.f, unsafe, rest, (ULLong)divisor << shift, unit);
            break;
        }
        if (!kappa) {
            for (;;) {
                fractionals *= 10;
                unit *= 10;
                unsafe *= 10;
                ach[len++] = (char)('0' + (fractionals >> shift));
                fractionals &= one - 1;
                kappa--;
                if (fractionals < unsafe) {
                    fOk = weed(ach, len, (tooHigh - w.f) * unit, unsafe, fractionals, one, unit);
                    break;
                }
                if (len >= 20)
                    break;
            }
            break;
        }
        divisor /= 10;
    }
    if (!fOk)
        return nullptr;
    // The digits times 10^(kappa - q).
    *decpt = len + kappa - q;
    while (len > 1 && ach[len - 1] == '0')
        len--;
    ach[len] = '\0';
    return __nrv_alloc_D2A(ach, rve, len);
}

}  // namespace

extern "C" char *__dtoa(double d, int mode, int ndigits, int *decpt, int *sign, char **rve)
{
    ULLong u = bitsOf(d);
    *sign = (int)(u >> 63);
    u &= ~(1ull << 63);
    int be = (int)(u >> 52);
    if (be == 0x7ff) {
        *decpt = 9999;
        return (u & ((1ull << 52) - 1)) ? __nrv_alloc_D2A("NaN", rve, 3) : __nrv_alloc_D2A("Infinity", rve, 8);
    }
    if (!u) {
        *decpt = 1;
        return __nrv_alloc_D2A("0", rve, 1);
    }
    if (mode < 0 || mode > 9)
        mode = 0;
    Round rule = magnitudeRule(__flt_rounds(), *sign);
    ULLong m = u & ((1ull << 52) - 1);
    int e;
    if (be) {
        m |= 1ull << 52;
        e = be - 1075;
    } else
        e = -1074;

    Precision53 pc;
    if (rule == Round::Nearest) {
        // Integers below 2^53 in full: the shortest digits are the
        // integer's own, and so are enough digits of any fixed count.
        if (e <= 0 && e > -53 && !(m & ((1ull << -e) - 1))) {
            ULLong n = m >> -e;
            int cDigits = decimalLength(n);
            if (mode < 2 || ((mode == 2 || mode == 4 || mode == 6 || mode == 8) && ndigits >= cDigits) ||
                ((mode == 3 || mode == 5 || mode == 7 || mode == 9) && ndigits >= 0))
                return integerDigits(n, decpt, rve);
        }
        if (mode < 2) {
            if (char *s = shortestQuick(m, e, m == 1ull << 52 && be > 1, decpt, rve))
                return s;
        } else if (mode == 2 || mode == 3) {
            int eTop;
            Bigint *b = fromU64(m);
            if (b) {
                double x = __b2d_D2A(b, &eTop);
                __Bfree_D2A(b);
                int t = e + 64 - __builtin_clzll(m) - 1;
                volatile double ds = (x - 1.5) * 0.289529654602168 + 0.1760912590558 + t * 0.301029995663981;
                int k = (int)ds;
                if (ds < 0 && ds != k)
                    k--;
                volatile double dMag = doubleOf(u);
                if (char *s = quickFixed(dMag, k, mode, ndigits, decpt, rve))
                    return s;
            }
        }
    }
    int fInex;
    return digits(fromU64(m), e, 53, -1074, rule, mode, ndigits, decpt, rve, &fInex);
}
