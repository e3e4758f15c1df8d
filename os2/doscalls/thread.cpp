// Threads: creation, ending, waiting, suspension, the poke.
//
// Every OS/2 thread is a host thread running on a stack object of the
// process's own memory below 512 MB, with its block (TIB, TIB2, FS) from
// tib.cpp.  A thread that ends gives its tid back at once; its block and
// stack are freed once the host thread is gone (joined), by whichever
// thread next creates or ends a thread.
#include "system.h"
#include "../common/mutex_guard.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace layer {

namespace {

// Room at the top of each stack object for the host's thread descriptor
// and static TLS, which the host places in the stack it is given.
constexpr size_t kHostReserve = 64 * 1024;
constexpr ULONG kMaxStack = 256u * 1024 * 1024;

pthread_mutex_t g_mtxEnd = PTHREAD_MUTEX_INITIALIZER;
LayerThread *g_pReap;                       // ended threads not freed yet
volatile uint32_t g_uEndSeq;                // futex word: one more thread ended
constexpr unsigned kEndRing = 64;
ULONG g_atidEnded[kEndRing];                // tid of end number n at n % kEndRing

volatile uint32_t g_cWalks;                 // threadForEach calls running

// Frees the ended threads whose host threads are gone (not while a walk
// over the threads runs: it may still be looking at one).
void reap()
{
    LayerThread *pDone = nullptr;
    {
        MutexGuard guard(&g_mtxEnd);
        if (__atomic_load_n(&g_cWalks, __ATOMIC_SEQ_CST))
            return;
        for (LayerThread **pp = &g_pReap; *pp;) {
            LayerThread *p = *pp;
            if (pthread_tryjoin_np(p->hThread, nullptr) == 0) {
                *pp = p->pReapNext;
                p->pReapNext = pDone;
                pDone = p;
            } else
                pp = &p->pReapNext;
        }
    }
    while (pDone) {
        LayerThread *p = pDone;
        pDone = p->pReapNext;
        DosFreeMem(p->pvStack);
        threadFree(p);
    }
}

void threadEnd(LayerThread *pThrd)
{
    // Nothing asynchronous reaches the thread on its way out.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    pThrd->fState = kThreadEnded;
    ULONG tid = pThrd->tid;
    semThreadEnded(tid);
    procThreadEnded(tid);
    threadRetire(pThrd);
    {
        MutexGuard guard(&g_mtxEnd);
        g_atidEnded[g_uEndSeq % kEndRing] = tid;
        __atomic_add_fetch(&g_uEndSeq, 1, __ATOMIC_RELEASE);
        pThrd->pReapNext = g_pReap;
        g_pReap = pThrd;
    }
    __atomic_add_fetch(&pThrd->uExitSeq, 1, __ATOMIC_RELEASE);
    futexWake(&pThrd->uExitSeq, INT_MAX, false);
    futexWake(&g_uEndSeq, INT_MAX, false);
    futexWake(threadTidGen(tid), INT_MAX, false);
}

void waitWhileSuspended(LayerThread *pThrd)
{
    for (;;) {
        uint32_t c = __atomic_load_n(&pThrd->cSuspend, __ATOMIC_ACQUIRE);
        if (!c)
            return;
        futexWait(&pThrd->cSuspend, c, -1, false);
    }
}

// The thread sits suspended here, counted as stopped for DosSuspendThread
// (which returns once it sees that).
void stopWhileSuspended(LayerThread *pThrd)
{
    __atomic_store_n(&pThrd->fStopped, 1, __ATOMIC_RELEASE);
    futexWake(&pThrd->fStopped, INT_MAX, false);
    waitWhileSuspended(pThrd);
    __atomic_store_n(&pThrd->fStopped, 0, __ATOMIC_RELEASE);
}

void *threadStart(void *pv)
{
    LayerThread *pThrd = static_cast<LayerThread *>(pv);
    threadAdopt(pThrd);
    priorityThreadStart(pThrd);
    procThreadStarted(pThrd->tid);
    // Created suspended, or suspended while its signals are still blocked
    // here: its suspension signal cannot reach it before it is resumed.
    stopWhileSuspended(pThrd);
    pthread_sigmask(SIG_SETMASK, &pThrd->maskStart, nullptr);
    if (sigsetjmp(pThrd->jbExit, 1) == 0) {
        // The thread's return value is its exit code, as with DosExit.
        ULONG (*pfn)(ULONG) = reinterpret_cast<ULONG (*)(ULONG)>(reinterpret_cast<void *>(pThrd->pfnStart));
        pThrd->ulExitCode = pfn(pThrd->ulParam);
    }
    threadEnd(pThrd);
    return nullptr;
}

// DosSuspendThread's signal: the thread stops here until resumed.
void onSuspend(int, siginfo_t *, void *)
{
    if (!haveSelf())
        return;
    LayerThread *pThrd = self();
    int iErrno = errno;
    stopWhileSuspended(pThrd);
    errno = iErrno;
}

// A live thread of the process other than the caller, or NULL.
LayerThread *otherThread(TID tid)
{
    LayerThread *pThrd = threadByTid(tid);
    if (!pThrd || (haveSelf() && pThrd == self()))
        return nullptr;
    return pThrd;
}

ULONG callerTid()
{
    return haveSelf() ? self()->tid : 0;
}

}  // namespace

