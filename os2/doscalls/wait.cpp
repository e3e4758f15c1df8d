// Waiting for children: DosWaitChild.
//
// A child is complete once it has recorded its end in the process table
// (its exit lists have run and its handles are closed), or once its host
// process has ended (it is a zombie of this process, which then reaps it).
// Its termination code and result come from the process table; a child
// that died without recording is reported from its host status.  A child
// collected while its host process still tears itself down is reaped
// when it is gone (on SIGCHLD), so that the parent need not wait for that.
#include "proc.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>

namespace layer {

namespace {

constexpr ULONG kPollMs = 50;    // ends nobody announced (a child's child killed outright)

bool isWaitable(const ProcEntry &e, bool fSync)
{
    return e.enmState != kProcFree && e.fResultKept && e.ppid == g_proc.pid && bool(e.fSync) == fSync;
}

constexpr unsigned kMaxUnreaped = 64;
volatile pid_t g_apidUnreaped[kMaxUnreaped];

// Remembers a host child to reap once it is gone; false when no room.
bool noteUnreaped(pid_t pid)
{
    for (volatile pid_t &slot : g_apidUnreaped) {
        pid_t pidFree = 0;
        if (__atomic_compare_exchange_n(&slot, &pidFree, pid, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return true;
    }
    return false;
}

// Has the child ended?  It recorded its end, or its host process is gone
// or a zombie of ours.
bool hasEnded(const ProcEntry &e)
{
    if (e.enmState == kProcEnded && e.fRecorded)
        return true;
    if (e.enmState == kProcStarting && e.linuxPid == g_proc.linuxPid)
        return false;                       // the start is still being set up
    siginfo_t si;
    memset(&si, 0, sizeof(si));
    if (waitid(P_PID, id_t(e.linuxPid), &si, WEXITED | WNOHANG | WNOWAIT) == 0)
        return si.si_pid == e.linuxPid;
    // Not a host child of ours (any more): trust the table and the host.
    return e.enmState == kProcEnded || !hostAlive(e);
}

// The runtime's number of a host signal (its numbers are BSD's), 0 for
// one it has none for.
ULONG runtimeSignal(int iHost)
{
    switch (iHost) {
    case SIGHUP: return 1;   case SIGINT: return 2;   case SIGQUIT: return 3;  case SIGILL: return 4;
    case SIGTRAP: return 5;  case SIGABRT: return 6;  case SIGBUS: return 10;  case SIGFPE: return 8;
    case SIGKILL: return 9;  case SIGUSR1: return 30; case SIGSEGV: return 11; case SIGUSR2: return 31;
    case SIGPIPE: return 13; case SIGALRM: return 14; case SIGTERM: return 15; case SIGCHLD: return 20;
    case SIGCONT: return 19; case SIGSTOP: return 17; case SIGTSTP: return 18; case SIGTTIN: return 21;
    case SIGTTOU: return 22; case SIGURG: return 16;  case SIGXCPU: return 24; case SIGXFSZ: return 25;
    case SIGVTALRM: return 26; case SIGPROF: return 27; case SIGWINCH: return 28; case SIGIO: return 23;
    case SIGSYS: return 12;
    default:
        return iHost >= SIGRTMIN && iHost - SIGRTMIN < 31 ? ULONG(33 + iHost - SIGRTMIN) : 0;
    }
}

// The end of a child that recorded none (a program of another runtime, or
// one that died outright) from how its host process ended.  For an end by
// a signal the result code, which OS/2 leaves undefined then, carries the
// signal in the runtime's numbering.
void fromHostStatus(const siginfo_t &si, PRESULTCODES pRes)
{
    if (si.si_code == CLD_EXITED) {
        pRes->codeTerminate = TC_EXIT;
        pRes->codeResult = ULONG(si.si_status);
        return;
    }
    switch (si.si_status) {
    case SIGSEGV: case SIGBUS: case SIGILL: case SIGFPE: case SIGTRAP:
        pRes->codeTerminate = TC_TRAP;
        break;
    default:
        pRes->codeTerminate = TC_KILLPROCESS;
        break;
    }
    pRes->codeResult = runtimeSignal(si.si_status);
}

// Reaps a complete child and fills in its codes; frees its entry.
void collect(ProcEntry &e, PRESULTCODES pRes, PPID ppidOut)
{
    siginfo_t si;
    memset(&si, 0, sizeof(si));
    bool fHost = e.enmState != kProcStarting || e.linuxPid != g_proc.linuxPid;
    fHost = fHost && waitid(P_PID, id_t(e.linuxPid), &si, WEXITED | WNOHANG) == 0 && si.si_pid == e.linuxPid;
    if (!fHost && e.fRecorded && !noteUnreaped(e.linuxPid)) {
        // Still going: reaped now, when nowhere is left to remember it.
        while (waitpid(e.linuxPid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (e.fRecorded) {
        pRes->codeTerminate = e.ulTermCode;
        pRes->codeResult = e.ulResult;
    } else if (fHost)
        fromHostStatus(si, pRes);
    else {
        pRes->codeTerminate = TC_KILLPROCESS;
        pRes->codeResult = 0;
    }
    if (ppidOut)
        *ppidOut = e.pid;
    e.fResultKept = 0;
    e.enmState = kProcEnded;
    // Frees it now unless its own children still name it.
    procSweepLocked();
}

}  // namespace

void procReapCollected()
{
    for (volatile pid_t &slot : g_apidUnreaped) {
        pid_t pid = __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
        if (pid <= 0)
            continue;
        pid_t rc = waitpid(pid, nullptr, WNOHANG);
        if (rc == pid || (rc < 0 && errno == ECHILD))
            __atomic_compare_exchange_n(&slot, &pid, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    }
}

APIRET procWaitChild(bool fSync, bool fTree, bool fNoWait, ULONG pid, PRESULTCODES pRes, PPID ppidOut)
{
    for (;;) {
        uint32_t uSeq = __atomic_load_n(&sys()->procs.uEndSeq, __ATOMIC_ACQUIRE);
        {
            SysLock lock;
            bool fAny = false, fMatch = false;
            for (ProcEntry &e : sys()->procs.a) {
                if (!isWaitable(e, fSync))
                    continue;
                fAny = true;
                if (pid && e.pid != pid)
                    continue;
                fMatch = true;
                if (hasEnded(e) && !(fTree && procHasLiveDescendantLocked(e.pid))) {
                    collect(e, pRes, ppidOut);
                    return NO_ERROR;
                }
            }
            if (!fAny)
                return ERROR_WAIT_NO_CHILDREN;
            if (!fMatch)
                return ERROR_INVALID_PROCID;
        }
        if (fNoWait)
            return ERROR_CHILD_NOT_COMPLETE;
        if (waitOn(&sys()->procs.uEndSeq, uSeq, kPollMs, true) == ERROR_INTERRUPT) {
            procKillPoint();
            if (fSync) {
                SysLock lock;
                if (ProcEntry *pEntry = procFind(pid); pEntry && pEntry->ppid == g_proc.pid)
                    pEntry->fSync = 0;
            }
            return ERROR_INTERRUPT;
        }
    }
}

}  // namespace layer

using namespace layer;

extern "C" {

APIRET APIENTRY DosWaitChild(ULONG action, ULONG option, PRESULTCODES pres, PPID ppid, PID pid)
{
    if ((action != DCWA_PROCESS && action != DCWA_PROCESSTREE) || (option != DCWW_WAIT && option != DCWW_NOWAIT)
        || !pres || pid > 0xffff)
        return ERROR_INVALID_PARAMETER;
    return procWaitChild(false, action == DCWA_PROCESSTREE, option == DCWW_NOWAIT, pid, pres, ppid);
}

}  // extern "C"
