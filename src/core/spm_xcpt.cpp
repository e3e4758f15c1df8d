// The exception handler installed while a thread holds the manager's
// mutex: termination waits until the mutex is released, and a fault
// inside the manager is logged, the block examined, and the process ends
// in a panic that leaves its exit record alone.
#include "spm_impl.h"

namespace spm {

namespace {

// Guards a thread while it works inside the manager. Termination and signal exceptions are dropped
// if this thread owns the mutex and passed on otherwise. An access violation, a division by zero
// or a breakpoint is logged with the registers and the mutex owner; then the shared header is
// checked, the handler removes itself, a debugger gets its chance and the panic follows. Other
// exceptions go to the next handler.
#define SPM_LOG(...) __libc_LogMsg(__LIBC_LOG_NO_TS, nullptr, __LIBC_LOG_GRP_BACK_SPM, "spmXcptHandler", __VA_ARGS__)

// True only if both the process and the thread match. The outputs are zeroed first, so the handler
// can log them even when there is no mutex or the query fails.
bool ownsMutex(PID *ppid, TID *ptid, ULONG *pcRequests)
{
    *ppid = 0;
    *ptid = 0;
    *pcRequests = 0;
    if (!ghmtxSPM || DosQueryMutexSem(ghmtxSPM, ppid, ptid, pcRequests))
        return false;
    PTIB pTib;
    PPIB pPib;
    DosGetInfoBlocks(&pTib, &pPib);
    return *ppid == pPib->pib_ulpid && *ptid == __os2_tid();
}

const char *accessName(ULONG ulAccess)
{
    switch (ulAccess) {
    case XCPT_UNKNOWN_ACCESS: return "Unknown";
    case XCPT_READ_ACCESS:    return "Read";
    case XCPT_WRITE_ACCESS:   return "Write";
    case XCPT_EXECUTE_ACCESS: return "Exec";
    default:                  return "???";
    }
}

}  // namespace

ULONG xcptHandler(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pRegRec, PCONTEXTRECORD pCtx,
                  PVOID pvDispatcher)
{
    // While the stack is being unwound, handlers are called again just to clean up; there is
    // nothing to do here.
    if (pRep->fHandlerFlags & (EH_UNWINDING | EH_EXIT_UNWIND))
        return XCPT_CONTINUE_SEARCH;
    PID pidOwner;
    TID tidOwner;
    ULONG cRequests;
    switch (pRep->ExceptionNum) {
    case XCPT_PROCESS_TERMINATE:
    case XCPT_ASYNC_PROCESS_TERMINATE:
    case XCPT_SIGNAL:
        // Continuing execution discards the request, so the thread goes on to release the mutex
        // instead of dying with it held.
        return ownsMutex(&pidOwner, &tidOwner, &cRequests) ? XCPT_CONTINUE_EXECUTION : XCPT_CONTINUE_SEARCH;
    case XCPT_ACCESS_VIOLATION:
        SPM_LOG("SPM Exception! Access violation. %s access. Address=%lx (info[1]).\n",
                accessName(pRep->ExceptionInfo[0]), pRep->ExceptionInfo[1]);
        break;
    case XCPT_INTEGER_DIVIDE_BY_ZERO:
        SPM_LOG("SPM Exception! divide by zero.\n");
        break;
    case XCPT_BREAKPOINT:
        SPM_LOG("SPM Exception! breakpoint (assertion).\n");
        break;
    default:
        return XCPT_CONTINUE_SEARCH;
    }

    SPM_LOG("SPM Exception! cs:eip=%04lx:%08lx  ss:esp=%04lx:%08lx\n", pCtx->ctx_SegCs, pCtx->ctx_RegEip,
            pCtx->ctx_SegSs, pCtx->ctx_RegEsp);
    SPM_LOG("SPM Exception! eax=%08lx ebx=%08lx ecx=%08lx edx=%08lx\n", pCtx->ctx_RegEax, pCtx->ctx_RegEbx,
            pCtx->ctx_RegEcx, pCtx->ctx_RegEdx);
    SPM_LOG("SPM Exception! edi=%08lx esi=%08lx ebp=%08lx efl=%08lx\n", pCtx->ctx_RegEdi, pCtx->ctx_RegEsi,
            pCtx->ctx_RegEbp, pCtx->ctx_EFlags);
    SPM_LOG("SPM Exception! ds=%04lx es=%04lx fs=%04lx gs=%04lx\n", pCtx->ctx_SegDs, pCtx->ctx_SegEs,
            pCtx->ctx_SegFs, pCtx->ctx_SegGs);
    // Asked once and kept, because the panic message at the end needs the answer too.
    bool fOwner = ownsMutex(&pidOwner, &tidOwner, &cRequests);
    if (fOwner)
        SPM_LOG("SPM Exception! Owner of the mutex!\n");
    else
        SPM_LOG("SPM Exception! Not owner of the mutex! owner: tid=%lx (%ld) pid=%lx (%ld) cNesting=%ld\n",
                tidOwner, tidOwner, pidOwner, pidOwner, long(gcNesting));
    if (gpSPMHdr)
        check(0, 1);
    // Must come before the breakpoint is raised, which would otherwise enter this handler again
    // through its own XCPT_BREAKPOINT case.
    DosUnsetExceptionHandler(pRegRec);
    // With this handler gone, a breakpoint reaches only a debugger; without
    // one it would end the process before the panic tells what happened.
    if (DosSysCtl(SYSCTL_DEBUGGER_QUERY, 0) == 1) {
        EXCEPTIONREPORTRECORD Rep;
        __builtin_memset(&Rep, 0, sizeof(Rep));
        Rep.ExceptionNum = XCPT_BREAKPOINT;
        Rep.ExceptionAddress = (PVOID)xcptHandler;
        DosRaiseException(&Rep);
        if (gpSPMHdr)
            check(1, 1);
    }
    __libc_Back_panic(__LIBC_PANICF_KEEP_EXIT, pCtx, "SPM Exception %x (%x,%x,%x,%x)%s\n", pRep->ExceptionNum,
                      pRep->ExceptionInfo[0], pRep->ExceptionInfo[1], pRep->ExceptionInfo[2],
                      pRep->ExceptionInfo[3], fOwner ? " - Owner of the mutex" : "");
}

}  // namespace spm
