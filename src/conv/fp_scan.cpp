// The syntax of decimal floating-point text, shared by strtod and the
// general parser: blanks, sign, digits with the locale's radix character,
// exponent, and the words for infinity and NaN.
//
// The exponent counts exactly: it saturates far beyond any format's range
// plus any digit count, so the value of the text alone decides whether it
// overflows or underflows (one followed by 25,000 zeros and e-25000 is 1).
#include "d2a.h"
#include <HalvornLIBC/locale.h>

extern "C" __libc_localeLconv __libc_gLocaleLconv;

namespace d2a {

namespace {

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Beyond a billion every format overflows or underflows, whatever the
// number of digits.
constexpr long long kExpCap = 1000000000;

}  // namespace

const char *scanExponent(const char *pszLetter, long long *pllExp)
{
    const char *p = pszLetter + 1;
    bool fNeg = false;
    if (*p == '-') {
        fNeg = true;
        p++;
    } else if (*p == '+')
        p++;
    if (!isDigit(*p))
        return pszLetter;
    long long ll = 0;
    for (; isDigit(*p); p++)
        if (ll < kExpCap)
            ll = ll * 10 + (*p - '0');
    if (ll > kExpCap)
        ll = kExpCap;
    *pllExp = fNeg ? -ll : ll;
    return p;
}

char radixChar()
{
    const char *psz = __libc_gLocaleLconv.s.decimal_point;
    return psz && *psz ? *psz : '.';
}

void scanDecimal(const char *psz, Decimal *pDec)
{
    const char *s = psz;
    pDec->kind = Text::None;
    pDec->fNeg = 0;
    pDec->pszEnd = psz;
    pDec->cDigits = 0;
    pDec->cDigits0 = 0;
    pDec->llExp10 = 0;
    pDec->ullHead = 0;
    pDec->pchDigits = nullptr;

    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        s++;
    if (*s == '-') {
        pDec->fNeg = 1;
        s++;
    } else if (*s == '+')
        s++;
    if (!*s)
        return;
    if (*s == '0' && (s[1] == 'x' || s[1] == 'X')) {
        pDec->kind = Text::Hex;
        pDec->pszEnd = s;
        return;
    }

    bool fZeros = false;
    while (*s == '0') {
        fZeros = true;
        s++;
    }
    if (!*s) {
        pDec->kind = Text::Zero;
        pDec->pszEnd = s;
        return;
    }

    const char chRadix = radixChar();
    unsigned cAll = 0, cLastNZ = 0, cInt = 0, cLeadFrac = 0;
    ULLong w = 0, wLast = 0;
    const char *pFirst = nullptr;
    // A run of digits: the first 19 digits of the number go into w, and the
    // count up to the last non-zero digit is kept.
    auto run = [&]() {
        const char *p0 = s;
        while (isDigit(*s))
            s++;
        unsigned n = (unsigned)(s - p0), iHead = 0;
        if (!n)
            return;
        if (!pFirst)
            pFirst = p0;
        for (; iHead < n && cAll + iHead < 19; iHead++) {
            w = w * 10 + (unsigned)(p0[iHead] - '0');
            if (p0[iHead] != '0') {
                cLastNZ = cAll + iHead + 1;
                wLast = w;
            }
        }
        for (unsigned i = n; i > iHead; i--)
            if (p0[i - 1] != '0') {
                cLastNZ = cAll + i;
                break;
            }
        cAll += n;
    };
    run();
    cInt = cAll;
    if (*s == chRadix) {
        const char *pAfter = s + 1;
        if (fZeros || cAll || isDigit(*pAfter)) {
            s = pAfter;
            if (!cAll)
                for (; *s == '0'; s++) {
                    fZeros = true;
                    cLeadFrac++;
                }
            run();
        }
    }

    if (!fZeros && !cAll) {
        // No digits: only the words.
        if (*s == 'i' || *s == 'I') {
            if (__match_D2A(&s, "nf")) {
                s--;
                if (!__match_D2A(&s, "inity"))
                    s++;
                pDec->kind = Text::Infinity;
                pDec->pszEnd = s;
            }
        } else if (*s == 'n' || *s == 'N') {
            if (__match_D2A(&s, "an")) {
                pDec->kind = Text::NaN;
                pDec->pszEnd = s;
            }
        }
        return;
    }

    long long llExp = 0;
    if (*s == 'e' || *s == 'E')
        s = scanExponent(s, &llExp);
    pDec->pszEnd = s;
    if (!cLastNZ) {
        pDec->kind = Text::Zero;
        return;
    }
    pDec->kind = Text::Number;
    pDec->pchDigits = pFirst;
    pDec->cDigits = cLastNZ;
    pDec->cDigits0 = cInt ? cInt : ~0u;
    pDec->llExp10 = llExp + (long long)cInt - (long long)cLeadFrac - (long long)cLastNZ;
    pDec->ullHead = cLastNZ <= 19 ? wLast : w;
}

}  // namespace d2a
