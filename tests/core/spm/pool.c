/* The block's pool: size rounding, whole and split chunks, merging, refused frees, and a full pool that reuses a zombie and gives its space back. */
#include <os2.h>
#include "harness.h"
#include "spawn_self.h"
#include "spm_test.h"

#define QUIT_EVENT "\\SEM32\\SPMTEST_POOL_QUIT"

static char *g_pHdr;

static unsigned cb_free(void)
{
    return RD(g_pHdr, H_CBFREE);
}

static unsigned free_chunks(void)
{
    BLOCKSTATS st;
    blk_decode(g_pHdr, &st);
    CHECK_EQ(st.cFaults, 0);
    return st.cFree;
}

static void test_sizes(void)
{
    static const struct {
        unsigned cb, cbChunk;
    } s_aCases[] = {
        {1, 16}, {8, 16}, {16, 16}, {17, 24}, {24, 24}, {25, 32}, {100, 104}, {4095, 4096},
    };
    unsigned i;
    CHECK(__libc_spmAlloc(0) == 0);
    for (i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        unsigned cbBefore = cb_free(), cFree = free_chunks();
        char *pa = (char *)__libc_spmAlloc(s_aCases[i].cb);
        char *pb = (char *)__libc_spmAlloc(s_aCases[i].cb);
        CHECK(pa && pb && blk_in(g_pHdr, pa) && blk_in(g_pHdr, pb));
        CHECK_EQ((unsigned)pa & 7, 0);
        /* Cut from the bottom of the same free chunk, one after the other. */
        CHECK_EQ(pb - pa, s_aCases[i].cbChunk + 8);
        CHECK_EQ(cbBefore - cb_free(), 2 * (s_aCases[i].cbChunk + 8));
        /* Freed in either order, the space merges back into one chunk. */
        CHECK_EQ(__libc_spmFree(i & 1 ? pa : pb), 0);
        CHECK_EQ(__libc_spmFree(i & 1 ? pb : pa), 0);
        CHECK_EQ(cb_free(), cbBefore);
        CHECK_EQ(free_chunks(), cFree);
    }
}

/* Sizes no chunk can hold are refused before rounding, which would wrap near 4 GB. */
static void test_huge_sizes(void)
{
    static const unsigned s_acb[] = {
        0xfffffff9u, 0xfffffffau, 0xfffffffbu, 0xfffffffcu, 0xfffffffdu, 0xfffffffeu, 0xffffffffu, 0x80000000u,
        0,  /* just above the block */
    };
    unsigned i, cbBefore = cb_free(), cFree = free_chunks();
    for (i = 0; i < sizeof(s_acb) / sizeof(s_acb[0]); i++) {
        unsigned cb = s_acb[i] ? s_acb[i] : RD(g_pHdr, H_CB) + 1;
        if (!CHECK(__libc_spmAlloc(cb) == 0) | !CHECK_EQ(__libc_SpmCheck(0, 0), 0)) {
            test_write("    size ");
            test_write_num(cb, 0, 16);
            test_write("\n");
        }
    }
    CHECK_EQ(cb_free(), cbBefore);
    CHECK_EQ(free_chunks(), cFree);
}

static void test_whole_and_split(void)
{
    unsigned cbBefore = cb_free(), cFree = free_chunks();
    char *px = (char *)__libc_spmAlloc(64);
    char *py = (char *)__libc_spmAlloc(16);
    char *p;
    CHECK(px && py);
    /* A hole of cb 64 in front of the rest of the pool. */
    CHECK_EQ(__libc_spmFree(px), 0);
    CHECK_EQ(free_chunks(), cFree + 1);
    /* 64 < 48 + 24: handed out whole. */
    p = (char *)__libc_spmAlloc(48);
    CHECK(p == px);
    CHECK_EQ(free_chunks(), cFree);
    CHECK_EQ(cbBefore - cb_free(), 72 + 24);
    CHECK_EQ(__libc_spmFree(p), 0);
    /* 64 >= 32 + 24: split, the rest stays free in its place. */
    p = (char *)__libc_spmAlloc(32);
    CHECK(p == px);
    CHECK_EQ(free_chunks(), cFree + 1);
    CHECK_EQ(cbBefore - cb_free(), 72 + 24 - 64 + 40);
    CHECK_EQ(__libc_spmFree(p), 0);
    CHECK_EQ(__libc_spmFree(py), 0);
    CHECK_EQ(cb_free(), cbBefore);
    CHECK_EQ(free_chunks(), cFree);
}

