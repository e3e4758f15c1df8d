// Stands in until formatted I/O lands: one formatter of the integer,
// character and string conversions for the library's own messages and the
// err and warn families (fprintf, vfprintf, sprintf and vsprintf), the
// stream forms writing through the stream under its lock.
#include "stdio_impl.h"
#include <stdint.h>


namespace {

// Output to a stream, which holds its lock.
struct StreamOut {
    FILE *pStream;
    bool  fFailed = false;
    void put(char ch)
    {
        if (stdio::putcInline((unsigned char)ch, pStream) == EOF)
            fFailed = true;
    }
};

// Output to the caller's buffer, which sprintf trusts to be large enough.
struct BufOut {
    char *pch;
    void put(char ch) { *pch++ = ch; }
};

// A decimal width or precision; a huge one stops growing instead of
// overflowing.
int number(const char *&pch)
{
    int n = 0;
    while (pch[1] >= '0' && pch[1] <= '9') {
        int iDigit = *++pch - '0';
        if (n < 100000000)
            n = n * 10 + iDigit;
    }
    return n;
}

// Flags, width ('*' too), precision and the length modifiers hh, h, l,
// ll and z, before the conversions d i u o x X c s p and %.  Anything else
// is copied as it stands.
template <class Out>
int format(Out &out, const char *pszFormat, __builtin_va_list va)
{
    int cTotal = 0;
    auto put = [&](char ch) {
        out.put(ch);
        cTotal++;
    };
    auto pad = [&](char ch, int c) {
        for (; c > 0; c--)
            put(ch);
    };
    for (const char *pch = pszFormat; *pch; pch++) {
        if (*pch != '%') {
            put(*pch);
            continue;
        }
        const char *pchSpec = pch;
        bool fLeft = false, fPlus = false, fSpace = false, fAlt = false, fZero = false;
        for (;; pch++) {
            char ch = pch[1];
            if (ch == '-')
                fLeft = true;
            else if (ch == '+')
                fPlus = true;
            else if (ch == ' ')
                fSpace = true;
            else if (ch == '#')
                fAlt = true;
            else if (ch == '0')
                fZero = true;
            else
                break;
        }
        int cchWidth;
        if (pch[1] == '*') {
            pch++;
            cchWidth = __builtin_va_arg(va, int);
            if (cchWidth < 0) {
                fLeft = true;
                cchWidth = cchWidth < -100000000 ? 100000000 : -cchWidth;
            }
        } else
            cchWidth = number(pch);
        int cchPrec = -1;                   // none
        if (pch[1] == '.') {
            pch++;
            if (pch[1] == '*') {
                pch++;
                cchPrec = __builtin_va_arg(va, int);
                if (cchPrec < 0)
                    cchPrec = -1;
            } else
                cchPrec = number(pch);
        }
        unsigned cLong = 0, cShort = 0;
        bool fSize = false;
        for (;; pch++) {
            if (pch[1] == 'l')
                cLong++;
            else if (pch[1] == 'h')
                cShort++;
            else if (pch[1] == 'z')
                fSize = true;
            else
                break;
        }
        char chConv = *++pch;

        if (chConv == 's' || chConv == 'c') {
            char ch;
            const char *psz;
            int cch = 0;
            if (chConv == 'c') {
                ch = (char)__builtin_va_arg(va, int);
                psz = &ch;
                cch = 1;
            } else {
                psz = __builtin_va_arg(va, const char *);
                if (!psz)
                    psz = "(null)";
                while ((cchPrec < 0 || cch < cchPrec) && psz[cch])
                    cch++;
            }
            if (!fLeft)
                pad(' ', cchWidth - cch);
            for (int i = 0; i < cch; i++)
                put(psz[i]);
            if (fLeft)
                pad(' ', cchWidth - cch);
            continue;
        }

        unsigned uBase;
        bool fSigned = false;
        const char *pszDigits = "0123456789abcdef";
        switch (chConv) {
        case 'd':
        case 'i': fSigned = true; uBase = 10; break;
        case 'u': uBase = 10; break;
        case 'o': uBase = 8; break;
        case 'x': uBase = 16; break;
        case 'X': uBase = 16; pszDigits = "0123456789ABCDEF"; break;
        case 'p': uBase = 16; break;
        case '%':
            put('%');
            continue;
        default:
            // Not a conversion of this formatter: the text as it stands.
            for (const char *pchText = pchSpec; pchText < pch; pchText++)
                put(*pchText);
            if (!chConv)
                return cTotal;
            put(chConv);
            continue;
        }

        // The argument, narrowed to its type and widened again, with the
        // sign of the signed types.
        unsigned long long u;
        unsigned cBits;
        if (chConv == 'p') {
            u = (uintptr_t)__builtin_va_arg(va, void *);
            cBits = sizeof(void *) * 8;
        } else if (cLong >= 2) {
            u = __builtin_va_arg(va, unsigned long long);
            cBits = 64;
        } else if (cLong == 1) {
            u = __builtin_va_arg(va, unsigned long);
            cBits = sizeof(long) * 8;
        } else if (fSize) {
            u = __builtin_va_arg(va, size_t);
            cBits = sizeof(size_t) * 8;
        } else {
            u = __builtin_va_arg(va, unsigned);
            cBits = cShort >= 2 ? 8 : cShort ? 16 : sizeof(int) * 8;
        }
        if (cBits < 64) {
            u &= (1ull << cBits) - 1;
            if (fSigned && (u >> (cBits - 1)))
                u |= ~0ull << cBits;
        }
        bool fNeg = fSigned && (long long)u < 0;
        if (fNeg)
            u = 0 - u;

        bool fNonZero = u != 0;
        char achDigits[24];                 // 22 octal digits of 64 bits at most
        int cchDigits = 0;
        for (; u; u /= uBase)
            achDigits[cchDigits++] = pszDigits[u % uBase];
        // At least one digit, or the precision's count; '#' with o makes
        // the first digit a 0.
        int cchMin = cchPrec < 0 ? 1 : cchPrec;
        if (fAlt && uBase == 8 && cchMin <= cchDigits)
            cchMin = cchDigits + 1;
        int cchZeros = cchMin > cchDigits ? cchMin - cchDigits : 0;
        const char *pszPrefix = "";
        if (fNeg)
            pszPrefix = "-";
        else if (fSigned && fPlus)
            pszPrefix = "+";
        else if (fSigned && fSpace)
            pszPrefix = " ";
        else if (chConv == 'p' || (fAlt && fNonZero && uBase == 16))
            pszPrefix = chConv == 'X' ? "0X" : "0x";
        int cchPrefix = 0;
        while (pszPrefix[cchPrefix])
            cchPrefix++;
        int cchPad = cchWidth - cchPrefix - cchZeros - cchDigits;
        // A precision turns the '0' flag off.
        if (fZero && !fLeft && cchPrec < 0) {
            cchZeros += cchPad > 0 ? cchPad : 0;
            cchPad = 0;
        }
        if (!fLeft)
            pad(' ', cchPad);
        for (int i = 0; i < cchPrefix; i++)
            put(pszPrefix[i]);
        pad('0', cchZeros);
        while (cchDigits)
            put(achDigits[--cchDigits]);
        if (fLeft)
            pad(' ', cchPad);
    }
    return cTotal;
}

}  // namespace

