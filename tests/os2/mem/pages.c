/* Page states of private objects: DosQueryMem runs over mixed pages, DosSetMem commit, decommit, protection and guard pages. */
#include <os2.h>
#include "harness.h"

#define PAGE 0x1000UL
#define RW (PAG_READ | PAG_WRITE)

/* Start of the eight-page object under test. It is set right after the allocation, because
   checkRuns adds it to the offset in each case. */
static ULONG g_uBase;

/* A case is {offset from g_uBase, length asked, length expected, flags expected}. DosQueryMem
   takes cb both ways: in goes the span to look at, out comes the length of the run of pages in the
   same state, so cb has to be loaded anew for each case. */
static void checkRuns(const char *pszWhat, const ULONG (*paCase)[4], unsigned cCases)
{
    for (unsigned i = 0; i < cCases; i++) {
        ULONG cb = paCase[i][1], fl = 0;
        APIRET rc = DosQueryMem((PVOID)(g_uBase + paCase[i][0]), &cb, &fl);
        /* The single | is deliberate: unlike ||, it evaluates all three checks, so one failing
           case reports its return code, length and flags together. */
        if (!CHECK_EQ(rc, NO_ERROR) | !CHECK_EQ(cb, paCase[i][2]) | !CHECK_EQ(fl, paCase[i][3])) {
            test_write("    in ");
            test_write(pszWhat);
            test_write(" case ");
            test_write_num(i, 0, 10);
            test_write("\n");
        }
    }
}

/* Returns how many bytes differ from b, so 0 means the whole range matches. The volatile read
   makes each byte really come from memory; the pages must be committed and readable or the loop
   traps. */
static unsigned countNot(ULONG u, ULONG cb, unsigned char b)
{
    unsigned c = 0;
    for (ULONG i = 0; i < cb; i++)
        c += ((volatile unsigned char *)u)[i] != b;
    return c;
}

/* The range must be committed and writable. Volatile keeps the stores from being dropped, which
   matters where the write itself is the test of a protection change. */
static void fill(ULONG u, ULONG cb, unsigned char b)
{
    for (ULONG i = 0; i < cb; i++)
        ((volatile unsigned char *)u)[i] = b;
}

