// Delivery on a thread: handlers, default actions, the end of a sigwait or
// sigsuspend, and job-control stop and continue.
#include "signals.h"
#include <errno.h>

namespace {

// Calls the handler with the stack pointer at the top of the alternate
// stack, whose top word keeps the old stack pointer.
extern "C" void sigCallOnStack(void (*pfn)(int, siginfo_t *, void *), int iSignalNo, siginfo_t *pInfo, void *pvTop);
// With an aligned top of 0x2000, the old stack pointer is kept at 0x1ffc and the three arguments
// lie at 0x1ff8, 0x1ff4 and 0x1ff0, which leaves the stack aligned to 16 at the call. After it,
// 12(%esp) is 0x1ffc again, so one load brings back the old stack without relying on a register.
// The pushed 0 is the handler's third argument.
__asm__(".text\n"
        ".hidden sigCallOnStack\n"
        ".type sigCallOnStack, @function\n"
        "sigCallOnStack:\n\t"
        "pushl %ebp\n\t"
        "movl %esp, %ebp\n\t"
        "movl 20(%ebp), %eax\n\t"
        "andl $-16, %eax\n\t"
        "movl %esp, -4(%eax)\n\t"
        "leal -4(%eax), %esp\n\t"
        "pushl $0\n\t"
        "pushl 16(%ebp)\n\t"
        "pushl 12(%ebp)\n\t"
        "call *8(%ebp)\n\t"
        "movl 12(%esp), %esp\n\t"
        "popl %ebp\n\t"
        "ret\n"
        ".size sigCallOnStack, .-sigCallOnStack\n");

void sendChildReport(int iCode, int iStatus)
{
    // Without a parent there is no one to tell.
    if (!_sys_ppid)
        return;
    siginfo_t SigInfo = {};
    SigInfo.si_signo = SIGCHLD;
    SigInfo.si_code = iCode;
    SigInfo.si_status = iStatus;
    SigInfo.si_flags = SI_FLAGS_CHILD;
    SigInfo.si_pid = (pid_t)_sys_pid;
    __libc_back_signalSendPidOther((int)_sys_ppid, SIGCHLD, &SigInfo);
}

// The thread sleeps until a signal is scheduled to it.
void jobStop(__LIBC_PTHREAD pThrd, int iSignalNo)
{
    sendChildReport(CLD_STOPPED, iSignalNo);
    DosSleep(0);
    HEV hev = sig::sleepEvent(pThrd);
    ULONG cPosts;
    // The event is reset while the signal mutex is still held. After the release another thread
    // may post it at once, and a later reset would lose that wakeup.
    if (hev)
        DosResetEventSem(hev, &cPosts);
    __libc_back_signalSemRelease();
    APIRET rc;
    // The wait lasts a day at most; a timeout just starts it again, and any other result ends the
    // stop.
    do
        rc = DosWaitEventSem(hev ? hev : __libc_back_ghevWait, 86400000);
    while (rc == ERROR_TIMEOUT || rc == ERROR_SEM_TIMEOUT);
    // The caller entered with the mutex and goes on reading signal state, so it is taken back
    // before returning.
    __libc_back_signalSemRequest();
}

// The signal mutex keeps its holder in a must-complete section, which
// would hold back the process's own kill: let go of it first.
void releaseForExit()
{
    PID pid;
    TID tid;
    ULONG cCount;
    // The mutex may be held several levels deep, and each turn gives back one: a count of 3 takes
    // three turns. The loop ends as soon as this thread is not the owner, so it may be called
    // without the mutex; 64 bounds it.
    for (unsigned i = 0; i < 64; i++) {
        if (DosQueryMutexSem(gmtxSignals.hmtx, &pid, &tid, &cCount) != NO_ERROR || pid != _sys_pid
            || tid != __os2_tid() || !cCount)
            return;
        __libc_back_signalSemRelease();
    }
}

}  // namespace

