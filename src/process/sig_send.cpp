// Signals between processes: kill, killpg and sigqueue through the shared
// process manager's queue and process flag A, and the flag-A handler.
#include "signals.h"
#include "thunk16.h"
#include <errno.h>

namespace {

// This runtime's signals and the predecessor runtime's flag arguments.
struct V1Map {
    // The number as this runtime knows it; uArg is the flag argument that stands for it.
    int iSignalNo;
    unsigned short uArg;
};
constexpr V1Map kaV1[] = {
    {SIGUSR1, 16}, {SIGUSR2, 17}, {SIGCHLD, 18}, {SIGBREAK, 21}, {SIGWINCH, 28},
};

// Numbers 1 to 15 are the same on both sides and the rest go through the table, so SIGUSR1 gives
// 16. A result of 0 means the signal has no counterpart.
unsigned short toV1(int iSignalNo)
{
    if (iSignalNo >= 1 && iSignalNo <= 15)
        return (unsigned short)iSignalNo;
    for (const V1Map &m : kaV1)
        if (m.iSignalNo == iSignalNo)
            return m.uArg;
    return 0;
}

// The reverse of toV1: 18 gives SIGCHLD, 19 gives 0. Argument 0 is what this runtime sends to say
// "look at your queue", so it never stands for a signal.
int fromV1(unsigned uArg)
{
    if (uArg >= 1 && uArg <= 15)
        return (int)uArg;
    for (const V1Map &m : kaV1)
        if (m.uArg == uArg)
            return m.iSignalNo;
    return 0;
}

// Completes the information for sending. Process and time are filled in only when they are 0,
// while the thread is always that of the caller if it is known. The number indexes the property
// table, so it must be in range already; 0 is allowed for a mere probe.
void buildInfo(siginfo_t &SigInfo, int iSignalNo, const siginfo_t *pSigInfo)
{
    if (pSigInfo)
        SigInfo = *pSigInfo;
    else {
        __builtin_memset(&SigInfo, 0, sizeof(SigInfo));
        SigInfo.si_code = SI_USER;
    }
    SigInfo.si_signo = iSignalNo;
    if (!SigInfo.si_pid)
        SigInfo.si_pid = (pid_t)_sys_pid;
    if (!SigInfo.si_timestamp)
        SigInfo.si_timestamp = sig::msNow();
    if (__LIBC_PTHREAD pThrd = __libc_threadCurrentNoAuto())
        SigInfo.si_tid = (int)pThrd->tid;
    if (gafSignalProperties[iSignalNo] & SPP_QUEUED)
        SigInfo.si_flags |= SI_FLAGS_QUEUED;
}

// Raises flag A in the target; a busy flag is tried again after a yield.
APIRET flag(int pid, unsigned uArg, bool fAlsoPending)
{
    APIRET rc = DosFlagProcess((PID)pid, FLGP_PID, PFLG_A, uArg);
    // A flag already pending matters only when the argument itself carries the signal, as for a
    // foreign process. For a process with a shared queue the earlier flag will make it look there
    // anyway. There is one retry, and its result stands.
    if (rc == ERROR_SIGNAL_REFUSED || (fAlsoPending && rc == ERROR_SIGNAL_PENDING)) {
        DosSleep(0);
        DosSleep(1);
        rc = DosFlagProcess((PID)pid, FLGP_PID, PFLG_A, uArg);
    }
    return rc;
}

// A process of another runtime (the caller is effective user 0).
int sendForeign(int pid, int iSignalNo)
{
    if (__libc_spmGetId(__LIBC_SPMID_EUID) != 0)
        return -EPERM;
    // Comes before the test for signal 0, so a probe still tells whether the process exists.
    if (DosVerifyPidTid((PID)pid, 1) != NO_ERROR)
        return -ESRCH;
    if (!iSignalNo)
        return 0;
    if (iSignalNo == SIGKILL) {
        APIRET rc = DosKillProcess(DKP_PROCESS, (PID)pid);
        return rc == NO_ERROR ? 0 : rc == ERROR_INVALID_PROCID ? -ESRCH : -EPERM;
    }
    // These two have a system exception of their own. If sending it fails for a reason other than
    // a missing process, flag A is tried, with 2 for SIGINT and 21 for SIGBREAK.
    if (iSignalNo == SIGINT || iSignalNo == SIGBREAK) {
        APIRET rc = DosSendSignalException((PID)pid, iSignalNo == SIGINT ? XCPT_SIGNAL_INTR : XCPT_SIGNAL_BREAK);
        if (rc == NO_ERROR)
            return 0;
        if (rc == ERROR_INVALID_PROCID)
            return -ESRCH;
    }
    unsigned short uArg = toV1(iSignalNo);
    if (!uArg)
        return -EPERM;
    APIRET rc = flag(pid, uArg, true);
    return rc == NO_ERROR ? 0 : -(int)__libc_native2errno(rc);
}

int pgrpCallback(int iSignalNo, __LIBC_PSPMPROCESS pProcess, void *)
{
    // Signal 0 is only a probe, and the calling process needs no flag because the group call
    // reschedules itself afterwards.
    if (!iSignalNo || pProcess->pid == (int)_sys_pid)
        return 0;
    flag(pProcess->pid, 0, false);
    return 0;
}

}  // namespace