void threadForEach(void (*pfn)(LayerThread *, void *), void *pv)
{
    // A block retired before the count went up is out of the table; one
    // retired later is not freed before the count goes down.
    __atomic_add_fetch(&g_cWalks, 1, __ATOMIC_SEQ_CST);
    for (ULONG tid = 1; tid < kMaxThreads; tid++)
        if (LayerThread *pThrd = threadByTid(tid))
            pfn(pThrd, pv);
    __atomic_sub_fetch(&g_cWalks, 1, __ATOMIC_SEQ_CST);
}

void threadSignalsInit()
{
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    // A suspension is invisible to the thread: its system calls restart,
    // and a poke waits until it runs again.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, kSigPoke);
    sigaddset(&sa.sa_mask, kSigSuspend);
    sigaddset(&sa.sa_mask, SIGINT);
    sa.sa_sigaction = onSuspend;
    sigaction(kSigSuspend, &sa, nullptr);
}

}  // namespace layer

using namespace layer;

extern "C" {

APIRET APIENTRY DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG param, ULONG flag, ULONG cbStack)
{
    if (!ptid || !pfn || (flag & ~ULONG(CREATE_SUSPENDED | STACK_COMMITTED)) || !cbStack)
        return ERROR_INVALID_PARAMETER;
    if (cbStack > kMaxStack)
        return ERROR_NOT_ENOUGH_MEMORY;
    reap();
    // Sparse and committed stacks are both committed here: the host backs
    // committed pages only when touched, which is what sparse stacks give.
    size_t cbObj = ((size_t(cbStack) + kPage - 1) & ~(kPage - 1)) + kHostReserve;
    void *pvStack = nullptr;
    if (DosAllocMem(&pvStack, ULONG(cbObj), PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR)
        return ERROR_NOT_ENOUGH_MEMORY;
    LayerThread *pThrd = threadAlloc();
    if (!pThrd) {
        DosFreeMem(pvStack);
        return ERROR_MAX_THRDS_REACHED;
    }
    TID tid = pThrd->tid;
    pThrd->pvStack = pvStack;
    pThrd->cbStack = cbObj;
    pThrd->tib.tib_pstack = pvStack;
    pThrd->tib.tib_pstacklimit = static_cast<char *>(pvStack) + cbObj;
    pThrd->pfnStart = pfn;
    pThrd->ulParam = param;
    pThrd->cSuspend = (flag & CREATE_SUSPENDED) ? 1 : 0;
    if (haveSelf())
        pThrd->tib2.tib2_ulpri = self()->tib2.tib2_ulpri;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int rc = pthread_attr_setstack(&attr, pvStack, cbObj);
    // The new thread starts with every signal blocked until its FS is its
    // own: until then it would find its creator's block.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &pThrd->maskStart);
    if (rc == 0)
        rc = pthread_create(&pThrd->hThread, &attr, threadStart, pThrd);
    pthread_sigmask(SIG_SETMASK, &pThrd->maskStart, nullptr);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        threadFree(pThrd);
        DosFreeMem(pvStack);
        return rc == EAGAIN ? ERROR_MAX_THRDS_REACHED : ERROR_NOT_ENOUGH_MEMORY;
    }
    // Its host id before it first runs, for a priority given meanwhile: a
    // thread's CPU-time clock id holds it (the host's encoding, ~tid << 3).
    clockid_t clk;
    if (pthread_getcpuclockid(pThrd->hThread, &clk) == 0)
        __atomic_store_n(&pThrd->linuxTidMade, pid_t(~(clk >> 3)), __ATOMIC_SEQ_CST);
    *ptid = tid;
    return NO_ERROR;
}

