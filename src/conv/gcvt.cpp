// gcvt: a double as text with ndigit significant digits, in exponent form
// when its decimal exponent is below -1 or at least ndigit.
#include "bigint_impl.h"
#include <HalvornLIBC/locale.h>
#include <math.h>
#include <stdlib.h>

extern "C" char *gcvt(double x, int cDigits, char *pszBuf)
{
    char *pch = pszBuf;
    if (cDigits <= 0) {
        *pch = '\0';
        return pszBuf;
    }
    const char *pszWord = nullptr;
    switch (__fpclassifyd(x)) {
    case FP_ZERO: pszWord = "0"; break;
    case FP_INFINITE: pszWord = "INF"; break;
    case FP_NAN: pszWord = "NAN"; break;
    }
    // The sign bit is tested rather than x < 0, so negative zero gives -0; a NaN gets no sign.
    if (__signbit(x) && __fpclassifyd(x) != FP_NAN)
        *pch++ = '-';
    if (pszWord) {
        while ((*pch++ = *pszWord++) != '\0')
            ;
        return pszBuf;
    }

    char achDigits[kLegacyDtoaBuf];
    int iExp;
    long double ld = x;
    // The sign is already written, so only the magnitude is converted; iExp is the decimal
    // exponent of the first digit.
    char *pszDigits = __legacy_dtoa(achDigits, &iExp, ld < 0 ? -ld : ld, cDigits, 3);
    __remove_zeros(pszDigits, 1);
    const char chPoint = __libc_gLocaleLconv.s.decimal_point[0];

    // With cDigits 5, 100000 has iExp 5 and becomes 1e+05.
    if (iExp < -1 || iExp >= cDigits) {
        *pch++ = *pszDigits++;
        if (*pszDigits) {
            *pch++ = chPoint;
            while (*pszDigits)
                *pch++ = *pszDigits++;
        }
        *pch++ = 'e';
        *pch++ = iExp < 0 ? '-' : '+';
        int iMag = iExp < 0 ? -iExp : iExp;
        if (iMag <= 9)
            *pch++ = '0';
        _std_ltoa(iMag, pch, 10);
        return pszBuf;
    }
    if (iExp == -1)
        *pch++ = '0';
    int i = 0;
    // For 0.25 the digits 25 and iExp -1 put the point before the first digit, after the 0 written
    // above.
    for (; pszDigits[i]; i++) {
        if (i == iExp + 1)
            *pch++ = chPoint;
        *pch++ = pszDigits[i];
    }
    // Zeros stripped from the digits must come back left of the point: 1200 has digits 12 and iExp
    // 3, so two zeros follow.
    for (; i <= iExp; i++)
        *pch++ = '0';
    *pch = '\0';
    return pszBuf;
}
