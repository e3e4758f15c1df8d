// Console signals: Ctrl-C, Ctrl-Break and the console kill as XCPT_SIGNAL
// on thread 1, the signal focus, sending them to another process, and their
// acknowledgement.
//
// The host's keys: the interrupt key (SIGINT) is Ctrl-C, the quit key
// (SIGQUIT) is Ctrl-Break, and a hangup or terminate signal (SIGHUP,
// SIGTERM) is the console kill.  The terminal signals its whole foreground
// group; of the processes of a host session only the one that took the
// focus last (and still runs) acts on a key, as OS/2 gives the key to the
// focus process.  A session where nobody holds the focus lets every
// process act on it.
#include "proc.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace layer {

namespace {

constexpr unsigned kKinds = 5;              // XCPT_SIGNAL_INTR 1 .. XCPT_SIGNAL_BREAK 4

volatile int g_afOutstanding[kKinds];      // raised, not yet acknowledged
volatile int g_afHeld[kKinds];             // arrived meanwhile: raised at the acknowledgement
ULONG g_cFocus;                             // SIG_SETFOCUS calls not undone
pid_t g_sidHost;

bool validKind(ULONG ulKind)
{
    return ulKind == XCPT_SIGNAL_INTR || ulKind == XCPT_SIGNAL_KILLPROC || ulKind == XCPT_SIGNAL_BREAK;
}

// Does another live process of the host session hold the focus after this
// one?  Read without the system lock (a signal handler cannot take it).
bool focusElsewhere()
{
    if (!sys())
        return false;
    const ProcEntry *pSelf = procSelfEntry();
    uint32_t uBest = pSelf ? __atomic_load_n(&pSelf->uFocusSeq, __ATOMIC_RELAXED) : 0;
    for (const ProcEntry &e : sys()->procs.a) {
        if (&e == pSelf || e.enmState != kProcAlive || e.sidHost != g_sidHost)
            continue;
        uint32_t u = __atomic_load_n(&e.uFocusSeq, __ATOMIC_RELAXED);
        if (u > uBest && hostAlive(e))
            return true;
    }
    return false;
}

void raiseOnThread1(ULONG ulKind)
{
    LayerThread *pThrd1 = threadByTid(1);
    if (!pThrd1)
        return;
    __atomic_or_fetch(&pThrd1->iSignalReq, 1 << ulKind, __ATOMIC_ACQ_REL);
    syscall(SYS_tgkill, g_proc.linuxPid, pThrd1->linuxTid, kSigPoke);
}

void onTerminal(int iSig, siginfo_t *, void *)
{
    int errSaved = errno;
    ULONG ulKind = iSig == SIGINT ? XCPT_SIGNAL_INTR : iSig == SIGQUIT ? XCPT_SIGNAL_BREAK : XCPT_SIGNAL_KILLPROC;
    consoleSignal(ulKind, true);
    errno = errSaved;
}

void onSent(int, siginfo_t *pInfo, void *)
{
    int errSaved = errno;
    ULONG ulKind = ULONG(pInfo->si_value.sival_int);
    if (pInfo->si_code == SI_QUEUE && validKind(ulKind))
        consoleSignal(ulKind, false);
    errno = errSaved;
}

}  // namespace

void consoleSignal(ULONG ulKind, bool fFocus)
{
    if (g_proc.fExiting || (fFocus && focusElsewhere()))
        return;
    if (__atomic_exchange_n(&g_afOutstanding[ulKind], 1, __ATOMIC_ACQ_REL)) {
        g_afHeld[ulKind] = 1;
        return;
    }
    raiseOnThread1(ulKind);
}

void consoleInit()
{
    g_sidHost = getsid(0);
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sa.sa_sigaction = onTerminal;
    static const int s_aiKeys[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};
    for (int iSig : s_aiKeys)
        sigaction(iSig, &sa, nullptr);
    sa.sa_sigaction = onSent;
    sigaction(kSigConsole, &sa, nullptr);
}

}  // namespace layer

using namespace layer;

extern "C" {

APIRET APIENTRY DosSetSignalExceptionFocus(BOOL32 flag, PULONG pulTimes)
{
    if (!pulTimes || (flag != SIG_SETFOCUS && flag != SIG_UNSETFOCUS))
        return ERROR_INVALID_PARAMETER;
    SysLock lock;
    ProcEntry *pSelf = procSelfEntry();
    if (flag == SIG_SETFOCUS) {
        if (g_cFocus == 0xffffffff)
            return ERROR_NESTING_TOO_DEEP;
        g_cFocus++;
    } else {
        if (!g_cFocus)
            return ERROR_ALREADY_RESET;
        g_cFocus--;
    }
    if (pSelf) {
        pSelf->sidHost = g_sidHost;
        if (flag == SIG_SETFOCUS)
            pSelf->uFocusSeq = ++sys()->procs.uFocusNext;
        else if (!g_cFocus)
            pSelf->uFocusSeq = 0;
    }
    *pulTimes = g_cFocus;
    return NO_ERROR;
}

APIRET APIENTRY DosSendSignalException(PID pid, ULONG exception)
{
    if (exception != XCPT_SIGNAL_INTR && exception != XCPT_SIGNAL_BREAK)
        return ERROR_INVALID_FUNCTION;
    pid_t linuxPid;
    bool fForeign;
    {
        SysLock lock;
        ProcEntry *pTarget = procFind(pid);
        if (!pTarget || pTarget->enmState != kProcAlive || !hostAlive(*pTarget))
            return ERROR_INVALID_PROCID;
        linuxPid = pTarget->linuxPid;
        fForeign = pTarget->fForeign;
    }
    // A program of another runtime gets the keys' own host signals
    // (Ctrl-Break is SIGQUIT here), which end it unless it handles them.
    if (fForeign)
        return kill(linuxPid, exception == XCPT_SIGNAL_INTR ? SIGINT : SIGQUIT) == 0 ? NO_ERROR
                                                                                   : ERROR_INVALID_PROCID;
    if (pid == g_proc.pid) {
        consoleSignal(exception, false);
        return NO_ERROR;
    }
    union sigval val;
    val.sival_int = int(exception);
    if (sigqueue(linuxPid, kSigConsole, val) != 0)
        return errno == ESRCH ? ERROR_INVALID_PROCID : ERROR_SIGNAL_REFUSED;
    return NO_ERROR;
}

APIRET APIENTRY DosAcknowledgeSignalException(ULONG ulSignalNum)
{
    if (!validKind(ulSignalNum))
        return ERROR_INVALID_SIGNAL_NUMBER;
    __atomic_store_n(&g_afOutstanding[ulSignalNum], 0, __ATOMIC_RELEASE);
    if (__atomic_exchange_n(&g_afHeld[ulSignalNum], 0, __ATOMIC_ACQ_REL))
        consoleSignal(ulSignalNum, false);
    return NO_ERROR;
}

}  // extern "C"
