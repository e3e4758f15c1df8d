/*
 * swprintf and swscanf over generated formats and values, built against
 * this library and against the host's (its wide characters 32 bits, ours
 * 16: only characters of the first plane are used), compared after the
 * wide texts are narrowed.  Left out as in the narrow differential, and
 * truncated output (the two report it differently).
 */
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include "compare.h"

/* The seed is fixed, so each run starts from the same state. It must not be zero, or the shifts
   and xors in rnd would yield zero for ever. */
static unsigned g_uRandom = 0x12345679;

/* A xorshift step, reduced to 0..n-1; n must not be zero. */
static unsigned rnd(unsigned n)
{
    g_uRandom ^= g_uRandom << 13;
    g_uRandom ^= g_uRandom >> 17;
    g_uRandom ^= g_uRandom << 5;
    return g_uRandom % n;
}

static void widen(wchar_t *pwc, const char *psz)
{
    /* The step through unsigned char keeps a byte above 0x7f from being sign-extended. The
       terminator is copied too, so pwc needs strlen(psz) + 1 elements. */
    while ((*pwc++ = (wchar_t)(unsigned char)*psz++) != 0)
        ;
}

/* The wide text as bytes: characters above 0x7f as "<hex>". */
static void out_wide(const wchar_t *pwc)
{
    char sz[16];
    for (; *pwc; pwc++) {
        if (*pwc < 0x80) {
            sz[0] = (char)*pwc;
            sz[1] = '\0';
        } else
            snprintf(sz, sizeof(sz), "<%x>", (unsigned)*pwc);
        out_str(sz);
    }
}

static void out_case(const char *pszFormat, const wchar_t *pwszOut, int cch)
{
    out_str(pszFormat);
    out_str(" -> [");
    out_wide(pwszOut);
    out_str("] ");
    out_int(cch);
    out_nl();
}

/* Returns the end of the text so that the caller can append the conversion. It must do so: when
   neither width nor precision is drawn, no NUL has been written. */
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

int main(void)
{
    static const char *const apszConv[] = {"d", "u", "x", "X", "o", "hd", "lld", "e", "f", "g", "G", "s", "ls", "c",
                                           "lc"};
    static const wchar_t awcText[] = {'w', 0xe9, 0x263a, 'x', 0x3000, 'y', 0};
    for (int i = 0; i < 3000; i++) {
        char szFormat[64];
        wchar_t awcFormat[64], awcOut[512];
        const char *pszConv = apszConv[rnd(sizeof(apszConv) / sizeof(apszConv[0]))];
        /* "%f" gets at most 11 decimals because up to 7 digits stand before its point, 18 in all;
           "%.19e" shows 20. */
        strcpy(directive(szFormat, pszConv[0] == 'f' ? 12 : 20), pszConv);
        widen(awcFormat, szFormat);
        /* volatile makes each quotient be stored as a double, so no excess x87 precision reaches
           the output. */
        volatile double d = (double)((int)rnd(2000000) - 1000000);
        for (unsigned k = 0, c = rnd(8); k < c; k++)
            d /= 10;
        long long ll = ((long long)rnd(0x7fffffff) << 20) - (long long)rnd(0x7fffffff);
        int cch;
        /* The last letter picks the argument's kind; a leading 'l' then tells wide from narrow, or
           long long from int. */
        switch (pszConv[strlen(pszConv) - 1]) {
        case 'e':
        case 'f':
        case 'g':
        case 'G': cch = swprintf(awcOut, 512, awcFormat, d); break;
        case 's':
            cch = pszConv[0] == 'l' ? swprintf(awcOut, 512, awcFormat, awcText + rnd(6))
                                    : swprintf(awcOut, 512, awcFormat, "narrow" + rnd(6));
            break;
        case 'c': cch = swprintf(awcOut, 512, awcFormat, pszConv[0] == 'l' ? (int)awcText[rnd(6)] : 'A' + (int)rnd(26)); break;
        default: cch = pszConv[0] == 'l' ? swprintf(awcOut, 512, awcFormat, ll) : swprintf(awcOut, 512, awcFormat, (int)ll);
        }
        /* After a failure the buffer may hold partial or unset text, so only the result is
           reported. */
        if (cch < 0)
            awcOut[0] = 0;
        out_case(szFormat, awcOut, cch);
    }
    for (int i = 0; i < 1000; i++) {
        char szIn[64];
        wchar_t awcIn[64], awcWord[32] = {0};
        int iInt = 0, n = -1;
        double dd = 0;
        char sz[128];
        int iv = (int)rnd(2000000) - 1000000;
        /* Both formats share one argument list, and the second ignores the last value. With iv
           1234 the input is "1234 234.7 word" or " 4d2;234"; from the latter "%d%n" reads 4 and
           sets n to 2, and "%lf" then fails at 'd', leaving dd 0 and awcWord empty. */
        snprintf(szIn, sizeof(szIn), rnd(2) ? "%d %d.%u word" : " %x;%d", iv, iv % 1000, rnd(1000));
        widen(awcIn, szIn);
        int r1 = swscanf(awcIn, L"%d%n", &iInt, &n);
        int r2 = swscanf(awcIn, L"%*d %lf %ls", &dd, awcWord);
        /* 17 significant digits tell any two different doubles apart. */
        snprintf(sz, sizeof(sz), "%d %d %d | %d %.17g ", r1, iInt, n, r2, dd);
        out_str(szIn);
        out_str(" -> ");
        out_str(sz);
        out_wide(awcWord);
        out_nl();
    }
    return 0;
}
