/* Edge cases of signals not covered elsewhere: how a process ends
   by a signal's default action (its exit record for the parent, and the
   panic's message for a fault), the exception handler during unwinding,
   psignal of a number without a name, and the credentials' corners
   (getsid of another process, getlogin without a usable name, getgroups
   with size 0).  Children are this program again, run with one argument. */
#include "harness.h"
#include "../core/spawn_self.h"
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct {
    void *pNext;
    unsigned cb;
    int pid, pgrp, iExitCode, enmDeathReason;
} NOTIFY;
int __libc_spmQueryChildNotification(int pid, NOTIFY *pNotify);
ULONG __libc_Back_exceptionHandler(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pReg,
                                   PCONTEXTRECORD pCtx, PVOID pv);

#define REASON_SIGNAL_BASE 32
#define SEM_WAITS "\\SEM32\\SIGNAL_EDGES\\WAITS"    /* posted by a child that waits for its signal */
static HEV g_hevWaits;

/* Reads what the handle wrote until every writer closed it. */
static unsigned readAll(HFILE h, char *pch, unsigned cbMax)
{
    unsigned cb = 0;
    ULONG cbRead;
    while (cb < cbMax - 1 && DosRead(h, pch + cb, cbMax - 1 - cb, &cbRead) == NO_ERROR && cbRead)
        cb += cbRead;
    pch[cb] = '\0';
    return cb;
}

/* Runs fn with standard error going into a pipe; its text in pch. */
static void captureStderr(void (*pfn)(void *), void *pv, char *pch, unsigned cbMax)
{
    HFILE hRead, hWrite, hSaved = (HFILE)-1, hErr = 2;
    DosCreatePipe(&hRead, &hWrite, 4096);
    DosDupHandle(2, &hSaved);
    DosDupHandle(hWrite, &hErr);
    DosClose(hWrite);
    pfn(pv);
    DosDupHandle(hSaved, &hErr);
    DosClose(hSaved);
    readAll(hRead, pch, cbMax);
    DosClose(hRead);
}

/* ---- ends by a signal --------------------------------------------------------- */
static void divideByZero(void)
{
    __asm__ __volatile__("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx", "edx");
}

struct End {
    const char *pszMode;
    int iSig;                   /* the signal that ends the child */
    int fSent;                  /* sent by the parent (else the child's own doing) */
    const char *pszMessage;     /* what the panic writes, or NULL */
};
static const struct End g_aEnds[] = {
    {"segv", SIGSEGV, 0, "Killed by SIGSEGV"},
    {"fpe", SIGFPE, 0, "Killed by SIGFPE"},
    {"usr1", SIGUSR1, 0, NULL},
    {"wait", SIGTERM, 1, NULL},
    {"wait", SIGBREAK, 1, NULL},
    {"wait", SIGKILL, 1, NULL},
};

static void startEnd(void *pv)
{
    const struct End *pEnd = (const struct End *)pv;
    RESULTCODES res;
    PID pid, pidEnd;
    NOTIFY n;
    ULONG cPosts;
    DosResetEventSem(g_hevWaits, &cPosts);
    CHECK_EQ(spawn_self(pEnd->pszMode, NULL, 1, &res, &pid), NO_ERROR);
    if (pEnd->fSent) {
        /* Sent once the child waits for it (it has the signal as its own
           then); a child that never gets there fails here, not by a hang. */
        CHECK_EQ(DosWaitEventSem(g_hevWaits, 30000), NO_ERROR);
        CHECK_EQ(kill(pid, pEnd->iSig), 0);
    }
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidEnd, pid), NO_ERROR);
    CHECK_EQ(res.codeTerminate, TC_KILLPROCESS);
    memset(&n, 0, sizeof(n));
    CHECK_EQ(__libc_spmQueryChildNotification((int)pid, &n), 0);
    if (!CHECK_EQ(n.enmDeathReason, REASON_SIGNAL_BASE + pEnd->iSig) | !CHECK_EQ(n.iExitCode, 127)) {
        test_write("    ended by ");
        test_write(sys_siglist[pEnd->iSig]);
        test_write("\n");
    }
}

static void test_ends(void)
{
    unsigned i;
    CHECK_EQ(DosCreateEventSem(SEM_WAITS, &g_hevWaits, 0, FALSE), NO_ERROR);
    for (i = 0; i < sizeof(g_aEnds) / sizeof(g_aEnds[0]); i++) {
        char ach[2048];
        captureStderr(startEnd, (void *)&g_aEnds[i], ach, sizeof(ach));
        if (g_aEnds[i].pszMessage)
            CHECK(strstr(ach, g_aEnds[i].pszMessage) != NULL);
    }
    DosCloseEventSem(g_hevWaits);
}

