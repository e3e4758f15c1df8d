// The signal area: what its files share.
//
// All state here is changed under gmtxSignals (a signal-safe mutex), except
// fSigBeingPoked (atomic exchange) and ulSigLastTS (a plain store).
#pragma once

#include "libc.h"
#include "thread.h"
#include "spm.h"
#include <signal.h>
#include <semaphore.h>
#include <sys/time.h>

extern "C" {

// ---- Signal-safe semaphores -------------------------------------------------
typedef struct __libc_safesemmtx {
    volatile HMTX hmtx;             // 0 when not created
    unsigned      fShared;
} __LIBC_SAFESEMMTX, *__LIBC_PSAFESEMMTX;

typedef struct __libc_safesemev {
    HEV                 hev;
    volatile unsigned   cWaiters;
    __LIBC_PSAFESEMMTX  pmtx;
    unsigned            fShared;
} __LIBC_SAFESEMEV, *__LIBC_PSAFESEMEV;

int __libc_Back_safesemMtxCreate(__LIBC_PSAFESEMMTX pmtx, int fShared);
int __libc_Back_safesemMtxOpen(__LIBC_PSAFESEMMTX pmtx);
int __libc_Back_safesemMtxClose(__LIBC_PSAFESEMMTX pmtx);
int __libc_Back_safesemMtxLock(__LIBC_PSAFESEMMTX pmtx);
int __libc_Back_safesemMtxUnlock(__LIBC_PSAFESEMMTX pmtx);
int __libc_Back_safesemEvCreate(__LIBC_PSAFESEMEV pev, __LIBC_PSAFESEMMTX pmtx, int fShared);
int __libc_Back_safesemEvOpen(__LIBC_PSAFESEMEV pev);
int __libc_Back_safesemEvClose(__LIBC_PSAFESEMEV pev);
int __libc_Back_safesemEvSleep(__LIBC_PSAFESEMEV pev, void (*pfnComplete)(void *pvUser), void *pvUser);
int __libc_Back_safesemEvWakeup(__LIBC_PSAFESEMEV pev);

// ---- The thread's sigwait and sigsuspend records (on its stack) --------------
struct __libc_thread_sigwait {
    volatile int fDone;
    sigset_t     SigSetWait;
    siginfo_t    SigInfo;
};
struct __libc_thread_sigsuspend {
    volatile int fDone;
};

// ---- Model -------------------------------------------------------------------
enum SignalHowFree { enmHowFree_PreAllocFree = 0, enmHowFree_HeapFree = 1, enmHowFree_Temporary = 2 };

typedef struct SignalQueued {
    struct SignalQueued *pNext;
    struct SignalQueued *pPrev;
    int                  enmHowFree;
    siginfo_t            SigInfo;
} SIGQUEUED, *PSIGQUEUED;

// Properties of each signal.
#define SPP_CONTINUE        0x0001
#define SPP_MASK            0x00f0
#define SPP_IGNORE          0x0000
#define SPP_TERM            0x0010
#define SPP_ABORT           0x0020
#define SPP_STOP            0x0030
#define SPP_STOP_TTY        0x0040
#define SPP_CONT            0x0050
#define SPP_TERM2           0x0070
#define SPP_ABORT2          0x0080
#define SPP_NOCATCH         0x0100
#define SPP_NOIGNORE        0x0200
#define SPP_ANYTHRD         0x0400
#define SPP_THREAD1         0x0800
#define SPP_QUEUED          0x1000
#define SPP_NORESET         0x2000

// Flags of __libc_Back_signalRaise.
#define __LIBC_BSRF_THREAD      0x01
#define __LIBC_BSRF_EXTERNAL    0x02
#define __LIBC_BSRF_HARDWARE    0x04
#define __LIBC_BSRF_QUEUED      0x08
// The raise passed an exception on: nothing was raised.
#define __LIBC_BSRR_PASSITON    0x20

#define SI_FLAGS_QUEUED         __SIGINFO_FLAGS_QUEUED
#define SI_FLAGS_CHILD          __SIGINFO_FLAGS_CHILD
#define SI_FLAGS_WAIT           __SIGINFO_FLAGS_WAIT

extern const unsigned short gafSignalProperties[64];
extern const char gaszSignalNames[64][12];
extern const char *const sys_signame[];
extern struct sigaction gaSignalActions[64];
extern sigset_t __libc_gSignalPending;
extern sigset_t __libc_gSignalRestartMask;
extern __LIBC_SAFESEMMTX gmtxSignals;
extern HEV __libc_back_ghevWait;
extern PSIGQUEUED gpSigQueuedFree;
extern unsigned gcSigQueuedFree;
extern PSIGQUEUED gpSigQueueHead;       // the process queue
extern PSIGQUEUED gpSigQueueTail;
extern unsigned gfOS2V1Handler;

int  __libc_back_signalSemRequest(void);
void __libc_back_signalSemRelease(void);
int  __libc_back_signalInheritPack(void **ppvBundle, unsigned *pcbBundle);

// Nodes.
PSIGQUEUED __libc_back_signalNodeAlloc(void);
void       __libc_back_signalNodeFree(PSIGQUEUED pSig);

// Raise, scheduling, delivery.
int  __libc_Back_signalRaise(int iSignalNo, const siginfo_t *pSigInfo, void *pvXcptOrQueued, unsigned fFlags);
int  __libc_back_signalRaiseInternal(__LIBC_PTHREAD pThrd, int iSignalNo, const siginfo_t *pSigInfo,
                                     PSIGQUEUED pSigQueued, unsigned fFlags);
int  __libc_back_signalReschedule(__LIBC_PTHREAD pThrd);
void __libc_back_signalPokeThread(__LIBC_PTHREAD pThrd);
int  __libc_back_signalRaisePoked(void *pvXcptParams, int tidPoker);
int  __libc_back_signalAccept(__LIBC_PTHREAD pThrd, int iSignalNo, const sigset_t *pSigSet, siginfo_t *pSigInfo);
int  __libc_back_signalWait(__LIBC_PTHREAD pThrd, volatile int *pfDone, const struct timespec *pTimeout);
// Moves what the shared queue and the process queue hold to threads (the
// mutex is held and stays held).
void __libc_back_signalScheduleQueues(__LIBC_PTHREAD pThrd);
// Delivers the deliverable signals of the current thread; releases the mutex.
int  __libc_back_signalDeliver(__LIBC_PTHREAD pThrd, int iSignalNo, void *pvXcptParams);
// Discards pending instances of a signal on every thread (its action became ignore).
void __libc_back_signalDiscard(int iSignalNo);
// Ends the wait of a thread in sigwait for the signal with its record.
void __libc_back_signalEndSigwait(__LIBC_PTHREAD pThrd, __LIBC_PTHREAD pCur, int iSignalNo, const siginfo_t *pSigInfo);
// Wakes a thread sleeping in a signal wait (its own event).
void __libc_back_signalWakeSleeper(__LIBC_PTHREAD pThrd);
[[noreturn]] void __libc_back_signalTerminate(int iSignalNo);
[[noreturn]] void __libc_back_signalTerminateAbnormal(int iSignalNo, void *pvXcptParams);

// Between processes.
int  __libc_Back_signalSendPid(int pid, int iSignalNo);
int  __libc_back_signalSendPidOther(int pid, int iSignalNo, const siginfo_t *pSigInfo);
int  __libc_Back_signalSendPGrp(int pgrp, int iSignalNo);
int  __libc_Back_signalQueue(int pid, int iSignalNo, const union sigval sigval);
int  __libc_back_signalQueueSelf(int iSignalNo, const siginfo_t *pSigInfo);
int  __libc_back_signalOS2V1Handler32bit(unsigned short uOS2Signal, unsigned short uArg);

// The interface's back ends.
int  __libc_Back_signalAction(int iSignalNo, const struct sigaction *pSigAct, struct sigaction *pSigActOld);
int  __libc_Back_signalInterrupt(int iSignalNo, int fFlag);
int  __libc_Back_signalMask(__LIBC_PTHREAD pThrd, int iHow, const sigset_t *pSigSetNew, sigset_t *pSigSetOld);
int  __libc_Back_signalPending(sigset_t *pSigSet);
int  __libc_Back_signalSuspend(const sigset_t *pSigSet);
int  __libc_Back_signalWait(const sigset_t *pSigSet, siginfo_t *pSigInfo, const struct timespec *pTimeout);
int  __libc_Back_signalStack(__LIBC_PTHREAD pThrd, const stack_t *pStack, stack_t *pStackOld);
int  __libc_Back_signalTimer(int iWhich, const struct itimerval *pValue, struct itimerval *pOldValue);
void __libc_back_signalTimerNotifyTerm(void);

// Calls into the wait machinery of children (its own area).
void __libc_back_processWaitNotifyChild(const siginfo_t *pSigInfo);
void __libc_back_processWaitNotifyNoWait(int fNoWait);

// Front ends other files call.
int _std_sigaction(int iSignalNo, const struct sigaction *pAct, struct sigaction *pOld);
int _std_sigprocmask(int iHow, const sigset_t *pSet, sigset_t *pOld);
int _std_sigtimedwait(const sigset_t *pSet, siginfo_t *pInfo, const struct timespec *pTimeout);
int _std_kill(int pid, int iSignalNo);
int _std_getpid(void);

}  // extern "C"

