/*
 * The correctly rounded text-to-binary conversions, one request per input
 * line, for strtod.py, which checks the answers with Python's exact
 * fractions.  The argument is the x87 control word of the caller; RC, the
 * x87 rounding field (0 nearest, 1 down, 2 up, 3 toward zero), replaces
 * its rounding bits for one request.  TEXT is the rest of the line.
 *   "d RC TEXT"        strtod       -> "d BITS END ERRNO"
 *   "f RC TEXT"        strtof       -> "f BITS END ERRNO"
 *   "x RC TEXT"        strtold      -> "x SIGNEXP SIGNIFICAND END ERRNO"
 *   "w RC TEXT"        wcstod of the widened text, answered as "d"
 *   "r FMT DIR TEXT"   __strtor FMT with direction DIR -> "r WORDS CODE END ERRNO"
 *   "p FMT TEXT"       __strtop FMT -> "p WORDS CODE END ERRNO"
 *   "I FMT TEXT"       __strtoI FMT -> "I WORDS WORDS CODE END ERRNO"
 * FMT is f, d, x, xL, Q or dd; WORDS are the result's 32-bit words (16-bit
 * pieces for x), lowest address first.  " cw" is appended when the control
 * word is not the caller's afterwards.
 */
#include <errno.h>
#include <stdlib.h>
#include <sys/fpconv.h>
#include <wchar.h>
#include "lines.h"

/* Words of each format's layout, and whether they are 16-bit pieces. */
static int format_words(const char *pszFmt, int *pf16)
{
    *pf16 = 0;
    if (lines_streq(pszFmt, "f"))
        return 1;
    if (lines_streq(pszFmt, "d"))
        return 2;
    if (lines_streq(pszFmt, "x")) {
        *pf16 = 1;
        return 5;
    }
    if (lines_streq(pszFmt, "xL"))
        return 3;
    return 4;    /* Q and dd */
}

static int call_r(const char *pszFmt, const char *psz, char **ppszEnd, int iDir, void *pv)
{
    switch (pszFmt[0]) {
    case 'f': return __strtorf(psz, ppszEnd, iDir, pv);
    case 'd': return pszFmt[1] ? __strtordd(psz, ppszEnd, iDir, pv) : __strtord(psz, ppszEnd, iDir, pv);
    case 'x': return pszFmt[1] ? __strtorxL(psz, ppszEnd, iDir, pv) : __strtorx(psz, ppszEnd, iDir, pv);
    default: return __strtorQ(psz, ppszEnd, iDir, pv);
    }
}

static int call_p(const char *pszFmt, const char *psz, char **ppszEnd, void *pv)
{
    switch (pszFmt[0]) {
    case 'f': return __strtopf(psz, ppszEnd, pv);
    case 'd': return pszFmt[1] ? __strtopdd(psz, ppszEnd, pv) : __strtopd(psz, ppszEnd, pv);
    case 'x': return pszFmt[1] ? __strtopxL(psz, ppszEnd, pv) : __strtopx(psz, ppszEnd, pv);
    default: return __strtopQ(psz, ppszEnd, pv);
    }
}

static int call_I(const char *pszFmt, const char *psz, char **ppszEnd, void *pv1, void *pv2)
{
    switch (pszFmt[0]) {
    case 'f': return __strtoIf(psz, ppszEnd, pv1, pv2);
    case 'd': return pszFmt[1] ? __strtoIdd(psz, ppszEnd, pv1, pv2) : __strtoId(psz, ppszEnd, pv1, pv2);
    case 'x': return pszFmt[1] ? __strtoIxL(psz, ppszEnd, pv1, pv2) : __strtoIx(psz, ppszEnd, pv1, pv2);
    default: return __strtoIQ(psz, ppszEnd, pv1, pv2);
    }
}

static void out_words(const void *pv, int cWords, int f16)
{
    int i;
    for (i = 0; i < cWords; i++) {
        out_str(" ");
        out_hex_plain(f16 ? ((const unsigned short *)pv)[i] : ((const unsigned long *)pv)[i]);
    }
}

