// Private header of the socket descriptors of the two TCP/IP stacks: one
// design serves both, the newer stack (TCPIP32) and the older one
// (SO32DLL), told apart by the Stack record each operation is given.
#pragma once

#include "fh.h"
#include "spm.h"

#include <errno.h>
#include <sys/smutex.h>

struct fd_set;
struct timeval;

namespace tcpip {

// The stacks' entry points the runtime calls, by ordinal.
enum Entry : unsigned {
    kIoctl,             // 8: newer (s, request, argument); older (s, request, argument, size)
    kRecv,              // 10
    kSend,              // 13
    kSoclose,           // 17
    kSockErrno,         // 20
    kAddSocketToList,   // 27
    kRemoveSocketFromList, // 28
    kBsdSelect,         // 32
    kSetErrno,          // 35
    kOs2Ioctl,          // 200, newer only: (s, request, argument, size)
    kcEntries
};

// The stacks' errors are errno values plus this.
constexpr int kErrnoBase = 10000;
// The socket number of a record whose socket is not counted (yet): its
// close leaves the stack alone.
constexpr int kiUncounted = -1;
// Non-blocking mode, as the stacks name it (an int argument).
constexpr unsigned long kulFionbio = 0x8004667eUL;

struct Stack {
    const char                        *pszModule;
    bool                               fNewer;      // counted select sets, ioctl without size
    const __LIBC_FILEHANDLEOPERATIONS *pOps;
    HMODULE                            hmod;        // 0 until loaded
    PFN                                apfn[kcEntries];
    __LIBC_PSOCKETHANDLE               pHead;       // the module's records, newest first
    _smutex                            smtx;        // guards the list
    void                             (*pfnCleanup)(void);
    volatile int                       fCleanupRegistered;
};

extern Stack g44;
extern Stack g43;

// ---- The stack's calls (module.cpp) ------------------------------------------
// Each loads the module and resolves its entry on first use; -1 with errno
// ENOSYS when either fails.
int stackIoctl(Stack &s, int iSocket, unsigned long ulRequest, void *pvArg, int cbArg);
int stackRecv(Stack &s, int iSocket, void *pv, int cb, int fFlags);
int stackSend(Stack &s, int iSocket, const void *pv, int cb, int fFlags);
int stackSoclose(Stack &s, int iSocket);
int stackAddSocketToList(Stack &s, int iSocket);
int stackRemoveSocketFromList(Stack &s, int iSocket);
int stackBsdSelect(Stack &s, int cSockets, void *pvRead, void *pvWrite, void *pvExcept, struct timeval *pTimeout);
// The thread's error as the stack keeps it (errno when the stack cannot be
// had), and setting it.
int stackErrno(Stack &s);
void stackSetErrno(Stack &s, int iError);
// The stack's error as an errno value: 88 when it is none of the stack's.
int socketErrno(Stack &s);
// The negated errno of a stack call that failed: ENOSYS without the module.
int failure(Stack &s);
// errno and the stack's error both set to iErrno; -1.
int setBoth(Stack &s, int iErrno);

// ---- Records (alloc.cpp) ------------------------------------------------------
int allocate(Stack &s, int fh, int iSocket, unsigned fFlags, int fNew, int *pfh, __LIBC_PFILEHANDLE *ppFH);
// The socket record of a descriptor: 0, or -EBADF / -ENOTSOCK (also set as
// the stack's error).
int socketOf(Stack &s, int fh, __LIBC_PSOCKETHANDLE *ppSH);
// Takes a record off its stack's list (nothing when it is on none).
void unlink(Stack &s, __LIBC_PSOCKETHANDLE pSH);

// ---- The process's end (cleanup.cpp) ---------------------------------------
// Has the stack's clean-up run when the process ends: registered with the
// first descriptor of the stack, so that a process without sockets takes
// none of the manager's few termination slots.
void registerCleanup(Stack &s);

// ---- select (select.cpp) ------------------------------------------------------
int bsdselect(Stack &s, int cFHs, struct fd_set *pRead, struct fd_set *pWrite, struct fd_set *pExcept,
              struct timeval *pTimeout);

}  // namespace tcpip
