/* Signals queued between processes: argument checks, coalescing, the per-sender limit, pending sets, dequeuing, permissions and groups. */
#include <os2.h>
#include <string.h>
#include "harness.h"
#include "spawn_self.h"
#include "spm_test.h"

/* Tests the signal queues that the manager keeps for each process, first with this process as
   sender and target, then with a second process. In the two-process test the parent fills the
   target's queue while the target waits on an event. The target then empties it, tries to signal
   back as another user and leaves its findings in shared memory. Three events keep the steps in
   order: go, done and end. Each test must leave no signal behind, because later ones check
   absolute counts. */
#define SIGINT   2
#define SIGTERM  15
#define SIGCONT  19
#define SIGCHLD  20
#define SIGUSR1  30
#define SIGUSR2  31

/* Both processes find the memory and the events by these names, so the parent must create them
   before it starts the target. */
#define RESULT_MEM "\\SHAREMEM\\SPMTEST_SIGNAL"
#define GO_EVENT   "\\SEM32\\SPMTEST_SIGNAL_GO"
#define DONE_EVENT "\\SEM32\\SPMTEST_SIGNAL_DONE"
#define END_EVENT  "\\SEM32\\SPMTEST_SIGNAL_END"

/* The layout is shared with the manager and takes 20 words of 4 bytes, 80 in all. test_arguments
   relies on that size when it passes 79 as one byte too few. */
typedef struct SIGINFO {
    int      si_signo, si_errno, si_code;
    unsigned si_timestamp, si_flags;
    int      si_pid, si_pgrp, si_tid, si_uid, si_status;
    void    *si_addr;
    unsigned si_value;
    int      si_band, si_fd;
    unsigned auReserved[6];
} SIGINFO;

/* Written by the target and read by the parent only after the done event, so the fields need no
   lock. */
typedef struct RESULTS {
    int cPending;
    unsigned au[2];
    int cUsr2, cUsr1, cChld;
    int pidFirst, fQueuedFirst, fQueuedUsr1, iValue;
    int rcPerm, rcProbe, rcCont, rcSelf;
} RESULTS;

static void info_init(SIGINFO *p, int iSignal)
{
    /* Zeroing matters for the reserved words too: a record with the last of them set is refused. */
    memset(p, 0, sizeof(*p));
    p->si_signo = iSignal;
    p->si_code = 0x00010002;
}

/* The target: reports what was queued for it, as another user. */
static int child_target(void)
{
    PVOID pv = 0;
    RESULTS *pr;
    HEV hevGo = 0, hevDone = 0;
    /* Larger than the limit of 32 signals from one sender, so a single call can fetch all of a
       kind. */
    SIGINFO a[40];
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    /* The exit codes 90, 91 and 92 tell the parent at which stage the target gave up. */
    if (DosGetNamedSharedMem(&pv, RESULT_MEM, PAG_READ | PAG_WRITE) || DosOpenEventSem(GO_EVENT, &hevGo)
        || DosOpenEventSem(DONE_EVENT, &hevDone))
        return 90;
    pr = (RESULTS *)pv;
    /* The time limit keeps the target from staying behind for ever if the parent fails before
       posting. */
    if (DosWaitEventSem(hevGo, 20000))
        return 91;
    /* Must come before the dequeuing below, which empties the set being counted. */
    pr->cPending = __libc_spmSigPending(pr->au);
    pr->cUsr2 = __libc_spmSigDequeue(SIGUSR2, a, 40, sizeof(a[0]));
    /* Copied out at once, because the next dequeue reuses the same array. */
    pr->pidFirst = a[0].si_pid;
    pr->fQueuedFirst = (int)(a[0].si_flags & 1);
    pr->iValue = (int)a[1].si_value;
    pr->cUsr1 = __libc_spmSigDequeue(SIGUSR1, a, 40, sizeof(a[0]));
    pr->fQueuedUsr1 = (int)(a[0].si_flags & 1);
    pr->cChld = __libc_spmSigDequeue(SIGCHLD, a, 40, sizeof(a[0]));
    /* As user 100 towards a parent of user 0. */
    __libc_spmSetUidAll(100, 100, 100);
    pr->rcPerm = __libc_spmSigQueue(SIGUSR1, 0, (int)ppib->pib_ulppid, 1);
    /* Signal 0 only tests whether sending would be permitted; nothing is queued. */
    pr->rcProbe = __libc_spmSigQueue(0, 0, (int)ppib->pib_ulppid, 1);
    /* Allowed in spite of the different user, so this one does arrive at the parent, which has to
       fetch it at the end. */
    pr->rcCont = __libc_spmSigQueue(SIGCONT, 0, (int)ppib->pib_ulppid, 0);
    pr->rcSelf = __libc_spmSigQueue(0, 0, my_pid(), 0);
    /* Posted after the last result is stored, since the parent reads them as soon as it wakes. */
    DosPostEventSem(hevDone);
    /* Staying alive lets the parent queue one more signal, which is still unread when this process
       ends. */
    if (DosOpenEventSem(END_EVENT, &hevGo) || DosWaitEventSem(hevGo, 20000))
        return 92;
    return 0;
}

