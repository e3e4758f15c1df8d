/* Signals and semaphores: raise with a handler; kill, handler and reply
   between two processes (a child started with DosExecPgm here, with fork
   on the host); sem_post and sem_wait without contention; two threads
   handing a turn to each other over two semaphores.  Times are the best
   of three runs, in nanoseconds for the whole loop. */
#include <signal.h>
#include <semaphore.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "../bench.h"

/* Times four ways of signalling or handing over control, each as one loop whose total time is
   returned in nanoseconds. The platform section supplies the same five helpers twice, for starting
   and awaiting a thread or a child and for recognising the child, so the benchmarks below it are
   shared. The signal tests count deliveries in volatile globals that the handlers increment. best
   runs each benchmark three times and reports the smallest positive time, so 0 serves as the mark
   of a failed run. */
#define RAISES      200000
#define TRIPS       5000
#define SEMOPS      2000000
#define HANDOFFS    100000

#ifdef __ZARVO__
#include <os2.h>
/* The asm label fixes the exact symbol name, whatever prefix the compiler would add. */
int _beginthread(void (*pfn)(void *), void *pvStack, unsigned cbStack, void *pvArg) __asm__("_beginthread");
typedef int THREAD;
static THREAD thread_start(void (*pfn)(void *), void *pvArg)
{
    return _beginthread(pfn, NULL, 256 * 1024, pvArg);
}
static void thread_wait(THREAD t)
{
    TID tid = (TID)t;
    DosWaitThread(&tid, DCWW_WAIT);
}
/* The echo child: this program again, with the argument "echo". */
static int child_start(void (*pfnChild)(void))
{
    PTIB ptib;
    PPIB ppib;
    char szExe[260], achArgs[300], szFail[64];
    RESULTCODES res;
    unsigned i = 0, j = 0;
    (void)pfnChild;
    /* The module handle of the running process leads to the path of its own executable, which is
       then started again. */
    DosGetInfoBlocks(&ptib, &ppib);
    if (DosQueryModuleName(ppib->pib_hmte, sizeof(szExe), szExe))
        return -1;
    while (szExe[j])
        achArgs[i++] = szExe[j++];
    achArgs[i++] = '\0';
    /* DosExecPgm takes the program name, a NUL, then the arguments ended by two NULs. The literal
       has 6 bytes with its implicit terminator, so both are copied; at most 260 + 6 bytes of
       achArgs are used. */
    memcpy(achArgs + i, "echo\0", 6);
    if (DosExecPgm(szFail, sizeof(szFail), EXEC_ASYNCRESULT, achArgs, NULL, &res, szExe))
        return -1;
    /* With EXEC_ASYNCRESULT this field holds the child's process ID, not an exit code. */
    return (int)res.codeTerminate;
}
static void child_wait(int pid)
{
    RESULTCODES res;
    PID pidEnd;
    DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidEnd, (PID)pid);
}
static int is_child(int argc, char **argv)
{
    return argc > 1 && !strcmp(argv[1], "echo");
}
#else
#include <pthread.h>
#include <sys/wait.h>
typedef pthread_t THREAD;
static void *thread_trampoline(void *pv);
struct Start { void (*pfn)(void *); void *pv; };
/* Static, so it outlives thread_start while the new thread reads it. There is a single copy: a
   second thread must not be started before the first has read its entry. */
static struct Start g_start;
static THREAD thread_start(void (*pfn)(void *), void *pvArg)
{
    pthread_t t;
    g_start.pfn = pfn;
    g_start.pv = pvArg;
    pthread_create(&t, NULL, thread_trampoline, &g_start);
    return t;
}
static void *thread_trampoline(void *pv)
{
    struct Start *p = (struct Start *)pv;
    p->pfn(p->pv);
    return NULL;
}
static void thread_wait(THREAD t)
{
    pthread_join(t, NULL);
}
static int child_start(void (*pfnChild)(void))
{
    pid_t pid = fork();
    if (pid == 0) {
        pfnChild();
        _exit(0);
    }
    return (int)pid;
}
static void child_wait(int pid)
{
    waitpid(pid, NULL, 0);
}
static int is_child(int argc, char **argv)
{
    (void)argc, (void)argv;
    /* A forked child enters pfnChild directly and never comes through main. */
    return 0;
}
#endif

static volatile unsigned g_cRaised;

static void onRaise(int iSig)
{
    (void)iSig;
    g_cRaised++;
}

static double bench_raise(void)
{
    unsigned i;
    double t0;
    signal(SIGUSR1, onRaise);
    g_cRaised = 0;
    t0 = bench_now_ns();
    for (i = 0; i < RAISES; i++)
        raise(SIGUSR1);
    t0 = bench_now_ns() - t0;
    signal(SIGUSR1, SIG_DFL);
    /* raise returns only after the handler has run, so the count must be exact here; otherwise the
       run is discarded. */
    return g_cRaised == RAISES ? t0 : 0;
}

