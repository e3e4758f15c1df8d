/* Signals between processes of this runtime: kill, sigqueue and killpg
   through the manager's queue and process flag A, the predecessor
   runtime's flag arguments, flags refused or pending while the target
   cannot take them, and targets blocked in the system's waits.  Children
   are this program again, run with one argument. */
#include "harness.h"
#include "../core/spawn_self.h"
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define SIGREPLY (SIGRTMIN + 1)

/* Replies: the signal, how it came (1 SI_USER, 2 SI_QUEUE) and whether
   its sender was the parent, and a sigqueue value. */
#define REPLY(iSig, iHow, fParent, iValue) ((iSig) | (iHow) << 8 | (fParent) << 12 | (iValue) << 16)

static int g_aiEcho[] = {SIGHUP, SIGINT, SIGUSR1, SIGUSR2, SIGCHLD, SIGBREAK, SIGWINCH, SIGTERM, SIGRTMIN + 3};

static void onEcho(int iSig, siginfo_t *pInfo, void *pv)
{
    union sigval val;
    int iHow = pInfo->si_code == SI_USER ? 1 : pInfo->si_code == SI_QUEUE ? 2 : 0;
    (void)pv;
    val.sival_int = REPLY(iSig, iHow, pInfo->si_pid == getppid(), iHow == 2 ? pInfo->si_value.sival_int : 0);
    sigqueue(getppid(), SIGREPLY, val);
}

static void install(int iSig, void (*pfn)(int, siginfo_t *, void *))
{
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_sigaction = pfn;
    sa.sa_flags = SA_SIGINFO;
    sigaction(iSig, &sa, NULL);
}

/* The parent waits for replies with SIGREPLY blocked. */
static void blockReply(void)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGREPLY);
    sigprocmask(SIG_BLOCK, &set, NULL);
}

/* The next reply's value, -1 when none came within 10 s; *ppid its sender. */
static int reply(int *ppid)
{
    sigset_t set;
    siginfo_t info;
    struct timespec ts = {10, 0};
    sigemptyset(&set);
    sigaddset(&set, SIGREPLY);
    if (sigtimedwait(&set, &info, &ts) != SIGREPLY)
        return -1;
    if (ppid)
        *ppid = info.si_pid;
    return info.si_value.sival_int;
}

/* The child's record in the shared process manager is made beforehand, as
   the runtime's spawn makes it: the child is in this process's group. */
void *__libc_spmCreateEmbryo(int pidParent);
int __libc_spmWaitForChildToBecomeAlive(void *pEmbryo);
int __libc_spmRelease(void *pProcess);

/* Starts child pszArg and waits for its first reply (it is ready). */
static PID startChild(const char *pszArg)
{
    RESULTCODES res;
    PID pid = 0;
    int pidFrom = 0;
    void *pEmbryo = __libc_spmCreateEmbryo(getpid());
    APIRET rc = spawn_self(pszArg, NULL, 1, &res, &pid);
    if (pEmbryo) {
        if (rc == NO_ERROR)
            __libc_spmWaitForChildToBecomeAlive(pEmbryo);
        __libc_spmRelease(pEmbryo);
    }
    if (rc != NO_ERROR || reply(&pidFrom) != 0 || pidFrom != (int)pid)
        return 0;
    return pid;
}

/* The child's end: its termination code and result. */
static void endChild(PID pid, ULONG *pulTerm, ULONG *pulResult)
{
    RESULTCODES res;
    PID pidEnd;
    ULONG ms;
    /* A child stuck for 20 s is ended, and reported as killed. */
    for (ms = 0; ms < 20000; ms += 10) {
        if (DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &res, &pidEnd, pid) == NO_ERROR)
            break;
        DosSleep(10);
    }
    if (ms >= 20000) {
        DosKillProcess(DKP_PROCESS, pid);
        DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidEnd, pid);
        res.codeTerminate = 0xffff;
    }
    *pulTerm = res.codeTerminate;
    *pulResult = res.codeResult;
}

