/* Process records through their states: exit records read by the parent for each way of ending, embryos and their adoption, reclaimed records, and the manager after the exit list. */
#include <os2.h>
#include <stdlib.h>
#include <string.h>
#include "harness.h"
#include "spawn_self.h"
#include "spm_test.h"

/* The parent allocates this memory and the exit routine of the "afterexit" child fills it in,
   since an exit routine cannot report through its return value. */
#define RESULT_MEM "\\SHAREMEM\\SPMTEST_LIFE"
#define GO_EVENT "\\SEM32\\SPMTEST_LIFE_GO"

/* ---- Children ------------------------------------------------------------- */
static void after_exit_list(ULONG ulTermCode)
{
    PVOID pv = 0;
    /* If the memory cannot be opened, nothing is written and slot 4 keeps its zero, which the
       parent notices. */
    if (!DosGetNamedSharedMem(&pv, RESULT_MEM, PAG_READ | PAG_WRITE)) {
        int *pai = (int *)pv;
        void *pSelf;
        errno = 0;
        pSelf = __libc_spmSelf();
        pai[0] = pSelf == 0;
        pai[1] = errno;
        pai[2] = __libc_SpmCheck(0, 0);
        pai[3] = errno;
        /* Written last, so a 1 here means that the four results before it are complete. */
        pai[4] = 1;
    }
    /* An exit list routine must not simply return: EXLST_EXIT passes control to the next routine
       in the list. */
    DosExitList(EXLST_EXIT, 0);
}

/* Plays the part named by the argument. The return value becomes the exit code that the parent
   compares, and a mode that matches nothing gives 99. */
static int child(const char *pszMode)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    if (!strcmp(pszMode, "exit5"))
        return 5;
    if (!strcmp(pszMode, "term")) {
        /* The end is recorded with 127 and the process then exits with 3, so the code the parent
           reads shows which of the two was kept. */
        __libc_spmTerm(WHY_SIGNAL_BASE + 15, 127);
        exit(3);
    }
    if (!strcmp(pszMode, "panic"))
        zv_panic(0, 0, "test panic\n");
    /* Without volatile the compiler could drop this store, and the child would end normally. */
    if (!strcmp(pszMode, "trap"))
        *(volatile int *)0 = 1;
    if (!strcmp(pszMode, "wait"))
        for (;;)
            DosSleep(1000);
    if (!strcmp(pszMode, "afterexit")) {
        /* The order code sits in the second byte, and lower codes run first, so 0xa0 places this
           routine behind those with smaller codes. */
        DosExitList(EXLST_ADD | (0xa0 << 8), after_exit_list);
        return 0;
    }
    /* Seven characters of prefix, then the embryo's address in hex. The parent's pointer is used
       as it stands, so the block has to be mapped at the same address in both processes. */
    if (!strncmp(pszMode, "embryo ", 7)) {
        /* Adopted: the parent's embryo with its ids. */
        char *pEmbryo = (char *)unhex(pszMode + 7);
        CHECK(__libc_spmSelf() == pEmbryo);
        CHECK_EQ(RDI(pEmbryo, P_STATE), ST_ALIVE);
        CHECK_EQ(RDI(pEmbryo, P_PID), my_pid());
        /* The parent set its group ids to 5, 6 and 7 before it created the embryo, so they arrive
           here through the adopted record. */
        CHECK_EQ(__libc_spmGetId(7), 5);
        CHECK_EQ(__libc_spmGetId(8), 6);
        CHECK_EQ(__libc_spmGetId(9), 7);
        /* An adopted child stays in the parent's process group, while the "noadopt" child below
           gets its own pid for the same query. */
        CHECK_EQ(__libc_spmGetId(3), (int)ppib->pib_ulppid);
        /* Alive until the parent has looked. */
        {
            HEV hev = 0;
            CHECK_EQ(DosOpenEventSem(GO_EVENT, &hev), 0);
            /* Ending earlier would drop the child's reference while the parent still counts them.
               The limit of 20 s keeps a failed parent from leaving this process behind. */
            CHECK_EQ(DosWaitEventSem(hev, 20000), 0);
        }
        /* Failed checks are counted per process, so they travel in the exit code: 20 means that
           none failed, 22 that two did. */
        return 20 + (int)g_cTestFailed;
    }
    if (!strncmp(pszMode, "noadopt ", 8)) {
        /* The embryo names another process: not ours to take. */
        char *pEmbryo = (char *)unhex(pszMode + 8);
        char *pSelf = (char *)__libc_spmSelf();
        CHECK(pSelf != 0 && pSelf != pEmbryo);
        CHECK_EQ(RDI(pEmbryo, P_STATE), ST_EMBRYO);
        CHECK_EQ(__libc_spmGetId(7), 0);
        CHECK_EQ(__libc_spmGetId(3), my_pid());
        return 30 + (int)g_cTestFailed;
    }
    return 99;
}

