/* Tracked memory: placement at an address, statistics, freeing by guess, shared objects and the pools themselves. */
#include <os2.h>
#include <sys/dosex.h>
#include "harness.h"

#define RW_COMMIT (PAG_READ | PAG_WRITE | PAG_COMMIT)

static void stats(unsigned *pcbPools, unsigned *pcbMem)
{
    __SIZE_TYPE__ cbPools = 0, cbMem = 0;
    __libc_dosexGetMemStats(&cbPools, &cbMem);
    *pcbPools = cbPools;
    *pcbMem = cbMem;
}

static int isFree(PVOID pv)
{
    ULONG cb = 0x1000, fl = 0;
    return DosQueryMem(pv, &cb, &fl) == NO_ERROR ? (fl & PAG_FREE) != 0 : 1;
}

static void testAddressChecks(void)
{
    static const ULONG s_aBad[] = {0, 0x8000, 0xffff, 0xc0000000UL, 0xfffff000UL};
    for (unsigned i = 0; i < sizeof(s_aBad) / sizeof(s_aBad[0]); i++) {
        PVOID pv = (PVOID)s_aBad[i];
        CHECK_EQ(DosAllocMemEx(&pv, 0x1000, RW_COMMIT | DOSEX_FLAG_AT_ADDRESS), ERROR_INVALID_ADDRESS);
        CHECK_EQ((ULONG)pv, s_aBad[i]);
    }
    CHECK_EQ(DosFreeMemEx(0), ERROR_INVALID_ADDRESS);
    CHECK_EQ(DosAllocMemEx(0, 0x1000, RW_COMMIT), ERROR_INVALID_PARAMETER);
}

/* Objects placed at addresses below and above 512 MB, with objects in the way. */
static void testPlacement(void)
{
    static const struct { ULONG flAny; ULONG cb; } s_aCases[] = {
        {0, 0x1000}, {0, 0x30000}, {OBJ_ANY, 0x1000}, {OBJ_ANY, 0x250000},
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        /* A hole with neighbours: free the middle of three objects and ask for it back. */
        PVOID apv[3];
        for (unsigned j = 0; j < 3; j++)
            CHECK_EQ(DosAllocMem(&apv[j], s_aCases[i].cb, RW_COMMIT | s_aCases[i].flAny), NO_ERROR);
        PVOID pvWanted = apv[1];
        CHECK_EQ(DosFreeMem(apv[1]), NO_ERROR);
        PVOID pv = pvWanted;
        CHECK_EQ(DosAllocMemEx(&pv, s_aCases[i].cb, RW_COMMIT | DOSEX_FLAG_AT_ADDRESS), NO_ERROR);
        CHECK_EQ((ULONG)pv, (ULONG)pvWanted);
        CHECK_EQ(((ULONG)pv >= 0x20000000UL), s_aCases[i].flAny != 0);
        ((volatile char *)pv)[s_aCases[i].cb - 1] = 1;      /* committed, writable */

        /* Occupied: no object at all, and nothing left behind. */
        PVOID pv2 = pvWanted;
        CHECK_EQ(DosAllocMemEx(&pv2, 0x1000, RW_COMMIT | DOSEX_FLAG_AT_ADDRESS), ERROR_NOT_ENOUGH_MEMORY);
        PVOID pvNext;
        CHECK_EQ(DosAllocMem(&pvNext, 0x1000, RW_COMMIT | s_aCases[i].flAny), NO_ERROR);
        CHECK(pvNext > apv[2]);     /* the probes were all given back */
        CHECK_EQ(DosFreeMem(pvNext), NO_ERROR);

        /* Free space several MB above everything else. */
        PVOID pvFar = (PVOID)(((ULONG)apv[2] + 0x800000) & ~0xffffUL);
        pv = pvFar;
        CHECK_EQ(DosAllocMemEx(&pv, s_aCases[i].cb, RW_COMMIT | DOSEX_FLAG_AT_ADDRESS), NO_ERROR);
        CHECK_EQ((ULONG)pv, (ULONG)pvFar);
        CHECK_EQ(DosAllocMem(&pvNext, 0x1000, RW_COMMIT | s_aCases[i].flAny), NO_ERROR);
        CHECK(pvNext < pvFar);
        CHECK_EQ(DosFreeMem(pvNext), NO_ERROR);
        CHECK_EQ(DosFreeMem(pvFar), NO_ERROR);
        CHECK_EQ(DosFreeMem(pvWanted), NO_ERROR);
        CHECK_EQ(DosFreeMem(apv[0]), NO_ERROR);
        CHECK_EQ(DosFreeMem(apv[2]), NO_ERROR);
    }
}

