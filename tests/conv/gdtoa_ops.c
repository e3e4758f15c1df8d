/*
 * The binary-to-text conversions of the correctly rounded family, one
 * request per input line, for gdtoa.py, which checks the digits with
 * Python's exact fractions.  The argument is the x87 control word of the
 * caller; RC (0 nearest, 1 down, 2 up, 3 toward zero) replaces its rounding
 * bits for one request.  Numbers are hexadecimal unless decimal (D).
 *   "dtoa RC MODE(D) NDIGITS(D) BITS"            -> "dtoa DIGITS DECPT(D) SIGN"
 *   "ldtoa MODE(D) NDIGITS(D) SIGNEXP SIGNIFICAND" -> "ldtoa DIGITS DECPT(D) SIGN"
 *   "gdtoa FMT DIR MODE(D) NDIGITS(D) KIND BE(D) WORDS..." -> "gdtoa DIGITS DECPT(D) KIND"
 *   "hdtoa RC NDIGITS(D) BITS"                   -> "hdtoa DIGITS DECPT(D) SIGN"
 *   "hldtoa RC NDIGITS(D) SIGNEXP SIGNIFICAND"   -> "hldtoa DIGITS DECPT(D) SIGN"
 *   "gfmt FMT NDIG(D) BUFSIZE(D) WORDS..."       -> "gfmt TEXT" or "gfmt NULL"
 * FMT is f, d, x, xL, Q or dd (its memory layout in 32-bit words, 16-bit
 * pieces for x).  " rve" is appended when the end pointer is not at the
 * NUL, " overrun" when gfmt wrote past bufsize or returned a pointer not at
 * its NUL, " cw" when the control word is not the caller's afterwards.
 */
#include <sys/fpconv.h>
#include "lines.h"

static const struct { const char *psz; int nbits, emin, emax; } g_aFmts[] = {
    {"f", 24, -149, 104}, {"d", 53, -1074, 971}, {"x", 64, -16445, 16320},
    {"xL", 64, -16445, 16320}, {"Q", 113, -16494, 16271}, {"dd", 106, -1074, 918},
};

static void out_digits(const char *pszOp, char *s, char *se, int decpt, int iLast)
{
    out_str(pszOp);
    out_str(" ");
    out_str(s && *s ? s : s ? "-" : "NULL");
    out_str(" ");
    out_int(decpt);
    out_str(" ");
    out_int(iLast);
    if (s) {
        char *p = s;
        while (*p)
            p++;
        if (se != p)
            out_str(" rve");
        __freedtoa(s);
    }
}

static unsigned short rc_word(unsigned short cw, char **ppsz)
{
    return (unsigned short)((cw & ~0x0c00) | (lines_dec(ppsz) << 10));
}

