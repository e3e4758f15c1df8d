/* Signals for another thread of the process, reached by a poke: pokes that
   land while the thread holds a lock of the runtime inside a must-complete
   section (lost there, and delivered when the lock is let go), and a
   sleeper woken by signals raised just as it goes to sleep.  Every signal
   must be handled within 10 s of being raised; none may wait for some
   later signal activity. */
#include "harness.h"
#include <os2.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#define ROUNDS 300

static volatile int g_cHandled, g_fStop;

static void onUsr1(int iSig)
{
    (void)iSig;
    g_cHandled++;
}

static ULONG msNow(void)
{
    ULONG ul = 0;
    DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &ul, sizeof(ul));
    return ul;
}

static void unblockUsr1(void)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    sigprocmask(SIG_UNBLOCK, &set, NULL);
}

/* The target holds the shared process manager's mutex most of the time
   (each getuid takes it), a signal-safe mutex (sigprocmask takes the
   signal mutex), or nothing (a sleeper in sigsuspend). */
static void holdManager(void *pv)
{
    (void)pv;
    unblockUsr1();
    while (!g_fStop)
        getuid();
}

static void holdSignalMutex(void *pv)
{
    sigset_t set;
    (void)pv;
    unblockUsr1();
    sigemptyset(&set);
    while (!g_fStop)
        sigprocmask(SIG_BLOCK, &set, NULL);
}

static void sleeper(void *pv)
{
    sigset_t set;
    (void)pv;
    unblockUsr1();
    sigemptyset(&set);
    while (!g_fStop)
        sigsuspend(&set);
}

/* Raises SIGUSR1 (blocked here, so the target thread takes it) round by
   round; the result is the number of rounds whose signal was handled. */
static int rounds(void (*pfnTarget)(void *))
{
    int tid, i;
    g_cHandled = 0;
    g_fStop = 0;
    tid = _beginthread(pfnTarget, NULL, 65536, NULL);
    if (tid <= 0)
        return -1;
    DosSleep(10);
    for (i = 0; i < ROUNDS; i++) {
        ULONG ms = msNow();
        kill(getpid(), SIGUSR1);
        while (g_cHandled <= i && msNow() - ms < 10000)
            DosSleep(0);
        if (g_cHandled <= i)
            break;
    }
    g_fStop = 1;
    /* A sleeper ends its sleep with one more signal. */
    kill(getpid(), SIGUSR1);
    {
        TID t = (TID)tid;
        while (DosWaitThread(&t, DCWW_WAIT) == ERROR_INTERRUPT)
            ;
    }
    return i;
}

int main(void)
{
    static const struct { const char *pszWhat; void (*pfn)(void *); } s_a[] = {
        {"the manager's mutex", holdManager},
        {"the signal mutex", holdSignalMutex},
        {"a sleeper", sleeper},
    };
    sigset_t set;
    unsigned i;
    signal(SIGUSR1, onUsr1);
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    sigprocmask(SIG_BLOCK, &set, NULL);
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++)
        if (!CHECK_EQ(rounds(s_a[i].pfn), ROUNDS)) {
            test_write("    with a target thread holding ");
            test_write(s_a[i].pszWhat);
            test_write("\n");
        }
    return test_done();
}