static void sayReady(void)
{
    union sigval val;
    val.sival_int = 0;
    sigqueue(getppid(), SIGREPLY, val);
}

/* ---- kill and sigqueue, and what the target's handler learns ---------- */
static void test_kill_and_queue(void)
{
    union sigval val;
    ULONG ulTerm, ulResult;
    int pidFrom;
    PID pid = startChild("echo");
    CHECK(pid != 0);
    CHECK_EQ(kill(pid, 0), 0);
    CHECK_EQ(kill(pid, SIGUSR1), 0);
    CHECK_EQ(reply(&pidFrom), REPLY(SIGUSR1, 1, 1, 0));
    CHECK_EQ(pidFrom, pid);
    val.sival_int = 0x1234;
    CHECK_EQ(sigqueue(pid, SIGRTMIN + 3, val), 0);
    CHECK_EQ(reply(NULL), REPLY(SIGRTMIN + 3, 2, 1, 0x1234));
    /* Queued instances of a real-time signal arrive in order, each with its value. */
    {
        int i;
        for (i = 0; i < 5; i++) {
            val.sival_int = 10 + i;
            CHECK_EQ(sigqueue(pid, SIGRTMIN + 3, val), 0);
        }
        for (i = 0; i < 5; i++)
            CHECK_EQ(reply(NULL), REPLY(SIGRTMIN + 3, 2, 1, 10 + i));
    }
    CHECK_EQ(kill(pid, SIGKILL), 0);
    endChild(pid, &ulTerm, &ulResult);
    CHECK_EQ(ulTerm, TC_KILLPROCESS);
    /* Ended: no such process any more. */
    errno = 0;
    CHECK_EQ(kill(pid, 0), -1);
    CHECK_EQ(errno, ESRCH);
    errno = 0;
    CHECK_EQ(kill(pid, SIGUSR1), -1);
    CHECK_EQ(errno, ESRCH);
}

/* ---- process groups ---------------------------------------------------- */
static volatile int g_cTerm;
static void onTerm(int iSig) { (void)iSig; g_cTerm++; }

