/*
 * Helpers of the sweeping tests of string and memory functions: the first
 * failing case of a sweep is shown, and memory islands (one committed page
 * between two reserved ones) catch reads past an end.
 */
#ifndef ZARVO_TEST_SWEEP_H
#define ZARVO_TEST_SWEEP_H

#include <os2.h>
#include "harness.h"

#define CB_PAGE 4096

/* Prints the case that failed: "  what: n=.. a=.. b=..". */
static void test_case(const char *pszWhat, unsigned n, unsigned a, unsigned b)
{
    test_write("    case ");
    test_write(pszWhat);
    test_write(": n=");
    test_write_num(n, 0, 10);
    test_write(" a=");
    test_write_num(a, 0, 10);
    test_write(" b=");
    test_write_num(b, 0, 10);
    test_write("\n");
}

/* One check per sweep: the first failing case is shown. */
#define SWEEP_FAIL(cBad, what, n, a, b)   \
    do {                                  \
        if ((cBad)++ == 0)                \
            test_case(what, n, a, b);     \
    } while (0)

/* Three reserved pages with only the middle one committed; its address. */
static unsigned char *alloc_island(void)
{
    PVOID pv = NULL;
    CHECK_EQ(DosAllocMem(&pv, 3 * CB_PAGE, PAG_READ | PAG_WRITE), NO_ERROR);
    if (!pv)
        return NULL;
    unsigned char *pb = (unsigned char *)pv + CB_PAGE;
    CHECK_EQ(DosSetMem(pb, CB_PAGE, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
    ULONG cb = CB_PAGE, fl = 0;
    CHECK_EQ(DosQueryMem(pb + CB_PAGE, &cb, &fl), NO_ERROR);
    CHECK(!(fl & PAG_COMMIT));
    cb = CB_PAGE;
    CHECK_EQ(DosQueryMem(pb - CB_PAGE, &cb, &fl), NO_ERROR);
    CHECK(!(fl & PAG_COMMIT));
    return pb;
}

#endif