static void test_arguments(void)
{
    SIGINFO si;
    static const struct {
        /* A zero iInfoSignal means that no record is passed, and a zero pid stands for this
           process. Each row breaks one rule only, so its error can't come from another check. */
        int iSignal, iInfoSignal, uReserved5, pid, rc;
    } s_aCases[] = {
        {64, 0, 0, 0, -EINVAL},             /* beyond 63 */
        {-1, 0, 0, 0, -EINVAL},
        {SIGUSR1, SIGUSR2, 0, 0, -EINVAL},  /* record of another signal */
        {SIGUSR1, SIGUSR1, 1, 0, -EINVAL},  /* last reserved word set */
        {SIGUSR1, 0, 0, 0x7ff0, -ESRCH},    /* no such process */
    };
    unsigned i;
    for (i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        const void *pInfo = 0;
        if (s_aCases[i].iInfoSignal) {
            info_init(&si, s_aCases[i].iInfoSignal);
            si.auReserved[5] = (unsigned)s_aCases[i].uReserved5;
            pInfo = &si;
        }
        CHECK_EQ(__libc_spmSigQueue(s_aCases[i].iSignal, pInfo, s_aCases[i].pid ? s_aCases[i].pid : my_pid(), 1),
                 s_aCases[i].rc);
    }
    CHECK_EQ(__libc_spmSigDequeue(SIGUSR1, &si, 1, 79), -EINVAL);
    /* Room for no records is not an error; the call returns 0. */
    CHECK_EQ(__libc_spmSigDequeue(SIGUSR1, &si, 0, sizeof(si)), 0);
}

static void test_own_queue(void)
{
    /* Starts with all bits set, so a word that the call fails to write shows up. */
    unsigned au[2] = {~0u, ~0u};
    SIGINFO a[4];
    int i;
    /* Sent as queued signals, the three stay separate entries instead of merging into one. */
    for (i = 0; i < 3; i++)
        CHECK_EQ(__libc_spmSigQueue(SIGTERM, 0, my_pid(), 1), 0);
    CHECK_EQ(__libc_spmSigQueue(SIGINT, 0, 0 + my_pid(), 1), 0);
    CHECK_EQ(__libc_spmSigPending(au), 4);
    /* Signal n is bit n - 1 of the set: 15 gives bit 14 and 2 gives bit 1. Three entries of one
       signal still set a single bit. */
    CHECK_EQ(au[0], (1u << 14) | (1u << 1));
    CHECK_EQ(au[1], 0);
    /* Only the asked-for signal moves, at most count of them. */
    CHECK_EQ(__libc_spmSigDequeue(SIGTERM, a, 2, sizeof(a[0])), 2);
    CHECK_EQ(a[0].si_signo, SIGTERM);
    CHECK_EQ(a[0].si_pid, my_pid());
    CHECK_EQ(a[0].si_pgrp, my_pid());
    /* Four were queued and two taken, which leaves one SIGTERM and the SIGINT. */
    CHECK_EQ(__libc_spmSigPending(au), 2);
    CHECK_EQ(__libc_spmSigDequeue(SIGTERM, a, 4, sizeof(a[0])), 1);
    /* This entry held a SIGTERM from the previous call, so 0 shows that the call clears the
       entries it does not fill. */
    CHECK_EQ(a[1].si_signo, 0);
    CHECK_EQ(__libc_spmSigDequeue(SIGINT, a, 4, sizeof(a[0])), 1);
    CHECK_EQ(__libc_spmSigPending(au), 0);
    /* The group: this process alone. */
    CHECK_EQ(__libc_spmSigQueuePGrp(SIGUSR1, 0, 0, 1, 0, 0), 0);
    CHECK_EQ(__libc_spmSigQueuePGrp(SIGUSR1, 0, 0x7ff1, 1, 0, 0), -ESRCH);
    /* Exactly one: the call for the unknown group must have queued nothing. */
    CHECK_EQ(__libc_spmSigDequeue(SIGUSR1, a, 4, sizeof(a[0])), 1);
    CHECK_EQ(RD(blk_header(), H_CSIGACTIVE), 0);
}

