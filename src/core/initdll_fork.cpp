// The library entry's fork callbacks: a fork child gets its thread-local
// word back at the parent's address, and its own ids and clock base.
#include "startup.h"
#include "fork.h"
#include "thread.h"
#include <errno.h>

namespace {

struct TLMARGS {
    unsigned long *pTLM;        // the parent's __libc_gpTLS
    __LIBC_PTHREAD pCurThread;  // the forking thread's record
};
static_assert(sizeof(TLMARGS) == 8);

constexpr unsigned kMaxTLMTries = 64;

// The fork handle's invoke operation: runs a function in the child with a
// copy of the argument record.
typedef int (*PFNINVOKEE)(__LIBC_PFORKHANDLE pForkHandle, void *pvArg, unsigned cbArg);
typedef int (*PFNINVOKE)(__LIBC_PFORKHANDLE pForkHandle, PFNINVOKEE pfn, void *pvArg, unsigned cbArg);

// Runs in the child before its data is used.  Words are handed out lowest
// first, so the parent's word is among the first ones unless the child
// already holds more than the parent did.
int initdllForkTLM(__LIBC_PFORKHANDLE pForkHandle, void *pvArg, unsigned cbArg)
{
    const TLMARGS *pArgs = (const TLMARGS *)pvArg;
    PULONG apul[kMaxTLMTries];
    unsigned c = 0;
    bool fFound = false, fFailed = false;
    while (c < kMaxTLMTries) {
        PULONG pul = nullptr;
        if (DosAllocThreadLocalMemory(1, &pul) != NO_ERROR) {
            fFailed = true;
            break;
        }
        if (pul == (PULONG)pArgs->pTLM) {
            __os2_tlm_set(pul, (unsigned long)pArgs->pCurThread);
            fFound = true;
            break;
        }
        apul[c++] = pul;
    }
    while (c > 0)
        DosFreeThreadLocalMemory(apul[--c]);
    if (fFailed)
        return -ENOMEM;
    // Without the word at the parent's address the child's errno and thread
    // record would live in a word nobody owns: the fork must fail.
    return fFound ? 0 : -EAGAIN;
}

int initdllForkParent1(__LIBC_PFORKHANDLE pForkHandle, int enmOperation)
{
    if (enmOperation != __LIBC_FORK_OP_EXEC_PARENT)
        return 0;
    TLMARGS Args = {__libc_gpTLS, __libc_threadCurrent()};
    return ((PFNINVOKE)pForkHandle->pfnInvoke)(pForkHandle, initdllForkTLM, &Args, sizeof(Args));
}

int initdllForkChild1(__LIBC_PFORKHANDLE pForkHandle, int enmOperation)
{
    if (enmOperation != __LIBC_FORK_OP_FORK_CHILD)
        return 0;
    _sys_pid = (unsigned)pForkHandle->pidChild;
    _sys_ppid = (unsigned)pForkHandle->pidParent;
    __libc_back_fibInit(1);
    _sys_clock0_ms = __libc_GpFIBGIS->msecs;
    return 0;
}

}  // namespace

__LIBC_FORK_PARENT1(initdllForkParent1, 0xffffffff);
__LIBC_FORK_CHILD1(initdllForkChild1, 0xffffffff);
