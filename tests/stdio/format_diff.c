/*
 * snprintf and sscanf over generated formats and values, and a table of the
 * integer conversions, built against this library and against the host's:
 * every result and text must agree.
 * Left out, where the two differ by design: "%p", NaN (its sign), more
 * than 21 significant digits, unknown conversions, truncated directives,
 * values that do not fit their integer type and hexadecimal float text.
 */
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-truncation"
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include "compare.h"

static unsigned g_uRandom = 0x9e3779b9;

static unsigned rnd(unsigned n)
{
    g_uRandom ^= g_uRandom << 13;
    g_uRandom ^= g_uRandom >> 17;
    g_uRandom ^= g_uRandom << 5;
    return g_uRandom % n;
}

/* Flags, width and precision of a directive (prec below cMaxPrec). */
static char *directive(char *pch, unsigned cMaxPrec)
{
    static const char achFlags[] = "-+ #0";
    *pch++ = '%';
    for (unsigned i = 0, c = rnd(3); i < c; i++)
        *pch++ = achFlags[rnd(5)];
    if (rnd(2))
        pch += sprintf(pch, "%u", rnd(25));
    if (rnd(2))
        pch += sprintf(pch, ".%u", rnd(cMaxPrec));
    return pch;
}

static void out_case(const char *pszFormat, const char *pszOut, int cch)
{
    out_str(pszFormat);
    out_str(" -> [");
    out_str(pszOut);
    out_str("] ");
    out_int(cch);
    out_nl();
}

/* A double of a few significant digits or a random bit pattern, finite. */
static double value(void)
{
    static const double adFixed[] = {0.0, -0.0, 0.5, 1.5, 2.5, 0.125, 9.5, 99.5, 1e-5, 1e5, 123456.789, 1e15, 1e-300};
    if (rnd(3) == 0)
        return adFixed[rnd(sizeof(adFixed) / sizeof(adFixed[0]))];
    volatile double d = (double)((int)rnd(2000000) - 1000000);
    for (unsigned i = 0, c = rnd(12); i < c; i++)
        d /= 10;
    if (rnd(4) == 0)
        d *= 1e20;
    return d;
}

static void check_integers(void)
{
    static const char *const apszConv[] = {"d", "i", "u", "o", "x", "X", "hd", "hhu", "ld", "lld", "llx", "qo", "jd"};
    for (int i = 0; i < 3000; i++) {
        char szFormat[64], szOut[128];
        const char *pszConv = apszConv[rnd(sizeof(apszConv) / sizeof(apszConv[0]))];
        strcpy(directive(szFormat, 25), pszConv);
        long long ll = ((long long)rnd(0x7fffffff) << 33) ^ ((long long)rnd(0x7fffffff) << 2) ^ rnd(4);
        if (rnd(3) == 0)
            ll = (long long)rnd(200) - 100;
        int cch = strstr(pszConv, "ll") || pszConv[0] == 'q' || pszConv[0] == 'j'
                      ? snprintf(szOut, sizeof(szOut), szFormat, ll)
                      : snprintf(szOut, sizeof(szOut), szFormat, (int)ll);
        out_case(szFormat, szOut, cch);
    }
}

/* The integer table goes three ways: snprintf (printed and compared with
   the host), sprintf, and two streams whose small buffers make the text
   leave in pieces, one buffered in full and one by lines; the last two
   must give snprintf's text. */
static FILE *g_apfTable[2];
static char g_achTable[1 << 20];
static size_t g_cbTable;

static void table_case(const char *pszFormat, ...)
{
    char szOut[512], szOut2[512];
    va_list va, vaCopy;
    va_start(va, pszFormat);
    va_copy(vaCopy, va);
    int cch = vsnprintf(szOut, sizeof(szOut), pszFormat, vaCopy);
    va_end(vaCopy);
    out_case(pszFormat, szOut, cch);
    va_copy(vaCopy, va);
    int cch2 = vsprintf(szOut2, pszFormat, vaCopy);
    va_end(vaCopy);
    if (cch2 != cch || strcmp(szOut, szOut2) != 0)
        out_case("sprintf differs", szOut2, cch2);
    /* A line end first, so that the line-buffered stream ends a line
       inside the call. */
    char szStream[160] = "\n";
    strcat(szStream, pszFormat);
    for (int i = 0; i < 2; i++) {
        va_copy(vaCopy, va);
        int cch3 = vfprintf(g_apfTable[i], szStream, vaCopy);
        va_end(vaCopy);
        if (cch3 != cch + 1)
            out_case("stream count differs", szStream, cch3);
    }
    va_end(va);
    if (cch > 0 && g_cbTable + (size_t)cch + 1 < sizeof(g_achTable)) {
        g_achTable[g_cbTable++] = '\n';
        memcpy(g_achTable + g_cbTable, szOut, (size_t)cch);
        g_cbTable += (size_t)cch;
    }
}

