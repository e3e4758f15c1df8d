/* Private memory objects: placement, rounding, reuse, the 512 MB line, commit contents, errors, threads. */
#include <os2.h>
#include "harness.h"

#define K64 0x10000UL
#define PAGE 0x1000UL
/* 512 MB. checkLine expects objects without OBJ_ANY to end at or below this address and, with high
   memory, those with OBJ_ANY to start at or above it. */
#define LINE 0x20000000UL

/* The command line block holds the program name, a zero byte and then the arguments. The first
   loop skips the name, the second walks both strings while they agree. The result is 1 just when
   both end together, so "nohighx" does not match "nohigh". */
static int argIs(const char *psz)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    const char *p = ppib->pib_pchcmd;
    while (*p)
        p++;
    p++;
    while (*p && *p == *psz)
        p++, psz++;
    return *p == *psz;
}

/* Returns the object's address, or 0 on failure. The error code is lost, which is why checkErrors
   calls DosAllocMem directly. */
static ULONG alloc(ULONG cb, ULONG fl)
{
    PVOID pv = 0;
    return DosAllocMem(&pv, cb, fl) == NO_ERROR ? (ULONG)pv : 0;
}

static void checkRounding(void)
{
    /* Sizes round up to pages, start addresses to 64 KB. 200000 bytes are 48.8 pages, so the
       object has 49 (200704 bytes); that reaches just past three 64 KB units, so the next object
       starts 4 * K64 further on. */
    static const struct { ULONG cb, cbObj, cbNext; } s_a[] = {
        {1, PAGE, K64},         {PAGE, PAGE, K64},          {PAGE + 1, 2 * PAGE, K64},
        {K64, K64, K64},        {K64 + 1, K64 + PAGE, 2 * K64},
        {200000, 49 * PAGE, 4 * K64},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        ULONG u = alloc(s_a[i].cb, PAG_READ | PAG_WRITE);
        CHECK(u != 0);
        CHECK_EQ(u % K64, 0);
        /* Larger than every object in the table, so the length returned is limited by the object's
           end and not by the request. */
        ULONG cb = 0x1000000, fl = 0;
        CHECK_EQ(DosQueryMem((PVOID)u, &cb, &fl), NO_ERROR);
        CHECK_EQ(cb, s_a[i].cbObj);
        CHECK_EQ(fl, PAG_BASE | PAG_READ | PAG_WRITE);
        /* Lowest first: the next object starts at the next 64 KB boundary. */
        ULONG uNext = alloc(1, PAG_READ);
        CHECK_EQ(uNext, u + s_a[i].cbNext);
        /* Both objects are freed before the next row, which keeps the space behind u empty for its
           cbNext check. */
        CHECK_EQ(DosFreeMem((PVOID)uNext), NO_ERROR);
        CHECK_EQ(DosFreeMem((PVOID)u), NO_ERROR);
    }
}

/* Builds three neighbours, frees the middle one and watches which requests land in the 64 KB hole.
   The exact address checks need the space behind a to be unused on entry, so every check that runs
   before this one must free what it took. */
static void checkReuse(void)
{
    ULONG a = alloc(K64, PAG_READ | PAG_WRITE), b = alloc(K64, PAG_READ | PAG_WRITE), c = alloc(K64, PAG_READ);
    CHECK_EQ(b, a + K64);
    CHECK_EQ(c, b + K64);
    CHECK_EQ(DosFreeMem((PVOID)b), NO_ERROR);
    /* The hole is taken again by what fits into it, and skipped by what does not. */
    ULONG big = alloc(2 * K64, PAG_READ);
    CHECK(big > c);
    /* 15 pages fit the hole of 16. The page left over cannot start another object, as it is not on
       a 64 KB boundary, so the one-byte object e must go beyond c. */
    ULONG d = alloc(K64 - PAGE, PAG_READ | PAG_WRITE);
    CHECK_EQ(d, b);
    ULONG e = alloc(1, PAG_READ);
    CHECK(e > c && e != big);
    /* b is not listed: d has the same address, and freeing both would free one object twice. */
    ULONG au[] = {a, c, big, d, e};
    for (unsigned i = 0; i < sizeof(au) / sizeof(au[0]); i++)
        CHECK_EQ(DosFreeMem((PVOID)au[i]), NO_ERROR);
    /* Everything given back: the lowest address comes first again. */
    CHECK_EQ(alloc(K64, PAG_READ), a);
    CHECK_EQ(DosFreeMem((PVOID)a), NO_ERROR);
}

