/* Signals within a process where POSIX fixes the outcome, built against
   this library and against the host's C library, whose outputs must agree:
   delivery before sigprocmask returns, real-time instances in order with
   their values and the lowest real-time signal first, coalescing of a
   standard signal, the handler's mask, SA_RESETHAND and SA_NODEFER,
   sigsuspend, sigwait and sigtimedwait, sigpending, and a signal raised
   inside its own handler.  Signal numbers differ between the two
   libraries, so real-time signals are printed relative to SIGRTMIN. */
#include <errno.h>
#include <signal.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include "compare.h"

static void line(const char *pszLabel, long long ll)
{
    out_str(pszLabel);
    out_str(" ");
    out_int(ll);
    out_nl();
}

static volatile int g_aiSeen[32], g_cSeen;
static volatile int g_fOwnBlocked, g_fOtherBlocked;

static int rel(int iSig)
{
    return iSig >= SIGRTMIN ? 100 + iSig - SIGRTMIN : iSig == SIGUSR1 ? 1 : iSig == SIGUSR2 ? 2 : -iSig;
}

static void onRecord(int iSig)
{
    if (g_cSeen < 32)
        g_aiSeen[g_cSeen] = rel(iSig);
    g_cSeen++;
}

static void onValue(int iSig, siginfo_t *pInfo, void *pv)
{
    (void)pv;
    if (g_cSeen < 32)
        g_aiSeen[g_cSeen] = rel(iSig) * 1000 + pInfo->si_value.sival_int;
    g_cSeen++;
}

static void onMask(int iSig)
{
    sigset_t set;
    sigprocmask(SIG_BLOCK, NULL, &set);
    g_fOwnBlocked = sigismember(&set, iSig);
    g_fOtherBlocked = sigismember(&set, SIGUSR2);
    onRecord(iSig);
}

static volatile int g_cNested;
static void onNested(int iSig)
{
    if (g_cNested++ == 0) {
        raise(iSig);
        /* Not yet: the signal is blocked while its handler runs. */
        line("raised inside its handler, count", g_cNested);
    }
}

static void install(int iSig, void (*pfn)(int), int fFlags, int iMaskSig)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = pfn;
    sa.sa_flags = fFlags;
    sigemptyset(&sa.sa_mask);
    if (iMaskSig)
        sigaddset(&sa.sa_mask, iMaskSig);
    sigaction(iSig, &sa, NULL);
}

static void installInfo(int iSig)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_sigaction = onValue;
    sa.sa_flags = SA_SIGINFO;
    /* Handlers run one after the other: a host delivers the next signal
       inside the running handler unless the mask holds it back. */
    sigfillset(&sa.sa_mask);
    sigaction(iSig, &sa, NULL);
}

static void mask(int iHow, int iSig1, int iSig2)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, iSig1);
    if (iSig2)
        sigaddset(&set, iSig2);
    sigprocmask(iHow, &set, NULL);
}

static void printSeen(const char *pszWhat)
{
    int i;
    out_str(pszWhat);
    out_str(":");
    for (i = 0; i < g_cSeen && i < 32; i++) {
        out_str(" ");
        out_int(g_aiSeen[i]);
    }
    out_nl();
    g_cSeen = 0;
}

static void queue(int iSig, int iValue)
{
    union sigval val;
    val.sival_int = iValue;
    if (sigqueue(getpid(), iSig, val) != 0)
        line("sigqueue failed, errno", errno);
}