extern "C" {

int _std_vfprintf(FILE *pStream, const char *pszFormat, __builtin_va_list va)
{
    stdio::Lock lock(pStream);
    // An unbuffered stream gets a buffer for the call, written out at its end.
    alignas(16) char achLent[stdio::kcbDefaultBuf];
    if (!stdio::bufKind(pStream))
        _fbuf(pStream);
    bool fLent = stdio::bufKind(pStream) == _SF_BUFCHAR;
    if (fLent)
        _tmpbuf1(pStream, achLent);
    StreamOut out{pStream};
    int cch = format(out, pszFormat, va);
    if (fLent && _endbuf1(pStream) != 0)
        out.fFailed = true;
    return out.fFailed ? -1 : cch;
}

int _std_fprintf(FILE *pStream, const char *pszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    int cch = _std_vfprintf(pStream, pszFormat, va);
    __builtin_va_end(va);
    return cch;
}

int _std_vsprintf(char *pszBuf, const char *pszFormat, __builtin_va_list va)
{
    BufOut out{pszBuf};
    int cch = format(out, pszFormat, va);
    pszBuf[cch] = '\0';
    return cch;
}

int _std_sprintf(char *pszBuf, const char *pszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    int cch = _std_vsprintf(pszBuf, pszFormat, va);
    __builtin_va_end(va);
    return cch;
}

}  // extern "C"
