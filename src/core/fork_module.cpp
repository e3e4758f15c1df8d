// The modules of this runtime in a process: each registers its fork record
// at load (a fork child's registration does that module's part of the
// fork) and deregisters it at unload; the standard module function copies
// the module's data and runs its callback sets by priority.
#include "fork_impl.h"
#include "thread.h"

namespace frk {

namespace {

constexpr unsigned kfDeregistered = 0x10000;

const char kszNoSpm[] = "LIBC Error: Couldn't register process in shared memory!\r\n";

// Linked while a module registers or deregisters: a fault there takes the
// record off the chain and goes on to the handlers below.
ULONG regDeregHandler(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pReg, PCONTEXTRECORD, PVOID)
{
    if (!(pRep->fHandlerFlags & (EH_UNWINDING | EH_EXIT_UNWIND)) && fatalException(pRep->ExceptionNum)
        && chainHead() == pReg)
        chainSet(pReg->prev_structure);
    return XCPT_CONTINUE_SEARCH;
}

struct RegDeregGuard {
    EXCEPTIONREGISTRATIONRECORD Rec;
    RegDeregGuard()
    {
        Rec.prev_structure = chainHead();
        Rec.ExceptionHandler = regDeregHandler;
        chainSet(&Rec);
    }
    ~RegDeregGuard()
    {
        if (chainHead() == &Rec)
            chainSet(Rec.prev_structure);
    }
    // The child's side replaces the chain: nothing to take off later.
    void forget()
    {
        Rec.ExceptionHandler = nullptr;
    }
};

[[noreturn]] void endProcess()
{
    for (;;)
        DosExit(EXIT_PROCESS, 0xffff);
}

// A library whose registration failed fails its load (the record lies in
// the module).
int failLoad(__LIBC_PFORKMODULE pModule)
{
    __os2_module_result(pModule, FALSE);
    return -1;
}

int compareCallbacks(const void *pv1, const void *pv2)
{
    unsigned u1 = (*static_cast<const __LIBC_FORKCALLBACK *const *>(pv1))->uPriority;
    unsigned u2 = (*static_cast<const __LIBC_FORKCALLBACK *const *>(pv2))->uPriority;
    return u1 > u2 ? -1 : u1 < u2;
}

// Runs a set (the -2 word, the entries, 0), sorted by falling priority
// first; the last positive result, or 0, or the first failure.
int runSet(void **papSet, __LIBC_FORKHANDLE *pFH, int enmOperation)
{
    if (!papSet || (long)papSet[0] != -2)
        return 0;
    void **papFirst = papSet + 1;
    unsigned c = 0;
    while (papFirst[c])
        c++;
    _std_qsort(papFirst, c, sizeof(void *), compareCallbacks);
    int rcLast = 0;
    for (unsigned i = 0; i < c; i++) {
        const __LIBC_FORKCALLBACK *pCb = static_cast<const __LIBC_FORKCALLBACK *>(papFirst[i]);
        int rc = pCb->pfnCallback(pFH, enmOperation);
        if (rc < 0)
            return rc;
        if (rc > 0)
            rcLast = rc;
    }
    return rcLast;
}

}  // namespace

int processModules(__LIBC_FORKHANDLE *pFH, __LIBC_PFORKMODULE pHead, int enmOperation)
{
    int rcFirst = 0;
    for (__LIBC_PFORKMODULE p = pHead; p; p = p->pNext) {
        int rc = p->pfnAtFork(p, pFH, enmOperation);
        if (rc < 0)
            return rc;
        if (rc > 0 && !rcFirst)
            rcFirst = rc;
    }
    return rcFirst;
}

}  // namespace frk

using namespace frk;

extern "C" {

int __libc_ForkRegisterModule(__LIBC_PFORKMODULE pModule, int fExecutable)
{
    RegDeregGuard guard;
    __LIBC_PSPMPROCESS pSelf = __libc_spmSelf();
    if (!pSelf) {
        ULONG cbWritten;
        DosWrite(2, const_cast<char *>(kszNoSpm), sizeof(kszNoSpm) - 1, &cbWritten);
        if (fExecutable)
            endProcess();
        return failLoad(pModule);
    }
    pModule->fFlags &= ~kfDeregistered;
    pModule->pNext = nullptr;
    *pSelf->ppvModuleTail = pModule;
    pSelf->ppvModuleTail = reinterpret_cast<void **>(&pModule->pNext);

    void *pvHandle = pSelf->pvForkHandle;
    if (!pvHandle)
        return 0;
    __LIBC_FORKHANDLE *pFH = childOpenHandle(pvHandle);
    if (!pFH) {
        if (fExecutable)
            endProcess();
        return failLoad(pModule);
    }
    g_pForkHandle = pFH;
    guard.forget();
    chainSet(END_OF_CHAIN);
    EXCEPTIONREGISTRATIONRECORD RegChild = {guard.Rec.prev_structure, childExceptionHandler};
    chainSet(&RegChild);
    int rc = pFH->pfnDoFork(pFH, pModule, fExecutable);
    // A library is done here: its load goes on with the chain it had.
    chainSet(RegChild.prev_structure);
    if (rc < 0) {
        if (fExecutable)
            endProcess();
        return failLoad(pModule);
    }
    return 1;
}

int __libc_ForkDeregisterModule(__LIBC_PFORKMODULE pModule)
{
    if (pModule->fFlags & kfDeregistered)
        return 0;
    if (!__libc_GpFIBLIS || __libc_processExiting())
        return 0;
    RegDeregGuard guard;
    __LIBC_PSPMPROCESS pSelf = __libc_spmSelf();
    if (!pSelf)
        return 0;
    void **pp = &pSelf->pvModuleHead;
    while (*pp && *pp != pModule)
        pp = reinterpret_cast<void **>(&static_cast<__LIBC_PFORKMODULE>(*pp)->pNext);
    if (!*pp)
        return 0;
    *pp = pModule->pNext;
    if (pSelf->ppvModuleTail == reinterpret_cast<void **>(&pModule->pNext))
        pSelf->ppvModuleTail = pp;
    pModule->pNext = nullptr;
    pModule->fFlags |= kfDeregistered;
    return 0;
}

int __libc_ForkDefaultModuleCallback(__LIBC_PFORKMODULE pModule, __LIBC_PFORKHANDLE pForkHandle, int enmOperation)
{
    if (enmOperation == __LIBC_FORK_OP_FORK_PARENT) {
        int rc = pForkHandle->pfnDuplicatePages(pForkHandle, pModule->pvDataSegBase, pModule->pvDataSegEnd, 0);
        if (rc < 0)
            return rc;
    }
    switch (enmOperation) {
    case __LIBC_FORK_OP_EXEC_PARENT:
    case __LIBC_FORK_OP_FORK_PARENT:
        return runSet(pModule->papParent1, pForkHandle, enmOperation);
    case __LIBC_FORK_OP_EXEC_CHILD:
    case __LIBC_FORK_OP_FORK_CHILD:
        return runSet(pModule->papChild1, pForkHandle, enmOperation);
    default:
        return 0;
    }
}

int _atfork_callback(__LIBC_PFORKMODULE pModule, __LIBC_PFORKHANDLE pForkHandle, int enmOperation)
{
    return __libc_ForkDefaultModuleCallback(pModule, pForkHandle, enmOperation);
}

}  // extern "C"