int main(int argc, char **argv)
{
    unsigned short cwCaller = (unsigned short)lines_hex_arg(argc > 1 ? argv[1] : "037f");
    char *pszLine;
    if (!lines_read_stdin())
        return 2;
    while ((pszLine = lines_next()) != 0) {
        char *psz = pszLine, *se = 0, *s;
        const char *pszOp = lines_field(&psz);
        unsigned short cw = cwCaller, cwAfter;
        int decpt = 12345, sign = 7, mode, ndigits;
        if (!*pszOp)
            continue;
        if (lines_streq(pszOp, "dtoa")) {
            union { double d; unsigned long long u; } u;
            cw = rc_word(cwCaller, &psz);
            mode = (int)lines_dec(&psz);
            ndigits = (int)lines_dec(&psz);
            u.u = lines_hex(&psz);
            __asm__ __volatile__("fldcw %0" : : "m"(cw));
            s = __dtoa(u.d, mode, ndigits, &decpt, &sign, &se);
            out_digits("dtoa", s, se, decpt, sign);
        } else if (lines_streq(pszOp, "ldtoa") || lines_streq(pszOp, "hldtoa")) {
            union { long double e; struct { unsigned long long m; unsigned short se, pad; } b; } u;
            int fHex = pszOp[0] == 'h';
            if (fHex)
                cw = rc_word(cwCaller, &psz);
            mode = fHex ? 0 : (int)lines_dec(&psz);
            ndigits = (int)lines_dec(&psz);
            u.b.se = (unsigned short)lines_hex(&psz);
            u.b.m = lines_hex(&psz);
            u.b.pad = 0;
            __asm__ __volatile__("fldcw %0" : : "m"(cw));
            s = fHex ? __hldtoa(u.e, "0123456789abcdef", ndigits, &decpt, &sign, &se)
                     : __ldtoa(&u.e, mode, ndigits, &decpt, &sign, &se);
            out_digits(pszOp, s, se, decpt, sign);
        } else if (lines_streq(pszOp, "hdtoa")) {
            union { double d; unsigned long long u; } u;
            cw = rc_word(cwCaller, &psz);
            ndigits = (int)lines_dec(&psz);
            u.u = lines_hex(&psz);
            __asm__ __volatile__("fldcw %0" : : "m"(cw));
            s = __hdtoa(u.d, "0123456789ABCDEF", ndigits, &decpt, &sign, &se);
            out_digits("hdtoa", s, se, decpt, sign);
        } else if (lines_streq(pszOp, "gdtoa")) {
            const char *pszFmt = lines_field(&psz);
            unsigned int au[4] = {0, 0, 0, 0};
            FPI fpi;
            int i, kind, be;
            for (i = 0; !lines_streq(g_aFmts[i].psz, pszFmt); i++)
                ;
            fpi.nbits = g_aFmts[i].nbits;
            fpi.emin = g_aFmts[i].emin;
            fpi.emax = g_aFmts[i].emax;
            fpi.rounding = (int)lines_dec(&psz);
            fpi.sudden_underflow = 0;
            mode = (int)lines_dec(&psz);
            ndigits = (int)lines_dec(&psz);
            kind = (int)lines_hex(&psz);
            be = (int)lines_dec(&psz);
            for (i = 0; i < 4 && *psz; i++)
                au[i] = (unsigned int)lines_hex(&psz);
            __asm__ __volatile__("fldcw %0" : : "m"(cw));
            s = __gdtoa(&fpi, be, au, &kind, mode, ndigits, &decpt, &se);
            out_digits("gdtoa", s, se, decpt, kind);
        } else if (lines_streq(pszOp, "gfmt")) {
            const char *pszFmt = lines_field(&psz);
            union { unsigned int au[4]; unsigned short as[8]; double d; float f; } v;
            char ach[600], *pszRet;
            int ndig = (int)lines_dec(&psz), i, fBad = 0;
            unsigned cb = (unsigned)lines_dec(&psz);
            int fShort = lines_streq(pszFmt, "x");
            for (i = 0; i < (fShort ? 8 : 4) && *psz; i++) {
                unsigned long long w = lines_hex(&psz);
                if (fShort)
                    v.as[i] = (unsigned short)w;
                else
                    v.au[i] = (unsigned int)w;
            }
            for (i = 0; i < (int)sizeof(ach); i++)
                ach[i] = '#';
            __asm__ __volatile__("fldcw %0" : : "m"(cw));
            switch (pszFmt[0]) {
            case 'f': pszRet = __g_ffmt(ach, &v.f, ndig, cb); break;
            case 'd': pszRet = pszFmt[1] ? __g_ddfmt(ach, &v.d, ndig, cb) : __g_dfmt(ach, &v.d, ndig, cb); break;
            case 'x': pszRet = pszFmt[1] ? __g_xLfmt(ach, v.au, ndig, cb) : __g_xfmt(ach, v.as, ndig, cb); break;
            default: pszRet = __g_Qfmt(ach, v.au, ndig, cb); break;
            }
            out_str("gfmt ");
            if (pszRet) {
                out_str(ach);
                if (*pszRet || pszRet < ach)
                    fBad = 1;
            } else {
                out_str("NULL");
                if (ach[0] != '#')
                    fBad = 1;
            }
            for (i = (int)cb; i < (int)sizeof(ach); i++)
                if (ach[i] != '#')
                    fBad = 1;
            if (fBad)
                out_str(" overrun");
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