static int g_rcCallback, g_cCalls;
static void *g_pCalledFor, *g_pvCalledWith;

static int group_callback(int iSignal, void *pProcess, void *pvUser)
{
    g_cCalls++;
    /* A wrong signal number is stored as a null process, so the caller's one pointer comparison
       covers both arguments. */
    g_pCalledFor = iSignal == SIGUSR1 ? pProcess : 0;
    g_pvCalledWith = pvUser;
    return g_rcCallback;
}

/* The group of this process alone, with a callback that may fail the call. */
static void test_group_callback(void)
{
    /* The group call returns a callback's negative result, with one exception: -EPERM is dropped
       once a process has had the signal queued. That is why -1 gives 0 while -EINTR and -EAGAIN
       come back unchanged. */
    static const struct {
        int pgrp, rcCallback, rc, cQueued;
    } s_aCases[] = {
        {0, 0, 0, 1},
        {0, 1, 0, 1},               /* not negative: no failure */
        {0, -EINTR, -EINTR, 1},     /* its own failure is the result */
        {0, -EAGAIN, -EAGAIN, 1},
        {0, -1, 0, 1},              /* EPERM with a process queued */
        {-5, 0, -ESRCH, 0},         /* a negative group has no members */
    };
    /* Only its address matters, as a value that the callback must receive unaltered. */
    static char s_achUser[1];
    SIGINFO a[2];
    unsigned i;
    for (i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        int fOk;
        g_rcCallback = s_aCases[i].rcCallback;
        /* Reset for each case, or a callback that is not called would pass with the values of the
           case before. */
        g_cCalls = 0;
        g_pCalledFor = g_pvCalledWith = 0;
        fOk = CHECK_EQ(__libc_spmSigQueuePGrp(SIGUSR1, 0, s_aCases[i].pgrp, 1, group_callback, s_achUser),
                       s_aCases[i].rc);
        fOk &= CHECK_EQ(g_cCalls, s_aCases[i].cQueued);
        if (s_aCases[i].cQueued)
            fOk &= CHECK(g_pCalledFor == __libc_spmSelf() && g_pvCalledWith == s_achUser);
        /* A failing callback does not take back the signal already queued. */
        fOk &= CHECK_EQ(__libc_spmSigDequeue(SIGUSR1, a, 2, sizeof(a[0])), s_aCases[i].cQueued);
        /* The checks name only the failed expression, so the index is printed to find the row. */
        if (!fOk) {
            test_write("    case ");
            test_write_num(i, 0, 10);
            test_write("\n");
        }
    }
    CHECK_EQ(RD(blk_header(), H_CSIGACTIVE), 0);
}

