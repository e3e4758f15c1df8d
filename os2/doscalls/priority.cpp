// Priorities: DosSetPriority, carried out by the host's scheduler.
//
// A thread's OS/2 priority (class * 256 + level) lives in its TIB2, where
// the runtime reads it.  Each change is handed to the host for that thread:
// time-critical threads become round-robin real-time threads (one host
// priority per level), so that they run ahead of every other thread of the
// machine; the other classes become nice values by the table the runtime
// converts nice values with.  Where the host refuses (no privilege), the
// thread keeps the host priority it has and the TIB2 still changes, as the
// class is the program's view.
//
// A change for another process is sent to that process's thread 1 as a
// queued host signal carrying the class and the delta; it applies the change
// to all its threads itself and counts it done in its entry of the process
// table, which the caller waits for.  A process still starting takes the
// change over when it enters the table.
#include "proc.h"
#include "../common/sched_attr.h"

#include <errno.h>
#include <limits.h>
#include <sched.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace layer {

namespace {

// Nice value of each level of the idle-time, regular, time-critical (when
// the host refuses real-time scheduling) and fixed-high classes.
constexpr signed char kaNice[4][32] = {
    {20, 19, 18, 18, 18, 17, 17, 16, 16, 16, 15, 15, 14, 14, 14, 13,
     13, 12, 12, 12, 11, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
    {0, 0, -1, -1, -1, -2, -2, -3, -3, -3, -4, -4, -4, -4, -4, -5,
     -5, -5, -5, -5, -6, -6, -6, -6, -6, -7, -7, -7, -7, -7, -8, -9},
    {-18, -18, -18, -18, -18, -18, -18, -18, -18, -18, -18, -18, -18, -18, -18, -19,
     -19, -19, -19, -19, -19, -19, -19, -19, -19, -19, -19, -19, -19, -19, -19, -20},
    {-10, -11, -11, -11, -11, -12, -12, -12, -12, -12, -13, -13, -13, -13, -13, -14,
     -14, -14, -14, -14, -15, -15, -15, -15, -15, -16, -16, -16, -16, -16, -16, -17},
};
static_assert(PRTYC_IDLETIME == 1 && PRTYC_FOREGROUNDSERVER == 4);

// Host real-time priority of time-critical level 0; level n is one more.
constexpr int kRtBase = 1;
static_assert(kRtBase + PRTYD_MAXIMUM < kClockHostPriority);

// The host once refused real-time scheduling: it is not asked again.
volatile int g_fRtRefused;
// The host has no sched_setattr.
volatile int g_fAttrRefused;


// A change travels in the signal's value: the sequence number in the high
// half, the class and the delta (biased) below.
constexpr uint32_t kDeltaBias = uint32_t(-PRTYD_MINIMUM);
uint32_t encode(uint32_t uSeq, ULONG ulClass, LONG lDelta)
{
    return uSeq << 16 | uint32_t(lDelta + LONG(kDeltaBias)) << 3 | ulClass;
}

// Sets the host scheduling of one host thread (async-signal-safe).
void hostApply(pid_t tid, ULONG ulPri)
{
    ULONG ulClass = (ulPri >> 8) & 0xff, ulLevel = ulPri & 0xff;
    if (tid <= 0 || ulClass < PRTYC_IDLETIME || ulClass > PRTYC_FOREGROUNDSERVER || ulLevel > PRTYD_MAXIMUM)
        return;
    struct sched_param sp;
    memset(&sp, 0, sizeof(sp));
    if (ulClass == PRTYC_TIMECRITICAL && !g_fRtRefused) {
        sp.sched_priority = kRtBase + int(ulLevel);
        if (syscall(SYS_sched_setscheduler, tid, SCHED_RR, &sp) == 0)
            return;
        g_fRtRefused = 1;
        sp.sched_priority = 0;
    }
    // Policy and nice value in one call where the host has it (one
    // scheduler call less for every sleep the runtime raises around).
    int iNice = kaNice[ulClass - 1][ulLevel];
    if (!g_fAttrRefused) {
        HostSchedAttr attr;
        memset(&attr, 0, sizeof(attr));
        attr.cbSize = sizeof(attr);
        attr.uPolicy = SCHED_OTHER;
        attr.iNice = iNice;
        if (syscall(SYS_sched_setattr, tid, &attr, 0) == 0)
            return;
        // Refused as a whole (an unprivileged lower nice value, an old
        // host): the two calls below change what they can.
        if (errno == ENOSYS || errno == E2BIG)
            g_fAttrRefused = 1;
    }
    syscall(SYS_sched_setscheduler, tid, SCHED_OTHER, &sp);
    syscall(SYS_setpriority, PRIO_PROCESS, tid, iNice);
}

// Brings the host scheduling of the thread to its TIB2 priority; a change
// that raced with this one is applied after it.  A thread that has not run
// yet gets it from its creator's knowledge of its host id: waiting for its
// own start would leave it at its creator's host priority until then, and
// a thread made time-critical might never get to run past the real-time
// threads of the machine.
void hostSync(LayerThread *pThrd)
{
    pid_t tid = __atomic_load_n(&pThrd->linuxTid, __ATOMIC_SEQ_CST);
    if (!tid)
        tid = __atomic_load_n(&pThrd->linuxTidMade, __ATOMIC_SEQ_CST);
    ULONG ul = __atomic_load_n(&pThrd->tib2.tib2_ulpri, __ATOMIC_SEQ_CST);
    for (;;) {
        hostApply(tid, ul);
        ULONG ulNow = __atomic_load_n(&pThrd->tib2.tib2_ulpri, __ATOMIC_SEQ_CST);
        if (ulNow == ul)
            return;
        ul = ulNow;
    }
}

struct Change {
    ULONG ulClass;
    LONG  lDelta;
};

void changeThread(LayerThread *pThrd, void *pv)
{
    const Change &c = *static_cast<const Change *>(pv);
    ULONG ulOld = __atomic_load_n(&pThrd->tib2.tib2_ulpri, __ATOMIC_SEQ_CST), ulNew;
    do
        ulNew = priorityChanged(ulOld, c.ulClass, c.lDelta);
    while (!__atomic_compare_exchange_n(&pThrd->tib2.tib2_ulpri, &ulOld, ulNew, false, __ATOMIC_SEQ_CST,
                                        __ATOMIC_SEQ_CST));
    if (pThrd->tid == 1)
        lis()->prtyCurrent = USHORT(ulNew);
    // A thread whose host id is not known yet (being made) applies its
    // priority itself once it runs.
    hostSync(pThrd);
}

void changeProcess(ULONG ulClass, LONG lDelta)
{
    Change c = {ulClass, lDelta};
    threadForEach(changeThread, &c);
}

// A change sent by another process, on thread 1.
void onPriority(int, siginfo_t *pInfo, void *)
{
    if (pInfo->si_code != SI_QUEUE)
        return;
    int iErrno = errno;
    uint32_t u = uint32_t(pInfo->si_value.sival_int);
    changeProcess(u & 7, LONG((u >> 3) & 0x3f) - LONG(kDeltaBias));
    if (ProcEntry *pSelf = procSelfEntry()) {
        __atomic_store_n(&pSelf->uPrtyDone, u >> 16, __ATOMIC_RELEASE);
        futexWake(&pSelf->uPrtyDone, INT_MAX, true);
    }
    errno = iErrno;
}

// How long a caller waits for another process to carry a change out.  One
// that cannot take signals meanwhile (it is ending) applies it later, or
// never when it ends first.
constexpr uint64_t kDoneWaitNs = 2000000000ull;

struct Sent {
    uint16_t pid;
    uint16_t uSeq;
};

// Waits until the process has carried out the change numbered uSeq, has
// gone, or the time is up.
void waitDone(const Sent &s)
{
    uint64_t nsEnd = monoNs() + kDoneWaitNs;
    for (;;) {
        volatile uint32_t *puDone;
        uint32_t uDone;
        {
            SysLock lock;
            ProcEntry *pEntry = procFind(s.pid);
            if (!pEntry || pEntry->enmState != kProcAlive || !hostAlive(*pEntry))
                return;
            puDone = &pEntry->uPrtyDone;
            uDone = __atomic_load_n(puDone, __ATOMIC_ACQUIRE);
        }
        if (int16_t(uint16_t(uDone) - s.uSeq) >= 0)
            return;
        uint64_t nsNow = monoNs();
        if (nsNow >= nsEnd)
            return;
        uint64_t nsSlice = nsEnd - nsNow < 10000000ull ? nsEnd - nsNow : 10000000ull;
        futexWait(puDone, uDone, int64_t(nsSlice), true);
    }
}

// Is e the process pid or, for a tree, one of its descendants?
bool inScope(const ProcEntry &e, ULONG pid, bool fTree)
{
    if (e.pid == pid)
        return true;
    ULONG pidUp = e.ppid;
    for (unsigned c = 0; fTree && pidUp && c <= kMaxProcs; c++) {
        if (pidUp == pid)
            return true;
        ProcEntry *pUp = procFind(pidUp);
        pidUp = pUp ? pUp->ppid : 0;
    }
    return false;
}

}  // namespace

ULONG priorityChanged(ULONG ulOld, ULONG ulClass, LONG lDelta)
{
    LONG lLevel = ulClass == PRTYC_NOCHANGE ? LONG(ulOld & 0xff) + lDelta : lDelta;
    if (lLevel < 0)
        lLevel = 0;
    if (lLevel > PRTYD_MAXIMUM)
        lLevel = PRTYD_MAXIMUM;
    ULONG ulNewClass = ulClass == PRTYC_NOCHANGE ? (ulOld >> 8) & 0xff : ulClass;
    return ulNewClass << 8 | ULONG(lLevel);
}

void priorityInit(ULONG ulPrtyStart)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sa.sa_sigaction = onPriority;
    sigaction(kSigPriority, &sa, nullptr);

