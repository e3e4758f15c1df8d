// Stands in until streams land: unbuffered standard streams, and a
// formatter of %s, %c, %d, %u, %x and %% for the assertion message and the
// err and warn messages (fprintf and vfprintf).
#include "../core/startup.h"
#include "sets.h"


namespace {

struct Stream {
    HFILE hFile;
};

constinit Stream g_aStd[3] = {{0}, {1}, {2}};

struct Out {
    HFILE    hFile;
    char     ach[256];
    unsigned cch = 0;
    int      cTotal = 0;
    void flush()
    {
        ULONG cb;
        if (cch)
            DosWrite(hFile, ach, cch, &cb);
        cch = 0;
    }
    void put(char ch)
    {
        if (cch == sizeof(ach))
            flush();
        ach[cch++] = ch;
        cTotal++;
    }
    void putu(unsigned long ul, unsigned uBase)
    {
        char achNum[12];
        unsigned c = 0;
        do {
            achNum[c++] = "0123456789abcdef"[ul % uBase];
            ul /= uBase;
        } while (ul);
        while (c)
            put(achNum[--c]);
    }
};

}  // namespace

extern "C" {

constinit void *__stderrp = &g_aStd[2];

// Nothing is buffered, so there is nothing to set up or flush.
void _init_streams(void)
{
}

void _init1_tmp(void)
{
}

void _exit_streams(void)
{
}

int _std_vfprintf(void *pStream, const char *pszFormat, __builtin_va_list va)
{
    Out out;
    out.hFile = ((Stream *)pStream)->hFile;
    for (const char *pch = pszFormat; *pch; pch++) {
        if (*pch != '%' || !pch[1]) {
            out.put(*pch);
            continue;
        }
        switch (*++pch) {
        case 's': {
            const char *psz = __builtin_va_arg(va, const char *);
            for (psz = psz ? psz : "(null)"; *psz; psz++)
                out.put(*psz);
            break;
        }
        case 'c': out.put((char)__builtin_va_arg(va, int)); break;
        case 'd': {
            int i = __builtin_va_arg(va, int);
            if (i < 0)
                out.put('-');
            out.putu(i < 0 ? 0u - (unsigned)i : (unsigned)i, 10);
            break;
        }
        case 'u': out.putu(__builtin_va_arg(va, unsigned), 10); break;
        case 'x': out.putu(__builtin_va_arg(va, unsigned), 16); break;
        default: out.put(*pch); break;
        }
    }
    out.flush();
    return out.cTotal;
}

int _std_fprintf(void *pStream, const char *pszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    int cch = _std_vfprintf(pStream, pszFormat, va);
    __builtin_va_end(va);
    return cch;
}

int _std_fflush(void *pStream)
{
    return 0;
}

}  // extern "C"

__LIBC_CRTINIT1(_init_streams, 40);
__LIBC_CRTINIT1(_init1_tmp, 50);
__LIBC_CRTEXIT1(_exit_streams, 10);

// ---- sprintf until the stream area's formatter lands -------------------------
// Conversions d, i, u, x, X, p, s, c and %, with the flags '-', '0' and '#'
// and a decimal width: what the library's own messages use.
namespace {

struct BufOut {
    char *pch;
    int   cch = 0;
    void put(char ch) { pch[cch++] = ch; }
};

void putField(BufOut &out, const char *pchPrefix, const char *pchBody, int cchBody, int cchWidth, bool fLeft,
              bool fZero)
{
    int cchPrefix = 0;
    while (pchPrefix[cchPrefix])
        cchPrefix++;
    int cchPad = cchWidth - cchPrefix - cchBody;
    if (!fLeft && !fZero)
        for (; cchPad > 0; cchPad--)
            out.put(' ');
    for (int i = 0; i < cchPrefix; i++)
        out.put(pchPrefix[i]);
    if (!fLeft && fZero)
        for (; cchPad > 0; cchPad--)
            out.put('0');
    for (int i = 0; i < cchBody; i++)
        out.put(pchBody[i]);
    for (; cchPad > 0; cchPad--)
        out.put(' ');
}

}  // namespace

extern "C" int _std_vsprintf(char *pszBuf, const char *pszFormat, __builtin_va_list va)
{
    BufOut out{pszBuf};
    for (const char *pch = pszFormat; *pch; pch++) {
        if (*pch != '%') {
            out.put(*pch);
            continue;
        }
        bool fLeft = false, fZero = false, fAlt = false;
        for (;; pch++) {
            if (pch[1] == '-')
                fLeft = true;
            else if (pch[1] == '0')
                fZero = true;
            else if (pch[1] == '#')
                fAlt = true;
            else
                break;
        }
        int cchWidth = 0;
        while (pch[1] >= '0' && pch[1] <= '9')
            cchWidth = cchWidth * 10 + (*++pch - '0');
        while (pch[1] == 'l' || pch[1] == 'h')
            pch++;
        char achNum[12];
        int cchNum = 0;
        auto fnDigits = [&](unsigned long ul, unsigned uBase, const char *pszDigits) {
            char achRev[12];
            int c = 0;
            do {
                achRev[c++] = pszDigits[ul % uBase];
                ul /= uBase;
            } while (ul);
            while (c)
                achNum[cchNum++] = achRev[--c];
        };
        switch (*++pch) {
        case 'd':
        case 'i': {
            long l = __builtin_va_arg(va, long);
            fnDigits(l < 0 ? 0ul - (unsigned long)l : (unsigned long)l, 10, "0123456789");
            putField(out, l < 0 ? "-" : "", achNum, cchNum, cchWidth, fLeft, fZero);
            break;
        }
        case 'u':
            fnDigits(__builtin_va_arg(va, unsigned long), 10, "0123456789");
            putField(out, "", achNum, cchNum, cchWidth, fLeft, fZero);
            break;
        case 'x':
        case 'X': {
            unsigned long ul = __builtin_va_arg(va, unsigned long);
            fnDigits(ul, 16, *pch == 'x' ? "0123456789abcdef" : "0123456789ABCDEF");
            putField(out, fAlt && ul ? (*pch == 'x' ? "0x" : "0X") : "", achNum, cchNum, cchWidth, fLeft, fZero);
            break;
        }
        case 'p':
            fnDigits((unsigned long)__builtin_va_arg(va, void *), 16, "0123456789abcdef");
            putField(out, "0x", achNum, cchNum, cchWidth, fLeft, false);
            break;
        case 's': {
            const char *psz = __builtin_va_arg(va, const char *);
            if (!psz)
                psz = "(null)";
            int cch = 0;
            while (psz[cch])
                cch++;
            putField(out, "", psz, cch, cchWidth, fLeft, false);
            break;
        }
        case 'c': {
            char ch = (char)__builtin_va_arg(va, int);
            putField(out, "", &ch, 1, cchWidth, fLeft, false);
            break;
        }
        case '%':
            out.put('%');
            break;
        case '\0':
            pch--;
            break;
        default:
            out.put('%');
            out.put(*pch);
            break;
        }
    }
    pszBuf[out.cch] = '\0';
    return out.cch;
}

extern "C" int _std_sprintf(char *pszBuf, const char *pszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    int cch = _std_vsprintf(pszBuf, pszFormat, va);
    __builtin_va_end(va);
    return cch;
}
