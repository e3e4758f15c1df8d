// DosKillProcess, and how a process acts on a kill from outside.
//
// A kill is the catchable host signal kSigKill, sent to thread 1 of the
// target.  Its handler does not end the process inside the signal: it
// makes thread 1 continue, once it returns from the handler, in the ending
// path (exit lists with TC_KILLPROCESS, the end recorded, the host exit).
// Thread 1 is redirected only where that is safe: in code of the toolchain
// (the executable and its modules), or in a blocking host call of the layer
// while it holds no lock of the system.  Anywhere else in the layer the
// handler tries again a millisecond later.  While any thread is inside a
// must-complete section the kill is held back and raised again when the
// section ends.
#include "proc.h"

#include <errno.h>
#include <link.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

namespace layer {

namespace {

constexpr long kRetryNs = 1000000;
constexpr size_t kEndStack = 256 * 1024;

uintptr_t g_uLayerLo, g_uLayerHi;       // the layer's own module
timer_t g_timerRetry;
bool g_fTimer;
volatile int g_fKillPending;
void *g_pvEndStack;                     // used when thread 1 ran on a 16-bit stack

int findLayer(struct dl_phdr_info *pInfo, size_t, void *)
{
    uintptr_t uSelf = reinterpret_cast<uintptr_t>(&findLayer);
    uintptr_t uLo = UINTPTR_MAX, uHi = 0;
    for (int i = 0; i < pInfo->dlpi_phnum; i++) {
        const ElfW(Phdr) &ph = pInfo->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        uintptr_t u = pInfo->dlpi_addr + ph.p_vaddr;
        if (u < uLo)
            uLo = u;
        if (u + ph.p_memsz > uHi)
            uHi = u + ph.p_memsz;
    }
    if (uSelf < uLo || uSelf >= uHi)
        return 0;
    g_uLayerLo = uLo;
    g_uLayerHi = uHi;
    return 1;
}

bool inToolchainCode(uintptr_t uEip)
{
    if (uEip >= g_uLayerLo && uEip < g_uLayerHi)
        return false;
    return (uEip >= kLowPrivateBase && uEip < kLowPrivateEnd) || (uEip >= kModulesBase && uEip < kModulesEnd);
}

// Does the thread hold the system lock?  (Its owner field names the host
// thread that holds it.)
bool holdsSysLock(const LayerThread *pThrd)
{
    return __atomic_load_n(&sys()->mtx.__data.__owner, __ATOMIC_RELAXED) == pThrd->linuxTid;
}

// A thread inside a must-complete section holds the kill back; it raises it
// again when it leaves the section.  False when none is inside one.
bool holdBack()
{
    for (ULONG tid = 1; tid < kMaxThreads; tid++) {
        LayerThread *pThrd = threadByTid(tid);
        if (!pThrd || !pThrd->cMustComplete)
            continue;
        int iExpected = 0;
        if (__atomic_compare_exchange_n(&pThrd->fMustCompleteDeferred, &iExpected, kSigKill, false,
                                        __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)
            || iExpected == kSigKill)
            return true;
        // It holds back another signal already: look again shortly.
        g_fKillPending = 1;
        return true;
    }
    return false;
}

void armRetry()
{
    g_fKillPending = 1;
    if (!g_fTimer)
        return;
    struct itimerspec its;
    memset(&its, 0, sizeof(its));
    its.it_value.tv_nsec = kRetryNs;
    timer_settime(g_timerRetry, 0, &its, nullptr);
}

[[noreturn]] void killedEntry()
{
    endProcess(TC_KILLPROCESS, 0);
}

// Makes the interrupted thread continue in killedEntry, on its own stack
// below what it was using (or on the ending stack when it ran on a 16-bit
// stack), with the flat selectors of the host.
void redirect(ucontext_t *puc)
{
    greg_t *pg = puc->uc_mcontext.gregs;
    uint16_t selFlatData, selFlatCode;
    __asm__("movw %%ds, %0" : "=r"(selFlatData));
    __asm__("movw %%cs, %0" : "=r"(selFlatCode));
    uintptr_t uEsp;
    if (uint16_t(pg[REG_SS]) == selFlatData)
        uEsp = (uintptr_t(pg[REG_UESP]) - 512) & ~uintptr_t(15);
    else
        uEsp = (reinterpret_cast<uintptr_t>(g_pvEndStack) + kEndStack - 64) & ~uintptr_t(15);
    uEsp -= 4;
    *reinterpret_cast<uintptr_t *>(uEsp) = 0;       // no return address
    pg[REG_UESP] = greg_t(uEsp);
    pg[REG_EBP] = 0;
    pg[REG_EIP] = greg_t(reinterpret_cast<uintptr_t>(&killedEntry));
    pg[REG_CS] = selFlatCode;
    pg[REG_SS] = selFlatData;
    pg[REG_DS] = selFlatData;
    pg[REG_ES] = selFlatData;
    pg[REG_FS] = tibSelector();
    pg[REG_EFL] &= ~greg_t(0x400 | 0x100);         // DF and TF
}

void onKill(int, siginfo_t *, void *pvCtx)
{
    int errSaved = errno;
    if (g_proc.fExiting || !haveSelf()) {
        errno = errSaved;
        return;
    }
    LayerThread *pThrd = self();
    LayerThread *pThrd1 = threadByTid(1);
    if (pThrd->tid != 1) {
        // Delivered to another thread (or raised again when it left a
        // must-complete section): thread 1 acts on it.
        if (pThrd1)
            syscall(SYS_tgkill, g_proc.linuxPid, pThrd1->linuxTid, kSigKill);
        errno = errSaved;
        return;
    }
    g_fKillPending = 0;
    if (holdBack()) {
        if (g_fKillPending)
            armRetry();
        errno = errSaved;
        return;
    }
    ucontext_t *puc = static_cast<ucontext_t *>(pvCtx);
    greg_t *pg = puc->uc_mcontext.gregs;
    bool fBlocked = pg[REG_EAX] == -EINTR && !holdsSysLock(pThrd);
    if (inToolchainCode(uintptr_t(pg[REG_EIP])) || fBlocked)
        redirect(puc);
    else
        armRetry();
    errno = errSaved;
}

void onChild(int, siginfo_t *, void *)
{
    int errSaved = errno;
    procReapCollected();
    if (sys())
        procNotifyEnd();
    errno = errSaved;
}

}  // namespace

void killInit()
{
    dl_iterate_phdr(findLayer, nullptr);
    g_pvEndStack = mmap(nullptr, kEndStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (g_pvEndStack == MAP_FAILED)
        fatal("no memory for the ending stack");

    struct sigevent sev;
    memset(&sev, 0, sizeof(sev));
    sev.sigev_notify = SIGEV_THREAD_ID;
    sev.sigev_signo = kSigKill;
    sev._sigev_un._tid = g_proc.linuxPid;       // thread 1
    g_fTimer = timer_create(CLOCK_MONOTONIC, &sev, &g_timerRetry) == 0;

    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;          // no SA_RESTART: blocked calls return
    sa.sa_sigaction = onKill;
    sigaction(kSigKill, &sa, nullptr);

    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART | SA_NOCLDSTOP;
    sa.sa_sigaction = onChild;
    sigaction(SIGCHLD, &sa, nullptr);

    // A write to a pipe without readers is ERROR_BROKEN_PIPE, not the end.
    signal(SIGPIPE, SIG_IGN);
}

void procKillPoint()
{
    if (!g_fKillPending || g_proc.fExiting || !haveSelf() || self()->tid != 1 || self()->cMustComplete)
        return;
    endProcess(TC_KILLPROCESS, 0);
}

}  // namespace layer

using namespace layer;

extern "C" {

APIRET APIENTRY DosKillProcess(ULONG action, PID pid)
{
    if (action != DKP_PROCESS && action != DKP_PROCESSTREE)
        return ERROR_INVALID_PARAMETER;
    if (pid == 0 || pid > 0xffff)
        return ERROR_INVALID_PROCID;
    bool fSelf = false;
    {
        SysLock lock;
        ProcEntry *pTarget = procFind(pid);
        if (!pTarget || pTarget->enmState == kProcEnded || !hostAlive(*pTarget))
            return ERROR_INVALID_PROCID;
        // As on OS/2, a process may end only itself and its descendants.
        if (!procIsOwnDescendantLocked(pid))
            return ERROR_NOT_DESCENDANT;
        for (ProcEntry &e : sys()->procs.a) {
            if (e.enmState != kProcAlive && e.enmState != kProcStarting)
                continue;
            bool fHit = e.pid == pid || (action == DKP_PROCESSTREE && procDescendsLocked(e.ppid, pid));
            if (!fHit || !hostAlive(e))
                continue;
            if (e.pid == g_proc.pid) {
                fSelf = true;
                continue;
            }
            // A program of another runtime has no handler of the layer:
            // it ends at once, as an OS/2 process without one.
            if (e.fForeign) {
                if (e.linuxPid != g_proc.linuxPid)
                    kill(e.linuxPid, SIGKILL);
                continue;
            }
            // The main thread's host id is the process's.  A child still
            // starting may not handle the signal yet: it then simply ends,
            // before any of its code ran.
            if (e.enmState == kProcAlive || e.linuxPid != g_proc.linuxPid)
                syscall(SYS_tgkill, e.linuxPid, e.linuxPid, kSigKill);
        }
    }
    if (fSelf) {
        LayerThread *pThrd = haveSelf() ? self() : nullptr;
        if (pThrd && pThrd->tid == 1 && !holdBack())
            endProcess(TC_KILLPROCESS, 0);
        // Thread 1 acts on it; inside a must-complete section the call
        // returns, and the kill follows when the section ends.
        if (!pThrd || pThrd->tid != 1)
            syscall(SYS_tgkill, g_proc.linuxPid, g_proc.linuxPid, kSigKill);
    }
    return NO_ERROR;
}

}  // extern "C"