/* Every conversion of 32 and of 64 bits under a table of flags, widths and
   precisions, at the values where digits carry or a type ends. */
static void check_integer_table(void)
{
    static const char *const apszFlags[] = {"", "-", "+", " ", "#", "0", "-0", "+0", " 0", "#0", "-#+"};
    static const char *const apszWidth[] = {"", "1", "14"};
    static const char *const apszPrec[] = {"", ".", ".0", ".1", ".12"};
    static const unsigned auValues[] = {0, 1, 9, 10, 99, 100, 12345678, 99999999, 100000000, 0x7fffffff, 0x80000000,
                                        0xffffffff};
    static const unsigned long long aullValues[] = {0, 0xffffffffull, 0x100000000ull, 99999999999999999ull,
                                                    100000000000000000ull, 100000000000000005ull,
                                                    4200000000000000017ull, 0x7fffffffffffffffull,
                                                    0x8000000000000000ull, 0xffffffffffffffffull};
    static char achBuf[2][7];
    for (int i = 0; i < 2; i++) {
        g_apfTable[i] = tmpfile();
        if (!g_apfTable[i]) {
            out_str("no temporary file");
            out_nl();
            return;
        }
        setvbuf(g_apfTable[i], achBuf[i], i ? _IOLBF : _IOFBF, sizeof(achBuf[i]));
    }
    for (unsigned iFlags = 0; iFlags < sizeof(apszFlags) / sizeof(apszFlags[0]); iFlags++)
        for (unsigned iWidth = 0; iWidth < sizeof(apszWidth) / sizeof(apszWidth[0]); iWidth++)
            for (unsigned iPrec = 0; iPrec < sizeof(apszPrec) / sizeof(apszPrec[0]); iPrec++) {
                char szDir[16], szFormat[160];
                sprintf(szDir, "%%%s%s%s", apszFlags[iFlags], apszWidth[iWidth], apszPrec[iPrec]);
                sprintf(szFormat, "<%sd|%si|%su|%so|%sx|%sX|%shd|%shhu>", szDir, szDir, szDir, szDir, szDir, szDir,
                        szDir, szDir);
                for (unsigned i = 0; i < sizeof(auValues) / sizeof(auValues[0]); i++) {
                    unsigned u = auValues[i];
                    table_case(szFormat, u, u, u, u, u, u, u, u);
                }
                sprintf(szFormat, "%slld %sllu %sllo %sllx %sllX", szDir, szDir, szDir, szDir, szDir);
                for (unsigned i = 0; i < sizeof(aullValues) / sizeof(aullValues[0]); i++) {
                    unsigned long long ull = aullValues[i];
                    table_case(szFormat, ull, ull, ull, ull, ull);
                }
            }
    /* Width and precision from the arguments; a negative width is '-'. */
    static const int aiStar[][2] = {{-14, 3}, {14, -1}, {0, 0}, {5, 12}, {-1, -5}};
    for (unsigned i = 0; i < sizeof(aiStar) / sizeof(aiStar[0]); i++)
        for (unsigned j = 0; j < sizeof(auValues) / sizeof(auValues[0]); j += 3)
            table_case("%*.*d/%-*.*llx/%0*u", aiStar[i][0], aiStar[i][1], (int)auValues[j], aiStar[i][0],
                       aiStar[i][1], aullValues[j % 10], aiStar[i][0], auValues[j]);
    static char achBack[sizeof(g_achTable)];
    for (int i = 0; i < 2; i++) {
        rewind(g_apfTable[i]);
        size_t cb = fread(achBack, 1, sizeof(achBack), g_apfTable[i]);
        if (cb != g_cbTable || memcmp(achBack, g_achTable, cb) != 0) {
            size_t iAt = 0;
            while (iAt < cb && iAt < g_cbTable && achBack[iAt] == g_achTable[iAt])
                iAt++;
            out_str(i ? "line-buffered" : "buffered");
            out_str(" stream differs at byte ");
            out_uint(iAt);
            out_nl();
        }
        fclose(g_apfTable[i]);
    }
}