extern "C" {

int __libc_back_signalSendPidOther(int pid, int iSignalNo, const siginfo_t *pSigInfo)
{
    siginfo_t SigInfo;
    buildInfo(SigInfo, iSignalNo, pSigInfo);
    int rc = __libc_spmSigQueue(iSignalNo, (const struct __siginfo *)&SigInfo, pid,
                                (SigInfo.si_flags & SI_FLAGS_QUEUED) != 0);
    if (rc == 0) {
        // Queued: the target takes it with this flag or the next look at
        // its queue; a flag refused while it handles another is no failure.
        if (iSignalNo)
            flag(pid, 0, false);
        return 0;
    }
    // The manager does not know the process, so it may belong to another runtime. Only the number
    // gets through on that way; a value given to sigqueue is lost.
    if (rc == -ESRCH)
        return sendForeign(pid, iSignalNo);
    return rc;
}

int __libc_Back_signalSendPid(int pid, int iSignalNo)
{
    // Groups and pid 0 are turned away here; _std_kill sends them to the group call.
    if (iSignalNo < 0 || iSignalNo > 63 || pid <= 0)
        return -EINVAL;
    // The own process is served directly, without the detour through the shared queue.
    if (pid == (int)_sys_pid) {
        if (!iSignalNo)
            return 0;
        int rc = __libc_Back_signalRaise(iSignalNo, nullptr, nullptr, 0);
        return rc > 0 ? 0 : rc;
    }
    return __libc_back_signalSendPidOther(pid, iSignalNo, nullptr);
}

int __libc_Back_signalSendPGrp(int pgrp, int iSignalNo)
{
    // Group 1 is refused, so kill(-1, ...) fails with EINVAL and does not reach every process.
    // Group 0 is passed on as it is.
    if (iSignalNo < 0 || iSignalNo > 63 || pgrp < 0 || pgrp == 1)
        return -EINVAL;
    siginfo_t SigInfo;
    buildInfo(SigInfo, iSignalNo, nullptr);
    __LIBC_PTHREAD pThrd = __libc_threadCurrent();
    int rcLock = __libc_back_signalSemRequest();
    if (rcLock)
        return rcLock;
    int rc = __libc_spmSigQueuePGrp(iSignalNo, (const struct __siginfo *)&SigInfo, pgrp,
                                    (SigInfo.si_flags & SI_FLAGS_QUEUED) != 0, pgrpCallback, nullptr);
    // This process may belong to the group, so its own share is delivered before the call returns.
    // It also ends the hold on the mutex and therefore runs even when queueing failed.
    __libc_back_signalReschedule(pThrd);
    return rc;
}

int __libc_back_signalQueueSelf(int iSignalNo, const siginfo_t *pSigInfo)
{
    // Allocated before the mutex is taken. Null is no failure yet, because the free list may still
    // supply a node.
    PSIGQUEUED pSig = (PSIGQUEUED)_hmalloc(sizeof(SIGQUEUED));
    {
        sig::Lock lock;
        if (lock.rc()) {
            _std_free(pSig);
            return lock.rc();
        }
        if (pSig && gcSigQueuedFree > 128) {
            // Enough nodes on the free list: give heap nodes back instead.
            _std_free(pSig);
            pSig = nullptr;
            // Walks by the address of the link, so a node can be taken out without a previous
            // pointer. Nodes that are not from the heap are stepped over. With 130 nodes, 5 of
            // them from the heap, two are freed and the walk stops at 128.
            PSIGQUEUED *pp = &gpSigQueuedFree;
            while (*pp && gcSigQueuedFree > 128) {
                PSIGQUEUED p = *pp;
                if (p->enmHowFree == enmHowFree_HeapFree) {
                    *pp = p->pNext;
                    gcSigQueuedFree--;
                    _std_free(p);
                } else
                    pp = &p->pNext;
            }
        }
        // The mark lets giveBack free this node later.
        if (pSig)
            pSig->enmHowFree = enmHowFree_HeapFree;
        else
            pSig = __libc_back_signalNodeAlloc();
    }
    if (!pSig)
        return -EAGAIN;
    // The block above has ended, because the raise requests the mutex itself. The node goes along,
    // so the signal cannot fail for want of one.
    int rc = __libc_Back_signalRaise(iSignalNo, pSigInfo, pSig, __LIBC_BSRF_QUEUED);
    return rc > 0 ? 0 : rc;
}

int __libc_Back_signalQueue(int pid, int iSignalNo, const union sigval sigval)
{
    if (iSignalNo < 0 || iSignalNo > 63)
        return -EINVAL;
    siginfo_t SigInfo;
    __builtin_memset(&SigInfo, 0, sizeof(SigInfo));
    SigInfo.si_signo = iSignalNo;
    SigInfo.si_code = SI_QUEUE;
    SigInfo.si_flags = SI_FLAGS_QUEUED;
    SigInfo.si_value = sigval;
    if (pid != (int)_sys_pid)
        return __libc_back_signalSendPidOther(pid, iSignalNo, &SigInfo);
    // The raise would reject signal 0, but as a probe of the own process it succeeds.
    if (!iSignalNo)
        return 0;
    return __libc_back_signalQueueSelf(iSignalNo, &SigInfo);
}

int __libc_back_signalOS2V1Handler32bit(unsigned short uOS2Signal, unsigned short uArg)
{
    __LIBC_PTHREAD pThrd = __libc_threadCurrentNoAuto();
    if (!pThrd)
        return 0;
    pThrd->ulSigLastTS = sig::msNow();
    int rc = __libc_back_signalSemRequest();
    if (rc)
        return rc;
    if (pThrd->pfnSigCallback)
        pThrd->pfnSigCallback(0, pThrd, pThrd->pvSigCallbackUser);
    __libc_back_signalScheduleQueues(pThrd);
    // A nonzero argument is a signal from the predecessor runtime and is raised without details;
    // an unknown one is dropped. Delivery waits until the end, after the acknowledgement.
    if (int iSignalNo = uArg ? fromV1(uArg) : 0)
        __libc_back_signalRaiseInternal(pThrd, iSignalNo, nullptr, nullptr, __LIBC_BSRF_EXTERNAL);
    DosSetSigHandler(nullptr, nullptr, nullptr, SIGA_ACKNOWLEDGE, uOS2Signal);
    // What was queued between the first look and the acknowledgement came
    // with a flag that was refused: look again.
    __libc_back_signalScheduleQueues(pThrd);
    return __libc_back_signalDeliver(pThrd, 0, nullptr);
}

// ---- Front ends ----------------------------------------------------------------

int _std_kill(int pid, int iSignalNo)
{
    if (iSignalNo < 0 || iSignalNo > 63) {
        *_errno() = EINVAL;
        return -1;
    }
    // A positive pid means one process and the rest a group: 0 becomes group 0, -7 becomes group
    // 7.
    return sig::fromBack(pid > 0 ? __libc_Back_signalSendPid(pid, iSignalNo)
                                 : __libc_Back_signalSendPGrp(-pid, iSignalNo));
}

int _std_killpg(int pgrp, int iSignalNo)
{
    // A negative group has to be refused here, since negating it would turn it into the pid of a
    // single process.
    if (iSignalNo < 0 || iSignalNo > 63 || pgrp < 0) {
        *_errno() = EINVAL;
        return -1;
    }
    return _std_kill(-pgrp, iSignalNo);
}

int _std_raise(int iSignalNo)
{
    // Takes the way of a process-directed signal, so a thread other than the caller may handle it.
    return _std_kill(_std_getpid(), iSignalNo);
}

int _std_sigqueue(int pid, int iSignalNo, const union sigval sigval)
{
    return sig::fromBack(__libc_Back_signalQueue(pid, iSignalNo, sigval));
}

}  // extern "C"