int main(void)
{
    PVOID pv;
    CHECK_EQ(DosAllocMem(&pv, 8 * PAGE, RW), NO_ERROR);
    g_uBase = (ULONG)pv;

    /* Row 3 asks for 100 pages from page 3 and gets 5, since 8 - 3 pages are left in the object.
       Asking for 1 byte yields a whole page. PAG_BASE is expected just where the query starts at
       the first page. The table is used again after the decommits, so it must describe the object
       as newly reserved. */
    static const ULONG s_aFresh[][4] = {
        {0, 8 * PAGE, 8 * PAGE, PAG_BASE | RW},
        {0, 1, PAGE, PAG_BASE | RW},
        {3 * PAGE, 100 * PAGE, 5 * PAGE, RW},
        {8 * PAGE, 8 * PAGE, 8 * PAGE, PAG_FREE},
    };
    checkRuns("fresh", s_aFresh, sizeof(s_aFresh) / sizeof(s_aFresh[0]));

    /* Pages 2-3 read/write, 5 read-only, 6 a read/write guard page. */
    CHECK_EQ(DosSetMem((PVOID)(g_uBase + 2 * PAGE), 2 * PAGE, PAG_COMMIT | PAG_DEFAULT), NO_ERROR);
    /* A length of 1 still changes all of page 5. */
    CHECK_EQ(DosSetMem((PVOID)(g_uBase + 5 * PAGE), 1, PAG_COMMIT | PAG_READ), NO_ERROR);
    /* Bytes 100 to 109 of page 6 are named, yet the whole page is committed and guarded: the start
       is rounded down and the end up to page boundaries. */
    CHECK_EQ(DosSetMem((PVOID)(g_uBase + 6 * PAGE + 100), 10, PAG_COMMIT | RW | PAG_GUARD), NO_ERROR);
    /* A run ends at the first page whose state differs. From page 2 it covers pages 2-3 and stops
       at the uncommitted page 4, giving 2 pages; asking for PAGE + 1 bytes there also gives 2.
       From offset 2 * PAGE + 100 with length 1 the answer is one full page, counted from the
       page's start. */
    static const ULONG s_aMixed[][4] = {
        {0, 8 * PAGE, 2 * PAGE, PAG_BASE | RW},
        {PAGE, 8 * PAGE, PAGE, RW},
        {2 * PAGE, 8 * PAGE, 2 * PAGE, PAG_COMMIT | RW},
        {2 * PAGE + 100, 1, PAGE, PAG_COMMIT | RW},
        {2 * PAGE, PAGE + 1, 2 * PAGE, PAG_COMMIT | RW},
        {3 * PAGE, 8 * PAGE, PAGE, PAG_COMMIT | RW},
        {4 * PAGE, 8 * PAGE, PAGE, RW},
        {5 * PAGE, 8 * PAGE, PAGE, PAG_COMMIT | PAG_READ},
        {6 * PAGE, 8 * PAGE, PAGE, PAG_COMMIT | PAG_GUARD | RW},
        {7 * PAGE + 5, 8 * PAGE, PAGE, RW},
    };
    checkRuns("mixed", s_aMixed, sizeof(s_aMixed) / sizeof(s_aMixed[0]));

    /* Refusals leave every page as it was. */
    static const struct { ULONG off, cb, fl; APIRET rc; } s_aBad[] = {
        {2 * PAGE, PAGE, PAG_COMMIT | PAG_DEFAULT, ERROR_ACCESS_DENIED},
        {PAGE, 2 * PAGE, PAG_COMMIT | PAG_DEFAULT, ERROR_ACCESS_DENIED},
        {0, PAGE, PAG_DECOMMIT, ERROR_ACCESS_DENIED},
        {3 * PAGE, 2 * PAGE, PAG_DECOMMIT, ERROR_ACCESS_DENIED},
        {0, PAGE, PAG_READ, ERROR_ACCESS_DENIED},
        {7 * PAGE, 2 * PAGE, PAG_COMMIT | PAG_DEFAULT, ERROR_INVALID_ADDRESS},
        {8 * PAGE, PAGE, PAG_COMMIT | PAG_DEFAULT, ERROR_INVALID_ADDRESS},
        {2 * PAGE, 0, PAG_READ, ERROR_INVALID_PARAMETER},
        {0, PAGE, PAG_COMMIT | PAG_DECOMMIT | PAG_READ, ERROR_INVALID_PARAMETER},
        {2 * PAGE, PAGE, PAG_DECOMMIT | PAG_READ, ERROR_INVALID_PARAMETER},
        {0, PAGE, PAG_COMMIT, ERROR_INVALID_PARAMETER},
        {0, PAGE, PAG_COMMIT | PAG_DEFAULT | PAG_READ, ERROR_INVALID_PARAMETER},
        {0, PAGE, PAG_COMMIT | PAG_READ | OBJ_GETTABLE, ERROR_INVALID_PARAMETER},
        {2 * PAGE, PAGE, PAG_GUARD, ERROR_INVALID_PARAMETER},
    };
    /* Several cases span one page that would qualify and one that does not: offset PAGE with 2
       pages covers the reserved page 1 and the committed page 2. The call must refuse the range as
       a whole. */
    for (unsigned i = 0; i < sizeof(s_aBad) / sizeof(s_aBad[0]); i++)
        if (!CHECK_EQ(DosSetMem((PVOID)(g_uBase + s_aBad[i].off), s_aBad[i].cb, s_aBad[i].fl), s_aBad[i].rc)) {
            test_write("    in refusal case ");
            test_write_num(i, 0, 10);
            test_write("\n");
        }
    /* The same table as before the refusals: had a refused call worked on its first page before
       failing, page 1, 3 or 7 would now show another state. */
    checkRuns("after refusals", s_aMixed, sizeof(s_aMixed) / sizeof(s_aMixed[0]));

    /* Committed pages read zero and keep what is written; a decommitted page
       comes back as zeros, its neighbour keeps its data. */
    ULONG uP2 = g_uBase + 2 * PAGE, uP3 = g_uBase + 3 * PAGE;
    CHECK_EQ(countNot(uP2, 2 * PAGE, 0), 0);
    /* Both pages get a nonzero pattern, so that the later checks can tell a discarded page from a
       kept one. */
    fill(uP2, 2 * PAGE, 0x5a);
    CHECK_EQ(DosSetMem((PVOID)uP2, PAGE, PAG_DECOMMIT), NO_ERROR);
    ULONG cb = PAGE, fl;
    CHECK_EQ(DosQueryMem((PVOID)uP2, &cb, &fl), NO_ERROR);
    /* The decommitted page still reports its access bits, without PAG_COMMIT. */
    CHECK_EQ(fl, RW);
    CHECK_EQ(DosSetMem((PVOID)uP2, PAGE, PAG_COMMIT | RW), NO_ERROR);
    CHECK_EQ(countNot(uP2, PAGE, 0), 0);
    CHECK_EQ(countNot(uP3, PAGE, 0x5a), 0);

    /* Protection changes reach the host's page tables: the read-only page and
       the guard page become writable. */
    CHECK_EQ(DosSetMem((PVOID)uP3, PAGE, PAG_READ), NO_ERROR);
    /* PAG_COMMIT is left out because both pages are committed already. Setting plain RW also takes
       the guard bit off page 6, so the fill below must run without a trap. */
    CHECK_EQ(DosSetMem((PVOID)(g_uBase + 5 * PAGE), 2 * PAGE, RW), NO_ERROR);
    fill(g_uBase + 5 * PAGE, 2 * PAGE, 0x33);
    CHECK_EQ(countNot(g_uBase + 5 * PAGE, 2 * PAGE, 0x33), 0);
    /* Pages 2 to 6 include page 4, which is still reserved, so nothing may be decommitted. The
       table and the 0x5a check below confirm that the other pages kept their state and page 3 its
       data. */
    CHECK_EQ(DosSetMem((PVOID)(g_uBase + 2 * PAGE), 5 * PAGE, PAG_DECOMMIT), ERROR_ACCESS_DENIED);
    /* Pages 5 and 6 now have equal flags and so form one run of 2 pages, while page 2 is cut off
       from page 3 by the latter's read-only state. */
    static const ULONG s_aChanged[][4] = {
        {2 * PAGE, 8 * PAGE, PAGE, PAG_COMMIT | RW},
        {3 * PAGE, 8 * PAGE, PAGE, PAG_COMMIT | PAG_READ},
        {5 * PAGE, 8 * PAGE, 2 * PAGE, PAG_COMMIT | RW},
        {6 * PAGE, 8 * PAGE, PAGE, PAG_COMMIT | RW},
    };
    checkRuns("changed", s_aChanged, sizeof(s_aChanged) / sizeof(s_aChanged[0]));
    CHECK_EQ(countNot(uP3, PAGE, 0x5a), 0);

    /* Decommitting everything committed at once, then the whole object. */
    CHECK_EQ(DosSetMem((PVOID)(g_uBase + 5 * PAGE), 2 * PAGE, PAG_DECOMMIT), NO_ERROR);
    /* Two calls are needed because the reserved page 4 lies between the ranges. This one covers a
       read/write and a read-only page at once; the fresh table then expects page 3 to report RW,
       so decommitting must also drop its changed protection. */
    CHECK_EQ(DosSetMem((PVOID)uP2, 2 * PAGE, PAG_DECOMMIT), NO_ERROR);
    checkRuns("fresh again", s_aFresh, sizeof(s_aFresh) / sizeof(s_aFresh[0]));
    /* PAG_DEFAULT stands for the access given at allocation, here RW, as the next table expects. */
    CHECK_EQ(DosSetMem((PVOID)g_uBase, 8 * PAGE, PAG_COMMIT | PAG_DEFAULT), NO_ERROR);
    static const ULONG s_aAll[][4] = {{0, 8 * PAGE, 8 * PAGE, PAG_BASE | PAG_COMMIT | RW}};
    checkRuns("all committed", s_aAll, 1);
    /* Page 3 held 0x5a and pages 5-6 held 0x33 before they were decommitted; none of it may
       return. */
    CHECK_EQ(countNot(g_uBase, 8 * PAGE, 0), 0);
    CHECK_EQ(DosFreeMem(pv), NO_ERROR);
    checkRuns("freed", s_aFresh + 3, 1);
    CHECK_EQ(DosSetMem(pv, PAGE, PAG_COMMIT | PAG_DEFAULT), ERROR_INVALID_ADDRESS);

    /* Memory outside the objects: a stack, code, unused space, errors. */
    int iLocal = 0;
    cb = 1;
    CHECK_EQ(DosQueryMem(&iLocal, &cb, &fl), NO_ERROR);
    CHECK_EQ(cb, PAGE);
    /* The mask leaves out bits such as PAG_BASE, which depend on where in the stack the local
       happens to lie. */
    CHECK_EQ(fl & (PAG_COMMIT | PAG_FREE | PAG_READ | PAG_WRITE), PAG_COMMIT | RW);
    cb = 1;
    CHECK_EQ(DosQueryMem((PVOID)main, &cb, &fl), NO_ERROR);
    CHECK_EQ(fl & (PAG_COMMIT | PAG_FREE | PAG_WRITE | PAG_EXECUTE), PAG_COMMIT | PAG_EXECUTE);
    cb = 4 * PAGE;
    CHECK_EQ(DosQueryMem((PVOID)0x1000, &cb, &fl), NO_ERROR);
    CHECK_EQ(cb, 4 * PAGE);
    CHECK_EQ(fl, PAG_FREE);
    /* The host's own stack, just below the 3 GB line. */
    cb = PAGE;
    CHECK_EQ(DosQueryMem((PVOID)(0xc0000000UL - PAGE), &cb, &fl), NO_ERROR);
    CHECK_EQ(cb, PAGE);
    CHECK_EQ(fl, PAG_COMMIT | RW);
    cb = 0;
    CHECK_EQ(DosQueryMem(&iLocal, &cb, &fl), ERROR_INVALID_PARAMETER);
    cb = PAGE;
    /* The two output pointers are tested as null one at a time, with the other arguments valid, so
       each refusal has one cause. */
    CHECK_EQ(DosQueryMem(&iLocal, 0, &fl), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosQueryMem(&iLocal, &cb, 0), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosQueryMem((PVOID)0xc0000000UL, &cb, &fl), ERROR_INVALID_ADDRESS);
    return test_done();
}
