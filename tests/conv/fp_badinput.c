/*
 * Bad input for the text-to-binary conversions: every text ends at the
 * last byte of a committed page whose successor is reserved only, so a
 * read past the NUL faults.  Random texts built from the syntax's own
 * characters and from any bytes, and every prefix of the tricky forms,
 * must convert without a fault, with the end within the text.
 */
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <sys/fpconv.h>
#include "harness.h"

static char *g_pchPageEnd;      /* just past the committed page */
static wchar_t *g_pwcPageEnd;   /* the same for wide text, in a second area */

static unsigned long g_ulSeed = 8;
static unsigned long rnd(unsigned long n)
{
    g_ulSeed = g_ulSeed * 1103515245UL + 12345UL;
    return ((g_ulSeed >> 8) & 0xffffff) % n;
}

static int within(const char *pszEnd, const char *psz, unsigned long cch)
{
    return pszEnd >= psz && pszEnd <= psz + cch;
}

/* Runs every text conversion on psz, copied to the end of the page. */
static void convert(const char *pszText)
{
    unsigned long cch = (unsigned long)strlen(pszText), i;
    char *psz = g_pchPageEnd - cch - 1, *pszEnd;
    wchar_t *pwsz = g_pwcPageEnd - cch - 1, *pwszEnd;
    unsigned int au[8];
    long lExp;
    double ad[2];
    memcpy(psz, pszText, cch + 1);
    for (i = 0; i <= cch; i++)
        pwsz[i] = (unsigned char)psz[i];
    strtod(psz, &pszEnd);
    CHECK(within(pszEnd, psz, cch));
    strtof(psz, &pszEnd);
    CHECK(within(pszEnd, psz, cch));
    strtold(psz, &pszEnd);
    CHECK(within(pszEnd, psz, cch));
    wcstod(pwsz, &pwszEnd);
    CHECK(pwszEnd >= pwsz && pwszEnd <= pwsz + cch);
    wcstold(pwsz, &pwszEnd);
    CHECK(pwszEnd >= pwsz && pwszEnd <= pwsz + cch);
    __strtorQ(psz, &pszEnd, (int)rnd(4), au);
    CHECK(within(pszEnd, psz, cch));
    __strtoIdd(psz, &pszEnd, ad, ad);
    CHECK(within(pszEnd, psz, cch));
    {
        FPI fpi = {113, -16494, 16271, (int)rnd(4), 0};
        __strtodg(psz, &pszEnd, &fpi, &lExp, au);
        CHECK(within(pszEnd, psz, cch));
    }
    nan(psz);
    nanl(psz);
    if (psz[0] == '(') {
        static FPI s_fpi = {64, -16445, 16320, 1, 0};
        const char *p = psz;
        __hexnan_D2A(&p, &s_fpi, au);
        CHECK(within(p, psz, cch));
    }
    if (psz[0] == '0' && (psz[1] == 'x' || psz[1] == 'X')) {
        static FPI s_fpi = {24, -149, 104, 1, 0};
        const char *p = psz;
        Bigint *b = 0;
        __gethex_D2A(&p, &s_fpi, &lExp, &b, 0);
        __Bfree_D2A(b);
        CHECK(within(p, psz, cch));
    }
}

int main(void)
{
    static const char *const s_apszTricky[] = {
        "nan(12 34)", "nan(0x12)", "-nan(_z)", "NaN(ffffffffffffffffffffffff 1)", "infinity", "-INFINITE",
        "0x1.8p-3", "0X.8P+12345678901234567890", "0x1p", "0x.", "0x", "1e+12345678901234567890", "1.e-", "-.e1",
        "+1.5E+", "  \t\n\v\f\r-1e-", "123456789012345678901234567890.123456789e-30x", "0.0000000000000000001e-",
        "(12)", "(1 2 3 4 5 6 7 8 9 a b c)", "(", "(zz)", "0x1.fffffffffffffffffffffffffffffp1023",
    };
    static const char s_achSyntax[] = "0123456789eE+-.xXpPnaNAifINFtyY()_ \t";
    char ach[80];
    PVOID pv;
    unsigned i, j;
    if (DosAllocMem(&pv, 8 * 4096, PAG_READ | PAG_WRITE) ||
        DosSetMem(pv, 4096, PAG_COMMIT | PAG_READ | PAG_WRITE) ||
        DosSetMem((char *)pv + 4 * 4096, 2 * 4096, PAG_COMMIT | PAG_READ | PAG_WRITE))
        return test_skip("no memory for the guarded pages");
    g_pchPageEnd = (char *)pv + 4096;
    g_pwcPageEnd = (wchar_t *)((char *)pv + 6 * 4096);
    for (i = 0; i < sizeof(s_apszTricky) / sizeof(s_apszTricky[0]); i++)
        for (j = 0; j <= strlen(s_apszTricky[i]); j++) {
            memcpy(ach, s_apszTricky[i], j);
            ach[j] = '\0';
            convert(ach);
        }
    for (i = 0; i < 40000; i++) {
        unsigned n = (unsigned)rnd(40), k;
        for (k = 0; k < n; k++)
            ach[k] = (char)(rnd(4) ? s_achSyntax[rnd(sizeof(s_achSyntax) - 1)] : (char)(1 + rnd(255)));
        ach[n] = '\0';
        convert(ach);
    }
    return test_done();
}