APIRET APIENTRY DosWaitThread(PTID ptid, ULONG option)
{
    if (!ptid || (option != DCWW_WAIT && option != DCWW_NOWAIT))
        return ERROR_INVALID_PARAMETER;
    TID tid = *ptid;
    if (tid >= kMaxThreads)
        return ERROR_INVALID_THREADID;
    if (tid) {
        volatile uint32_t *puGen = threadTidGen(tid);
        uint32_t uGen = __atomic_load_n(puGen, __ATOMIC_ACQUIRE);
        // A thread on its way out still holds its tid until its end is
        // counted; waiting for it then returns once the tid is free.
        if (!otherThread(tid) && !threadEnding(tid))
            return ERROR_INVALID_THREADID;
        for (;;) {
            if (__atomic_load_n(puGen, __ATOMIC_ACQUIRE) != uGen)
                break;
            if (option == DCWW_NOWAIT)
                return ERROR_THREAD_NOT_TERMINATED;
            APIRET rc = waitOn(puGen, uGen, SEM_INDEFINITE_WAIT, false);
            if (rc == ERROR_INTERRUPT)
                return rc;
        }
        reap();
        return NO_ERROR;
    }
    // Any thread: the first to end from now on.
    uint32_t uSeq = __atomic_load_n(&g_uEndSeq, __ATOMIC_ACQUIRE);
    bool fOthers = false;
    for (TID t = 1; t < kMaxThreads && !fOthers; t++)
        fOthers = otherThread(t) != nullptr;
    for (;;) {
        if (__atomic_load_n(&g_uEndSeq, __ATOMIC_ACQUIRE) != uSeq)
            break;
        if (!fOthers)
            return ERROR_INVALID_THREADID;
        if (option == DCWW_NOWAIT)
            return ERROR_THREAD_NOT_TERMINATED;
        APIRET rc = waitOn(&g_uEndSeq, uSeq, SEM_INDEFINITE_WAIT, false);
        if (rc == ERROR_INTERRUPT)
            return rc;
    }
    {
        MutexGuard guard(&g_mtxEnd);
        *ptid = g_atidEnded[uSeq % kEndRing];
    }
    reap();
    return NO_ERROR;
}

APIRET APIENTRY DosSuspendThread(TID tid)
{
    LayerThread *pThrd = otherThread(tid);
    if (!pThrd)
        return ERROR_INVALID_THREADID;
    if (__atomic_fetch_add(&pThrd->cSuspend, 1, __ATOMIC_ACQ_REL) != 0)
        return NO_ERROR;                    // stopped already
    if (pThrd->fState != kThreadRunning)
        return NO_ERROR;                    // stops before its first instruction
    syscall(SYS_tgkill, g_proc.linuxPid, pThrd->linuxTid, kSigSuspend);
    // Returns once the thread has stopped (or ended meanwhile).
    while (!__atomic_load_n(&pThrd->fStopped, __ATOMIC_ACQUIRE) && pThrd->fState == kThreadRunning
           && __atomic_load_n(&pThrd->cSuspend, __ATOMIC_ACQUIRE))
        futexWait(&pThrd->fStopped, 0, 10 * 1000000ll, false);
    return NO_ERROR;
}

APIRET APIENTRY DosResumeThread(TID tid)
{
    LayerThread *pThrd = otherThread(tid);
    if (!pThrd)
        return ERROR_INVALID_THREADID;
    uint32_t c = __atomic_load_n(&pThrd->cSuspend, __ATOMIC_ACQUIRE);
    do {
        if (!c)
            return ERROR_NOT_FROZEN;
    } while (!__atomic_compare_exchange_n(&pThrd->cSuspend, &c, c - 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE));
    if (c == 1)
        futexWake(&pThrd->cSuspend, INT_MAX, false);
    return NO_ERROR;
}

APIRET APIENTRY DosKillThread(TID tid)
{
    LayerThread *pThrd = otherThread(tid);
    if (!pThrd)
        return ERROR_INVALID_THREADID;
    // A poke that reaches a thread inside a must-complete section is lost;
    // the call still succeeds.
    if (pThrd->cMustComplete)
        return NO_ERROR;
    pThrd->tidPoker = callerTid();
    __atomic_store_n(&pThrd->fPokeReq, 1, __ATOMIC_RELEASE);
    syscall(SYS_tgkill, g_proc.linuxPid, pThrd->linuxTid, kSigPoke);
    return NO_ERROR;
}

}  // extern "C"