static void test_refused_frees(void)
{
    char *p = (char *)__libc_spmAlloc(64);
    char *pKeep = (char *)__libc_spmAlloc(64);
    unsigned cbBefore;
    int iLocal;
    static const int s_aiOffsets[] = {4, 8, 16};
    unsigned i;
    CHECK(p && pKeep);
    cbBefore = cb_free();
    CHECK_EQ(__libc_spmFree(0), 0);
    /* Outside the block, inside the header area, or not the start of a chunk. */
    errno = 0;
    CHECK_EQ(__libc_spmFree(&iLocal), -1);
    CHECK_EQ(errno, EINVAL);
    errno = 0;
    CHECK_EQ(__libc_spmFree(g_pHdr + 64), -1);
    CHECK_EQ(errno, EINVAL);
    for (i = 0; i < sizeof(s_aiOffsets) / sizeof(s_aiOffsets[0]); i++) {
        errno = 0;
        CHECK_EQ(__libc_spmFree(p + s_aiOffsets[i]), -1);
        CHECK_EQ(errno, EINVAL);
    }
    CHECK_EQ(cb_free(), cbBefore);
    CHECK_EQ(__libc_spmFree(p), 0);
    /* Twice: the second fails and changes nothing. */
    cbBefore = cb_free();
    errno = 0;
    CHECK_EQ(__libc_spmFree(p), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(cb_free(), cbBefore);
    CHECK_EQ(__libc_spmFree(pKeep), 0);
    CHECK_EQ(__libc_SpmCheck(0, 0), 0);
}

static void *g_apv[1024];

/* A child that ended while this process holds a reference to its record. */
static char *make_zombie(void)
{
    RESULTCODES res;
    PID pid;
    char *p = 0;
    int i;
    NOTIFY n;
    HEV hev = 0;
    if (DosCreateEventSem(QUIT_EVENT, &hev, 0, FALSE) || spawn_self("quit", 0, 1, &res, &pid))
        return 0;
    for (i = 0; i < 2000 && !p; i++)
        if (!(p = (char *)__libc_spmQueryProcessInState((int)pid, ST_ALIVE)))
            DosSleep(2);
    DosPostEventSem(hev);
    DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, pid);
    __libc_spmQueryChildNotification((int)pid, &n);
    return p;
}

static void test_full(void)
{
    unsigned cbBefore = cb_free(), c = 0, i;
    void *pv;
    BLOCKSTATS st;
    char *pZombie = make_zombie();
    /* An unreferenced embryo whose process is gone: the recovery frees it. */
    char *pEmbryo = (char *)__libc_spmCreateEmbryo(my_pid());
    CHECK(pEmbryo != 0);
    if (pEmbryo) {
        WR(pEmbryo, P_PID, 0x7ff3);
        CHECK_EQ(__libc_spmRelease(pEmbryo), 0);
        CHECK_EQ(blk_count_pid(ST_EMBRYO, 0x7ff3), 1);
    }
    /* Large pieces, then small ones into the crumbs. */
    while (c < 1024 && (pv = __libc_spmAlloc(8192)))
        g_apv[c++] = pv;
    while (c < 1024 && (pv = __libc_spmAlloc(16)))
        g_apv[c++] = pv;
    CHECK(c > 16 && c < 1024);
    CHECK(__libc_spmAlloc(16) == 0);
    CHECK_EQ(blk_count_pid(ST_EMBRYO, 0x7ff3), 0);
    /* Every free chunk holds at least 16 bytes: none is left. */
    CHECK_EQ(cb_free(), 0);
    /* The second recovery pass trimmed the cached signal records to 4. */
    CHECK_EQ(RD(g_pHdr, H_CSIGFREE), 4);
    CHECK_EQ(__libc_SpmCheck(0, 0), 0);
    /* The oldest zombie becomes the new record, then nothing is left. */
    CHECK(pZombie != 0);
    if (pZombie) {
        CHECK_EQ(RDI(pZombie, P_STATE), ST_ZOMBIE);
        CHECK(__libc_spmCreateEmbryo(my_pid()) == pZombie);
        CHECK_EQ(RDI(pZombie, P_STATE), ST_EMBRYO);
        CHECK_EQ(RD(pZombie, P_REFS), 1);
        CHECK_EQ(__libc_spmRelease(pZombie), 0);
    }
    errno = 0;
    CHECK(__libc_spmCreateEmbryo(my_pid()) == 0);
    CHECK_EQ(errno, ENOMEM);
    for (i = 0; i < c; i++)
        CHECK_EQ(__libc_spmFree(g_apv[i]), 0);
    /* Everything came back, and what the recovery freed besides. */
    CHECK(cb_free() >= cbBefore);
    blk_decode(g_pHdr, &st);
    CHECK_EQ(st.cFaults, 0);
    CHECK_EQ(__libc_SpmCheck(0, 0), 0);
    pv = __libc_spmCreateEmbryo(my_pid());
    CHECK(pv != 0);
    CHECK_EQ(__libc_spmRelease(pv), 0);
}

int main(void)
{
    if (self_arg_is("quit")) {
        HEV hev = 0;
        return DosOpenEventSem(QUIT_EVENT, &hev) || DosWaitEventSem(hev, 20000);
    }
    g_pHdr = blk_header();
    CHECK(g_pHdr != 0);
    if (!g_pHdr)
        return test_done();
    test_sizes();
    test_huge_sizes();
    test_whole_and_split();
    test_refused_frees();
    test_full();
    return test_done();
}