/* ---- The parent ---------------------------------------------------------------- */
static PID start(const char *pszMode)
{
    RESULTCODES res;
    PID pid = 0;
    if (spawn_self(pszMode, 0, 1, &res, &pid))
        return 0;
    return pid;
}

/* Polls up to 2000 times with 5 ms between, at least 10 s in all, until the record is alive and
   its P_EXEINITED field is set. Returns 0 when the time runs out. */
static int wait_alive(PID pid)
{
    int i;
    for (i = 0; i < 2000; i++) {
        char *p = (char *)__libc_spmQueryProcessInState((int)pid, ST_ALIVE);
        if (p) {
            /* Read before the release, because the record may be reclaimed once the reference is
               gone. Each successful query needs its own release, or the count would grow with
               every round. */
            int fInited = RD(p, P_EXEINITED) != 0;
            __libc_spmRelease(p);
            if (fInited)
                return 1;
        }
        DosSleep(5);
    }
    return 0;
}

static ULONG reap(PID pid)
{
    RESULTCODES res;
    PID pidEnded;
    /* Stays in place if the wait fails and matches no exit code expected here. */
    res.codeResult = 0xdead;
    DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidEnded, pid);
    return res.codeResult;
}

/* The record of an ended child is gone from every list but the free one. */
static void check_reclaimed(int pid)
{
    CHECK_EQ(blk_count_pid(ST_ALIVE, pid), 0);
    CHECK_EQ(blk_count_pid(ST_ZOMBIE, pid), 0);
    CHECK_EQ(blk_count_pid(ST_EMBRYO, pid), 0);
    CHECK(__libc_spmQueryProcess(pid) == 0);
}

/* One row for each way of ending: the child's mode, whether the parent must kill it, and the
   reason and exit code its record must show. */
static const struct {
    const char *pszMode;
    int         fKill;
    int         enmReason;
    int         iExitCode;
} g_aEnds[] = {
    {"exit5", 0, WHY_EXIT, 5},
    {"term", 0, WHY_SIGNAL_BASE + 15, 127},     /* the first recorded end wins */
    {"panic", 0, WHY_KILL, 127},
    {"trap", 0, WHY_SIGNAL_BASE + 11, 127},     /* the fault is SIGSEGV, whose default ends it */
    {"wait", 1, WHY_KILL, -3},                  /* DosKillProcess from the parent */
};

static void test_ends(void)
{
    unsigned i;
    for (i = 0; i < sizeof(g_aEnds) / sizeof(g_aEnds[0]); i++) {
        NOTIFY n;
        PID pid = start(g_aEnds[i].pszMode);
        CHECK(pid != 0);
        if (g_aEnds[i].fKill) {
            /* The kill has to hit a process that is fully registered, not one still starting. */
            CHECK(wait_alive(pid));
            CHECK_EQ(DosKillProcess(DKP_PROCESS, pid), 0);
        }
        reap(pid);
        CHECK_EQ(__libc_spmQueryChildNotification((int)pid, &n), 0);
        CHECK_EQ(n.pid, (int)pid);
        CHECK_EQ(n.pgrp, (int)pid);
        CHECK_EQ(n.cb, 24);
        CHECK(n.pNext == 0);
        /* The single | evaluates both checks, so a wrong reason does not hide a wrong exit code. */
        if (!CHECK_EQ(n.enmReason, g_aEnds[i].enmReason) | !CHECK_EQ(n.iExitCode, g_aEnds[i].iExitCode))
            test_write(g_aEnds[i].pszMode), test_write(": wrong exit record\n");
        /* Taken exactly once. */
        CHECK_EQ(__libc_spmQueryChildNotification((int)pid, &n), -ESRCH);
        /* The OR is zero only if all three fields are, so the failed query must have cleared what
           the first one left in n. */
        CHECK_EQ(n.pid | n.iExitCode | n.enmReason, 0);
        check_reclaimed((int)pid);
    }
}

