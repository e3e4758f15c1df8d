// Private header of the integer text conversions.
//
// One parser serves the narrow and the wide strtol families and one
// formatter the ltoa family; the character type, the result type and the
// error rules of each family are template parameters.
#pragma once

#include "libc.h"
#include <errno.h>
#include <inttypes.h>
#include <stdlib.h>
#include <wchar.h>

namespace conv {

// Character classes of the "C" locale, which is the only locale until the
// locale records exist: the blanks are space and \t \n \v \f \r.
template <typename Ch>
constexpr bool isSpace(Ch ch)
{
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// The value of a digit in radixes up to 36, or 36 for anything else.
constexpr unsigned digitValueOf(unsigned u)
{
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'Z')
        return u - 'A' + 10;
    return 36;
}
struct DigitTable {
    unsigned char ab[256];
    constexpr DigitTable() : ab()
    {
        for (unsigned u = 0; u < 256; u++)
            ab[u] = (unsigned char)digitValueOf(u);
    }
};
inline constexpr DigitTable kDigits;

template <typename Ch>
constexpr unsigned digitValue(Ch ch)
{
    unsigned u = sizeof(Ch) == 1 ? unsigned((unsigned char)ch) : unsigned(ch);
    return u < 256 ? kDigits.ab[u] : 36;
}

// 64-bit quotient and remainder by a 32-bit divisor, in two 32-bit steps:
// the high half first, its remainder carried into the low half (divl cannot
// overflow because that remainder is below the divisor).
static inline unsigned long long divmod64(unsigned long long ull, unsigned uDiv, unsigned *puRem)
{
    unsigned uHi = unsigned(ull >> 32), uLo = unsigned(ull), uRem;
    unsigned uQuotHi = uHi / uDiv;
    uRem = uHi % uDiv;
    unsigned uQuotLo;
    __asm__("divl %[div]" : "=a"(uQuotLo), "=d"(uRem) : "a"(uLo), "d"(uRem), [div] "rm"(uDiv) : "cc");
    *puRem = uRem;
    return (unsigned long long)uQuotHi << 32 | uQuotLo;
}
static inline unsigned long divmod64(unsigned long ul, unsigned uDiv, unsigned *puRem)
{
    *puRem = unsigned(ul % uDiv);
    return ul / uDiv;
}

template <typename T> struct Unsigned;
template <> struct Unsigned<long> { using type = unsigned long; };
template <> struct Unsigned<unsigned long> { using type = unsigned long; };
template <> struct Unsigned<long long> { using type = unsigned long long; };
template <> struct Unsigned<unsigned long long> { using type = unsigned long long; };

template <typename T> constexpr bool kIsSigned = T(-1) < T(0);

// What differs between the families when the text holds no number.
struct NarrowRules {
    static constexpr int kBadBase = EDOM;     // endp after the blanks and the sign
    static constexpr int kNoDigits = 0;       // no errno
    static constexpr bool kBadBaseEndAtStart = false;
    static constexpr bool kBareHexIsZero = true;    // "0x" is the number 0
};
struct WideRules {
    static constexpr int kBadBase = EINVAL;   // endp at the start
    static constexpr int kNoDigits = EINVAL;
    static constexpr bool kBadBaseEndAtStart = true;
    static constexpr bool kBareHexIsZero = true;
};
// strtoimax and strtoumax: a "0x" without hex digits is text without
// digits.
struct IntmaxRules : WideRules {
    static constexpr bool kBareHexIsZero = false;
};

// Text to integer in radix 2 to 36 (0: from the prefix), saturating with
// ERANGE on overflow; Ch is char or wchar_t, T the result type.
template <typename T, typename Rules, typename Ch>
T parse(const Ch *psz, Ch **ppchEnd, int iBase)
{
    using U = typename Unsigned<T>::type;
    const Ch *pch = psz;
    while (isSpace(*pch))
        pch++;
    bool fNeg = false;
    if (*pch == '-' || *pch == '+')
        fNeg = *pch++ == '-';

    // After a consumed "0x" without hex digits the text is the number 0.
    const Ch *pchZero = nullptr;
    if ((iBase == 0 || iBase == 16) && pch[0] == '0' && (pch[1] == 'x' || pch[1] == 'X')) {
        pchZero = pch + 1;
        pch += 2;
        iBase = 16;
    } else if (iBase == 0)
        iBase = pch[0] == '0' ? 8 : 10;

    if (iBase < 2 || iBase > 36) {
        if (ppchEnd)
            *ppchEnd = const_cast<Ch *>(Rules::kBadBaseEndAtStart ? psz : pch);
        errno = Rules::kBadBase;
        return 0;
    }

    const unsigned uBase = unsigned(iBase);
    U uLimit = U(-1);
    if constexpr (kIsSigned<T>)
        uLimit = fNeg ? U(uLimit / 2 + 1) : U(uLimit / 2);
    // Radixes up to 10 have only the decimal digits: one comparison each.
    auto digit = [uBase](Ch ch) { return uBase <= 10 ? unsigned(ch - Ch('0')) : digitValue(ch); };

    U uAcc = 0;
    bool fAny = false, fOverflow = false;
    if constexpr (sizeof(U) > sizeof(unsigned)) {
        // The leading digits fit in one 32-bit word, far below any 64-bit
        // limit: accumulate them there, without 64-bit multiplications (the
        // bound holds for every radix up to 36).
        constexpr unsigned uMax32 = (0xffffffffu - 35) / 36;
        unsigned u32 = 0, uDigit;
        while (u32 <= uMax32 && (uDigit = digit(*pch)) < uBase) {
            u32 = u32 * uBase + uDigit;
            pch++;
            fAny = true;
        }
        uAcc = u32;
    }
    // Each further digit is checked by the arithmetic itself (no division
    // for a cut-off): the value overflows when the product or the sum does
    // not fit, or passes the limit.
    for (unsigned uDigit; (uDigit = digit(*pch)) < uBase; pch++) {
        fAny = true;
        if (fOverflow)
            continue;
        U uNext;
        if (__builtin_mul_overflow(uAcc, uBase, &uNext) || __builtin_add_overflow(uNext, uDigit, &uNext)
            || uNext > uLimit)
            fOverflow = true;
        else
            uAcc = uNext;
    }

    if (!fAny) {
        if (pchZero && Rules::kBareHexIsZero) {
            if (ppchEnd)
                *ppchEnd = const_cast<Ch *>(pchZero);
            return 0;
        }
        if (ppchEnd)
            *ppchEnd = const_cast<Ch *>(psz);
        if constexpr (Rules::kNoDigits != 0)
            errno = Rules::kNoDigits;
        return 0;
    }
    if (ppchEnd)
        *ppchEnd = const_cast<Ch *>(pch);
    if (fOverflow) {
        errno = ERANGE;
        if constexpr (kIsSigned<T>)
            return fNeg ? T(U(1) << (sizeof(T) * 8 - 1)) : T(U(-1) / 2);
        else
            return T(-1);
    }
    return T(fNeg ? U(0) - uAcc : uAcc);
}

// Integer to text; a sign is written only in radix 10 for the signed types,
// every other radix shows the two's-complement bit pattern.
template <typename T>
char *format(T value, char *pszBuf, int iRadix)
{
    using U = typename Unsigned<T>::type;
    char *pchOut = pszBuf;
    if (iRadix < 2 || iRadix > 36) {
        *pchOut = '\0';
        return pszBuf;
    }
    U u = U(value);
    if (kIsSigned<T> && iRadix == 10 && value < 0) {
        *pchOut++ = '-';
        u = U(0) - u;
    }
    const char *pszDigits = __digits;   // a program may change it at any time
    char ach[sizeof(U) * 8];
    unsigned c = 0;
    do {
        unsigned uDigit;
        u = divmod64(u, unsigned(iRadix), &uDigit);
        ach[c++] = pszDigits[uDigit];
    } while (u);
    while (c)
        *pchOut++ = ach[--c];
    *pchOut = '\0';
    return pszBuf;
}

// atoi and its siblings: decimal, no overflow check (the value wraps).
template <typename T>
T atoiT(const char *psz)
{
    using U = typename Unsigned<T>::type;
    while (isSpace(*psz))
        psz++;
    bool fNeg = false;
    if (*psz == '-' || *psz == '+')
        fNeg = *psz++ == '-';
    U u = 0;
    for (; *psz >= '0' && *psz <= '9'; psz++)
        u = u * 10 + unsigned(*psz - '0');
    return T(fNeg ? U(0) - u : u);
}

}  // namespace conv