static void test_groups(void)
{
    ULONG ulTerm, ulResult;
    PID pid = startChild("echo");
    CHECK(pid != 0);
    signal(SIGTERM, onTerm);
    g_cTerm = 0;
    /* The caller is a member: its own share is delivered before kill returns. */
    CHECK_EQ(kill(0, SIGTERM), 0);
    CHECK_EQ(g_cTerm, 1);
    CHECK_EQ(reply(NULL), REPLY(SIGTERM, 1, 1, 0));
    signal(SIGUSR2, onTerm);
    CHECK_EQ(killpg(getpgrp(), SIGUSR2), 0);
    CHECK_EQ(g_cTerm, 2);
    CHECK_EQ(reply(NULL), REPLY(SIGUSR2, 1, 1, 0));
    signal(SIGUSR2, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    errno = 0;
    CHECK_EQ(kill(-1, SIGTERM), -1);
    CHECK_EQ(errno, EINVAL);
    errno = 0;
    CHECK_EQ(killpg(-1, SIGTERM), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(kill(pid, SIGKILL), 0);
    endChild(pid, &ulTerm, &ulResult);
}

/* ---- flags of the predecessor runtime ----------------------------------- */
#pragma pack(push, 1)
struct FlagArgs {
    ULONG  cb;
    USHORT usArg, usFlag, usScope, usPid;
};
#pragma pack(pop)

static APIRET flagA(PID pid, USHORT usArg)
{
    static ULONG s_fp16;
    struct FlagArgs args = {8, usArg, PFLG_A, FLGP_PID, (USHORT)pid};
    APIRET rc;
    int i;
    if (!s_fp16) {
        HMODULE hmod;
        PFN pfn;
        if (DosQueryModuleHandle("DOSCALLS", &hmod) || DosQueryProcAddr(hmod, ORD_DOSFLAGPROCESS, NULL, &pfn))
            return 0xffff;
        s_fp16 = (ULONG)pfn;
    }
    /* The target may still be handling the last flag. */
    for (i = 0; i < 5000; i++) {
        rc = _libc_thunk1(&args, s_fp16);
        if (rc != ERROR_SIGNAL_REFUSED && rc != ERROR_SIGNAL_PENDING)
            break;
        DosSleep(1);
    }
    return rc;
}

static void test_predecessor_flags(void)
{
    static const struct { USHORT usArg; int iSig; } s_a[] = {
        {1, SIGHUP}, {2, SIGINT}, {15, SIGTERM}, {16, SIGUSR1}, {17, SIGUSR2},
        {18, SIGCHLD}, {21, SIGBREAK}, {28, SIGWINCH},
        {19, 0}, {20, 0}, {22, 0}, {29, 0}, {300, 0},          /* no translation: nothing is raised */
    };
    ULONG ulTerm, ulResult;
    unsigned i;
    PID pid = startChild("echo");
    CHECK(pid != 0);
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        CHECK_EQ(flagA(pid, s_a[i].usArg), NO_ERROR);
        if (s_a[i].iSig)
            CHECK_EQ(reply(NULL) & 0xff, s_a[i].iSig);
        else {
            /* The next reply is that of a plain signal sent after it. */
            CHECK_EQ(kill(pid, SIGUSR1), 0);
            CHECK_EQ(reply(NULL), REPLY(SIGUSR1, 1, 1, 0));
        }
    }
    CHECK_EQ(kill(pid, SIGKILL), 0);
    endChild(pid, &ulTerm, &ulResult);
}

/* ---- a target that cannot take a flag for a while -------------------------- */
static volatile int g_fGot;
static void onGot(int iSig)
{
    g_fGot |= iSig == SIGUSR1 ? 1 : iSig == SIGUSR2 ? 2 : iSig == SIGRTMIN ? 4 : 8;
}

static int child_mustcomplete(void)
{
    ULONG ul;
    signal(SIGUSR1, onGot);
    signal(SIGUSR2, onGot);
    signal(SIGRTMIN, onGot);
    DosEnterMustComplete(&ul);
    sayReady();
    DosSleep(400);
    /* Nothing was delivered inside the section. */
    if (g_fGot)
        return 10;
    DosExitMustComplete(&ul);
    for (ul = 0; g_fGot != 7 && ul < 10000; ul++)
        DosSleep(1);
    return g_fGot;
}

static void test_held_back(void)
{
    union sigval val;
    ULONG ulTerm, ulResult;
    PID pid = startChild("mustcomplete");
    CHECK(pid != 0);
    /* The first raises the flag; the others find it pending, yet are queued
       and reported as sent. */
    CHECK_EQ(kill(pid, SIGUSR1), 0);
    CHECK_EQ(kill(pid, SIGUSR2), 0);
    val.sival_int = 3;
    CHECK_EQ(sigqueue(pid, SIGRTMIN, val), 0);
    endChild(pid, &ulTerm, &ulResult);
    CHECK_EQ(ulTerm, TC_EXIT);
    CHECK_EQ(ulResult, 7);
}

/* Many queued signals as fast as they can be sent: the target's flag is
   often still being handled.  Every one arrives, in order, and the child
   ends by itself once the last is in. */
#define BURST 200
static volatile int g_cBurst, g_fBurstOrder = 1;
static void onBurst(int iSig, siginfo_t *pInfo, void *pv)
{
    (void)iSig, (void)pv;
    if (pInfo->si_value.sival_int != g_cBurst)
        g_fBurstOrder = 0;
    g_cBurst++;
}

static int child_burst(void)
{
    sigset_t set;
    install(SIGRTMIN + 2, onBurst);
    sigemptyset(&set);
    sayReady();
    while (g_cBurst < BURST)
        sigsuspend(&set);
    return g_fBurstOrder ? 0 : 1;
}

static void test_burst(void)
{
    ULONG ulTerm, ulResult;
    int i, cAgain = 0;
    PID pid = startChild("burst");
    CHECK(pid != 0);
    for (i = 0; i < BURST; i++) {
        union sigval val;
        val.sival_int = i;
        while (sigqueue(pid, SIGRTMIN + 2, val) != 0) {
            /* The sender's share of the queue is used up: wait for room. */
            if (errno != EAGAIN || ++cAgain > 100000)
                break;
            DosSleep(1);
        }
    }
    endChild(pid, &ulTerm, &ulResult);
    CHECK_EQ(ulTerm, TC_EXIT);
    CHECK_EQ(ulResult, 0);
}

/* ---- targets blocked in the system's waits --------------------------------- */
static volatile int g_cUsr1;
static volatile ULONG g_tidUsr1;
static void onUsr1(int iSig)
{
    PTIB ptib;
    PPIB ppib;
    (void)iSig;
    DosGetInfoBlocks(&ptib, &ppib);
    g_tidUsr1 = ptib->tib_ptib2->tib2_ultid;
    g_cUsr1++;
}

static ULONG msNow(void)
{
    ULONG ul = 0;
    DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &ul, sizeof(ul));
    return ul;
}