static void checkLine(int fHighMem)
{
    /* fHigh marks rows that may go above the line. The last row has OBJ_ANY too, but OBJ_TILE
       keeps it below. */
    static const struct { ULONG cb, fl; int fHigh; } s_a[] = {
        {K64, PAG_READ | PAG_WRITE, 0},
        {64UL << 20, PAG_READ | PAG_WRITE, 0},
        {K64, PAG_READ | PAG_WRITE | OBJ_ANY, 1},
        {48UL << 20, PAG_READ | OBJ_ANY, 1},
        {K64, PAG_READ | OBJ_ANY | OBJ_TILE, 0},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        ULONG u = alloc(s_a[i].cb, s_a[i].fl);
        CHECK(u != 0);
        /* With fHighMem 0 the OBJ_ANY rows are held to the low limits as well: the flag permits a
           high address and does not demand one. The upper bound 0x38400000 is 900 MB. */
        if (s_a[i].fHigh && fHighMem) {
            CHECK(u >= LINE);
            CHECK(u + s_a[i].cb <= 0x38400000UL);
        } else {
            CHECK(u >= 0x10000UL);
            CHECK(u + s_a[i].cb <= LINE);
        }
        CHECK_EQ(DosFreeMem((PVOID)u), NO_ERROR);
    }
}

static void checkContents(void)
{
    ULONG u = alloc(3 * PAGE, PAG_READ | PAG_WRITE | PAG_COMMIT);
    volatile unsigned char *pb = (volatile unsigned char *)u;
    CHECK(u != 0);
    unsigned cNonZero = 0;
    for (ULONG i = 0; i < 3 * PAGE; i++)
        cNonZero += pb[i] != 0;
    CHECK_EQ(cNonZero, 0);
    /* The cast keeps the low byte: for i = 20 the value 261 is stored as 5. The comparison below
       needs the same cast, or it would compare 5 with 261. */
    for (ULONG i = 0; i < 3 * PAGE; i++)
        pb[i] = (unsigned char)(i * 13 + 1);
    unsigned cBad = 0;
    for (ULONG i = 0; i < 3 * PAGE; i++)
        cBad += pb[i] != (unsigned char)(i * 13 + 1);
    CHECK_EQ(cBad, 0);
    CHECK_EQ(DosFreeMem((PVOID)u), NO_ERROR);
    /* The same address again, with nothing of the old contents. */
    CHECK_EQ(alloc(3 * PAGE, PAG_READ | PAG_WRITE | PAG_COMMIT), u);
    cNonZero = 0;
    for (ULONG i = 0; i < 3 * PAGE; i++)
        cNonZero += pb[i] != 0;
    CHECK_EQ(cNonZero, 0);
    CHECK_EQ(DosFreeMem((PVOID)u), NO_ERROR);
}

