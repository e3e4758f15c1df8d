// __hdtoa and __hldtoa: the hexadecimal digits of a double or an x87 long
// double, rounded to the requested count in the current rounding mode.
#include "d2a.h"

using namespace d2a;

namespace {

// The digits (values 0 to 15, most significant first) of a finite non-zero
// value, cDigits of them, laid out as the result asks: at most ndigits,
// or all without trailing zeros for a negative count.
char *hexDigits(unsigned char *pd, int cDigits, int decpt0, int fNeg, const char *xdigs, int ndigits,
                int *decpt, char **rve)
{
    int cAll = cDigits;
    while (cAll > 1 && !pd[cAll - 1])
        cAll--;
    if (ndigits == 0)
        ndigits = 1;
    int cOut = ndigits < 0 ? cAll : ndigits;
    *decpt = decpt0;
    if (cOut < cAll) {
        // Round at cOut digits.
        bool fNonzero = false;
        for (int i = cOut; i < cAll; i++)
            if (pd[i])
                fNonzero = true;
        bool fUp = false;
        if (fNonzero) {
            switch (magnitudeRule(__flt_rounds(), fNeg)) {
            case Round::Nearest: {
                int first = pd[cOut];
                bool fAfter = false;
                for (int i = cOut + 1; i < cAll; i++)
                    if (pd[i])
                        fAfter = true;
                fUp = first > 8 || (first == 8 && (fAfter || (pd[cOut - 1] & 1)));
                break;
            }
            case Round::Away: fUp = true; break;
            case Round::Zero: break;
            }
        }
        if (fUp) {
            int i = cOut - 1;
            while (i >= 0 && pd[i] == 15)
                pd[i--] = 0;
            if (i >= 0)
                pd[i]++;
            else {
                // A carry out of the first digit: it becomes 1.
                pd[0] = 1;
                for (int j = 1; j < cOut; j++)
                    pd[j] = 0;
                *decpt += 4;
            }
        }
        cAll = cOut;
        if (ndigits < 0)
            while (cAll > 1 && !pd[cAll - 1])
                cAll--;
    }
    char *s = __rv_alloc_D2A(cOut > cAll ? cOut : cAll);
    if (!s)
        return nullptr;
    int n = 0;
    for (; n < cAll; n++)
        s[n] = xdigs[pd[n]];
    for (; n < cOut; n++)
        s[n] = xdigs[0];
    if (ndigits < 0)
        while (n > 1 && s[n - 1] == xdigs[0])
            n--;
    s[n] = '\0';
    if (rve)
        *rve = s + n;
    return s;
}

// The first cDigits hexadecimal digits of the left-aligned sig, leading
// zero digits dropped, each lowering *pDecpt by four.
int splitDigits(ULLong sig, int cDigits, unsigned char *pd, int *pDecpt)
{
    int n = 0;
    for (int i = 0; i < cDigits; i++) {
        int d = (int)(sig >> (60 - 4 * i)) & 15;
        if (!n && !d) {
            *pDecpt -= 4;
            continue;
        }
        pd[n++] = (unsigned char)d;
    }
    return n;
}

char *special(ULLong sig, int *decpt, char **rve)
{
    *decpt = 0x7fffffff;
    return sig ? __nrv_alloc_D2A("NaN", rve, 3) : __nrv_alloc_D2A("Infinity", rve, 8);
}

}  // namespace

extern "C" {

char *__hdtoa(double d, const char *xdigs, int ndigits, int *decpt, int *sign, char **rve)
{
    ULLong u = bitsOf(d);
    *sign = (int)(u >> 63);
    int be = (int)((u >> 52) & 0x7ff);
    ULLong frac = u & ((1ull << 52) - 1);
    if (be == 0x7ff)
        return special(frac, decpt, rve);
    if (!be && !frac) {
        *decpt = 1;
        return __nrv_alloc_D2A("0", rve, 1);
    }
    unsigned char ad[16];
    int n, dp;
    if (be) {
        // The implicit 1, then the 13 fraction digits.
        ad[0] = 1;
        for (int i = 0; i < 13; i++)
            ad[1 + i] = (unsigned char)((frac >> (48 - 4 * i)) & 15);
        n = 14;
        dp = be - 1022;
    } else {
        dp = -1025;
        n = splitDigits(frac << 12, 13, ad, &dp);
    }
    return hexDigits(ad, n, dp, *sign, xdigs, ndigits, decpt, rve);
}

char *__hldtoa(long double ld, const char *xdigs, int ndigits, int *decpt, int *sign, char **rve)
{
    unsigned short a[5];
    __builtin_memcpy(a, &ld, sizeof(a));
    ULLong sig = (ULLong)a[3] << 48 | (ULLong)a[2] << 32 | (ULLong)a[1] << 16 | a[0];
    int be = a[4] & 0x7fff;
    *sign = a[4] >> 15;
    if (be == 0x7fff)
        return special(sig << 1, decpt, rve);
    if (!sig) {
        *decpt = 1;
        return __nrv_alloc_D2A("0", rve, 1);
    }
    unsigned char ad[16];
    int dp = (be ? be : 1) - 16385;
    int n = splitDigits(sig, 16, ad, &dp);
    return hexDigits(ad, n, dp, *sign, xdigs, ndigits, decpt, rve);
}

}  // extern "C"
