// The child's side of fork(): it starts as a new process of the parent's
// executable; each module's registration finds the fork handle, the first
// applies the packages sent before the child existed, and the executable's
// moves to a stack of its own, receives the parent's data, memory and
// stack, runs the modules' child callbacks and resumes in fork() with 0.
#include "fork_impl.h"
#include <sys/dosex.h>

namespace frk {

namespace {

constexpr char kszAbort[] = "LIBC fork: Child aborting fork()! rc=%x\n";

}  // namespace

__LIBC_FORKHANDLE *childOpenHandle(void *pv)
{
    if (DosGetSharedMem(pv, PAG_READ | PAG_WRITE) != NO_ERROR)
        return nullptr;
    __LIBC_FORKHANDLE *pFH = static_cast<__LIBC_FORKHANDLE *>(pv);
    if (pFH->enmStage != __LIBC_FORK_STAGE_EXEC)
        return pFH;     // a later module: the first opened everything
    HMTX hmtx = pFH->hmtx;
    HEV hevParent = pFH->hevParent, hevChild = pFH->hevChild;
    bool fMtx = false, fParent = false;
    if (pFH->uVersion == __LIBC_FORK_HANDLE_VERSION && (fMtx = DosOpenMutexSem(nullptr, &hmtx) == NO_ERROR)
        && (fParent = DosOpenEventSem(nullptr, &hevParent) == NO_ERROR)
        && DosOpenEventSem(nullptr, &hevChild) == NO_ERROR) {
        pFH->pidChild = selfPid();
        return pFH;
    }
    if (fParent)
        DosCloseEventSem(hevParent);
    if (fMtx)
        DosCloseMutexSem(hmtx);
    DosFreeMem(pv);
    return nullptr;
}

int childDoFork(__LIBC_FORKHANDLE *pFH, __LIBC_PFORKMODULE pModule, int fExecutable)
{
    ULONG cNesting;
    DosEnterMustComplete(&cNesting);
    int rc = 0;
    if (pFH->enmStage == __LIBC_FORK_STAGE_EXEC) {
        // The first module: what the parent sent before the child existed
        // (tracked resources, handles at the parent's numbers) is applied
        // before anything of the library initialises.
        rc = bufferWait(pFH, kChild);
        if (rc == 0) {
            pFH->enmStage = __LIBC_FORK_STAGE_INIT_CHILD;
            rc = bufferProcess(pFH, kChild, nullptr);
        }
    }
    if (rc >= 0)
        rc = pModule->pfnAtFork(pModule, pFH, __LIBC_FORK_OP_EXEC_CHILD);
    if (rc < 0 || !fExecutable) {
        DosExitMustComplete(&cNesting);
        return rc < 0 ? rc : 0;
    }

    // The executable: the rest runs below the part of the stack that the
    // parent's stack will overwrite; the must-complete section ends in
    // fork(), where the child resumes.
    pFH->enmStage = __LIBC_FORK_STAGE_INIT_DONE;
    uintptr_t uNewSp = (uintptr_t(pFH->pvStackRet) - 4095) & ~uintptr_t(kcbPage - 1);
    if (pFH->fStackAlloc) {
        // The forking thread was not thread 1: its stack object comes back
        // at its address, and thread 1 lives on in it.
        PVOID pv = pFH->pvStackLow;
        APIRET rc = DosAllocMemEx(&pv, ULONG(uintptr_t(pFH->pvStackHigh) - uintptr_t(pFH->pvStackLow)),
                                  PAG_READ | PAG_WRITE | PAG_COMMIT | DOSEX_FLAG_AT_ADDRESS);
        if (rc != NO_ERROR)
            childFatal(pFH, negErrno(rc), nullptr);
        PTIB pTib;
        PPIB pPib;
        DosGetInfoBlocks(&pTib, &pPib);
        pTib->tib_pstack = pFH->pvStackLow;
        pTib->tib_pstacklimit = pFH->pvStackHigh;
    }
    for (uintptr_t u = uintptr_t(pFH->pvStackHigh) - 16;; u -= kcbPage) {
        volatile char *pch = reinterpret_cast<volatile char *>(u);
        *pch = *pch;
        if (u < uNewSp + kcbPage)
            break;
    }
    __libc_forkChildSwitch(reinterpret_cast<void *>(uNewSp), pFH, pFH->pvStackRet, pFH->pvForkRet);
}

[[noreturn]] void childFatal(__LIBC_FORKHANDLE *pFH, int err, PCONTEXTRECORD pCtx)
{
    completion(pFH, err, kChild);
    bool fOwned = ownsMutex(pFH);
    if (!fOwned)
        fOwned = DosRequestMutexSem(pFH->hmtx, kcmsecAbortGrab) == NO_ERROR;
    if (fOwned) {
        bufferReset(pFH);
        bufferAbort(pFH, err);
        bufferEnd(pFH);
        bufferGive(pFH, kChild);
        DosSleep(1);
    }
    pFH->pidChild = -1;
    closeHandle(pFH);
    __libc_Back_panic(__LIBC_PANICF_KEEP_EXIT, pCtx, kszAbort, err);
}

ULONG childExceptionHandler(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD, PCONTEXTRECORD pCtx, PVOID)
{
    if (pRep->fHandlerFlags & (EH_UNWINDING | EH_EXIT_UNWIND))
        return XCPT_CONTINUE_SEARCH;
    chainSet(END_OF_CHAIN);
    if (fatalException(pRep->ExceptionNum) || endingException(pRep->ExceptionNum)) {
        __LIBC_FORKHANDLE *pFH = __atomic_exchange_n(&g_pForkHandle, nullptr, __ATOMIC_SEQ_CST);
        if (pFH) {
            DosPostEventSem(pFH->hevParent);
            childFatal(pFH, -EINTR, pCtx);
        }
    }
    return XCPT_CONTINUE_SEARCH;
}

}  // namespace frk