extern "C" {

// Does not return. The process kills itself, DosExit follows if the kill did not end it, and the
// loop keeps control from ever reaching the caller.
void __libc_back_signalTerminate(int iSignalNo)
{
    releaseForExit();
    __libc_spmTerm(__LIBC_EXIT_REASON_SIGNAL_BASE + iSignalNo, 127);
    DosKillProcess(DKP_PROCESS, _sys_pid);
    DosExit(EXIT_PROCESS, 127);
    for (;;)
        ;
}

void __libc_back_signalTerminateAbnormal(int iSignalNo, void *pvXcptParams)
{
    releaseForExit();
    __libc_spmTerm(__LIBC_EXIT_REASON_SIGNAL_BASE + iSignalNo, 127);
    const unsigned fFlags = __LIBC_PANICF_PLAIN | __LIBC_PANICF_KEEP_EXIT | (pvXcptParams ? __LIBC_PANICF_XCPT_BLOCK : 0);
    // The name table may be indexed only with a valid number; others are reported as digits.
    if (sig::valid(iSignalNo))
        __libc_Back_panic(fFlags, pvXcptParams, "Killed by %s\n", gaszSignalNames[iSignalNo]);
    __libc_Back_panic(fFlags, pvXcptParams, "Killed by unknown signal %d\n", iSignalNo);
}

// Entered with the signal mutex held and left without it. iSignalNo is a preference for the first
// turn only, 0 meaning any; the loop then takes whatever is pending and not blocked. pvXcptParams
// is used only when a default action ends the process abnormally.
int __libc_back_signalDeliver(__LIBC_PTHREAD pThrd, int iSignalNo, void *pvXcptParams)
{
    for (;;) {
        // Worked out anew on each turn, since a handler or a job stop lets go of the mutex and the
        // sets may have changed meanwhile.
        sigset_t Cand = sig::andNot(sig::pending(pThrd), sig::blocked(pThrd));
        if (iSignalNo && !sig::member(Cand, iSignalNo))
            iSignalNo = 0;
        if (sig::empty(Cand))
            break;
        siginfo_t SigInfo;
        int iSig = __libc_back_signalAccept(pThrd, iSignalNo, &Cand, &SigInfo);
        iSignalNo = 0;
        if (iSig <= 0)
            break;
        // A copy, because the table entry may be reset below or changed by another thread while
        // the handler runs.
        struct sigaction Act = gaSignalActions[iSig];
        const unsigned fProps = gafSignalProperties[iSig];
        const unsigned fDefault = fProps & SPP_MASK;
        if (pThrd->enmStatus == enmLIBCThreadStatus_sigwait && pThrd->u.pSigWait) {
            __libc_thread_sigwait *pWait = pThrd->u.pSigWait;
            __builtin_memset(&pWait->SigInfo, 0, sizeof(pWait->SigInfo));
            pWait->fDone = 1;
            // The link to the sleeper's structure is cut before it is woken, so that a further
            // signal in this loop does not write to it again.
            pThrd->u.pSigWait = nullptr;
            pThrd->enmStatus = enmLIBCThreadStatus_unknown;
            __libc_back_signalWakeSleeper(pThrd);
        } else if (pThrd->enmStatus == enmLIBCThreadStatus_sigsuspend && pThrd->u.pSigSuspend
                   && Act.sa_handler != SIG_IGN && fDefault != SPP_STOP && fDefault != SPP_STOP_TTY) {
            pThrd->u.pSigSuspend->fDone = 1;
            pThrd->u.pSigSuspend = nullptr;
            pThrd->enmStatus = enmLIBCThreadStatus_unknown;
            __libc_back_signalWakeSleeper(pThrd);
        }
        if (Act.sa_handler == SIG_IGN || (Act.sa_handler == SIG_DFL && fDefault == SPP_IGNORE))
            continue;
        if (Act.sa_handler == SIG_DFL) {
            switch (fDefault) {
            case SPP_TERM:
            case SPP_TERM2:
                // Neither this call nor the abnormal one below returns, so no case runs into the
                // next.
                __libc_back_signalTerminate(iSig);
            case SPP_ABORT:
            case SPP_ABORT2:
                __libc_back_signalTerminateAbnormal(iSig, pvXcptParams);
            case SPP_STOP:
            case SPP_STOP_TTY:
                jobStop(pThrd, iSig);
                break;
            case SPP_CONT:
                sendChildReport(CLD_CONTINUED, SIGCONT);
                break;
            }
            continue;
        }
        bool fNoDefer = (Act.sa_flags & SA_NODEFER) != 0;
        // The reset touches the table, not the copy in Act, so this delivery still calls the
        // handler. Signals marked SPP_NORESET keep theirs.
        if ((Act.sa_flags & SA_RESETHAND) && !(fProps & SPP_NORESET)) {
            gaSignalActions[iSig].sa_handler = SIG_DFL;
            gaSignalActions[iSig].sa_flags &= ~SA_SIGINFO;
            fNoDefer = true;
        }
        sigset_t Mask = Act.sa_mask;
        if (!fNoDefer || (Act.sa_flags & SA_ACKNOWLEDGE))
            sig::add(Mask, iSig);
        // Signals that can't be caught can't be blocked either, whatever the handler's mask says.
        for (int i = 1; i < 64; i++)
            if (gafSignalProperties[i] & SPP_NOCATCH)
                sig::del(Mask, i);
        sigset_t Restore;
        // When an older mask was saved for the thread, that one is to come back after the handler,
        // not the temporary one now in force. Clearing the flag makes sure it is used once.
        if (pThrd->fSigSetBlockedOld) {
            Restore = sig::blockedOld(pThrd);
            pThrd->fSigSetBlockedOld = 0;
        } else
            Restore = sig::blocked(pThrd);
        sig::blocked(pThrd).__bitmap[0] |= Mask.__bitmap[0];
        sig::blocked(pThrd).__bitmap[1] |= Mask.__bitmap[1];
        void (*pfn)(int, siginfo_t *, void *) = Act.sa_sigaction;
        // The thread's stack bounds stay those of its own stack: its
        // exception records lie there, and a handler on the alternate
        // stack must still be reachable by pokes and faults.
        if ((Act.sa_flags & SA_ONSTACK) && pThrd->pvSigStack && pThrd->cbSigStack && !pThrd->fSigStackActive) {
            // While this is set, a nested handler stays on the current stack; starting at the top
            // again would overwrite the frames of the one still running.
            pThrd->fSigStackActive = 1;
            __libc_back_signalSemRelease();
            sigCallOnStack(pfn, iSig, &SigInfo, (char *)pThrd->pvSigStack + pThrd->cbSigStack);
            // The flag is cleared under the mutex, which is then released again so that both
            // branches go on without it.
            __libc_back_signalSemRequest();
            pThrd->fSigStackActive = 0;
            __libc_back_signalSemRelease();
        } else {
            __libc_back_signalSemRelease();
            pfn(iSig, &SigInfo, nullptr);
        }
        // For a signal without SPP_CONTINUE the process ends even though its handler returned.
        if (!(fProps & SPP_CONTINUE))
            __libc_back_signalTerminate(iSig);
        if (__libc_back_signalSemRequest() != 0)
            return 0;
        // With the former mask back, signals held off during the handler can be taken on the next
        // turn.
        sig::blocked(pThrd) = Restore;
        __libc_back_signalScheduleQueues(pThrd);
    }
    __libc_back_signalSemRelease();
    return 0;
}

}  // extern "C"
