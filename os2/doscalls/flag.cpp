// Process flags A, B and C: DosSetSigHandler and DosFlagProcess (16-bit
// services, ordinals 14 and 15), and the call of a process's 16-bit flag
// handler on its thread 1.
//
// A flag raised in a process that accepts it is kept in the process's
// entry of the system table until thread 1 reaches a safe point: where it
// runs code of the toolchain, or sits in a blocking call of the layer
// (which then returns ERROR_INTERRUPT), never inside a must-complete
// section.  There the layer calls the handler far, with the flag's signal
// number and argument, on thread 1's own stack.  From the moment a flag is
// raised until the handler acknowledges it, a further flag of that kind is
// answered ERROR_SIGNAL_PENDING (not yet handed to the handler) or
// ERROR_SIGNAL_REFUSED (being handled); once raised, a flag is never lost.
// A process that has not yet chosen what to do with a flag keeps it
// raised until it does (it may be starting); accepting it then hands it
// to the handler.  SIGA_KILL and SIGA_IGNORE ignore a flag, SIGA_ERROR
// refuses it.
#include "proc.h"
#include "../common/far16.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" int flagCall16(ULONG fpHandler, ULONG usSigNum, ULONG usArg);

namespace layer {

namespace {

// The handlers of this process, as 16:16 far addresses.
ULONG g_afpHandler[kFlags];

bool validFlagSig(ULONG usSigNum)
{
    return usSigNum >= SIG_PFLG_A && usSigNum < SIG_PFLG_A + kFlags;
}

// Whether another process still runs is asked on every flag.  A pidfd per
// target, opened once and found to name the process whose start time the
// table holds, answers with one poll (it turns readable when the process
// ends) instead of a read of the host's status file.  Under the system lock.
struct Reach {
    bool     fUsed;
    pid_t    linuxPid;
    uint64_t ullStart;
    int      fd;
};
constexpr unsigned kReaches = 8;
Reach g_aReach[kReaches];
unsigned g_iReachNext;

bool targetAlive(const ProcEntry &e)
{
    if (e.linuxPid <= 0)
        return false;
    for (Reach &r : g_aReach) {
        if (!r.fUsed || r.linuxPid != e.linuxPid || r.ullStart != e.ullLinuxStart)
            continue;
        struct pollfd pfd = {r.fd, POLLIN, 0};
        int c = poll(&pfd, 1, 0);
        if (c == 0)
            return true;
        bool fOurs = c < 0 || !(pfd.revents & POLLNVAL);
        if (fOurs)
            close(r.fd);
        r.fUsed = false;
        if (c > 0 && fOurs)
            return false;
        break;                              // the status file answers
    }
    // Opened before the status file is read: when that shows the start time
    // the table holds, the pidfd names that very process.
    int fd = int(syscall(SYS_pidfd_open, e.linuxPid, 0));
    bool fAlive = hostAlive(e);
    if (fd < 0)
        return fAlive;
    int fdHigh = fAlive ? fcntl(fd, F_DUPFD_CLOEXEC, kLayerFdBase) : -1;
    close(fd);
    if (fdHigh >= 0) {
        Reach &r = g_aReach[g_iReachNext++ % kReaches];
        if (r.fUsed)
            close(r.fd);
        r = Reach{true, e.linuxPid, e.ullLinuxStart, fdHigh};
    }
    return fAlive;
}

// Wakes thread 1 of a process, which looks at its flags (xcpt.cpp).
void kickThread1(const ProcEntry &e)
{
    if (e.pid == g_proc.pid) {
        if (LayerThread *pThrd1 = threadByTid(1))
            syscall(SYS_tgkill, g_proc.linuxPid, pThrd1->linuxTid, kSigPoke);
    } else
        syscall(SYS_tgkill, e.linuxPid, e.linuxPid, kSigPoke);
}

// Is flag iFlag one the process takes (with a handler)?
bool accepted(const ProcEntry &e, unsigned iFlag)
{
    return (__atomic_load_n(&e.fFlagChosen, __ATOMIC_ACQUIRE) & (1u << iFlag))
           && __atomic_load_n(&e.aulFlagAction[iFlag], __ATOMIC_ACQUIRE) == SIGA_ACCEPT;
}

// Raises flag iFlag in e (the system lock is held).
APIRET raiseLocked(ProcEntry &e, unsigned iFlag, USHORT usArg)
{
    if (e.fFlagChosen & (1u << iFlag))
        switch (__atomic_load_n(&e.aulFlagAction[iFlag], __ATOMIC_ACQUIRE)) {
        case SIGA_ACCEPT:
            break;
        case SIGA_ERROR:
            return ERROR_SIGNAL_REFUSED;
        default:
            return NO_ERROR;                // ignored
        }
    switch (__atomic_load_n(&e.aulFlagState[iFlag], __ATOMIC_ACQUIRE)) {
    case kFlagRaised:
        return ERROR_SIGNAL_PENDING;
    case kFlagHandling:
        return ERROR_SIGNAL_REFUSED;
    }
    e.ausFlagArg[iFlag] = usArg;
    __atomic_store_n(&e.aulFlagState[iFlag], uint32_t(kFlagRaised), __ATOMIC_RELEASE);
    kickThread1(e);
    return NO_ERROR;
}

}  // namespace

void flagInit()
{
    // The 16-bit entry points' code segment, made before anyone calls them.
    DosFlatToSel(__os2_text16);
}

int flagRaised()
{
    const ProcEntry *pSelf = procSelfEntry();
    if (!pSelf)
        return -1;
    for (unsigned i = 0; i < kFlags; i++)
        if (__atomic_load_n(&pSelf->aulFlagState[i], __ATOMIC_ACQUIRE) == kFlagRaised && accepted(*pSelf, i))
            return int(i);
    return -1;
}

bool flagTake(unsigned iFlag, USHORT *pusArg)
{
    ProcEntry *pSelf = procSelfEntry();
    uint32_t uExpected = kFlagRaised;
    if (!pSelf || !__atomic_compare_exchange_n(&pSelf->aulFlagState[iFlag], &uExpected, uint32_t(kFlagHandling),
                                               false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return false;
    *pusArg = USHORT(pSelf->ausFlagArg[iFlag]);
    return true;
}

void flagGiveBack(unsigned iFlag)
{
    if (ProcEntry *pSelf = procSelfEntry())
        __atomic_store_n(&pSelf->aulFlagState[iFlag], uint32_t(kFlagRaised), __ATOMIC_RELEASE);
}

void flagDeliver(unsigned iFlag, USHORT usArg)
{
    ProcEntry *pSelf = procSelfEntry();
    ULONG fpHandler = __atomic_load_n(&g_afpHandler[iFlag], __ATOMIC_ACQUIRE);
    // Taken back meanwhile: the flag goes where the new action says.
    if (!accepted(*pSelf, iFlag) || !fpHandler) {
        __atomic_store_n(&pSelf->aulFlagState[iFlag], uint32_t(kFlagIdle), __ATOMIC_RELEASE);
        return;
    }
    if (flagCall16(fpHandler, SIG_PFLG_A + iFlag, usArg) != 0) {
        // No 16-bit address for the stack (thread 1 runs above 512 MB):
        // the flag waits for the next safe point.
        flagGiveBack(iFlag);
        kickThread1(*pSelf);
    }
}

}  // namespace layer

using namespace layer;

// The 32-bit services behind the 16-bit entry points; pbArgs in Pascal order.
extern "C" {

// DosSetSigHandler(PFNSIGHANDLER pfnHandler, PFNSIGHANDLER FAR *ppfnPrev,
//                  PUSHORT pfAction, USHORT usAction, USHORT usSigNum)
__attribute__((visibility("hidden"))) ULONG dosSetSigHandler16(const unsigned char *pbArgs)
{
    USHORT usSigNum = arg16(pbArgs, 0), usAction = arg16(pbArgs, 2);
    ULONG fpAction = arg32(pbArgs, 4), fpPrev = arg32(pbArgs, 8), fpHandler = arg32(pbArgs, 12);
    if (!validFlagSig(usSigNum))
        return ERROR_INVALID_SIGNAL_NUMBER;
    if (usAction > SIGA_ACKNOWLEDGE)
        return ERROR_INVALID_FUNCTION;
    void *pvPrev = fpPrev ? farRecord(fpPrev, sizeof(ULONG)) : nullptr;
    void *pvAction = fpAction ? farRecord(fpAction, sizeof(USHORT)) : nullptr;
    if ((fpPrev && !pvPrev) || (fpAction && !pvAction))
        return ERROR_INVALID_PARAMETER;
    // A handler is a far address of 16-bit code (a tiled selector).
    if (usAction == SIGA_ACCEPT && (!fpHandler || ((fpHandler >> 16) & 7) != 7))
        return ERROR_INVALID_PARAMETER;
    ProcEntry *pSelf = procSelfEntry();
    if (!pSelf)
        return ERROR_INVALID_FUNCTION;
    unsigned iFlag = usSigNum - SIG_PFLG_A;
    USHORT usOldAction = USHORT(__atomic_load_n(&pSelf->aulFlagAction[iFlag], __ATOMIC_ACQUIRE));
    ULONG fpOld = g_afpHandler[iFlag];
    if (usAction == SIGA_ACKNOWLEDGE) {
        uint32_t uExpected = kFlagHandling;
        if (!__atomic_compare_exchange_n(&pSelf->aulFlagState[iFlag], &uExpected, uint32_t(kFlagIdle), false,
                                         __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return ERROR_INVALID_FUNCTION;  // no flag of that kind is being handled
    } else {
        SysLock lock;
        __atomic_store_n(&g_afpHandler[iFlag], usAction == SIGA_ACCEPT ? fpHandler : 0, __ATOMIC_RELEASE);
        __atomic_store_n(&pSelf->aulFlagAction[iFlag], uint32_t(usAction), __ATOMIC_RELEASE);
        __atomic_or_fetch(&pSelf->fFlagChosen, 1u << iFlag, __ATOMIC_ACQ_REL);
        // A flag kept while the process had not chosen goes where the
        // choice says: to the handler, or away.
        if (__atomic_load_n(&pSelf->aulFlagState[iFlag], __ATOMIC_ACQUIRE) == kFlagRaised) {
            if (usAction == SIGA_ACCEPT)
                kickThread1(*pSelf);
            else
                __atomic_store_n(&pSelf->aulFlagState[iFlag], uint32_t(kFlagIdle), __ATOMIC_RELEASE);
        }
    }
    if (pvPrev)
        memcpy(pvPrev, &fpOld, sizeof(fpOld));
    if (pvAction)
        memcpy(pvAction, &usOldAction, sizeof(usOldAction));
    return NO_ERROR;
}

// DosFlagProcess(USHORT pid, USHORT fScope, USHORT usFlagNum, USHORT usFlagArg)
__attribute__((visibility("hidden"))) ULONG dosFlagProcess16(const unsigned char *pbArgs)
{
    USHORT usArg = arg16(pbArgs, 0), usFlag = arg16(pbArgs, 2), fScope = arg16(pbArgs, 4), pid = arg16(pbArgs, 6);
    if (usFlag >= kFlags)
        return ERROR_INVALID_FLAG_NUMBER;
    if (fScope != FLGP_PID && fScope != FLGP_SUBTREE)
        return ERROR_INVALID_FUNCTION;
    SysLock lock;
    ProcEntry *pTarget = procFind(pid);
    if (!pTarget || pTarget->enmState != kProcAlive || !targetAlive(*pTarget))
        return ERROR_INVALID_PROCID;
    APIRET rc = raiseLocked(*pTarget, usFlag, usArg);
    if (fScope == FLGP_SUBTREE)
        for (ProcEntry &e : sys()->procs.a)
            if (&e != pTarget && e.enmState == kProcAlive && procDescendsLocked(e.ppid, pid) && hostAlive(e))
                raiseLocked(e, usFlag, usArg);
    return rc;
}

}  // extern "C"
