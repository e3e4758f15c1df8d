// The manager at the ends of a process: its start-up registration, the
// fork child's own record, the termination callbacks and the exit-list
// handler that hands the exit record to the parent.
#include "spm_impl.h"
#include "sets.h"

extern "C" {
void __libc_back_processWaitNotifyTerm(void);
void __libc_back_signalTimerNotifyTerm(void);
}

namespace spm {

constinit PFNTERM gapfnExitList[__LIBC_SPM_TERM_SLOTS] = {};

namespace {

// Leaves the manager: embryos this process made lose its reference, the
// exit record goes to a live parent, and the own record its reference.
void cleanup()
{
    if (!ghmtxSPM)
        return;
    {
        Lock lock;
        if (!lock.rc) {
            __LIBC_PSPMPROCESS pSelf = gpSPMSelf;
            if (pSelf) {
                __LIBC_PSPMPROCESS p = gpSPMHdr->apHeads[__LIBC_PROCSTATE_EMBRYO];
                while (p && valid(p)) {
                    __LIBC_PSPMPROCESS pNext = p->pNext != p ? p->pNext : nullptr;
                    if (p->pidParent == pSelf->pid)
                        zombieOrFree(p);
                    p = pNext;
                }
            }
            gpSPMSelf = nullptr;
            if (pSelf) {
                if (pSelf->cSPMOpens)
                    pSelf->cSPMOpens--;
                if (__LIBC_PSPMCHILDNOTIFY pTerm = pSelf->pTerm) {
                    pSelf->pTerm = nullptr;
                    __LIBC_PSPMPROCESS pParent = queryInState(pSelf->pidParent, __LIBC_PROCSTATE_ALIVE);
                    if (pParent && pParent != pSelf) {
                        pTerm->pid = pSelf->pid;
                        pTerm->pgrp = pSelf->pgrp;
                        pTerm->pNext = nullptr;
                        *pParent->ppChildNotifyTail = pTerm;
                        pParent->ppChildNotifyTail = &pTerm->pNext;
                        postNotify();
                    } else
                        notifyGiveBack(pTerm);
                }
                zombieOrFree(pSelf);
            }
        }
    }
    ghmtxSPM = 0;
    gpSPMHdr = nullptr;
    gpSPMSelf = nullptr;
    gcNesting = 42;
}

struct TermReason {
    int enmReason;
    int iCode;
};

constexpr TermReason g_aTermReasons[] = {
    {__LIBC_EXIT_REASON_EXIT, 0},       // TC_EXIT
    {__LIBC_EXIT_REASON_HARDERROR, -1}, // TC_HARDERROR
    {__LIBC_EXIT_REASON_TRAP, -2},      // TC_TRAP
    {__LIBC_EXIT_REASON_KILL, -3},      // TC_KILLPROCESS
    {__LIBC_EXIT_REASON_XCPT, -4},      // TC_EXCEPTION and anything else
};

void crtInit()
{
    __libc_spmSelf();
}

int forkChild1(__libc_ForkHandle *pForkHandle, int enmOperation)
{
    if (enmOperation == __LIBC_FORK_OP_EXEC_CHILD) {
        if (!gpSPMSelf)
            __libc_spmSelf();
    } else if (enmOperation == __LIBC_FORK_OP_FORK_CHILD) {
        // The data segment holds the parent's record address: find ours.
        // The lookup runs without an own record and so sets errno, which
        // must stay the value the child inherited.
        const int iErrnoSaved = *_errno();
        gpSPMSelf = nullptr;
        PTIB pTib;
        PPIB pPib;
        DosGetInfoBlocks(&pTib, &pPib);
        __LIBC_PSPMPROCESS p = __libc_spmQueryProcessInState(int(pPib->pib_ulpid), __LIBC_PROCSTATE_ALIVE);
        if (p) {
            gpSPMSelf = p;
            Lock lock;
            if (!lock.rc && p->cReferences)
                p->cReferences--;
        }
        setErrno(iErrnoSaved);
    }
    return 0;
}

}  // namespace

void exitList(ULONG ulTermCode)
{
    __libc_back_processWaitNotifyTerm();
    __libc_back_signalTimerNotifyTerm();
    if (ghmtxSPM) {
        for (auto pfn : gapfnExitList)
            if (pfn)
                pfn();
        const TermReason &r = g_aTermReasons[ulTermCode < 4 ? ulTermCode : 4];
        __libc_spmTerm(r.enmReason, r.iCode);
        cleanup();
    }
    DosExitList(EXLST_EXIT, nullptr);
}

__LIBC_CRTINIT1(crtInit, 10);
__LIBC_FORK_CHILD1(forkChild1, 0xfffffff0);

}  // namespace spm

extern "C" void __libc_spmRegTerm(void (*pfnTerm)(void))
{
    spm::Lock lock;
    for (auto pfn : spm::gapfnExitList)
        if (pfn == pfnTerm)
            return;
    for (auto &pfn : spm::gapfnExitList)
        if (!pfn) {
            pfn = pfnTerm;
            return;
        }
}
