// Waiting for children: DosWaitChild.
//
// A child is complete once its host process has ended (it is a zombie of
// this process, which then reaps it).  Its termination code and result come
// from the process table, where the child recorded them before it ended; a
// child that died without recording is reported from its host status.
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

// Has the child ended?  Its host process must be gone or a zombie of ours.
bool hasEnded(const ProcEntry &e)
{
    if (e.enmState == kProcStarting && e.linuxPid == g_proc.linuxPid)
        return false;                       // the start is still being set up
    siginfo_t si;
    memset(&si, 0, sizeof(si));
    if (waitid(P_PID, id_t(e.linuxPid), &si, WEXITED | WNOHANG | WNOWAIT) == 0)
        return si.si_pid == e.linuxPid;
    // Not a host child of ours (any more): trust the table and the host.
    return e.enmState == kProcEnded || !hostAlive(e);
}

// The termination code of a child that never recorded one, from how its
// host process ended.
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
    pRes->codeResult = 0;
}

// Reaps a complete child and fills in its codes; frees its entry.
void collect(ProcEntry &e, PRESULTCODES pRes, PPID ppidOut)
{
    siginfo_t si;
    memset(&si, 0, sizeof(si));
    bool fHost = e.enmState != kProcStarting || e.linuxPid != g_proc.linuxPid;
    fHost = fHost && waitid(P_PID, id_t(e.linuxPid), &si, WEXITED | WNOHANG) == 0 && si.si_pid == e.linuxPid;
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