static void test_embryo_adopted(void)
{
    char szArg[32] = "embryo ";
    char *pEmbryo;
    PID pid;
    NOTIFY n;
    int i;
    HEV hevGo = 0;
    /* Created before the child starts, because the child only opens the event. */
    CHECK_EQ(DosCreateEventSem(GO_EVENT, &hevGo, 0, FALSE), 0);
    CHECK_EQ(__libc_spmSetGidAll(5, 6, 7), 0);
    pEmbryo = (char *)__libc_spmCreateEmbryo(my_pid());
    CHECK(pEmbryo != 0);
    if (!pEmbryo)
        return;
    CHECK_EQ(RDI(pEmbryo, P_STATE), ST_EMBRYO);
    CHECK_EQ(RDI(pEmbryo, P_PID), -1);
    CHECK_EQ(RDI(pEmbryo, P_PPID), my_pid());
    CHECK_EQ(RD(pEmbryo, P_REFS), 1);
    CHECK_EQ(RD(pEmbryo, P_GID), 5);
    CHECK_EQ(RDI(pEmbryo, P_PGRP), my_pid());
    CHECK(RDP(pEmbryo, P_TERM) != 0);
    hex8(szArg + 7, (unsigned)pEmbryo);
    pid = start(szArg);
    CHECK(pid != 0);
    /* The creator fills in the pid, racing with the child's registration. */
    __sync_val_compare_and_swap((int *)(pEmbryo + P_PID), -1, (int)pid);
    /* Waits for the child to adopt the record, but gives up after 2000 rounds so that a child that
       never registers cannot hang the test. */
    for (i = 0; i < 2000 && RDI(pEmbryo, P_STATE) == ST_EMBRYO; i++)
        DosSleep(5);
    CHECK_EQ(RDI(pEmbryo, P_STATE), ST_ALIVE);
    CHECK_EQ(RDI(pEmbryo, P_PID), (int)pid);
    CHECK_EQ(__libc_spmWaitForChildToBecomeAlive(pEmbryo), 1);
    /* The creator's reference and the child's own. */
    CHECK_EQ(RD(pEmbryo, P_REFS), 2);
    CHECK_EQ(__libc_spmRelease(pEmbryo), 0);
    CHECK_EQ(RD(pEmbryo, P_REFS), 1);
    /* Only now may the child end, as the reference counts above depend on it being alive. */
    CHECK_EQ(DosPostEventSem(hevGo), 0);
    CHECK_EQ(reap(pid), 20);
    CHECK_EQ(__libc_spmQueryChildNotification((int)pid, &n), 0);
    CHECK_EQ(n.enmReason, WHY_EXIT);
    CHECK_EQ(n.iExitCode, 20);
    check_reclaimed((int)pid);
    /* Back to zero, which the child of the next test expects to find as its group id. */
    CHECK_EQ(__libc_spmSetGidAll(0, 0, 0), 0);
}

static void test_embryo_of_another(void)
{
    char szArg[32] = "noadopt ";
    char *pEmbryo;
    PID pidOther, pid;
    NOTIFY n;
    /* This child keeps running, so the embryo names a live process that is not the one started
       below. */
    pidOther = start("wait");
    CHECK(wait_alive(pidOther));
    pEmbryo = (char *)__libc_spmCreateEmbryo(my_pid());
    CHECK(pEmbryo != 0);
    if (!pEmbryo)
        return;
    CHECK_EQ(__sync_val_compare_and_swap((int *)(pEmbryo + P_PID), -1, (int)pidOther), -1);
    hex8(szArg + 8, (unsigned)pEmbryo);
    pid = start(szArg);
    CHECK_EQ(reap(pid), 30);
    CHECK_EQ(RDI(pEmbryo, P_STATE), ST_EMBRYO);
    CHECK_EQ(RDI(pEmbryo, P_PID), (int)pidOther);
    CHECK_EQ(__libc_spmQueryChildNotification((int)pid, &n), 0);
    /* Without a fork handle the released embryo stays for a late child. */
    CHECK_EQ(__libc_spmRelease(pEmbryo), 0);
    CHECK_EQ(RDI(pEmbryo, P_STATE), ST_EMBRYO);
    CHECK_EQ(DosKillProcess(DKP_PROCESS, pidOther), 0);
    reap(pidOther);
    CHECK_EQ(__libc_spmQueryChildNotification((int)pidOther, &n), 0);
    CHECK_EQ(n.enmReason, WHY_KILL);
    /* The embryo named the ended process: asking for its notification
       again finds the embryo and frees it. */
    CHECK_EQ(__libc_spmQueryChildNotification((int)pidOther, &n), -ESRCH);
    CHECK_EQ(RDI(pEmbryo, P_STATE), ST_FREE);
}

