// The fork engine's files: what they share.
#pragma once

#include "startup.h"
#include "fork.h"
#include "spm.h"
#include <errno.h>
#include <stdint.h>

extern "C" {
void __libc_back_processWaitNotifyExec(int pid);
void __libc_back_processWaitForget(int pid);
void __libc_back_processWaitRemember(int pid);
void __libc_dosexGetMemStats(__SIZE_TYPE__ *pcbPools, __SIZE_TYPE__ *pcbMemAlloc);
}

namespace frk {

// The side of the hand-over a call acts for.
enum Side { kParent = 0, kChild = 1 };

constexpr unsigned kcbPkgHdr = 16;      // END and NEXT
constexpr unsigned kcbPkgAbort = 20;
constexpr unsigned kcbPkgDupHdr = 20;   // a DUPLICATE package before its chunks
constexpr unsigned kcbChunkHdr = 20;
constexpr unsigned kcbPkgInvokeHdr = 24;
constexpr unsigned kcbPage = 4096;
constexpr unsigned kcmsecTimeout = 30000;
constexpr unsigned kcmsecAbortGrab = 50;    // for the buffer's mutex on the way out

inline int negErrno(APIRET rc)
{
    return -int(__libc_native2errno(rc));
}

// The head of the calling thread's exception chain (the first word of its
// information block).
inline PEXCEPTIONREGISTRATIONRECORD chainHead()
{
    PEXCEPTIONREGISTRATIONRECORD p;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(p));
    return p;
}
inline void chainSet(PEXCEPTIONREGISTRATIONRECORD p)
{
    __asm__ __volatile__("movl %0, %%fs:0" : : "r"(p) : "memory");
}

// Exceptions a fork in progress must not survive unnoticed.
inline bool fatalException(ULONG ulNum)
{
    return ulNum == XCPT_ACCESS_VIOLATION || ulNum == XCPT_ILLEGAL_INSTRUCTION
        || ulNum == XCPT_INVALID_LOCK_SEQUENCE || (ulNum >= XCPT_ARRAY_BOUNDS_EXCEEDED && ulNum <= XCPT_SINGLE_STEP);
}
inline bool endingException(ULONG ulNum)
{
    return ulNum >= XCPT_PROCESS_TERMINATE && ulNum <= XCPT_SIGNAL;
}

// This process is a fork child whose thread 1 lives on the stack object of
// the parent's forking thread (not the system's thread-1 stack).
extern int g_fForkStackMade;

// The processor: bit uBit of EDX of CPUID leaf 1 (false without CPUID).
bool cpuHasFeature(unsigned uBit);

// This process's pid as OS/2 knows it (the library's own copy is the
// parent's while the child receives its data).
int selfPid();

// ---- Buffer and hand-over (fork_buffer.cpp) ---------------------------------
// A package header at the buffer's current place (not yet taken from it).
__LIBC_PFORKPKGHDR pkgStart(__LIBC_FORKHANDLE *pFH, int enmType, unsigned cb);
void bufferReset(__LIBC_FORKHANDLE *pFH);
void bufferEnd(__LIBC_FORKHANDLE *pFH);
void bufferNext(__LIBC_FORKHANDLE *pFH);
void bufferAbort(__LIBC_FORKHANDLE *pFH, int err);
int  bufferSpace(__LIBC_FORKHANDLE *pFH, unsigned cb);
int  bufferGive(__LIBC_FORKHANDLE *pFH, Side enmSide);
int  bufferWait(__LIBC_FORKHANDLE *pFH, Side enmSide);
int  bufferProcess(__LIBC_FORKHANDLE *pFH, Side enmSide, bool *pfNext);
int  bufferGiveWaitNext(__LIBC_FORKHANDLE *pFH, Side enmSide);
void completion(__LIBC_FORKHANDLE *pFH, int rc, Side enmSide);
void closeHandle(__LIBC_FORKHANDLE *pFH);
bool ownsMutex(__LIBC_FORKHANDLE *pFH);

// The handle's operations for callbacks (fork_packages.cpp).
int opDuplicatePages(__LIBC_FORKHANDLE *pFH, void *pvStart, void *pvEnd, unsigned fFlags);
int opInvoke(__LIBC_FORKHANDLE *pFH, __LIBC_PFNFORKINVOKE pfn, void *pvArg, __SIZE_TYPE__ cbArg);
int opFlush(__LIBC_FORKHANDLE *pFH);
int opCompletionCallback(__LIBC_FORKHANDLE *pFH, __LIBC_PFNCOMPLETIONCALLBACK pfn, void *pvArg, int enmContext);
int applyDuplicate(const __LIBC_FORKPKGHDR *pPkg);

// ---- Modules (fork_module.cpp) -----------------------------------------------
int processModules(__LIBC_FORKHANDLE *pFH, __LIBC_PFORKMODULE pHead, int enmOperation);

// ---- The child's side (fork_child.cpp) ---------------------------------------
__LIBC_FORKHANDLE *childOpenHandle(void *pv);
int  childDoFork(__LIBC_FORKHANDLE *pFH, __LIBC_PFORKMODULE pModule, int fExecutable);
[[noreturn]] void childFatal(__LIBC_FORKHANDLE *pFH, int err, PCONTEXTRECORD pCtx);
ULONG childExceptionHandler(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pReg, PCONTEXTRECORD pCtx,
                            PVOID pvDispatch);

}  // namespace frk

extern "C" {
// fork_switch.S: saves the callee-saved registers and the flags, calls
// frk_parentDo(resume address, stack pointer, pvArg) and comes back with its
// result; a fork child arrives at the resume address with the parent's
// stack and comes back with 0.
int  __libc_forkSaveAndDo(void *pvArg);
// Moves to pvNewStack, runs frk_childDo2(pFH) there, then continues at
// pvForkRet with pvStackRet as the stack pointer and 0 as the result.
[[noreturn]] void __libc_forkChildSwitch(void *pvNewStack, __LIBC_FORKHANDLE *pFH, void *pvStackRet,
                                         void *pvForkRet);
int frk_parentDo(void *pvForkRet, void *pvStackRet, void *pvArg);
int frk_childDo2(__LIBC_FORKHANDLE *pFH);
}
