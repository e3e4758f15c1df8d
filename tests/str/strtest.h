/* Shared helpers of the string tests: patterns, reference checks, failure details. */
#ifndef STRTEST_H
#define STRTEST_H

#include "sweep.h"

/* Lengths around the vector widths, the block sizes and a page. */
static const unsigned g_acbLengths[] = {
    0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65,
    127, 128, 129, 255, 256, 257, 1023, 2047, 2048, 2049, 4095, 4096, 4097,
};
#define LENGTH_COUNT (sizeof(g_acbLengths) / sizeof(g_acbLengths[0]))

static unsigned g_uSeed = 12345;
static unsigned char test_rand_byte(void)
{
    g_uSeed = g_uSeed * 1103515245u + 12345u;
    return (unsigned char)(g_uSeed >> 16);
}

/* Random bytes that are never 0 (for strings). */
static void test_fill_nonzero(unsigned char *pb, unsigned cb)
{
    for (unsigned i = 0; i < cb; i++) {
        unsigned char b = test_rand_byte();
        pb[i] = b ? b : 0x80;
    }
}

static void test_fill_random(unsigned char *pb, unsigned cb)
{
    for (unsigned i = 0; i < cb; i++)
        pb[i] = test_rand_byte();
}

static int ref_equal(const void *pv1, const void *pv2, unsigned cb)
{
    const unsigned char *p1 = (const unsigned char *)pv1, *p2 = (const unsigned char *)pv2;
    for (unsigned i = 0; i < cb; i++)
        if (p1[i] != p2[i])
            return 0;
    return 1;
}

static int ref_all(const void *pv, unsigned char b, unsigned cb)
{
    const unsigned char *p = (const unsigned char *)pv;
    for (unsigned i = 0; i < cb; i++)
        if (p[i] != b)
            return 0;
    return 1;
}

static int test_sign(int i)
{
    return (i > 0) - (i < 0);
}


#endif
