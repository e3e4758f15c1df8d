// fork(): the parent's side.  The parent starts its own executable again
// with its command line and environment and hands it, through the fork
// handle, everything that makes up its state: the packages of the modules'
// callbacks, every module's data, the tracked memory and the forking
// thread's stack.
#include "fork_impl.h"

namespace frk {

namespace {

constexpr unsigned kfExecutable = 1;
constexpr unsigned kcmsecReap = 5000;       // for a failed child to end

// The parent's exception registration record.
struct ParRegRec {
    EXCEPTIONREGISTRATIONRECORD Core;
    int                         fDoneCompletion;
};

constinit int gfHaveFXSR = -1;

unsigned roundUp(unsigned cb, unsigned cbAlign)
{
    return (cb + cbAlign - 1) & ~(cbAlign - 1);
}

// The fork object: sized for the tracked memory and the modules' data
// (within the caps), the control record at its start, the package buffer
// after it and the completion callbacks at its end.
__LIBC_FORKHANDLE *allocHandle(__LIBC_PFORKMODULE pHead, void *pvStackRet, void *pvForkRet)
{
    ULONG cMbLimit = 0;
    if (DosQuerySysInfo(QSV_VIRTUALADDRESSLIMIT, QSV_VIRTUALADDRESSLIMIT, &cMbLimit, sizeof(cMbLimit)) != NO_ERROR)
        cMbLimit = 512;
    const bool fHigh = cMbLimit > 512;
    __SIZE_TYPE__ cbPools = 0, cbMem = 0;
    __libc_dosexGetMemStats(&cbPools, &cbMem);
    unsigned cbMin = unsigned(cbPools), cbSum = unsigned(cbMem);
    for (__LIBC_PFORKMODULE p = pHead; p; p = p->pNext)
        cbSum += unsigned(roundUp(uintptr_t(p->pvDataSegEnd), kcbPage) - (uintptr_t(p->pvDataSegBase) & ~(kcbPage - 1)))
               + 64;
    cbMin += 16956;
    if (cbMin < 0x80000)
        cbMin = 0x80000;
    cbSum += 262716;
    if (cbSum < cbMin)
        cbSum = cbMin;
    unsigned cb;
    if (fHigh)
        cb = cbSum + 0x100000 < 0x800000 ? cbSum : 0x800000;
    else
        cb = cbSum + 0x40000 < 0x200000 ? cbSum : 0x200000;
    if (cb < cbMin)
        cb = cbMin;
    cb = roundUp(cb, 0x10000);

    PVOID pv = nullptr;
    const ULONG fAlloc = OBJ_GETTABLE | PAG_COMMIT | PAG_READ | PAG_WRITE | (fHigh ? OBJ_ANY : 0);
    while (DosAllocSharedMem(&pv, nullptr, cb, fAlloc) != NO_ERROR) {
        pv = nullptr;
        if (cb < cbMin + 0x80000 || cb > 0x800000)
            return nullptr;
        cb -= 0x80000;
    }

    __LIBC_FORKHANDLE *pFH = static_cast<__LIBC_FORKHANDLE *>(pv);
    pFH->uVersion = __LIBC_FORK_HANDLE_VERSION;
    pFH->pidParent = selfPid();
    pFH->pidChild = -1;
    pFH->cb = cb;
    pFH->cmsecTimeout = kcmsecTimeout;
    pFH->pfnDoFork = childDoFork;
    pFH->pfnDuplicatePages = opDuplicatePages;
    pFH->pfnInvoke = opInvoke;
    pFH->pfnFlush = opFlush;
    pFH->pfnCompletionCallback = opCompletionCallback;
    PTIB pTib;
    PPIB pPib;
    DosGetInfoBlocks(&pTib, &pPib);
    pFH->pvStackHigh = pTib->tib_pstacklimit;
    pFH->pvStackLow = pTib->tib_pstack;
    // Thread 1 runs on the same stack object in every process; another
    // thread's stack (or the one a fork child's thread 1 came to live on)
    // is an object of this process that the child makes.
    pFH->fStackAlloc = pTib->tib_ptib2->tib2_ultid != 1 || g_fForkStackMade;
    pFH->pvStackRet = pvStackRet;
    pFH->pvForkRet = pvForkRet;
    pFH->pBuf = reinterpret_cast<char *>(roundUp(uintptr_t(pFH) + sizeof(*pFH), 32));
    pFH->cbBuf = unsigned(uintptr_t(pFH) + cb - uintptr_t(pFH->pBuf));
    pFH->papfnCompletionCallbacks = reinterpret_cast<__LIBC_PFORKCOMPLETIONCALLBACK>(uintptr_t(pFH) + cb);
    pFH->enmStage = __LIBC_FORK_STAGE_PRE_EXEC;
    bufferReset(pFH);

    HMTX hmtx = 0;
    HEV hevParent = 0, hevChild = 0;
    APIRET rc = DosCreateMutexSem(nullptr, &hmtx, DC_SEM_SHARED, TRUE);
    if (rc == NO_ERROR && (rc = DosCreateEventSem(nullptr, &hevParent, DC_SEM_SHARED, FALSE)) == NO_ERROR)
        rc = DosCreateEventSem(nullptr, &hevChild, DC_SEM_SHARED, TRUE);
    const bool fStackOk = uintptr_t(pvStackRet) >= uintptr_t(pFH->pvStackLow)
                       && uintptr_t(pvStackRet) < uintptr_t(pFH->pvStackHigh);
    if (rc != NO_ERROR || !fStackOk) {
        if (hevChild)
            DosCloseEventSem(hevChild);
        if (hevParent)
            DosCloseEventSem(hevParent);
        if (hmtx) {
            DosReleaseMutexSem(hmtx);
            DosCloseMutexSem(hmtx);
        }
        DosFreeMem(pv);
        return nullptr;
    }
    pFH->hmtx = hmtx;
    pFH->hevParent = hevParent;
    pFH->hevChild = hevChild;
    return pFH;
}

// Starts the child and takes its first answer.
int parentExec(__LIBC_FORKHANDLE *pFH, int *ppid)
{
    __LIBC_PSPMPROCESS pEmbryo = __libc_spmCreateEmbryo(pFH->pidParent);
    if (!pEmbryo)
        return -ENOMEM;
    pEmbryo->pvForkHandle = pFH;
    bufferEnd(pFH);
    int rc = bufferGive(pFH, kParent);
    PTIB pTib;
    PPIB pPib;
    DosGetInfoBlocks(&pTib, &pPib);
    char szName[260];
    char szFail[64];
    RESULTCODES res;
    if (rc == 0) {
        pFH->enmStage = __LIBC_FORK_STAGE_EXEC;
        APIRET rcOs = DosQueryModuleName(pPib->pib_hmte, sizeof(szName), szName);
        if (rcOs == NO_ERROR)
            rcOs = DosExecPgm(szFail, sizeof(szFail), EXEC_ASYNCRESULT, pPib->pib_pchcmd, nullptr, &res, szName);
        if (rcOs != NO_ERROR)
            rc = negErrno(rcOs);
    }
    if (rc < 0) {
        pEmbryo->pvForkHandle = nullptr;
        __libc_spmRelease(pEmbryo);
        return rc;
    }
    const int pid = int(res.codeTerminate);
    int pidExpected = -1;
    __atomic_compare_exchange_n(&pEmbryo->pid, &pidExpected, pid, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    *ppid = pid;
    pFH->fFlushable = 1;

    rc = bufferWait(pFH, kParent);
    bool fNext = false;
    if (rc == 0)
        rc = bufferProcess(pFH, kParent, &fNext);
    if (rc == 0 && !fNext) {
        bufferReset(pFH);
        bufferEnd(pFH);
        rc = bufferGiveWaitNext(pFH, kParent);
    }
    if (pEmbryo->enmState == __LIBC_PROCSTATE_EMBRYO)
        __libc_SpmCheck(0, 1);
    __libc_spmRelease(pEmbryo);
    return rc;
}

// The parent's failure after the child started: the child is told to give
// up; when the buffer cannot reach it, it is killed.
void abortChild(__LIBC_FORKHANDLE *pFH, int err)
{
    bufferReset(pFH);
    bufferAbort(pFH, err);
    bufferEnd(pFH);
    int rc = bufferGive(pFH, kParent);
    if (rc == 0)
        rc = bufferWait(pFH, kParent);
    if (rc < 0 && pFH->pidChild > 0)
        DosKillProcess(DKP_PROCESS, PID(pFH->pidChild));
}

// A failed child must reach neither wait() nor SIGCHLD: its end is
// forgotten, it is killed (it may hang) and collected here for a bounded
// time (a kill waits until the child leaves its must-complete section).
void reapChild(int pid)
{
    __libc_back_processWaitForget(pid);
    DosKillProcess(DKP_PROCESS, PID(pid));
    for (unsigned cmsec = 0; cmsec < kcmsecReap; cmsec += 2) {
        RESULTCODES res;
        PID pidEnded = 0;
        APIRET rc = DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &res, &pidEnded, PID(pid));
        if (rc == NO_ERROR)
            __libc_back_processWaitRemember(pid);
        if (rc != ERROR_CHILD_NOT_COMPLETE)
            return;
        DosSleep(2);
    }
}

ULONG parentExceptionHandler(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pReg, PCONTEXTRECORD,
                             PVOID)
{
    if (pRep->fHandlerFlags & (EH_UNWINDING | EH_EXIT_UNWIND))
        return XCPT_CONTINUE_SEARCH;
    const ULONG ulNum = pRep->ExceptionNum;
    const bool fActs = ((ulNum == XCPT_ACCESS_VIOLATION || ulNum == XCPT_BREAKPOINT)
                        && !(pRep->fHandlerFlags & EH_NESTED_CALL))
                    || ((fatalException(ulNum) || endingException(ulNum)) && ulNum != XCPT_ACCESS_VIOLATION
                        && ulNum != XCPT_BREAKPOINT);
    if (!fActs)
        return XCPT_CONTINUE_SEARCH;
    __LIBC_FORKHANDLE *pFH = __atomic_exchange_n(&g_pForkHandle, nullptr, __ATOMIC_SEQ_CST);
    if (!pFH)
        return XCPT_CONTINUE_SEARCH;
    ULONG cNesting;
    DosEnterMustComplete(&cNesting);
    reinterpret_cast<ParRegRec *>(pReg)->fDoneCompletion = 1;
    completion(pFH, -EINTR, kParent);
    bool fOwned = ownsMutex(pFH);
    if (!fOwned)
        fOwned = DosRequestMutexSem(pFH->hmtx, kcmsecAbortGrab) == NO_ERROR;
    if (fOwned) {
        bufferReset(pFH);
        bufferAbort(pFH, -EINTR);
        bufferEnd(pFH);
        DosResetEventSem(pFH->hevParent, &cNesting);
        DosPostEventSem(pFH->hevChild);
        DosReleaseMutexSem(pFH->hmtx);
        DosWaitEventSem(pFH->hevParent, 500);
    }
    DosPostEventSem(pFH->hevChild);
    DosPostEventSem(pFH->hevParent);
    DosReleaseMutexSem(pFH->hmtx);
    const int pid = pFH->pidChild;
    pFH->pidChild = -1;
    if (pid > 0) {
        __libc_back_processWaitForget(pid);
        DosKillProcess(DKP_PROCESS, PID(pid));
        DosSleep(0);
        RESULTCODES res;
        PID pidEnded;
        if (DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &res, &pidEnded, PID(pid)) == NO_ERROR)
            __libc_back_processWaitRemember(pid);
    }
    DosExitMustComplete(&cNesting);
    return XCPT_CONTINUE_SEARCH;
}

}  // namespace

}  // namespace frk