static void test_embryo_release(void)
{
    SPMREGREC RegRec;
    void *pv;
    char *pKept = (char *)__libc_spmCreateEmbryo(my_pid());
    char *pForked = (char *)__libc_spmCreateEmbryo(my_pid());
    CHECK(pKept && pForked && pKept != pForked);
    if (!pKept || !pForked)
        return;
    /* The newest embryo heads the list. */
    CHECK(__libc_spmLock(&RegRec, &pv) == 0);
    /* The heads are 4-byte pointers indexed by state. The lock keeps the list still while two of
       its links are compared. */
    CHECK(RDP(pv, H_HEADS + 4 * ST_EMBRYO) == pForked);
    CHECK(RDP(pForked, P_NEXT) == pKept);
    /* Apart from their age, this field is what sets the two embryos apart: with it the release
       frees pForked, without it pKept stays an embryo. */
    WR(pForked, P_FORKHANDLE, 0x1000);
    __libc_spmUnlock(&RegRec);
    CHECK_EQ(__libc_spmRelease(pKept), 0);
    CHECK_EQ(__libc_spmRelease(pForked), 0);
    CHECK_EQ(RDI(pKept, P_STATE), ST_EMBRYO);
    CHECK_EQ(RDI(pForked, P_STATE), ST_FREE);
}

/* A new embryo collects the creator's stale ones: unreferenced, and either
   older than 60 s or older than 8 s with their process gone. */
static void test_stale_embryos(void)
{
    char *pStale = (char *)__libc_spmCreateEmbryo(my_pid());
    char *pYoung, *pNew;
    CHECK(pStale != 0);
    if (!pStale)
        return;
    /* The test relies on no running process having this pid. */
    WR(pStale, P_PID, 0x7ff4);
    CHECK_EQ(__libc_spmRelease(pStale), 0);
    /* Just over the 8 s limit and far below 60 s, so the embryo can only be collected because its
       process is gone. */
    DosSleep(8100);
    pYoung = (char *)__libc_spmCreateEmbryo(my_pid());
    CHECK(pYoung != 0);
    CHECK_EQ(blk_count_pid(ST_EMBRYO, 0x7ff4), 0);
    /* One just made survives the next collection. */
    WR(pYoung, P_PID, 0x7ff5);
    CHECK_EQ(__libc_spmRelease(pYoung), 0);
    pNew = (char *)__libc_spmCreateEmbryo(my_pid());
    CHECK(pNew != 0);
    /* Unreferenced and without a process like the first, but younger than 8 s. */
    CHECK_EQ(blk_count_pid(ST_EMBRYO, 0x7ff5), 1);
    CHECK_EQ(__libc_spmRelease(pNew), 0);
}

static void test_after_exit_list(void)
{
    PVOID pv = 0;
    int *pai;
    PID pid;
    /* Allocated before the child starts, and zero at first, so slot 4 proves that the routine ran. */
    CHECK_EQ(DosAllocSharedMem(&pv, RESULT_MEM, 4096, PAG_READ | PAG_WRITE | PAG_COMMIT), 0);
    if (!pv)
        return;
    pai = (int *)pv;
    pid = start("afterexit");
    reap(pid);
    CHECK_EQ(pai[4], 1);
    CHECK_EQ(pai[0], 1);
    CHECK_EQ(pai[1], EINVAL);
    CHECK_EQ(pai[2], -1);
    CHECK_EQ(pai[3], EINVAL);
}

int main(void)
{
    const char *pszArg = self_arg();
    char *pSelf;
    BLOCKSTATS st;
    if (*pszArg)
        return child(pszArg);
    pSelf = (char *)__libc_spmSelf();
    CHECK(pSelf != 0);
    /* The own record answers without a reference; releasing it does nothing. */
    CHECK(__libc_spmQueryProcess(0) == pSelf);
    CHECK(__libc_spmQueryProcess(my_pid()) == pSelf);
    CHECK(__libc_spmQueryProcessInState(0, ST_ALIVE) == pSelf);
    CHECK(__libc_spmQueryProcessInState(0, ST_ZOMBIE) == 0);
    CHECK(__libc_spmQueryProcess(-1) == 0 && errno == EINVAL);
    CHECK(__libc_spmQueryProcessInState(1, 5) == 0 && errno == EINVAL);
    CHECK_EQ(__libc_spmRelease(pSelf), 0);
    CHECK_EQ(RD(pSelf, P_REFS), 1);

    test_ends();
    test_embryo_adopted();
    test_embryo_of_another();
    test_embryo_release();
    test_stale_embryos();
    test_after_exit_list();

    blk_decode(blk_header(), &st);
    CHECK_EQ(st.cFaults, 0);
    /* The one left is this process, so the count holds only if no other process is using the
       block. */
    CHECK_EQ(st.acState[ST_ALIVE], 1);
    CHECK_EQ(st.acState[ST_ZOMBIE], 0);
    CHECK_EQ(__libc_SpmCheck(0, 0), 0);
    return test_done();
}