static void out_tail(int iCode, int fCode, const char *psz, const char *pszEnd, int iErr)
{
    if (fCode) {
        out_str(" ");
        out_int(iCode);
    }
    out_str(" ");
    out_int(pszEnd - psz);
    out_str(" ");
    out_int(iErr);
}

int main(int argc, char **argv)
{
    unsigned short cwCaller = (unsigned short)lines_hex_arg(argc > 1 ? argv[1] : "037f");
    static wchar_t s_awc[1 << 21];
    char *pszLine;
    if (!lines_read_stdin())
        return 2;
    while ((pszLine = lines_next()) != 0) {
        char *psz = pszLine, *pszEnd = 0;
        const char *pszOp = lines_field(&psz);
        unsigned short cw = cwCaller, cwAfter;
        unsigned long aul[8];
        int iErr, iCode = 0, cWords, f16;
        if (!*pszOp)
            continue;
        if (pszOp[1] == '\0' && (*pszOp == 'd' || *pszOp == 'f' || *pszOp == 'x' || *pszOp == 'w'))
            cw = (unsigned short)((cwCaller & ~0x0c00) | (lines_dec(&psz) << 10));
        __asm__ __volatile__("fldcw %0" : : "m"(cw));
        errno = 0;
        if (lines_streq(pszOp, "d")) {
            union { double d; unsigned long long u; } u;
            u.d = strtod(psz, &pszEnd);
            iErr = errno;
            out_str("d ");
            out_hex_plain(u.u);
            out_tail(0, 0, psz, pszEnd, iErr);
        } else if (lines_streq(pszOp, "w")) {
            union { double d; unsigned long long u; } u;
            wchar_t *pwszEnd;
            long i;
            for (i = 0; psz[i] && i < (long)(sizeof(s_awc) / sizeof(s_awc[0])) - 1; i++)
                s_awc[i] = (unsigned char)psz[i];
            s_awc[i] = 0;
            u.d = wcstod(s_awc, &pwszEnd);
            iErr = errno;
            out_str("d ");
            out_hex_plain(u.u);
            out_tail(0, 0, psz, psz + (pwszEnd - s_awc), iErr);
        } else if (lines_streq(pszOp, "f")) {
            union { float f; unsigned long u; } u;
            u.f = strtof(psz, &pszEnd);
            iErr = errno;
            out_str("f ");
            out_hex_plain(u.u);
            out_tail(0, 0, psz, pszEnd, iErr);
        } else if (lines_streq(pszOp, "x")) {
            union { long double e; struct { unsigned long long m; unsigned short se; } b; } u;
            u.e = strtold(psz, &pszEnd);
            iErr = errno;
            out_str("x ");
            out_hex_plain(u.b.se);
            out_str(" ");
            out_hex_plain(u.b.m);
            out_tail(0, 0, psz, pszEnd, iErr);
        } else if (lines_streq(pszOp, "r") || lines_streq(pszOp, "p")) {
            const char *pszFmt = lines_field(&psz);
            int iDir = pszOp[0] == 'r' ? (int)lines_dec(&psz) : 1;
            cWords = format_words(pszFmt, &f16);
            iCode = pszOp[0] == 'r' ? call_r(pszFmt, psz, &pszEnd, iDir, aul) : call_p(pszFmt, psz, &pszEnd, aul);
            iErr = errno;
            out_str(pszOp);
            out_words(aul, cWords, f16);
            out_tail(iCode, 1, psz, pszEnd, iErr);
        } else if (lines_streq(pszOp, "I")) {
            const char *pszFmt = lines_field(&psz);
            unsigned long aul2[4];
            cWords = format_words(pszFmt, &f16);
            iCode = call_I(pszFmt, psz, &pszEnd, aul, aul2);
            iErr = errno;
            out_str("I");
            out_words(aul, cWords, f16);
            out_words(aul2, cWords, f16);
            out_tail(iCode, 1, psz, pszEnd, iErr);
        } else {
            out_str("unknown");
        }
        __asm__ __volatile__("fnstcw %0" : "=m"(cwAfter));
        if (cwAfter != cw)
            out_str(" cw");
        out_nl();
    }
    return 0;
}