    LayerThread *pThrd = threadByTid(1);
    if (!pThrd)
        return;
    if (ulPrtyStart) {
        Change c = {ulPrtyStart >> 8, LONG(ulPrtyStart & 0xff)};
        changeThread(pThrd, &c);
        return;
    }
    // A parent thread's raised host scheduling is not passed on to the new
    // process, which starts at regular priority; a lower one that the host
    // user chose (nice) stays.
    // (The host call answers 20 minus the nice value.)
    if (sched_getscheduler(0) != SCHED_OTHER || syscall(SYS_getpriority, PRIO_PROCESS, 0) > 20)
        hostSync(pThrd);
}

void priorityThreadStart(LayerThread *pThrd)
{
    // Its host id is known from here on: either a change made meanwhile
    // sees it, or this sees the change.
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    hostSync(pThrd);
}

}  // namespace layer

using namespace layer;

extern "C" {

APIRET APIENTRY DosSetPriority(ULONG scope, ULONG ulClass, LONG delta, ULONG PorTid)
{
    if (scope != PRTYS_PROCESS && scope != PRTYS_PROCESSTREE && scope != PRTYS_THREAD)
        return ERROR_INVALID_SCOPE;
    if (ulClass > PRTYC_FOREGROUNDSERVER)
        return ERROR_INVALID_PCLASS;
    if (delta < PRTYD_MINIMUM || delta > PRTYD_MAXIMUM)
        return ERROR_INVALID_PDELTA;
    Change c = {ulClass, delta};
    if (scope == PRTYS_THREAD) {
        LayerThread *pThrd = PorTid ? threadByTid(PorTid) : (haveSelf() ? self() : nullptr);
        if (!pThrd)
            return ERROR_INVALID_THREADID;
        changeThread(pThrd, &c);
        return NO_ERROR;
    }
    ULONG pid = PorTid ? PorTid : g_proc.pid;
    if (pid > 0xffff)
        return ERROR_INVALID_PROCID;
    bool fTree = scope == PRTYS_PROCESSTREE, fSelf = false;
    Sent aSent[kMaxProcs];
    unsigned cSent = 0;
    {
        SysLock lock;
        ProcEntry *pTarget = procFind(pid);
        if (pid != g_proc.pid
            && (!pTarget || (pTarget->enmState != kProcAlive && pTarget->enmState != kProcStarting)
                || (pTarget->enmState == kProcAlive && !hostAlive(*pTarget))))
            return ERROR_INVALID_PROCID;
        // As on OS/2, a process may change only itself and its descendants.
        if (!procIsOwnDescendantLocked(pid))
            return ERROR_NOT_DESCENDANT;
        for (ProcEntry &e : sys()->procs.a) {
            if ((e.enmState != kProcAlive && e.enmState != kProcStarting) || !inScope(e, pid, fTree))
                continue;
            if (e.pid == g_proc.pid) {
                fSelf = true;
            } else if (e.enmState == kProcStarting) {
                e.ulPrtyStart = priorityChanged(e.ulPrtyStart ? e.ulPrtyStart : 0x200, ulClass, delta);
            } else if (hostAlive(e)) {
                uint16_t uSeq = uint16_t(e.uPrtySent + 1);
                siginfo_t si;
                memset(&si, 0, sizeof(si));
                si.si_signo = kSigPriority;
                si.si_code = SI_QUEUE;
                si.si_pid = g_proc.linuxPid;
                si.si_uid = getuid();
                si.si_value.sival_int = int(encode(uSeq, ulClass, delta));
                // To thread 1, whose host id is the process's.
                if (syscall(SYS_rt_tgsigqueueinfo, e.linuxPid, e.linuxPid, kSigPriority, &si) == 0) {
                    e.uPrtySent = uSeq;
                    aSent[cSent++] = {uint16_t(e.pid), uSeq};
                }
            }
        }
    }
    if (fSelf)
        changeProcess(ulClass, delta);
    for (unsigned i = 0; i < cSent; i++)
        waitDone(aSent[i]);
    return NO_ERROR;
}

}  // extern "C"