static void check_floats(void)
{
    static const char achConv[] = "feEgG";
    for (int i = 0; i < 3000; i++) {
        char szFormat[64], szOut[512];
        double d = value();
        char chConv = achConv[rnd(5)];
        /* Within 21 significant digits: %e up to 20 places, %g up to 21
           digits, %f of values below 1e6 up to 14 places. */
        unsigned cMaxPrec = chConv == 'f' ? 15 : chConv == 'e' || chConv == 'E' ? 21 : 22;
        if (chConv == 'f' && (d >= 1e6 || d <= -1e6))
            d /= 1e20;
        if (chConv == 'f' && (d >= 1e6 || d <= -1e6))
            d = 1.0;
        char *pch = directive(szFormat, cMaxPrec);
        *pch++ = chConv;
        *pch = '\0';
        int cch = snprintf(szOut, sizeof(szOut), szFormat, d);
        out_case(szFormat, szOut, cch);
    }
}

static void check_strings(void)
{
    static const char *const apsz[] = {"", "a", "hello", "tab\there", "0123456789abcdef0123456789"};
    for (int i = 0; i < 500; i++) {
        char szFormat[64], szOut[128];
        strcpy(directive(szFormat, 30), rnd(4) ? "s" : "c");
        const char *psz = apsz[rnd(5)];
        int cch = szFormat[strlen(szFormat) - 1] == 's' ? snprintf(szOut, sizeof(szOut), szFormat, psz)
                                                         : snprintf(szOut, sizeof(szOut), szFormat, 'A' + rnd(26));
        out_case(szFormat, szOut, cch);
    }
    /* Sizes around the length. */
    for (unsigned n = 0; n < 12; n++) {
        char ach[16];
        memset(ach, '#', sizeof(ach));
        int cch = snprintf(ach, n, "%s-%d", "abc", 12345);
        ach[15] = '\0';
        out_case("%s-%d sized", ach, cch);
    }
    /* Sizes that end inside ordinary text, padding and zeros. */
    for (unsigned n = 0; n < 30; n++) {
        char ach[40];
        memset(ach, '#', sizeof(ach));
        int cch = snprintf(ach, n, "text %-6d pad%08x%5s.", 42, 0xbeefu, "z");
        ach[39] = '\0';
        out_case("text %-6d pad%08x%5s. sized", ach, cch);
    }
}

static void check_scanf(void)
{
    for (int i = 0; i < 2000; i++) {
        char szIn[64], szOut[160];
        long long ll = (long long)rnd(2000000000) - 1000000000;
        double d = value();
        int cch = 0;
        switch (rnd(4)) {
        case 0: sprintf(szIn, "%lld", ll); break;
        case 1: sprintf(szIn, "  %#llx", ll < 0 ? -ll : ll); break;
        case 2: sprintf(szIn, "%.*g", (int)rnd(18) + 1, d); break;
        default: sprintf(szIn, "%.*e rest", (int)rnd(18), d); break;
        }
        int iInt = 0, n1 = -1, n2 = -1;
        double dd = 0;
        unsigned u = 0;
        char szWord[32] = "";
        /* Integers only where they fit: beyond, one wraps, the other saturates. */
        const int fFits = d < 1e9 && d > -1e9;
        int r1 = fFits ? sscanf(szIn, "%d%n", &iInt, &n1) : 0;
        int r2 = strchr(szIn, 'x') ? 0 : sscanf(szIn, "%lf%n %31s", &dd, &n2, szWord);
        int r3 = fFits ? sscanf(szIn, "%i", &u) : 0;
        cch = sprintf(szOut, "%d %d %d | %d %.17g %d %s | %d %u", r1, iInt, n1, r2, dd, n2, szWord, r3, u);
        out_case(szIn, szOut, cch);
    }
}

int main(void)
{
    check_integers();
    check_integer_table();
    check_floats();
    check_strings();
    check_scanf();
    return 0;
}