static int childEnd(void)
{
    if (self_arg_is("segv"))
        *(volatile int *)0 = 1;
    else if (self_arg_is("fpe"))
        divideByZero();
    else if (self_arg_is("usr1"))
        raise(SIGUSR1);
    else if (self_arg_is("wait")) {
        sigset_t set;
        HEV hevWaits;
        sigemptyset(&set);
        if (DosOpenEventSem(SEM_WAITS, &hevWaits) == NO_ERROR)
            DosPostEventSem(hevWaits);
        /* Until a signal's default action ends it. */
        for (;;)
            sigsuspend(&set);
    } else
        return -1;
    return 3;
}

/* ---- the exception handler during unwinding ----------------------------------- */
static volatile int g_cSegv;
static void onSegv(int iSig)
{
    (void)iSig;
    g_cSegv++;
}

static void test_unwinding(void)
{
    static const ULONG s_afFlags[] = {EH_UNWINDING, EH_EXIT_UNWIND, EH_UNWINDING | EH_EXIT_UNWIND};
    EXCEPTIONREPORTRECORD rep;
    EXCEPTIONREGISTRATIONRECORD reg = {0, 0};
    CONTEXTRECORD ctx;
    unsigned i;
    signal(SIGSEGV, onSegv);
    for (i = 0; i < sizeof(s_afFlags) / sizeof(s_afFlags[0]); i++) {
        memset(&rep, 0, sizeof(rep));
        memset(&ctx, 0, sizeof(ctx));
        rep.ExceptionNum = XCPT_ACCESS_VIOLATION;
        rep.fHandlerFlags = s_afFlags[i];
        rep.cParameters = 2;
        CHECK_EQ(__libc_Back_exceptionHandler(&rep, &reg, &ctx, NULL), XCPT_CONTINUE_SEARCH);
    }
    /* Nothing was raised. */
    CHECK_EQ(g_cSegv, 0);
    signal(SIGSEGV, SIG_DFL);
}

/* ---- psignal --------------------------------------------------------------------- */
struct PsignalArgs {
    int iSig;
    const char *psz;
};
static void callPsignal(void *pv)
{
    struct PsignalArgs *p = (struct PsignalArgs *)pv;
    psignal(p->iSig, p->psz);
}

static void test_psignal(void)
{
    static const struct { int iSig; const char *psz, *pszWant; } s_a[] = {
        {70, "x", "x: Unknown signal no.70\n"},
        {SIGINT, "y", "y: Interrupt\n"},
        {SIGBREAK, NULL, "Ctrl-Break\n"},
        {-3, "", "Unknown signal no.-3\n"},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        char ach[256];
        struct PsignalArgs args = {s_a[i].iSig, s_a[i].psz};
        captureStderr(callPsignal, &args, ach, sizeof(ach));
        CHECK_STR(ach, s_a[i].pszWant);
    }
}

/* ---- credentials ----------------------------------------------------------------- */
static void test_ids(void)
{
    unsigned aGroups[4] = {5, 6};
    errno = 0;
    CHECK_EQ(getsid(getpid() + 1), -1);
    CHECK_EQ(errno, EACCES);
    CHECK(getsid(0) == getsid(getpid()));
    /* The login name: LOGNAME, else USER (at most 8 characters), else
       "root" for the superuser. */
    unsetenv("LOGNAME");
    setenv("USER", "ninechars", 1);
    CHECK(getlogin() == NULL);
    setenv("USER", "eight_ch", 1);
    CHECK_STR(getlogin(), "eight_ch");
    unsetenv("USER");
    CHECK_STR(getlogin(), "root");
    setenv("LOGNAME", "someone", 1);
    CHECK_STR(getlogin(), "someone");
    unsetenv("LOGNAME");
    /* getgroups with size 0 answers 0 even with a list set. */
    CHECK_EQ(setgroups(2, aGroups), 0);
    CHECK_EQ(getgroups(0, NULL), 0);
    aGroups[0] = aGroups[1] = 0;
    CHECK_EQ(getgroups(4, aGroups), 2);
    CHECK_EQ(aGroups[0], 5);
    CHECK_EQ(aGroups[1], 6);
    /* Only the superuser sets the list. */
    CHECK_EQ(seteuid(100), 0);
    errno = 0;
    CHECK_EQ(setgroups(1, aGroups), -1);
    CHECK_EQ(errno, EPERM);
    CHECK_EQ(seteuid(0), 0);
}

int main(void)
{
    int rc = childEnd();
    if (rc >= 0)
        return rc;
    test_ends();
    test_unwinding();
    test_psignal();
    test_ids();
    return test_done();
}
