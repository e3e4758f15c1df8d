/*
 * __legacy_atod, one request per input line, for atod.py, which checks the
 * results against exact arithmetic.  The argument is the x87 control word
 * to run under.
 *   "atod TEXTHEX MINEXP MAXEXP BIAS MANTDIG MAXDIGITS MAX10 MIN10"
 *     -> "atod SIGNEXP SIGNIFICAND END ERRNO" (hexadecimal bits of the
 *        stored long double, or "unstored"; END the offset of the end;
 *        ERRNO -1 when unchanged)
 */
#include <errno.h>
#include <sys/bigint.h>
#include "lines.h"

static char g_achText[4 * 1024 * 1024];

int main(int argc, char **argv)
{
    unsigned short cw = (unsigned short)lines_hex_arg(argc > 1 ? argv[1] : "037f"), cwAfter;
    char *pszLine;
    if (!lines_read_stdin())
        return 2;
    while ((pszLine = lines_next()) != 0) {
        char *psz = pszLine;
        const char *pszHex, *pszEnd;
        union { long double e; struct { unsigned long long m; unsigned short se, pad; } b; } u;
        int aArgs[7], i, n = 0;
        if (!*lines_field(&psz))
            continue;
        pszHex = lines_field(&psz);
        for (; pszHex[0] && pszHex[1]; pszHex += 2)
            g_achText[n++] = (char)((pszHex[0] <= '9' ? pszHex[0] - '0' : pszHex[0] - 'a' + 10) << 4
                                    | (pszHex[1] <= '9' ? pszHex[1] - '0' : pszHex[1] - 'a' + 10));
        g_achText[n] = '\0';
        for (i = 0; i < 7; i++)
            aArgs[i] = (int)lines_dec(&psz);
        u.b.m = 0xdeadbeefdeadbeefULL;
        u.b.se = 0x7fff;
        u.b.pad = 0;
        errno = -1;
        __asm__ __volatile__("fldcw %0" : : "m"(cw));
        pszEnd = __legacy_atod(&u.e, g_achText, aArgs[0], aArgs[1], aArgs[2], aArgs[3], aArgs[4], aArgs[5],
                               aArgs[6]);
        __asm__ __volatile__("fnstcw %0" : "=m"(cwAfter));
        out_str("atod ");
        if (u.b.m == 0xdeadbeefdeadbeefULL && u.b.se == 0x7fff)
            out_str("unstored");
        else {
            out_hex_plain(u.b.se);
            out_str(" ");
            out_hex_plain(u.b.m);
        }
        out_str(" ");
        out_int(pszEnd - g_achText);
        out_str(" ");
        out_int(errno);
        if (cwAfter != cw)
            out_str(" control word changed");
        out_nl();
    }
    return 0;
}
