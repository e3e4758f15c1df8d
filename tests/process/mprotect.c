/*
 * mprotect probed with real reads and writes: what faults after each
 * change, ranges over one page, several pages and two memory objects,
 * unaligned starts, and the contents lost by PROT_NONE (OS/2 has no
 * committed page without access).
 */
#include "harness.h"
#include <errno.h>
#include <setjmp.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>

static sigjmp_buf g_jb;

static void onFault(int iSignal)
{
    siglongjmp(g_jb, iSignal);
}

/* 1 when reading (fWrite 0) or writing the byte works, 0 when it faults. */
static int probe(volatile char *pch, int fWrite)
{
    if (sigsetjmp(g_jb, 1))
        return 0;
    if (fWrite)
        *pch = *pch;
    else
        (void)*pch;
    return 1;
}

#define PG 4096

static void checkPages(char *pb, const char *pszExpect, int iLine)
{
    /* One letter per page: n no access, r read only, w read and write. */
    for (int i = 0; pszExpect[i]; i++) {
        int fRead = probe(pb + i * PG + 7, 0), fWrite = probe(pb + i * PG + 7, 1);
        char ch = fWrite ? 'w' : fRead ? 'r' : 'n';
        if (ch != pszExpect[i]) {
            test_fail_at(__FILE__, iLine, "page access");
            test_write("    page ");
            test_write_num((unsigned long long)i, 0, 10);
            test_write(" expected ");
            char sz[2] = {pszExpect[i], 0};
            test_write(sz);
            sz[0] = ch;
            test_write(" got ");
            test_write(sz);
            test_write("\n");
        } else
            g_cTestPassed++;
    }
}

int main(void)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = onFault;
    sigaction(SIGSEGV, &sa, NULL);

    char *pb;
    CHECK_EQ(DosAllocMem((PPVOID)&pb, 4 * PG, PAG_COMMIT | PAG_READ | PAG_WRITE), 0);
    memset(pb, 'a', 4 * PG);
    static const struct {
        long lOffset;
        size_t cb;
        int fProt;
        const char *pszAfter;   /* the four pages afterwards */
    } s_a[] = {
        {0, PG, PROT_READ, "rwww"},                     /* one committed page */
        {PG, 2 * PG, PROT_READ, "rrrw"},
        {0, 3 * PG, PROT_READ | PROT_WRITE, "wwww"},    /* mixed run back */
        {3 * PG + 100, 10, PROT_READ, "wwwr"},          /* unaligned start, within a page */
        {2 * PG + 4000, 200, PROT_READ, "wwrr"},        /* unaligned, over a page boundary */
        {PG, PG, PROT_READ | PROT_EXEC, "wrrr"},
        {0, 4 * PG, PROT_READ | PROT_WRITE | PROT_EXEC, "wwww"},
        {PG, 0, PROT_READ, "wwww"},                      /* nothing */
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        CHECK_EQ(mprotect(pb + s_a[i].lOffset, s_a[i].cb, s_a[i].fProt), 0);
        checkPages(pb, s_a[i].pszAfter, __LINE__);
    }
    /* Contents kept by every change but PROT_NONE. */
    CHECK_EQ(pb[5], 'a');
    CHECK_EQ(pb[3 * PG + 5], 'a');
    CHECK_EQ(mprotect(pb + PG, PG, PROT_NONE), 0);
    checkPages(pb, "wnww", __LINE__);
    CHECK_EQ(mprotect(pb + PG, PG, PROT_READ | PROT_WRITE), 0);
    checkPages(pb, "wwww", __LINE__);
    CHECK_EQ(pb[PG + 5], 0);    /* fresh zero page */
    CHECK_EQ(pb[5], 'a');
    CHECK_EQ(pb[2 * PG + 5], 'a');

    /* Bad protections, and ranges reaching free memory. */
    static const int s_aiBadProt[] = {8, 16, -1, PROT_READ | 8};
    for (unsigned i = 0; i < sizeof(s_aiBadProt) / sizeof(s_aiBadProt[0]); i++) {
        errno = 0;
        CHECK_EQ(mprotect(pb, PG, s_aiBadProt[i]), -1);
        CHECK_EQ(errno, EINVAL);
    }
    CHECK_EQ(DosFreeMem(pb), 0);
    errno = 0;
    CHECK_EQ(mprotect(pb, PG, PROT_READ), -1);
    CHECK(errno != 0);

    /* Two objects side by side: one call covers both. */
    char *pb1, *pb2;
    CHECK_EQ(DosAllocMem((PPVOID)&pb1, 0x10000, PAG_COMMIT | PAG_READ | PAG_WRITE), 0);
    CHECK_EQ(DosAllocMem((PPVOID)&pb2, 0x10000, PAG_COMMIT | PAG_READ | PAG_WRITE), 0);
    if (pb2 == pb1 + 0x10000) {
        CHECK_EQ(mprotect(pb1 + 0x10000 - PG, 2 * PG, PROT_READ), 0);
        checkPages(pb1 + 0x10000 - 2 * PG, "wrrw", __LINE__);
        CHECK_EQ(mprotect(pb1 + 0x10000 - PG, 2 * PG, PROT_NONE), 0);
        checkPages(pb1 + 0x10000 - 2 * PG, "wnnw", __LINE__);
    } else
        CHECK(!"the two objects are not adjacent");
    /* A reserved, uncommitted page gets committed by a protection. */
    char *pbRes;
    CHECK_EQ(DosAllocMem((PPVOID)&pbRes, 2 * PG, PAG_READ | PAG_WRITE), 0);
    CHECK_EQ(mprotect(pbRes, 2 * PG, PROT_READ | PROT_WRITE), 0);
    checkPages(pbRes, "ww", __LINE__);
    CHECK_EQ(pbRes[PG], 0);
    return test_done();
}
