// __libc_Back_processWait: the collected statuses for wait, waitpid,
// wait3, wait4 and waitid.
#include "wait_impl.h"
#include <errno.h>

namespace wt {

namespace {

// A wait blocks for at most 30 seconds at a time. A timeout is no failure: the loop then looks
// again at the queue, the known children and the process's end.
constexpr unsigned kmsWaitSlice = 30000;

bool kindWanted(unsigned uCode, unsigned fOptions)
{
    switch (int(uCode)) {
    case CLD_EXITED:
    case CLD_KILLED:
    case CLD_DUMPED:
        return fOptions & WEXITED;
    case CLD_STOPPED:
        return fOptions & WSTOPPED;
    case CLD_CONTINUED:
        return fOptions & WCONTINUED;
    default:
        return false;                       // trapped: no option asks for it
    }
}

// Only P_PGID is left for the default, as the caller has refused other types and replaced group 0
// with the process's own group.
bool idMatches(const WAITINFO &w, int enmIdType, int id)
{
    switch (enmIdType) {
    case P_ALL:
        return true;
    case P_PID:
        return w.pid == id;
    default:
        return w.pgrp == id;
    }
}

// Walks the list of known children, so gmtxWait must be held.
bool isChild(int pid)
{
    for (PWAITCHILD p = gpChildrenHead; p; p = p->pNext)
        if (p->pid == pid)
            return true;
    return false;
}

// Is a known child, not yet collected, perhaps of the group?  One that has
// ended, whose end the wait thread has not queued yet, is gone from the
// manager's live processes, and so is a program of another runtime: their
// group is not known until the end is collected.
bool knownChildOfUnknownGroup()
{
    for (PWAITCHILD p = gpChildrenHead; p; p = p->pNext) {
        __LIBC_PSPMPROCESS pProcess = __libc_spmQueryProcessInState(p->pid, __LIBC_PROCSTATE_ALIVE);
        if (!pProcess)
            return true;
        // Each successful query is paired with a release, before the walk goes on to the next
        // child.
        __libc_spmRelease(pProcess);
    }
    return false;
}

// Can anything matching still come?  (gmtxWait held.)
bool somethingCanCome(int enmIdType, int id)
{
    // A wrong yes costs another round of waiting, but a no ends the call with ECHILD; so a group
    // with a child of unknown group counts as possible.
    switch (enmIdType) {
    case P_ALL:
        return gcChildren || gpChildrenHead;
    case P_PID:
        return isChild(id);
    default:
        return __libc_spmValidPGrp(id, 1) == 0 || knownChildOfUnknownGroup();
    }
}

}  // namespace

}  // namespace wt

using namespace wt;

// Returns 0 or a negative errno. With WNOHANG and nothing ready it returns 0 and leaves the record
// all zero, so callers tell the two apart by si_pid.
extern "C" int __libc_Back_processWait(int enmIdType, unsigned long long Id, siginfo_t *pSigInfo, unsigned fOptions,
                                       struct rusage *pRusage)
{
    if (!(fOptions & (WSTOPPED | WCONTINUED | WEXITED)) || fOptions >= 32 || !pSigInfo)
        return -EINVAL;
    if (enmIdType < P_ALL || enmIdType > P_PGID || (enmIdType == P_PID && (Id < 1 || Id > 0x7ffffffe))
        || (enmIdType == P_PGID && Id > 0x7ffffffe))
        return -EINVAL;
    __builtin_memset(pSigInfo, 0, sizeof(*pSigInfo));
    if (pRusage)
        __builtin_memset(pRusage, 0, kcbRusage);
    if (unsigned rc = _fmutex_request(&gmtxWait, 0))
        return -int(__libc_native2errno(rc));

    bool fInterrupted = false;
    for (unsigned cRounds = 0;; cRounds++) {
        // Looked up anew each round, so a wait for group 0 follows the process if its group
        // changes while it blocks.
        int id = int(Id);
        if (enmIdType == P_PGID && id == 0)
            id = __libc_spmGetId(__LIBC_SPMID_PGRP);
        // The scan runs from the head, so the oldest matching status is returned first.
        for (PWAITINFO p = gpWaitHead; p; p = p->pNext) {
            if (!kindWanted(p->uCode, fOptions) || !idMatches(*p, enmIdType, id))
                continue;
            // Copied while the mutex is held: once it is released, another thread may take or
            // reuse the record. With WNOWAIT the record stays queued for a later call.
            WAITINFO Info = *p;
            if (!(fOptions & WNOWAIT)) {
                if (p->pPrev)
                    p->pPrev->pNext = p->pNext;
                else
                    gpWaitHead = p->pNext;
                if (p->pNext)
                    p->pNext->pPrev = p->pPrev;
                else
                    gpWaitTail = p->pPrev;
                p->pNext = gpWaitFree;
                gpWaitFree = p;
                gcWaitFree++;
            }
            _fmutex_release(&gmtxWait);
            pSigInfo->si_signo = SIGCHLD;
            pSigInfo->si_pid = Info.pid;
            pSigInfo->si_pgrp = Info.pgrp;
            pSigInfo->si_code = int(Info.uCode);
            pSigInfo->si_status = int(Info.uStatus);
            pSigInfo->si_timestamp = Info.uTimestamp;
            pSigInfo->si_uid = Info.uid;
            pSigInfo->si_flags = SI_FLAGS_WAIT;
            return 0;
        }
        // Decided under the same hold of the mutex as the scan, and before WNOHANG is looked at:
        // without a possible child even a polling call gets ECHILD.
        if (!somethingCanCome(enmIdType, id)) {
            _fmutex_release(&gmtxWait);
            return -ECHILD;
        }
        _fmutex_release(&gmtxWait);
        if (fOptions & WNOHANG)
            return 0;
        // An interrupted wait still gets one more scan, so a status that came with the signal is
        // returned rather than EINTR.
        if (fInterrupted)
            return -EINTR;
        if (cRounds && processEnding())
            return -EDEADLK;
        // The handle may be closed and zeroed when the process ends; the wait's error then becomes
        // EDEADLK.
        HEV hev = ghevWait;
        APIRET rc = DosWaitEventSem(hev, kmsWaitSlice);
        if (rc == ERROR_INTERRUPT)
            fInterrupted = true;
        else if (rc != NO_ERROR && rc != ERROR_TIMEOUT && rc != ERROR_SEM_TIMEOUT)
            return -EDEADLK;
        if (unsigned rcMtx = _fmutex_request(&gmtxWait, 0))
            return -int(__libc_native2errno(rcMtx));
        // The mutex stays held from this reset through the next scan, so a status linked before
        // the reset is still found.
        if (rc == NO_ERROR && ghevWait) {
            ULONG cPosts;
            DosResetEventSem(ghevWait, &cPosts);
        }
    }
}
