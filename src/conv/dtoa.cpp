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
        if (mode == 2 || mode == 3) {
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