static void testStats(void)
{
    static const struct { ULONG cb; unsigned cbCounted; } s_aSizes[] = {
        {5000, 8192}, {1, 4096}, {4096, 4096}, {0x10001, 0x11000},
    };
    unsigned cbPools0, cbMem0, cbPools, cbMem;
    stats(&cbPools0, &cbMem0);
    for (unsigned i = 0; i < sizeof(s_aSizes) / sizeof(s_aSizes[0]); i++) {
        PVOID pv;
        CHECK_EQ(DosAllocMemEx(&pv, s_aSizes[i].cb, RW_COMMIT | DOSEX_FLAG_TRACK), NO_ERROR);
        stats(&cbPools, &cbMem);
        CHECK_EQ(cbMem - cbMem0, s_aSizes[i].cbCounted);
        CHECK(cbPools >= 0x10000 && cbPools % 0x10000 == 0);
        PDOSEXENTRY pEntry = __libc_dosexFind(DOSEX_TYPE_MEM_ALLOC, (ULONG)pv);
        CHECK(pEntry != 0);
        if (pEntry) {
            CHECK_EQ(pEntry->u.MemAlloc.cb, s_aSizes[i].cb);
            CHECK_EQ(pEntry->u.MemAlloc.flFlags, RW_COMMIT);
        }
        __libc_dosexRelease(pEntry);
        CHECK_EQ(DosFreeMemEx(pv), NO_ERROR);
        stats(&cbPools, &cbMem);
        CHECK_EQ(cbMem, cbMem0);
        CHECK(__libc_dosexFind(DOSEX_TYPE_MEM_ALLOC, (ULONG)pv) == 0);
        CHECK(isFree(pv));
    }

    /* Untracked memory: nothing counted, and DosFreeMemEx frees it all the same. */
    PVOID pv;
    CHECK_EQ(DosAllocMemEx(&pv, 5000, RW_COMMIT), NO_ERROR);
    stats(&cbPools, &cbMem);
    CHECK_EQ(cbMem, cbMem0);
    CHECK(__libc_dosexFind(DOSEX_TYPE_MEM_ALLOC, (ULONG)pv) == 0);
    CHECK_EQ(DosFreeMemEx(pv), NO_ERROR);
    CHECK(isFree(pv));
    CHECK_EQ(DosFreeMemEx(pv), ERROR_INVALID_ADDRESS);

    /* Tracked and placed: recorded without the wrapper's flags. */
    CHECK_EQ(DosAllocMem(&pv, 0x1000, RW_COMMIT), NO_ERROR);
    CHECK_EQ(DosFreeMem(pv), NO_ERROR);
    PVOID pvAt = pv;
    CHECK_EQ(DosAllocMemEx(&pvAt, 0x3000, RW_COMMIT | DOSEX_FLAG_AT_ADDRESS | DOSEX_FLAG_TRACK), NO_ERROR);
    CHECK_EQ((ULONG)pvAt, (ULONG)pv);
    PDOSEXENTRY pEntry = __libc_dosexFind(DOSEX_TYPE_MEM_ALLOC, (ULONG)pv);
    CHECK(pEntry && pEntry->u.MemAlloc.flFlags == RW_COMMIT);
    __libc_dosexRelease(pEntry);
    stats(&cbPools, &cbMem);
    CHECK_EQ(cbMem - cbMem0, 0x3000);
    CHECK_EQ(DosFreeMemEx(pv), NO_ERROR);
}