static void test_between_processes(void)
{
    PVOID pv = 0;
    RESULTS *pr;
    HEV hevGo = 0, hevDone = 0, hevEnd = 0;
    RESULTCODES res;
    PID pid = 0;
    SIGINFO si;
    char *pTarget;
    char *pSelf = (char *)__libc_spmSelf();
    int i;
    CHECK_EQ(DosAllocSharedMem(&pv, RESULT_MEM, 4096, PAG_READ | PAG_WRITE | PAG_COMMIT), 0);
    /* The events start out reset, so each wait blocks until the other side has posted. */
    CHECK_EQ(DosCreateEventSem(GO_EVENT, &hevGo, 0, FALSE), 0);
    CHECK_EQ(DosCreateEventSem(DONE_EVENT, &hevDone, 0, FALSE), 0);
    CHECK_EQ(DosCreateEventSem(END_EVENT, &hevEnd, 0, FALSE), 0);
    if (!pv)
        return;
    pr = (RESULTS *)pv;
    CHECK_EQ(spawn_self("target", 0, 1, &res, &pid), 0);
    /* Polls for at most about 10 seconds, 2000 times 5 ms. */
    for (i = 0; i < 2000; i++) {
        pTarget = (char *)__libc_spmQueryProcessInState((int)pid, ST_ALIVE);
        /* Being alive is not enough: the loop goes on until the record also says that the
           executable is initialised. The reference from the successful lookup is kept, so the
           record stays valid up to the release further down. */
        if (pTarget && RD(pTarget, P_EXEINITED))
            break;
        /* Every lookup that finds the process takes a reference, so one that is not used must be
           given back before the next try. */
        if (pTarget)
            __libc_spmRelease(pTarget);
        pTarget = 0;
        DosSleep(5);
    }
    CHECK(pTarget != 0);
    if (!pTarget)
        return;
    /* A second non-queued SIGUSR1 is accepted and not added. */
    CHECK_EQ(__libc_spmSigQueue(SIGUSR1, 0, (int)pid, 0), 0);
    CHECK_EQ(__libc_spmSigQueue(SIGUSR1, 0, (int)pid, 0), 0);
    /* Still 1 after two sends, which proves that the second one merged with the first. It also
       needs all signals of the earlier tests to be dequeued. */
    CHECK_EQ(RD(pSelf, P_SIGSSENT), 1);
    /* 32 outstanding from one sender; the 33rd is refused, SIGCHLD is not. */
    for (i = 0; i < 31; i++) {
        info_init(&si, SIGUSR2);
        /* Numbered 0 to 30, so the target can tell from its second record whether the order was
           kept. */
        si.si_value = (unsigned)i;
        if (!CHECK_EQ(__libc_spmSigQueue(SIGUSR2, &si, (int)pid, 1), 0))
            break;
    }
    /* The merged SIGUSR1 and the 31 SIGUSR2 make exactly the limit of 32. */
    CHECK_EQ(RD(pSelf, P_SIGSSENT), 32);
    CHECK_EQ(__libc_spmSigQueue(SIGUSR2, 0, (int)pid, 1), -EAGAIN);
    CHECK_EQ(__libc_spmSigQueue(SIGCHLD, 0, (int)pid, 1), 0);
    /* SIGCHLD takes an entry in the block but is not charged to the sender: 33 active against 32
       sent. */
    CHECK_EQ(RD(blk_header(), H_CSIGACTIVE), 33);
    /* The target has been blocked until now, so nothing was dequeued while the counts above were
       checked. */
    CHECK_EQ(DosPostEventSem(hevGo), 0);
    CHECK_EQ(DosWaitEventSem(hevDone, 20000), 0);
    CHECK_EQ(pr->cPending, 33);
    /* SIGUSR2, SIGUSR1 and SIGCHLD, each at its number minus one. */
    CHECK_EQ(pr->au[0], (1u << 30) | (1u << 29) | (1u << 19));
    CHECK_EQ(pr->cUsr2, 31);
    CHECK_EQ(pr->cUsr1, 1);
    CHECK_EQ(pr->cChld, 1);
    CHECK_EQ(pr->pidFirst, my_pid());
    CHECK_EQ(pr->fQueuedFirst, 1);
    /* The flag tells the receiver how a signal was sent; SIGUSR1 went out unqueued. */
    CHECK_EQ(pr->fQueuedUsr1, 0);
    CHECK_EQ(pr->iValue, 1);    /* arrival order */
    CHECK_EQ(pr->rcPerm, -EPERM);
    CHECK_EQ(pr->rcProbe, -EPERM);
    CHECK_EQ(pr->rcCont, 0);    /* SIGCONT within the session */
    CHECK_EQ(pr->rcSelf, 0);
    /* Dequeued: the sender may send again. */
    CHECK_EQ(RD(pSelf, P_SIGSSENT), 0);
    /* Deliberately left unread, so that the target ends with an entry in its queue. */
    CHECK_EQ(__libc_spmSigQueue(SIGUSR2, 0, (int)pid, 1), 0);
    __libc_spmRelease(pTarget);
    CHECK_EQ(DosPostEventSem(hevEnd), 0);
    DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, pid);
    CHECK_EQ(res.codeResult, 0);
    /* The ended target's queue no longer counts, nor against its sender. */
    CHECK_EQ(RD(pSelf, P_SIGSSENT), 0);
    /* The SIGCONT that the target was allowed to send; without fetching it the count below would
       be 1. */
    CHECK_EQ(__libc_spmSigDequeue(SIGCONT, &si, 1, sizeof(si)), 1);
    CHECK_EQ(RD(blk_header(), H_CSIGACTIVE), 0);
}

int main(void)
{
    /* Must come before the tests, or the target would start a target of its own. */
    if (self_arg_is("target"))
        return child_target();
    test_arguments();
    test_own_queue();
    test_group_callback();
    test_between_processes();
    CHECK_EQ(__libc_SpmCheck(0, 0), 0);
    return test_done();
}