static HEV g_hevNever;
static volatile APIRET g_rcThread2;
static void thread2(void *pv)
{
    sigset_t set;
    (void)pv;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    sigprocmask(SIG_UNBLOCK, &set, NULL);
    g_rcThread2 = DosWaitEventSem(g_hevNever, 10000);
}

/* The wait of thread 1 (or of thread 2) returns ERROR_INTERRUPT once the
   handler ran there: exit code 0. */
static int child_blocked(const char *pszHow)
{
    APIRET rc = 0;
    ULONG ms;
    signal(SIGUSR1, onUsr1);
    DosCreateEventSem(NULL, &g_hevNever, 0, FALSE);
    sayReady();
    ms = msNow();
    if (!strcmp(pszHow, "sleep"))
        rc = DosSleep(10000);
    else if (!strcmp(pszHow, "event"))
        rc = DosWaitEventSem(g_hevNever, 10000);
    else if (!strcmp(pszHow, "waitchild")) {
        RESULTCODES res;
        PID pidLinger, pidEnd;
        if (spawn_self("linger", NULL, 1, &res, &pidLinger))
            return 20;
        rc = DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidEnd, pidLinger);
        DosKillProcess(DKP_PROCESS, pidLinger);
    } else if (!strcmp(pszHow, "thread2")) {
        sigset_t set;
        TID tid;
        sigemptyset(&set);
        sigaddset(&set, SIGUSR1);
        sigprocmask(SIG_BLOCK, &set, NULL);
        g_rcThread2 = 0xffff;
        tid = (TID)_beginthread(thread2, NULL, 65536, NULL);
        while (DosWaitThread(&tid, DCWW_WAIT) == ERROR_INTERRUPT)
            ;
        rc = g_rcThread2;
        if (g_tidUsr1 != tid)
            return 21;
    }
    if (msNow() - ms >= 8000)
        return 22;
    if (!g_cUsr1)
        return 23;
    return rc == ERROR_INTERRUPT ? 0 : 24;
}

static void test_blocked_targets(void)
{
    static const char *const s_apsz[] = {"sleep", "event", "waitchild", "thread2"};
    unsigned i;
    for (i = 0; i < sizeof(s_apsz) / sizeof(s_apsz[0]); i++) {
        char szArg[32] = "blocked ";
        ULONG ulTerm, ulResult, c;
        RESULTCODES res;
        PID pidEnd;
        strcat(szArg, s_apsz[i]);
        PID pid = startChild(szArg);
        CHECK(pid != 0);
        /* Until the child ends: a signal that came before it blocked only
           ran the handler, the next one interrupts the wait. */
        for (c = 0; c < 50; c++) {
            kill(pid, SIGUSR1);
            if (DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &res, &pidEnd, pid) == NO_ERROR)
                break;
            DosSleep(200);
        }
        if (c == 50)
            endChild(pid, &ulTerm, &ulResult);
        else
            ulTerm = res.codeTerminate, ulResult = res.codeResult;
        CHECK_EQ(ulTerm, TC_EXIT);
        CHECK_EQ(ulResult | i << 8, i << 8);    /* i: which case */
    }
}

