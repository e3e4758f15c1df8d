// The state of the wait machinery: the FIFO of collected statuses, the
// known children, the events, the start of the wait thread, and what other
// areas tell it (a child started, job-control reports, SIGCHLD ignored,
// the process ending, a fork child).
#include "wait_impl.h"
#include "sets.h"
#include <errno.h>
#include <sys/dosex.h>

namespace wt {

constexpr unsigned kcPreAlloced = 128;
constexpr unsigned kcFreeWanted = 128;
constexpr unsigned kcbThreadStack = 128 * 1024;

constinit _fmutex gmtxWait = {};
constinit PWAITINFO volatile gpWaitHead = nullptr;
constinit PWAITINFO volatile gpWaitTail = nullptr;
constinit PWAITINFO gpWaitFree = nullptr;
constinit unsigned gcWaitFree = 0;
constinit PWAITCHILD gpChildrenHead = nullptr;
constinit PWAITCHILD gpChildrenFree = nullptr;
constinit volatile unsigned gcChildren = 0, gcBirths = 0, gcDeaths = 0;
constinit volatile unsigned gfNoWaitStatus = 0;
constinit volatile HEV ghevWait = 0;
constinit volatile HEV ghevBirth = 0;
constinit volatile TID gtidThread = 0;
constinit volatile unsigned gfTerminate = 0;

namespace {

constinit WAITINFO gaWaitPreAlloced[kcPreAlloced] = {};
constinit unsigned giWaitPreAlloced = 0;

// Children the wait thread collected before their spawn told it of them
// (a child that ended at once): their spawn, which follows within
// moments, must not list them again.  Older entries are children the
// program started itself, whose numbers may come round again.
constexpr unsigned kcEarly = 32;
constexpr unsigned kmsEarly = 5000;
struct Early {
    int      pid;
    unsigned msAt;
};
constinit Early gaEarly[kcEarly] = {};
constinit unsigned giEarly = 0;

// Children of a failed fork(): no caller knows their pids, so their ends
// are collected without a status or SIGCHLD.
constexpr unsigned kcForgotten = 8;
constinit int gapidForgotten[kcForgotten] = {};

class WaitLock {
public:
    WaitLock() { _fmutex_request(&gmtxWait, _FMR_IGNINT); }
    ~WaitLock() { _fmutex_release(&gmtxWait); }
    WaitLock(const WaitLock &) = delete;
    WaitLock &operator=(const WaitLock &) = delete;
};

PWAITINFO takeFreeLocked()
{
    if (PWAITINFO p = gpWaitFree) {
        gpWaitFree = p->pNext;
        gcWaitFree--;
        return p;
    }
    if (giWaitPreAlloced < kcPreAlloced)
        return &gaWaitPreAlloced[giWaitPreAlloced++];
    return nullptr;
}

void decrementChildren()
{
    unsigned c = gcChildren;
    while (c && !__atomic_compare_exchange_n(&gcChildren, &c, c - 1, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
    }
}

void waitInit()
{
    if (_fmutex_create2(&gmtxWait, _FMC_MUST_COMPLETE, "b_processWait.c: gmtxWait"))
        _std_abort();
    HEV hev = 0;
    if (DosCreateEventSemEx(nullptr, &hev, 0, TRUE) != NO_ERROR)
        _std_abort();
    ghevWait = hev;
    hev = 0;
    if (DosCreateEventSemEx(nullptr, &hev, 0, FALSE) != NO_ERROR)
        _std_abort();
    ghevBirth = hev;
}

// A fork child has no children yet: everything goes back to the free lists.
int processWaitForkChildHook(__libc_ForkHandle *, int enmOperation)
{
    if (enmOperation != __LIBC_FORK_OP_FORK_CHILD)
        return 0;
    while (PWAITINFO p = gpWaitHead) {
        gpWaitHead = p->pNext;
        p->pNext = gpWaitFree;
        gpWaitFree = p;
        gcWaitFree++;
    }
    gpWaitTail = nullptr;
    while (PWAITCHILD p = gpChildrenHead) {
        gpChildrenHead = p->pNext;
        p->pNext = gpChildrenFree;
        gpChildrenFree = p;
    }
    gcChildren = gcBirths = gcDeaths = 0;
    gtidThread = 0;
    gfTerminate = 0;
    giEarly = 0;
    for (Early &e : gaEarly)
        e = Early{};
    return 0;
}

}  // namespace

PWAITINFO allocLocked(bool fHeap)
{
    // The pool stays for reports that cannot allocate (the job-control ones
    // arrive inside signal handling): the free list is topped up first.
    if (fHeap)
        while (gcWaitFree < kcFreeWanted) {
            _fmutex_release(&gmtxWait);
            PWAITINFO p = static_cast<PWAITINFO>(_hmalloc(sizeof(WAITINFO)));
            _fmutex_request(&gmtxWait, _FMR_IGNINT);
            if (!p)
                break;
            p->pNext = gpWaitFree;
            gpWaitFree = p;
            gcWaitFree++;
        }
    return takeFreeLocked();
}

void linkTailLocked(PWAITINFO p)
{
    p->pNext = nullptr;
    p->pPrev = gpWaitTail;
    if (gpWaitTail)
        gpWaitTail->pNext = p;
    else
        gpWaitHead = p;
    gpWaitTail = p;
}

void childEndedLocked(int pid)
{
    for (PWAITCHILD *pp = &gpChildrenHead; *pp; pp = &(*pp)->pNext)
        if ((*pp)->pid == pid) {
            PWAITCHILD p = *pp;
            *pp = p->pNext;
            p->pNext = gpChildrenFree;
            gpChildrenFree = p;
            decrementChildren();
            return;
        }
    gaEarly[giEarly++ % kcEarly] = Early{pid, sig::msNow()};
}

__LIBC_CRTINIT1(waitInit, 60);
__LIBC_FORK_CHILD1(processWaitForkChildHook, 0xF0010000);

bool forgottenLocked(int pid)
{
    for (int &pidForgotten : gapidForgotten)
        if (pidForgotten == pid) {
            pidForgotten = 0;
            return true;
        }
    return false;
}

}  // namespace wt

using namespace wt;

extern "C" {

void __libc_back_processWaitForget(int pid)
{
    WaitLock lock;
    for (int &pidForgotten : gapidForgotten)
        if (!pidForgotten) {
            pidForgotten = pid;
            return;
        }
}

void __libc_back_processWaitRemember(int pid)
{
    WaitLock lock;
    forgottenLocked(pid);
}

void __libc_back_processWaitNotifyExec(int pid)
{
    PWAITCHILD pChild = nullptr;
    {
        WaitLock lock;
        for (Early &e : gaEarly)
            if (e.pid == pid && sig::msNow() - e.msAt < kmsEarly) {
                // Collected already: it is no child any more.
                e = Early{};
                __atomic_add_fetch(&gcBirths, 1, __ATOMIC_SEQ_CST);
                return;
            }
        if ((pChild = gpChildrenFree) != nullptr)
            gpChildrenFree = pChild->pNext;
    }
    if (!pChild && !(pChild = static_cast<PWAITCHILD>(_hmalloc(sizeof(WAITCHILD)))))
        _std_abort();
    WaitLock lock;
    pChild->pid = pid;
    pChild->pNext = gpChildrenHead;
    gpChildrenHead = pChild;
    __atomic_add_fetch(&gcChildren, 1, __ATOMIC_SEQ_CST);
    __atomic_add_fetch(&gcBirths, 1, __ATOMIC_SEQ_CST);
    if (ghevBirth)
        DosPostEventSem(ghevBirth);
    if (!gtidThread) {
        gfTerminate = 0;
        int tid = __libc_back_threadCreate(waitThread, kcbThreadStack, nullptr, 1);
        if (tid < 0) {
            _fmutex_release(&gmtxWait);
            _std_abort();
        }
        gtidThread = TID(tid);
    }
}

int __libc_back_processWaitNotifyAlreadyStarted(void)
{
    return gtidThread != 0;
}

void __libc_back_processWaitNotifyNoWait(int fNoWait)
{
    __atomic_exchange_n(&gfNoWaitStatus, fNoWait ? 1u : 0u, __ATOMIC_SEQ_CST);
}

// A job-control report (stopped, continued), from signal handling: no heap.
void __libc_back_processWaitNotifyChild(const siginfo_t *pSigInfo)
{
    WaitLock lock;
    PWAITINFO p = allocLocked(false);
    if (!p)
        return;
    p->pid = pSigInfo->si_pid;
    p->pgrp = pSigInfo->si_pgrp;
    p->uCode = unsigned(pSigInfo->si_code);
    p->uStatus = unsigned(pSigInfo->si_status);
    p->uTimestamp = pSigInfo->si_timestamp;
    p->uid = pSigInfo->si_uid;
    linkTailLocked(p);
    if (ghevWait)
        DosPostEventSem(ghevWait);
}

void __libc_back_processWaitNotifyTerm(void)
{
    __atomic_exchange_n(&gfTerminate, 1u, __ATOMIC_SEQ_CST);
    if (TID tid = gtidThread) {
        DosKillThread(tid);
        gtidThread = 0;
    }
    if (HEV hev = __atomic_exchange_n(&ghevBirth, HEV(0), __ATOMIC_SEQ_CST)) {
        DosPostEventSem(hev);
        DosCloseEventSemEx(hev);
    }
    if (HEV hev = __atomic_exchange_n(&ghevWait, HEV(0), __ATOMIC_SEQ_CST)) {
        DosPostEventSem(hev);
        DosCloseEventSemEx(hev);
    }
}

}  // extern "C"