using namespace frk;

// The second half, on the child's own stack: every failure is fatal.
extern "C" int frk_childDo2(__LIBC_FORKHANDLE *pFH)
{
    EXCEPTIONREGISTRATIONRECORD RegRec = {END_OF_CHAIN, childExceptionHandler};
    chainSet(&RegRec);
    g_pForkHandle = pFH;
    // Taken before the parent's data replace the library's pointers.
    __LIBC_PSPMPROCESS pSelf = __libc_spmSelf();
    __LIBC_PFORKMODULE pHead = pSelf ? static_cast<__LIBC_PFORKMODULE>(pSelf->pvModuleHead) : nullptr;

    const bool fStackAlloc = pFH->fStackAlloc;

    bufferNext(pFH);
    bufferEnd(pFH);
    int rc = bufferGiveWaitNext(pFH, kChild);
    if (rc < 0)
        childFatal(pFH, rc, nullptr);
    // The records' links are the parent's now (the same modules, maybe
    // registered in another order here): the list's tail follows them.
    if (pSelf) {
        void **ppvTail = &pSelf->pvModuleHead;
        while (*ppvTail)
            ppvTail = reinterpret_cast<void **>(&static_cast<__LIBC_PFORKMODULE>(*ppvTail)->pNext);
        pSelf->ppvModuleTail = ppvTail;
    }
    rc = pHead ? processModules(pFH, pHead, __LIBC_FORK_OP_FORK_CHILD) : -EDOOFUS;
    if (rc < 0)
        childFatal(pFH, rc, nullptr);
    completion(pFH, rc, kChild);
    bufferNext(pFH);
    bufferEnd(pFH);
    bufferGive(pFH, kChild);
    closeHandle(pFH);
    pSelf->pvForkHandle = nullptr;
    if (fStackAlloc)
        g_fForkStackMade = 1;
    __libc_spmExeInited();
    chainSet(END_OF_CHAIN);
    return 0;
}