using namespace frk;

extern "C" int frk_parentDo(void *pvForkRet, void *pvStackRet, void *pvArg)
{
    ParRegRec *pRec = static_cast<ParRegRec *>(pvArg);
    __LIBC_PSPMPROCESS pSelf = __libc_spmSelf();
    __LIBC_PFORKMODULE pHead = pSelf ? static_cast<__LIBC_PFORKMODULE>(pSelf->pvModuleHead) : nullptr;
    bool fExe = false;
    for (__LIBC_PFORKMODULE p = pHead; p; p = p->pNext)
        fExe |= (p->fFlags & kfExecutable) != 0;
    if (!fExe)
        return -ENOSYS;
    // A module built for another version of the records cannot be copied.
    for (__LIBC_PFORKMODULE p = pHead; p; p = p->pNext)
        if (p->uVersion >> 16 != 1)
            return -ENOEXEC;

    __LIBC_FORKHANDLE *pFH = allocHandle(pHead, pvStackRet, pvForkRet);
    if (!pFH)
        return -ENOMEM;
    g_pForkHandle = pFH;
    int pid = -1;
    int rc = processModules(pFH, pHead, __LIBC_FORK_OP_EXEC_PARENT);
    if (rc >= 0)
        rc = parentExec(pFH, &pid);
    if (rc >= 0) {
        rc = opDuplicatePages(pFH, pvStackRet, pFH->pvStackHigh, __LIBC_FORK_DUP_AS_IS);
        if (rc >= 0)
            rc = processModules(pFH, pHead, __LIBC_FORK_OP_FORK_PARENT);
        if (rc < 0)
            abortChild(pFH, rc);
        else {
            rc = bufferSpace(pFH, kcbPkgHdr);
            if (rc >= 0) {
                bufferNext(pFH);
                bufferEnd(pFH);
                rc = bufferGiveWaitNext(pFH, kParent);
            }
        }
    }
    if (rc < 0 && pid > 0)
        reapChild(pid);
    if (!pRec->fDoneCompletion)
        completion(pFH, rc, kParent);
    closeHandle(pFH);
    if (rc < 0)
        return rc;
    __libc_back_processWaitNotifyExec(pid);
    return pid;
}

