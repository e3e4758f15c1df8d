/*
 * The conversions when the heap is exhausted (run with a small cap on low
 * private memory): a conversion whose big integers no longer fit the pool
 * fails cleanly, strtod and its twins with ENOMEM and no conversion, the
 * digit generators with a null result, and a writer with a null result and
 * nothing written.  Once memory is back, the same conversions succeed.
 */
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <sys/fpconv.h>
#include "harness.h"

#define BLOCKS 100000
static void *g_apv[BLOCKS];
static unsigned g_cBlocks;

static void exhaust(void)
{
    unsigned long cb;
    for (cb = 1ul << 20; cb >= 8; cb >>= 1)
        while (g_cBlocks < BLOCKS && (g_apv[g_cBlocks] = malloc(cb)) != 0)
            g_cBlocks++;
}

static void release(void)
{
    while (g_cBlocks)
        free(g_apv[--g_cBlocks]);
}

static char g_achHard[900];
static wchar_t g_awcLong[400];

/* Runs the conversions, each needing bigger blocks than the ones before
   left in the pool: fFails when the heap is exhausted. */
static void conversions(int fFails)
{
    char *pszEnd, ach[64];
    wchar_t *pwszEnd;
    int decpt, sign;
    double d;
    long double ld;
    char *s;
    errno = 0;
    d = strtod(g_achHard, &pszEnd);
    if (fFails) {
        CHECK(d == 0 && pszEnd == g_achHard);
        CHECK_EQ(errno, ENOMEM);
    } else
        CHECK(d == 1.0000000000000002 && *pszEnd == '\0');
    d = 5e-324;
    s = __dtoa(d, 3, 1100, &decpt, &sign, 0);
    CHECK(fFails ? s == 0 : s != 0 && s[0] == '4' && decpt == -323);
    __freedtoa(s);
    errno = 0;
    ld = strtold("1e-4940", &pszEnd);
    if (fFails)
        CHECK(ld == 0 && errno == ENOMEM && pszEnd[0] == '1');
    else
        CHECK(ld > 0 && errno == 0);
    errno = 0;
    d = wcstod(g_awcLong, &pwszEnd);
    if (fFails) {
        CHECK(d == 0 && pwszEnd == g_awcLong);
        CHECK_EQ(errno, ENOMEM);
    } else
        CHECK(d == 1.0 && *pwszEnd == 0);
    memset(ach, '#', sizeof(ach));
    ld = 1e-4940L;
    s = __g_xfmt(ach, &ld, 40, sizeof(ach));
    CHECK(fFails ? s == 0 && ach[0] == '#' : s != 0 && ach[0] == '9');
}

int main(void)
{
    unsigned i;
    /* Just above the midpoint of 1 and the next double: only the exact
       path decides it. */
    strcpy(g_achHard, "1.00000000000000011102230246251565404236316680908203125");
    for (i = (unsigned)strlen(g_achHard); i < 800; i++)
        g_achHard[i] = '0';
    strcpy(g_achHard + 800, "1");
    g_awcLong[0] = '1';
    g_awcLong[1] = '.';
    for (i = 2; i < 390; i++)
        g_awcLong[i] = '0';
    exhaust();
    if (g_cBlocks == BLOCKS)
        return test_skip("the heap did not run out");
    conversions(1);
    release();
    conversions(0);
    return test_done();
}