/* ---- an empty node pool ------------------------------------------------------ */
static volatile int g_cPool, g_iPoolLast;
static void onPool(int iSig, siginfo_t *pInfo, void *pv)
{
    (void)iSig, (void)pv;
    g_cPool++;
    g_iPoolLast = pInfo->si_value.sival_int;
}

static void test_empty_pool(void)
{
    sigset_t set;
    union sigval val;
    ULONG ulTerm, ulResult;
    int cRaised = 0;
    RESULTCODES res;
    PID pid;
    install(SIGRTMIN + 4, onPool);
    sigemptyset(&set);
    sigaddset(&set, SIGRTMIN + 4);
    sigprocmask(SIG_BLOCK, &set, NULL);
    /* Each raised real-time instance takes a node of the pool; once none
       is left the raise fails. */
    while (cRaised < 1000 && raise(SIGRTMIN + 4) == 0)
        cRaised++;
    CHECK(cRaised > 0 && cRaised < 1000);
    CHECK_EQ(errno, EAGAIN);
    /* sigqueue to this process brings a node of its own. */
    val.sival_int = 999;
    CHECK_EQ(sigqueue(getpid(), SIGRTMIN + 4, val), 0);
    /* One from another process waits in the shared queue meanwhile. */
    CHECK_EQ(spawn_self("poolsender", NULL, 1, &res, &pid), NO_ERROR);
    endChild(pid, &ulTerm, &ulResult);
    CHECK_EQ(ulResult, 0);
    CHECK_EQ(g_cPool, 0);
    sigprocmask(SIG_UNBLOCK, &set, NULL);
    CHECK_EQ(g_cPool, cRaised + 2);
    CHECK_EQ(g_iPoolLast, 1000);
}

/* ---- a signal sent to a process that is just starting -------------------------- */
static void test_at_start(void)
{
    RESULTCODES res;
    PID pid;
    ULONG ulTerm, ulResult;
    int i;
    CHECK_EQ(spawn_self("busy", NULL, 1, &res, &pid), NO_ERROR);
    /* Refused until the child is a process of the runtime. */
    for (i = 0; i < 10000 && kill(pid, SIGTERM) != 0; i++)
        DosSleep(0);
    CHECK_EQ(errno == ESRCH || i == 0, 1);
    endChild(pid, &ulTerm, &ulResult);
    CHECK_EQ(ulTerm, TC_KILLPROCESS);
}

static int child(void)
{
    const char *pszArg = self_arg();
    if (self_arg_is("echo")) {
        unsigned i;
        sigset_t set;
        for (i = 0; i < sizeof(g_aiEcho) / sizeof(g_aiEcho[0]); i++)
            install(g_aiEcho[i], onEcho);
        sayReady();
        sigemptyset(&set);
        for (;;)
            sigsuspend(&set);
    }
    if (self_arg_is("mustcomplete"))
        return child_mustcomplete();
    if (self_arg_is("burst"))
        return child_burst();
    if (self_arg_is("linger"))
        return (int)DosSleep(20000);
    if (self_arg_is("busy")) {
        /* No signal activity of its own for 5 s. */
        ULONG ms = msNow();
        while (msNow() - ms < 5000)
            ;
        return 0;
    }
    if (self_arg_is("poolsender")) {
        union sigval val;
        val.sival_int = 1000;
        return sigqueue(getppid(), SIGRTMIN + 4, val) ? 1 : 0;
    }
    if (!strncmp(pszArg, "blocked ", 8))
        return child_blocked(pszArg + 8);
    return -1;
}

int main(void)
{
    int rc = child();
    if (rc >= 0)
        return rc;
    blockReply();
    test_kill_and_queue();
    test_groups();
    test_predecessor_flags();
    test_held_back();
    test_burst();
    test_blocked_targets();
    test_empty_pool();
    test_at_start();
    return test_done();
}