extern "C" int __libc_Back_processFork(void)
{
    // A fork that works leaves errno alone, in both processes.
    const int iErrno = errno;
    if (gfHaveFXSR < 0)
        gfHaveFXSR = cpuHasFeature(24);
    alignas(16) unsigned char abFpu[512];
    if (gfHaveFXSR)
        __asm__ __volatile__("fxsave %0" : "=m"(abFpu));
    else
        __asm__ __volatile__("fnsave %0" : "=m"(abFpu));

    if (unsigned rcMtx = _fmutex_request(&__libc_gmtxExec, _FMR_IGNINT))
        return -int(__libc_native2errno(rcMtx));
    g_pForkHandle = nullptr;
    ParRegRec RegRec = {{chainHead(), parentExceptionHandler}, 0};
    chainSet(&RegRec.Core);
    ULONG cNesting;
    DosEnterMustComplete(&cNesting);

    int rc = __libc_forkSaveAndDo(&RegRec);

    // The child arrives here too, with 0 and an empty chain: the record's
    // link is the parent's chain below fork(), which it now has as well.
    chainSet(RegRec.Core.prev_structure);
    DosExitMustComplete(&cNesting);
    if (rc == 0)
        _fmutex_release_fork(&__libc_gmtxExec);
    else
        _fmutex_release(&__libc_gmtxExec);
    if (gfHaveFXSR)
        __asm__ __volatile__("fxrstor %0" : : "m"(abFpu));
    else
        __asm__ __volatile__("frstor %0" : : "m"(abFpu));
    if (rc >= 0)
        errno = iErrno;
    return rc;
}

extern "C" int _std_fork(void)
{
    int rc = __libc_Back_processFork();
    if (rc < 0) {
        errno = -rc;
        return -1;
    }
    return rc;
}