static void testShared(void)
{
    /* Allocated tracked: made gettable, recorded with the access bits. */
    PVOID pv;
    CHECK_EQ(DosAllocSharedMemEx(&pv, 0, 0x10000, RW_COMMIT | DOSEX_FLAG_TRACK), NO_ERROR);
    PDOSEXENTRY pEntry = __libc_dosexFind(DOSEX_TYPE_MEM_OPEN, (ULONG)pv);
    CHECK(pEntry && pEntry->u.MemOpen.flFlags == (PAG_READ | PAG_WRITE));
    __libc_dosexRelease(pEntry);
    CHECK_EQ(DosGetSharedMem(pv, PAG_READ), NO_ERROR);      /* gettable */
    CHECK_EQ(DosFreeMem(pv), NO_ERROR);
    CHECK_EQ(DosFreeMemEx(pv), NO_ERROR);
    CHECK(__libc_dosexFind(DOSEX_TYPE_MEM_OPEN, (ULONG)pv) == 0);

    /* Got tracked: the first get records it, the next only adds flags. */
    CHECK_EQ(DosAllocSharedMem(&pv, 0, 0x10000, RW_COMMIT | OBJ_GETTABLE), NO_ERROR);
    CHECK_EQ(DosGetSharedMemEx(pv, PAG_READ | DOSEX_FLAG_TRACK), NO_ERROR);
    pEntry = __libc_dosexFind(DOSEX_TYPE_MEM_OPEN, (ULONG)pv);
    CHECK(pEntry && pEntry->u.MemOpen.flFlags == PAG_READ);
    __libc_dosexRelease(pEntry);
    CHECK_EQ(DosGetSharedMemEx(pv, PAG_WRITE | DOSEX_FLAG_TRACK), NO_ERROR);
    pEntry = __libc_dosexFind(DOSEX_TYPE_MEM_OPEN, (ULONG)pv);
    CHECK(pEntry && pEntry->u.MemOpen.flFlags == (PAG_READ | PAG_WRITE));
    CHECK(pEntry && !pEntry->pNext);
    __libc_dosexRelease(pEntry);
    /* Untracked gets leave the record alone. */
    CHECK_EQ(DosGetSharedMemEx(pv, PAG_EXECUTE), NO_ERROR);
    pEntry = __libc_dosexFind(DOSEX_TYPE_MEM_OPEN, (ULONG)pv);
    CHECK(pEntry && pEntry->u.MemOpen.flFlags == (PAG_READ | PAG_WRITE));
    __libc_dosexRelease(pEntry);
    CHECK_EQ(DosGetSharedMemEx((PVOID)0x12345000, PAG_READ | DOSEX_FLAG_TRACK), DosGetSharedMem((PVOID)0x12345000, PAG_READ));
    for (int i = 0; i < 4; i++)     /* one access each: allocation and three gets */
        CHECK_EQ(DosFreeMemEx(pv), NO_ERROR);
    CHECK(__libc_dosexFind(DOSEX_TYPE_MEM_OPEN, (ULONG)pv) == 0);

    /* Named and not gettable: mapped, but refused for tracking. */
    PVOID pvNamed, pvGot;
    CHECK_EQ(DosAllocSharedMem(&pvNamed, "\\SHAREMEM\\dosex\\named", 0x10000, RW_COMMIT), NO_ERROR);
    CHECK_EQ(DosGetNamedSharedMemEx(&pvGot, "\\SHAREMEM\\dosex\\named", PAG_READ | DOSEX_FLAG_TRACK),
             ERROR_INVALID_FLAG_NUMBER);
    CHECK_EQ((ULONG)pvGot, (ULONG)pvNamed);
    CHECK(__libc_dosexFind(DOSEX_TYPE_MEM_OPEN, (ULONG)pvNamed) == 0);
    CHECK_EQ(DosGetNamedSharedMemEx(&pvGot, "\\SHAREMEM\\dosex\\none", PAG_READ | DOSEX_FLAG_TRACK),
             DosGetNamedSharedMem(&pvGot, "\\SHAREMEM\\dosex\\none", PAG_READ));
    CHECK_EQ(DosFreeMemEx(pvNamed), NO_ERROR);
    CHECK_EQ(DosFreeMemEx(pvNamed), NO_ERROR);
}