namespace sig {

inline bool valid(int iSignalNo)
{
    return iSignalNo > 0 && iSignalNo < 64;
}

inline bool member(const sigset_t &Set, int iSignalNo)
{
    return (Set.__bitmap[(iSignalNo - 1) >> 5] >> ((iSignalNo - 1) & 31)) & 1;
}

inline void add(sigset_t &Set, int iSignalNo)
{
    Set.__bitmap[(iSignalNo - 1) >> 5] |= 1ul << ((iSignalNo - 1) & 31);
}

inline void del(sigset_t &Set, int iSignalNo)
{
    Set.__bitmap[(iSignalNo - 1) >> 5] &= ~(1ul << ((iSignalNo - 1) & 31));
}

inline bool empty(const sigset_t &Set)
{
    return !Set.__bitmap[0] && !Set.__bitmap[1];
}

inline sigset_t andNot(const sigset_t &a, const sigset_t &b)
{
    return sigset_t{{a.__bitmap[0] & ~b.__bitmap[0], a.__bitmap[1] & ~b.__bitmap[1]}};
}

// SIGKILL and SIGSTOP leave any mask.
inline void unmaskable(sigset_t &Set)
{
    del(Set, SIGKILL);
    del(Set, SIGSTOP);
}

inline sigset_t &pending(__LIBC_PTHREAD pThrd)
{
    return pThrd->SigSetPending;
}

inline sigset_t &blocked(__LIBC_PTHREAD pThrd)
{
    return pThrd->SigSetBlocked;
}

inline sigset_t &blockedOld(__LIBC_PTHREAD pThrd)
{
    return pThrd->SigSetBlockedOld;
}

inline PSIGQUEUED &queueHead(__LIBC_PTHREAD pThrd)
{
    return pThrd->SigQueue.pHead;
}

inline PSIGQUEUED &queueTail(__LIBC_PTHREAD pThrd)
{
    return pThrd->SigQueue.pTail;
}

inline unsigned defaultAction(int iSignalNo)
{
    return gafSignalProperties[iSignalNo] & SPP_MASK;
}

// The action discards the signal as soon as it is generated.
inline bool ignored(int iSignalNo)
{
    void (*pfn)(int) = gaSignalActions[iSignalNo].sa_handler;
    return pfn == SIG_IGN || (pfn == SIG_DFL && defaultAction(iSignalNo) == SPP_IGNORE);
}

// Milliseconds since the system started, the information segment's count
// read from the high-resolution timer: the segment itself may lag the
// clock by many ticks on a loaded host, and a timer's expiry measured
// against it would look early.
inline unsigned msNow()
{
    const unsigned long long ns = __libc_Back_timeHighResNano();
    if (ns != 0x7fffffffffffffffull)
        return unsigned(ns / 1000000u);
    return *(const volatile ULONG *)&((const GINFOSEG *)OS2_SEL2FLAT(DosGlobalSeg))->msecs;
}

// Takes gmtxSignals for a scope.
class Lock {
public:
    Lock() : m_rc(__libc_back_signalSemRequest()) {}
    ~Lock()
    {
        if (!m_rc && !m_fReleased)
            __libc_back_signalSemRelease();
    }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    // The mutex was released by someone else (delivery releases it).
    void released() { m_fReleased = true; }
    int rc() const { return m_rc; }

private:
    int  m_rc;
    bool m_fReleased = false;
};

// Sets errno from a back end's result: -1 for a negative one.
inline int fromBack(int rc)
{
    if (rc < 0) {
        *_errno() = -rc;
        return -1;
    }
    return rc;
}

// The per-thread sleep event (created on first use; 0 when none can be made).
HEV sleepEvent(__LIBC_PTHREAD pThrd);

}  // namespace sig

namespace sig {
bool stalePoke(__LIBC_PTHREAD pThrd);
// The signals another process queued for this one in the shared block that
// no thread has taken yet (they stay there while every thread blocks them).
sigset_t sharedPending();
// Clears a poke under way that the thread now delivers itself; true when one was.
bool pokeRecovered(__LIBC_PTHREAD pThrd);
}