/* The child answers every SIGUSR1 with a SIGUSR2 to its parent and ends
   with SIGTERM. */
static void onPing(int iSig)
{
    (void)iSig;
    kill(getppid(), SIGUSR2);
}

static void echo_child(void)
{
    sigset_t set;
    signal(SIGUSR1, onPing);
    sigemptyset(&set);
    /* Tells the parent that the SIGUSR1 handler is in place; a ping sent earlier would end the
       child by the default action. */
    kill(getppid(), SIGUSR2);
    for (;;)
        sigsuspend(&set);
}

static volatile unsigned g_cPongs;

static void onPong(int iSig)
{
    (void)iSig;
    g_cPongs++;
}

static double bench_roundtrip(void)
{
    sigset_t setBlock, setWait;
    unsigned i;
    int pid;
    double t0;
    signal(SIGUSR2, onPong);
    sigemptyset(&setBlock);
    sigaddset(&setBlock, SIGUSR2);
    /* SIGUSR2 stays blocked except inside sigsuspend. Otherwise a reply arriving between the test
       of g_cPongs and the wait would be missed and the parent could sleep forever. Handler and
       mask are set before the child starts, since its first signal may come at once. */
    sigprocmask(SIG_BLOCK, &setBlock, &setWait);
    sigdelset(&setWait, SIGUSR2);
    g_cPongs = 0;
    pid = child_start(echo_child);
    if (pid <= 0)
        return 0;
    /* The first signal only reports readiness, which keeps the child's startup out of the time. */
    while (g_cPongs < 1)
        sigsuspend(&setWait);
    t0 = bench_now_ns();
    for (i = 1; i <= TRIPS; i++) {
        kill(pid, SIGUSR1);
        /* The ready signal counts as one, so trip i is complete at i + 1: for i = 1 the loop waits
           until the count is 2. Only one ping is outstanding at a time, because pending signals of
           the same number may merge. */
        while (g_cPongs <= i)
            sigsuspend(&setWait);
    }
    t0 = bench_now_ns() - t0;
    kill(pid, SIGTERM);
    child_wait(pid);
    /* Unblocked while onPong is still installed, so a pending SIGUSR2 could not meet the default
       action, which ends the process. */
    sigprocmask(SIG_UNBLOCK, &setBlock, NULL);
    signal(SIGUSR2, SIG_DFL);
    return t0;
}

static double bench_sem(void)
{
    sem_t sem;
    unsigned i;
    double t0;
    sem_init(&sem, 0, 0);
    t0 = bench_now_ns();
    for (i = 0; i < SEMOPS; i++) {
        /* Posting first raises the count to 1, so the wait takes it back to 0 without blocking. */
        sem_post(&sem);
        sem_wait(&sem);
    }
    t0 = bench_now_ns() - t0;
    sem_destroy(&sem);
    return t0;
}

static sem_t g_semPing, g_semPong;

static void handoffThread(void *pv)
{
    unsigned i;
    (void)pv;
    /* Must make as many turns as the loop in bench_handoff, or one side would wait forever. */
    for (i = 0; i < HANDOFFS; i++) {
        sem_wait(&g_semPing);
        sem_post(&g_semPong);
    }
}

static double bench_handoff(void)
{
    THREAD t;
    unsigned i;
    double t0;
    sem_init(&g_semPing, 0, 0);
    sem_init(&g_semPong, 0, 0);
    t = thread_start(handoffThread, NULL);
    t0 = bench_now_ns();
    for (i = 0; i < HANDOFFS; i++) {
        sem_post(&g_semPing);
        sem_wait(&g_semPong);
    }
    t0 = bench_now_ns() - t0;
    /* The thread may still be inside its last sem_post when the loop above ends, so it is joined
       before the semaphores are destroyed. */
    thread_wait(t);
    sem_destroy(&g_semPing);
    sem_destroy(&g_semPong);
    return t0;
}

static void best(const char *pszCase, double (*pfn)(void))
{
    double dBest = 0;
    int i;
    for (i = 0; i < 3; i++) {
        double d = pfn();
        /* dBest == 0 means no valid run yet; if all three fail, 0 is reported. */
        if (d > 0 && (dBest == 0 || d < dBest))
            dBest = d;
    }
    bench_report(pszCase, dBest);
}

int main(int argc, char **argv)
{
    /* Comes first so that a restarted copy only echoes and does not run the benchmarks itself. */
    if (is_child(argc, argv)) {
        echo_child();
        return 0;
    }
    best("raise", bench_raise);
    best("kill_roundtrip", bench_roundtrip);
    best("sem_uncontended", bench_sem);
    best("sem_handoff", bench_handoff);
    return 0;
}