int main(void)
{
    sigset_t set;
    int i;

    /* Unblocking delivers before sigprocmask returns; a standard signal
       raised twice while blocked is delivered once. */
    install(SIGUSR1, onRecord, 0, 0);
    mask(SIG_BLOCK, SIGUSR1, 0);
    raise(SIGUSR1);
    raise(SIGUSR1);
    line("delivered while blocked", g_cSeen);
    sigpending(&set);
    line("pending while blocked", sigismember(&set, SIGUSR1));
    mask(SIG_UNBLOCK, SIGUSR1, 0);
    line("delivered by the unblocking call", g_cSeen);
    sigpending(&set);
    line("pending afterwards", sigismember(&set, SIGUSR1));
    g_cSeen = 0;

    /* Real-time instances: each with its value, in the order sent; the
       lowest real-time signal first. */
    installInfo(SIGRTMIN + 1);
    installInfo(SIGRTMIN + 3);
    mask(SIG_BLOCK, SIGRTMIN + 1, SIGRTMIN + 3);
    for (i = 1; i <= 4; i++)
        queue(SIGRTMIN + 3, i);
    for (i = 5; i <= 6; i++)
        queue(SIGRTMIN + 1, i);
    mask(SIG_UNBLOCK, SIGRTMIN + 1, SIGRTMIN + 3);
    printSeen("real-time order");

    /* The handler's mask: its own signal and sa_mask, then the old mask back. */
    install(SIGUSR1, onMask, 0, SIGUSR2);
    raise(SIGUSR1);
    line("own signal blocked in the handler", g_fOwnBlocked);
    line("sa_mask blocked in the handler", g_fOtherBlocked);
    sigprocmask(SIG_BLOCK, NULL, &set);
    line("blocked after the handler", sigismember(&set, SIGUSR1) + sigismember(&set, SIGUSR2));
    install(SIGUSR1, onMask, SA_NODEFER, 0);
    raise(SIGUSR1);
    line("own signal blocked with SA_NODEFER", g_fOwnBlocked);
    g_cSeen = 0;

    /* SA_RESETHAND: the handler runs once, then the default is back. */
    install(SIGUSR2, onRecord, SA_RESETHAND, 0);
    raise(SIGUSR2);
    {
        struct sigaction sa;
        sigaction(SIGUSR2, NULL, &sa);
        line("handler calls", g_cSeen);
        line("default after SA_RESETHAND", sa.sa_handler == SIG_DFL);
    }
    g_cSeen = 0;

    /* A signal raised in its own handler waits until the handler returns. */
    install(SIGUSR1, onNested, 0, 0);
    raise(SIGUSR1);
    line("handler calls after the nested raise", g_cNested);

    /* sigsuspend: returns -1 with EINTR after the handler, mask restored. */
    install(SIGUSR1, onRecord, 0, 0);
    mask(SIG_BLOCK, SIGUSR1, 0);
    raise(SIGUSR1);
    sigemptyset(&set);
    errno = 0;
    i = sigsuspend(&set);
    line("sigsuspend result", i);
    line("sigsuspend errno is EINTR", errno == EINTR);
    line("handler calls in sigsuspend", g_cSeen);
    sigprocmask(SIG_BLOCK, NULL, &set);
    line("mask restored after sigsuspend", sigismember(&set, SIGUSR1));
    g_cSeen = 0;

    /* sigwait takes a blocked pending signal without its handler. */
    raise(SIGUSR1);
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    {
        int iSig = 0;
        line("sigwait result", sigwait(&set, &iSig));
        line("sigwait took the signal", iSig == SIGUSR1);
        line("handler calls in sigwait", g_cSeen);
    }
    {
        struct timespec ts = {0, 0};
        siginfo_t info;
        errno = 0;
        line("sigtimedwait without a signal", sigtimedwait(&set, &info, &ts));
        line("sigtimedwait errno is EAGAIN", errno == EAGAIN);
        queue(SIGUSR1, 42);
        line("sigtimedwait with a queued signal", sigtimedwait(&set, &info, &ts) == SIGUSR1);
        line("its value", info.si_value.sival_int);
        line("its code is SI_QUEUE", info.si_code == SI_QUEUE);
    }
    sigpending(&set);
    line("pending after the waits", sigismember(&set, SIGUSR1));
    mask(SIG_UNBLOCK, SIGUSR1, 0);
    line("handler calls at the end", g_cSeen);
    return 0;
}
