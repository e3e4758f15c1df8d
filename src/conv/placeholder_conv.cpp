// Stands in until number conversion lands: strtoll and ltoa.
#include "libc.h"
#include <errno.h>

namespace {

// Converts between char text and integers in any base from 2 to 36. The parser relies on the digit
// lookup, which yields 99 for a character that is no digit, so that one comparison with the base
// ends the number; the formatter works on its own.
int digitValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'z')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'Z')
        return ch - 'A' + 10;
    return 99;
}

}  // namespace

extern "C" {

long long _std_strtoll(const char *psz, char **ppszEnd, int iBase)
{
    const char *pch = psz;
    if (iBase < 0 || iBase == 1 || iBase > 36) {
        if (ppszEnd)
            *ppszEnd = (char *)psz;
        errno = EINVAL;
        return 0;
    }
    while (*pch == ' ' || (*pch >= '\t' && *pch <= '\r'))
        pch++;
    bool fNeg = false;
    if (*pch == '+' || *pch == '-')
        fNeg = *pch++ == '-';
    // The prefix is skipped only when a hexadecimal digit follows it. Otherwise "0xg" parses as
    // plain 0 and the end pointer stops at the x.
    if ((iBase == 0 || iBase == 16) && pch[0] == '0' && (pch[1] == 'x' || pch[1] == 'X') && digitValue(pch[2]) < 16) {
        pch += 2;
        iBase = 16;
    } else if (iBase == 0)
        iBase = pch[0] == '0' ? 8 : 10;
    const unsigned long long ullLimit = fNeg ? 0x8000000000000000ull : 0x7fffffffffffffffull;
    unsigned long long ull = 0;
    bool fAny = false, fOverflow = false;
    for (int iDigit; (iDigit = digitValue(*pch)) < iBase; pch++) {
        fAny = true;
        // Dividing the limit avoids overflowing the product. In base 10, after 922337203685477580
        // a 7 still fits, but for an 8 the quotient is 922337203685477579 and the test trips.
        if (ull > (ullLimit - (unsigned)iDigit) / (unsigned)iBase)
            fOverflow = true;
        else
            ull = ull * (unsigned)iBase + (unsigned)iDigit;
    }
    if (ppszEnd)
        *ppszEnd = (char *)(fAny ? pch : psz);
    if (fOverflow) {
        errno = ERANGE;
        return fNeg ? (long long)0x8000000000000000ull : 0x7fffffffffffffffll;
    }
    return fNeg ? (long long)(0 - ull) : (long long)ull;
}

char *_std_ltoa(long lValue, char *pszBuf, int iBase)
{
    char ach[34];
    unsigned c = 0;
    bool fNeg = iBase == 10 && lValue < 0;
    // Negating as unsigned is defined even for the lowest long.
    unsigned long ul = fNeg ? 0ul - (unsigned long)lValue : (unsigned long)lValue;
    if (iBase < 2 || iBase > 36)
        iBase = 10;
    do {
        ach[c++] = "0123456789abcdefghijklmnopqrstuvwxyz"[ul % (unsigned)iBase];
        ul /= (unsigned)iBase;
    } while (ul);
    char *pch = pszBuf;
    if (fNeg)
        *pch++ = '-';
    while (c)
        *pch++ = ach[--c];
    *pch = '\0';
    return pszBuf;
}

}  // extern "C"