/* The pools: entries are cut from a pool until it is full, then a second
   pool comes; freed entries are used again before new space. */
/* Keys that name no object: never 4 KB aligned. */
#define KEY(i) (0x50000004UL + (i) * 16UL)

static void testPools(void)
{
    enum { cEntries = 9000 };
    static PDOSEXENTRY s_apEntries[cEntries];
    unsigned cbPools0, cbPools, cbMem;
    stats(&cbPools0, &cbMem);
    for (unsigned i = 0; i < cEntries; i++) {
        s_apEntries[i] = __libc_dosexAlloc(DOSEX_TYPE_MEM_OPEN);
        if (!s_apEntries[i])
            break;
        CHECK_EQ(s_apEntries[i]->u.uKey, 0);
        s_apEntries[i]->u.MemOpen.pv = (PVOID)KEY(i);
    }
    CHECK(s_apEntries[cEntries - 1] != 0);
    stats(&cbPools, &cbMem);
    CHECK(cbPools > cbPools0);      /* a 128 KB pool holds fewer than 9000 entries */
    cbPools0 = cbPools;
    CHECK(__libc_dosexFind(DOSEX_TYPE_MEM_OPEN, KEY(8999)) == s_apEntries[8999]);
    __libc_dosexRelease(s_apEntries[8999]);
    CHECK(__libc_dosexAlloc(0) == 0);
    CHECK(__libc_dosexAlloc(DOSEX_TYPE_MAX) == 0);
    CHECK_EQ(__libc_dosexFree(DOSEX_TYPE_MEM_OPEN, KEY(cEntries)), -1);
    CHECK_EQ(__libc_dosexFree(DOSEX_TYPE_MEM_ALLOC, KEY(0)), -1);    /* other type */
    /* Releasing frees the (made-up) objects: OS/2 refuses, the entries go. */
    for (unsigned i = 0; i < cEntries; i++)
        CHECK_EQ(__libc_dosexFree(DOSEX_TYPE_MEM_OPEN, KEY(i)), ERROR_INVALID_ADDRESS);
    CHECK(__libc_dosexFind(DOSEX_TYPE_MEM_OPEN, KEY(0)) == 0);
    for (unsigned i = 0; i < cEntries; i++)
        CHECK((s_apEntries[i] = __libc_dosexAlloc(DOSEX_TYPE_EVENT_OPEN)) != 0);
    stats(&cbPools, &cbMem);
    CHECK_EQ(cbPools, cbPools0);
    for (unsigned i = 0; i < cEntries; i++)
        s_apEntries[i]->u.uKey = 0xdead0000UL + i;
    CHECK_EQ(__libc_dosexFree(DOSEX_TYPE_EVENT_OPEN, 0xdead0000UL + 5), ERROR_INVALID_HANDLE);
    CHECK(__libc_dosexFind(DOSEX_TYPE_EVENT_OPEN, 0xdead0000UL + 5) == 0);
    PDOSEXENTRY pEntry = __libc_dosexFind(DOSEX_TYPE_EVENT_OPEN, 0xdead0000UL + 6);
    CHECK(pEntry == s_apEntries[6]);
    __libc_dosexRelease(pEntry);
}

int main(void)
{
    testAddressChecks();
    testPlacement();
    testStats();
    testShared();
    testPools();
    return test_done();
}