static void checkErrors(void)
{
    /* In the last row, rounding 0xfffff001 up to a page would wrap to 0 in 32 bits. The size must
       be refused as too large before such a wrap can make it look small. */
    static const struct { ULONG cb, fl; APIRET rc; } s_a[] = {
        {0, PAG_READ | PAG_WRITE, ERROR_INVALID_PARAMETER},
        {PAGE, 0, ERROR_INVALID_PARAMETER},
        {PAGE, PAG_COMMIT, ERROR_INVALID_PARAMETER},
        {PAGE, PAG_READ | 0x01000000, ERROR_INVALID_PARAMETER},
        {PAGE, PAG_READ | 0x02000000, ERROR_INVALID_PARAMETER},
        {PAGE, PAG_READ | PAG_DECOMMIT, ERROR_INVALID_PARAMETER},
        {PAGE, PAG_READ | OBJ_GETTABLE, ERROR_INVALID_PARAMETER},
        {0xf0000000UL, PAG_READ, ERROR_NOT_ENOUGH_MEMORY},
        {0xfffff001UL, PAG_READ | OBJ_ANY, ERROR_NOT_ENOUGH_MEMORY},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        /* A marker value: a failed allocation must leave the caller's pointer untouched. */
        PVOID pv = (PVOID)0x1234;
        CHECK_EQ(DosAllocMem(&pv, s_a[i].cb, s_a[i].fl), s_a[i].rc);
        CHECK_EQ((ULONG)pv, 0x1234);
    }
    CHECK_EQ(DosAllocMem(0, PAGE, PAG_READ), ERROR_INVALID_PARAMETER);

    ULONG u = alloc(2 * PAGE, PAG_READ | PAG_WRITE | PAG_COMMIT);
    int iLocal = 0;
    /* Null, addresses inside the object, a stack variable and the next 64 KB unit: DosFreeMem
       accepts just the exact start of an allocated object. */
    ULONG auBad[] = {0, u + PAGE, u + 1, (ULONG)&iLocal, u + K64};
    for (unsigned i = 0; i < sizeof(auBad) / sizeof(auBad[0]); i++)
        CHECK_EQ(DosFreeMem((PVOID)auBad[i]), ERROR_INVALID_ADDRESS);
    CHECK_EQ(DosFreeMem((PVOID)u), NO_ERROR);
    CHECK_EQ(DosFreeMem((PVOID)u), ERROR_INVALID_ADDRESS);
}

/* Threads allocating, filling and freeing at once never share an object. */
static volatile unsigned g_cThreadBad, g_cThreadsDone;

/* Each round takes 1 to 5 pages and stamps every 512th byte, 8 marks a page, with ulThread + i. If
   another thread got the same memory, its stamp or its zeroed pages would show up in the second
   loop. Failures are counted atomically and checked later by checkThreads. */
static void APIENTRY churn(ULONG ulThread)
{
    for (unsigned i = 0; i < 200; i++) {
        ULONG u = alloc((1 + i % 5) * PAGE, PAG_READ | PAG_WRITE | PAG_COMMIT);
        if (!u) {
            __atomic_add_fetch(&g_cThreadBad, 1, __ATOMIC_RELAXED);
            continue;
        }
        volatile unsigned char *pb = (volatile unsigned char *)u;
        for (ULONG j = 0; j < (1 + i % 5) * PAGE; j += 512)
            pb[j] = (unsigned char)(ulThread + i);
        /* Gives up the processor between writing and checking, so other threads have a chance to
           allocate while this object is in use. */
        DosSleep(0);
        for (ULONG j = 0; j < (1 + i % 5) * PAGE; j += 512)
            if (pb[j] != (unsigned char)(ulThread + i))
                __atomic_add_fetch(&g_cThreadBad, 1, __ATOMIC_RELAXED);
        if (DosFreeMem((PVOID)u) != NO_ERROR)
            __atomic_add_fetch(&g_cThreadBad, 1, __ATOMIC_RELAXED);
    }
    /* The release here pairs with the acquire load in checkThreads: once that sees 4, the relaxed
       additions to g_cThreadBad are visible too. */
    __atomic_add_fetch(&g_cThreadsDone, 1, __ATOMIC_RELEASE);
}

static void checkThreads(void)
{
    TID atid[4];
    /* The arguments 0, 50, 100 and 150 give the threads different stamps in the same round. */
    for (ULONG i = 0; i < 4; i++)
        CHECK_EQ(DosCreateThread(&atid[i], churn, i * 50, STACK_COMMITTED, 0x10000), NO_ERROR);
    /* Waits at most 3000 times 10 ms, about 30 seconds, so a stuck thread ends in a failed check
       and not in an endless wait. */
    for (unsigned i = 0; i < 3000 && __atomic_load_n(&g_cThreadsDone, __ATOMIC_ACQUIRE) < 4; i++)
        DosSleep(10);
    CHECK_EQ(g_cThreadsDone, 4);
    CHECK_EQ(g_cThreadBad, 0);
}

int main(void)
{
    checkRounding();
    checkReuse();
    /* The argument "nohigh" tells the test to expect no memory above the line. */
    checkLine(!argIs("nohigh"));
    checkContents();
    checkErrors();
    checkThreads();
    return test_done();
}
