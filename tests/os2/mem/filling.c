/* __os2_mem_filling: the notice that private pages are about to be written
   whole is taken for any range of one private object and changes nothing
   of its pages (contents, states, protection); other ranges are refused. */
#include <os2.h>
#include "harness.h"

#define PAGE 0x1000UL
#define RW (PAG_READ | PAG_WRITE)
#define MB (1024UL * 1024UL)

static unsigned countNot(const volatile unsigned char *pb, ULONG cb, unsigned char b)
{
    unsigned c = 0;
    for (ULONG i = 0; i < cb; i++)
        c += pb[i] != b;
    return c;
}

int main(void)
{
    PVOID pvPriv = 0, pvShared = 0;
    /* Big enough for whole huge pages of the host inside it. */
    const ULONG cbPriv = 9 * MB;
    if (!CHECK_EQ(DosAllocMem(&pvPriv, cbPriv, PAG_COMMIT | RW), NO_ERROR)
        | !CHECK_EQ(DosAllocSharedMem(&pvShared, 0, 64 * 1024, PAG_COMMIT | RW | OBJ_GETTABLE), NO_ERROR))
        return test_done();
    volatile unsigned char *pb = (volatile unsigned char *)pvPriv;
    pb[5 * MB] = 0x5a; /* written before the notice: kept */

    static const struct { ULONG off, cb; } s_aTaken[] = {
        {PAGE, 8 * MB}, {0, 9 * MB}, {3 * PAGE + 17, 100}, {9 * MB - PAGE, PAGE},
    };
    for (unsigned i = 0; i < sizeof(s_aTaken) / sizeof(s_aTaken[0]); i++)
        CHECK_EQ(__os2_mem_filling((PVOID)(pb + s_aTaken[i].off), s_aTaken[i].cb), NO_ERROR);
    CHECK_EQ(pb[5 * MB], 0x5a);
    CHECK_EQ(countNot(pb, 5 * MB, 0), 0);
    for (ULONG i = 0; i < cbPriv; i++)
        pb[i] = (unsigned char)(i >> 12);
    unsigned cBad = 0;
    for (ULONG i = 0; i < cbPriv; i++)
        cBad += pb[i] != (unsigned char)(i >> 12);
    CHECK_EQ(cBad, 0);
    ULONG cb = cbPriv, fl = 0;
    CHECK_EQ(DosQueryMem(pvPriv, &cb, &fl), NO_ERROR);
    CHECK_EQ(cb, cbPriv);
    CHECK_EQ(fl, PAG_BASE | PAG_COMMIT | RW);

    /* A decommitted stretch stays so, and takes a commit and data again. */
    CHECK_EQ(DosSetMem((PVOID)(pb + 2 * MB), 4 * MB, PAG_DECOMMIT), NO_ERROR);
    CHECK_EQ(__os2_mem_filling((PVOID)(pb + 2 * MB), 4 * MB), NO_ERROR);
    cb = 4 * MB;
    CHECK_EQ(DosQueryMem((PVOID)(pb + 2 * MB), &cb, &fl), NO_ERROR);
    CHECK_EQ(fl & PAG_COMMIT, 0);
    CHECK_EQ(DosSetMem((PVOID)(pb + 2 * MB), 4 * MB, PAG_COMMIT | RW), NO_ERROR);
    CHECK_EQ(countNot(pb + 2 * MB, 4 * MB, 0), 0);

    const struct { ULONG u, cb; } aRefused[] = {
        {0xc0000000, PAGE},                        /* beyond the address space */
        {(ULONG)pvPriv, 0},                        /* no pages */
        {(ULONG)pvPriv + cbPriv - PAGE, 2 * PAGE}, /* across the object's end */
        {(ULONG)pvShared, PAGE},                   /* a shared object */
    };
    for (unsigned i = 0; i < sizeof(aRefused) / sizeof(aRefused[0]); i++)
        CHECK_EQ(__os2_mem_filling((PVOID)aRefused[i].u, aRefused[i].cb), ERROR_INVALID_ADDRESS);

    CHECK_EQ(DosFreeMem(pvPriv), NO_ERROR);
    CHECK_EQ(__os2_mem_filling(pvPriv, PAGE), ERROR_INVALID_ADDRESS); /* nothing there now */
    CHECK_EQ(DosFreeMem(pvShared), NO_ERROR);
    return test_done();
}
