// The wait thread: collects each child's end as it happens, corrects it
// with the exit record the child left (which knows the Unix signals OS/2
// does not), queues it and raises SIGCHLD.
#include "wait_impl.h"
#include <sys/dosex.h>

namespace wt {

namespace {

// The exit record knows better how the child ended.  A record without a
// reason changes nothing, and an exit code the record disagrees with is
// one the child gave OS/2 itself (DosExit without exit): OS/2 knows it.
void correct(const __LIBC_SPMCHILDNOTIFY &Notify, const RESULTCODES &res, unsigned *puCode, unsigned *puStatus)
{
    int enmReason = Notify.enmDeathReason;
    switch (enmReason) {
    case __LIBC_EXIT_REASON_NONE:
        return;
    case __LIBC_EXIT_REASON_EXIT:
        *puCode = unsigned(CLD_EXITED);
        *puStatus = unsigned(Notify.iExitCode);
        if (res.codeTerminate == TC_EXIT && Notify.iExitCode >= 0 && Notify.iExitCode <= 255
            && unsigned(Notify.iExitCode) != res.codeResult)
            *puStatus = res.codeResult;
        return;
    case __LIBC_EXIT_REASON_HARDERROR:
        *puCode = unsigned(CLD_KILLED);
        *puStatus = SIGBUS;
        return;
    case __LIBC_EXIT_REASON_TRAP:
    case __LIBC_EXIT_REASON_XCPT:
        *puCode = unsigned(CLD_DUMPED);
        *puStatus = SIGSEGV;
        return;
    case __LIBC_EXIT_REASON_KILL:
        *puCode = unsigned(CLD_KILLED);
        *puStatus = SIGKILL;
        return;
    default:
        if (enmReason >= __LIBC_EXIT_REASON_SIGNAL_BASE && enmReason <= __LIBC_EXIT_REASON_SIGNAL_MAX) {
            *puCode = unsigned(CLD_KILLED);
            *puStatus = unsigned(enmReason - __LIBC_EXIT_REASON_SIGNAL_BASE);
        }
        return;
    }
}

// One round: collects a child's end; false when there was none.
bool waitChild(bool fNoBlock, APIRET *prc, bool *pfStop)
{
    RESULTCODES res = {0, 0};
    PID pid = 0;
    APIRET rc = DosWaitChild(DCWA_PROCESS, fNoBlock ? DCWW_NOWAIT : DCWW_WAIT, &res, &pid, 0);
    *prc = rc;
    if (rc != NO_ERROR)
        return false;
    WAITINFO Info;
    __builtin_memset(&Info, 0, sizeof(Info));
    Info.pid = int(pid);
    Info.uTimestamp = sig::msNow();
    fromTermCode(res, &Info.uCode, &Info.uStatus);
    __LIBC_SPMCHILDNOTIFY Notify;
    if (__libc_spmQueryChildNotification(int(pid), &Notify) == 0) {
        Info.pgrp = Notify.pgrp;
        correct(Notify, res, &Info.uCode, &Info.uStatus);
    }

    _fmutex_request(&gmtxWait, _FMR_IGNINT);
    if (forgottenLocked(Info.pid)) {
        _fmutex_release(&gmtxWait);
        return true;
    }
    if (!gfNoWaitStatus)
        if (PWAITINFO p = allocLocked(true)) {
            *p = Info;
            linkTailLocked(p);
        }
    __atomic_add_fetch(&gcDeaths, 1, __ATOMIC_SEQ_CST);
    childEndedLocked(Info.pid);
    HEV hev = ghevWait;
    if (hev)
        DosPostEventSem(hev);
    *pfStop = !hev;
    _fmutex_release(&gmtxWait);

    siginfo_t SigInfo;
    __builtin_memset(&SigInfo, 0, sizeof(SigInfo));
    SigInfo.si_signo = SIGCHLD;
    SigInfo.si_pid = Info.pid;
    SigInfo.si_pgrp = Info.pgrp;
    SigInfo.si_code = int(Info.uCode);
    SigInfo.si_status = int(Info.uStatus);
    SigInfo.si_timestamp = Info.uTimestamp;
    SigInfo.si_uid = Info.uid;
    SigInfo.si_flags = SI_FLAGS_QUEUED | SI_FLAGS_CHILD | SI_FLAGS_WAIT;
    if (__libc_back_signalSemRequest() == 0) {
        __libc_back_signalRaiseInternal(__libc_threadCurrent(), SIGCHLD, &SigInfo, nullptr,
                                        __LIBC_BSRF_EXTERNAL | __LIBC_BSRF_QUEUED);
        __libc_back_signalSemRelease();
    }
    return true;
}

}  // namespace

// The system's layer tells the signal that ended a program of another
// runtime in the result code (OS/2 leaves it undefined for these ends).
void fromTermCode(const RESULTCODES &res, unsigned *puCode, unsigned *puStatus)
{
    const bool fSignal = res.codeResult >= 1 && res.codeResult <= 63;
    switch (res.codeTerminate) {
    case TC_EXIT:
        *puCode = unsigned(CLD_EXITED);
        *puStatus = res.codeResult;
        break;
    case TC_HARDERROR:
        *puCode = unsigned(CLD_KILLED);
        *puStatus = SIGBUS;
        break;
    case TC_TRAP:
    case TC_EXCEPTION:
        *puCode = unsigned(CLD_DUMPED);
        *puStatus = fSignal ? res.codeResult : SIGSEGV;
        break;
    case TC_KILLPROCESS:
        *puCode = unsigned(CLD_KILLED);
        *puStatus = fSignal ? res.codeResult : SIGKILL;
        break;
    default:
        *puCode = unsigned(CLD_KILLED);
        *puStatus = SIGSEGV;
        break;
    }
}

int statusWord(unsigned uCode, unsigned uStatus)
{
    switch (int(uCode)) {
    case CLD_EXITED:
        return int(uStatus << 8);
    case CLD_KILLED:
        return int(uStatus & 0x7f);
    case CLD_DUMPED:
        return int((uStatus & 0x7f) | WCOREFLAG);
    case CLD_STOPPED:
    case CLD_TRAPPED:
        return int((uStatus << 8) | _WSTOPPED);
    case CLD_CONTINUED:
        return SIGCONT;
    default:
        return 0;
    }
}

void waitThread(void *)
{
    DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 1, 0);
    while (!gfTerminate) {
        bool fNoBlock = gfTerminate || processEnding();
        APIRET rc;
        bool fStop = false;
        if (waitChild(fNoBlock, &rc, &fStop)) {
            if (fNoBlock || fStop)
                break;
            continue;
        }
        if (fNoBlock || gfTerminate)
            break;
        if (processEnding())
            continue;                       // the next round does not block
        if (rc == ERROR_WAIT_NO_CHILDREN) {
            HEV hev = ghevBirth;
            if (!hev)
                break;
            DosWaitEventSem(hev, 5000);
            ULONG cPosts;
            DosResetEventSem(hev, &cPosts);
        }
    }
    gtidThread = 0;
    if (HEV hev = __atomic_exchange_n(&ghevWait, HEV(0), __ATOMIC_SEQ_CST))
        DosPostEventSem(hev);
}

}  // namespace wt
