/* Shared helpers of the wide-string tests: units read and written bytewise (the tests place strings at odd addresses), patterns, failure details. */
#ifndef WTEST_H
#define WTEST_H

#include <wchar.h>
#include "sweep.h"

/* Lengths in units around the vector widths (8 units), the block loops
   and the larger sizes. */
static const unsigned g_acwLengths[] = {
    0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 63, 64, 65, 127, 128, 129,
    1023, 2047, 2048, 2049,
};
#define WLENGTH_COUNT (sizeof(g_acwLengths) / sizeof(g_acwLengths[0]))

static unsigned get_unit(const void *pv, unsigned i)
{
    const unsigned char *pb = (const unsigned char *)pv + 2 * i;
    return pb[0] | (unsigned)pb[1] << 8;
}

static void set_unit(void *pv, unsigned i, unsigned u)
{
    unsigned char *pb = (unsigned char *)pv + 2 * i;
    pb[0] = (unsigned char)u;
    pb[1] = (unsigned char)(u >> 8);
}

static unsigned g_uWSeed = 4321;

/* Units that are never 0, the marker 0x7777 nor 0x2a2a (never found): low bytes of 0 and high
   bytes of 0 and 0xff included, so that byte-wise scans go wrong. */
static unsigned test_rand_unit(void)
{
    static const unsigned s_auSpecial[] = {0x0100, 0xff00, 0x00ff, 0x0001, 0xffff, 0x8000, 0x0080};
    g_uWSeed = g_uWSeed * 1103515245u + 12345u;
    unsigned u = (g_uWSeed >> 8) & 0xffff;
    if ((g_uWSeed >> 28) < 4)
        u = s_auSpecial[(g_uWSeed >> 4) % 7];
    return u == 0 || u == 0x7777 || u == 0x2a2a ? 0x4e00 : u;
}

/* n random units and a terminator at pv. */
static void fill_string(void *pv, unsigned n)
{
    for (unsigned i = 0; i < n; i++)
        set_unit(pv, i, test_rand_unit());
    set_unit(pv, n, 0);
}

static void copy_units(void *pvDst, const void *pvSrc, unsigned n)
{
    for (unsigned i = 0; i < n; i++)
        set_unit(pvDst, i, get_unit(pvSrc, i));
}


#endif
