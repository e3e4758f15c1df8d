/*
 * __legacy_dtoa and gcvt, one request per input line, for dtoa.py, which
 * checks the digits against Python's exact arithmetic.  The argument is the
 * x87 control word to run under (precision and rounding of the caller).
 *   "dtoa SIGNEXP SIGNIFICAND NDIGITS MODE" -> "dtoa DIGITS EXP10 OFFSET"
 *   "gcvt DOUBLEBITS NDIGIT"                -> "gcvt TEXT"
 *   "rz DIGITS KEEP"                        -> "rz DIGITS" (__remove_zeros)
 */
#include <stdlib.h>
#include <sys/bigint.h>
#include "lines.h"

int main(int argc, char **argv)
{
    unsigned short cw = (unsigned short)lines_hex_arg(argc > 1 ? argv[1] : "037f");
    char *pszLine;
    if (!lines_read_stdin())
        return 2;
    while ((pszLine = lines_next()) != 0) {
        char *psz = pszLine;
        const char *pszOp = lines_field(&psz);
        unsigned short cwAfter;
        if (!*pszOp)
            continue;
        __asm__ __volatile__("fldcw %0" : : "m"(cw));
        if (lines_streq(pszOp, "dtoa")) {
            union { long double e; struct { unsigned long long m; unsigned short se, pad; } b; } u;
            char ach[23 + 8];
            int iExp = 12345, cDigits, iMode, i;
            const char *pszRet;
            u.b.se = (unsigned short)lines_hex(&psz);
            u.b.m = lines_hex(&psz);
            u.b.pad = 0;
            cDigits = (int)lines_dec(&psz);
            iMode = (int)lines_dec(&psz);
            for (i = 0; i < (int)sizeof(ach); i++)
                ach[i] = '#';
            pszRet = __legacy_dtoa(ach, &iExp, u.e, cDigits, iMode);
            __asm__ __volatile__("fnstcw %0" : "=m"(cwAfter));
            out_str("dtoa ");
            out_str(pszRet);
            out_str(" ");
            out_int(iExp);
            out_str(" ");
            out_int(pszRet - ach);
            for (i = 23; i < (int)sizeof(ach); i++)
                if (ach[i] != '#')
                    out_str(" overrun");
        } else if (lines_streq(pszOp, "gcvt")) {
            union { double d; unsigned long long u; } u;
            char ach[512];
            u.u = lines_hex(&psz);
            out_str("gcvt ");
            out_str(gcvt(u.d, (int)lines_dec(&psz), ach));
            __asm__ __volatile__("fnstcw %0" : "=m"(cwAfter));
        } else if (lines_streq(pszOp, "rz")) {
            char *pszDigits = lines_field(&psz);
            __remove_zeros(pszDigits, (int)lines_dec(&psz));
            out_str("rz ");
            out_str(pszDigits);
            cwAfter = cw;
        } else {
            out_str("unknown");
            cwAfter = cw;
        }
        if (cwAfter != cw)
            out_str(" control word changed");
        out_nl();
    }
    return 0;
}
