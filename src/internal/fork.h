// The fork engine: the fork handle shared by parent and child, the packages
// in its buffer, and the operations the library's fork callbacks use.
// Every layout here is exchanged between two processes (and between
// separately built modules): fixed.
#pragma once

#include "sets.h"

extern "C" {

// Contexts of completion callbacks.
#define __LIBC_FORK_CTX_CHILD       0
#define __LIBC_FORK_CTX_PARENT      1
#define __LIBC_FORK_CTX_BOTH        2
// The low four bits carry the context and the rest is free for flags: 0x1002 masks to 2, which is
// both processes.
#define __LIBC_FORK_CTX_MASK        0x000f
#define __LIBC_FORK_CTX_FLAGS_LAST  0x1000

// Stages of a fork, as the handle records them.
#define __LIBC_FORK_STAGE_PRE_EXEC          0
// The stage is stored as a plain number in the handle that both processes read, so these values
// are as fixed as the layout: renumbering one would make separately built modules misread the
// stage.
#define __LIBC_FORK_STAGE_EXEC              1
#define __LIBC_FORK_STAGE_INIT_CHILD        2
#define __LIBC_FORK_STAGE_INIT_DONE         3
#define __LIBC_FORK_STAGE_EXEC_DONE         4
#define __LIBC_FORK_STAGE_FORK_PARENT       5
#define __LIBC_FORK_STAGE_FORK_CHILD        6
#define __LIBC_FORK_STAGE_COMPLETION_CHILD  7
#define __LIBC_FORK_STAGE_COMPLETION_PARENT 8

// Flags of pfnDuplicatePages: bits 0-11 are OS/2 page attributes.
#define __LIBC_FORK_DUP_POOLS       0x20000000u     // from the resource pools
// The three flags occupy bits 29 to 31, clear of the page attributes in bits 0 to 11, so one word
// can hold both.
#define __LIBC_FORK_DUP_ATTRIBUTES  0x40000000u     // the child applies each chunk's attributes
#define __LIBC_FORK_DUP_AS_IS       0x80000000u     // copy everything, attributes unasked

#define __LIBC_FORK_HANDLE_VERSION  0x00020000u

struct __libc_ForkHandle;
typedef void (*__LIBC_PFNCOMPLETIONCALLBACK)(void *pvArg, int rc, int enmContext);
// Run in the child with the handle and a copy of the argument record.
typedef int (*__LIBC_PFNFORKINVOKE)(struct __libc_ForkHandle *pForkHandle, void *pvArg, __SIZE_TYPE__ cbArg);

typedef struct __libc_ForkCompletionCallback {
    __LIBC_PFNCOMPLETIONCALLBACK pfnCallback;
    int                          enmContext;
    void                        *pvArg;
} __LIBC_FORKCOMPLETIONCALLBACK, *__LIBC_PFORKCOMPLETIONCALLBACK;
static_assert(sizeof(__LIBC_FORKCOMPLETIONCALLBACK) == 12);

struct __libc_ForkModule;

// Parent and child use this one record, so a member can't be moved, resized or inserted without
// breaking modules built against the old offsets. The two arrays pad the function tables to fixed
// ends, and the assertions below pin the borders.
typedef struct __libc_ForkHandle {
    unsigned           uVersion;
    int                pidParent;
    // Volatile makes each read go to memory, because the other process may have changed the value;
    // it gives no atomicity or ordering between processes.
    volatile int       pidChild;
    unsigned           cb;
    unsigned long      hmtx;
    unsigned long      hevParent;
    unsigned long      hevChild;
    unsigned           cmsecTimeout;
    int              (*pfnDoFork)(struct __libc_ForkHandle *pForkHandle, struct __libc_ForkModule *pModule,
                                  int fExecutable);
    // Fills the table up to offset 256: 36 + 55 * 4. A new function pointer must take the place of
    // one element, leaving 54, or everything after it shifts.
    unsigned           auReserved[55];
    int              (*pfnDuplicatePages)(struct __libc_ForkHandle *pForkHandle, void *pvStart, void *pvEnd,
                                          unsigned fFlags);
    int              (*pfnInvoke)(struct __libc_ForkHandle *pForkHandle, __LIBC_PFNFORKINVOKE pfn, void *pvArg,
                                  __SIZE_TYPE__ cbArg);
    int              (*pfnFlush)(struct __libc_ForkHandle *pForkHandle);
    int              (*pfnCompletionCallback)(struct __libc_ForkHandle *pForkHandle,
                                              __LIBC_PFNCOMPLETIONCALLBACK pfnCallback, void *pvArg, int enmContext);
    // Fills up to offset 512 in the same way: the four pointers above end at 272, and 60 * 4 = 240
    // follow.
    void              *apfn[60];
    void              *pvStackHigh;
    void              *pvStackLow;
    void              *pvStackRet;
    int                fStackAlloc;
    void              *pvForkRet;
    unsigned           cCompletionCallbacks;
    // Points to whole callback records, each with its own context and argument, not to bare
    // function pointers as the prefix suggests.
    __LIBC_PFORKCOMPLETIONCALLBACK papfnCompletionCallbacks;
    unsigned           iCompletionCallbackParent;
    unsigned           iCompletionCallbackChild;
    char              *pBuf;
    unsigned           cbBuf;
    char              *pBufCur;
    unsigned           cbBufLeft;
    int                fFlushable;
    volatile int       enmStage;
} __LIBC_FORKHANDLE;
static_assert(__builtin_offsetof(__LIBC_FORKHANDLE, pfnDoFork) == 32);
static_assert(__builtin_offsetof(__LIBC_FORKHANDLE, pfnDuplicatePages) == 256);
static_assert(__builtin_offsetof(__LIBC_FORKHANDLE, pfnCompletionCallback) == 268);
static_assert(__builtin_offsetof(__LIBC_FORKHANDLE, pvStackHigh) == 512);
static_assert(__builtin_offsetof(__LIBC_FORKHANDLE, pvForkRet) == 528);
static_assert(__builtin_offsetof(__LIBC_FORKHANDLE, pBuf) == 548);
static_assert(__builtin_offsetof(__LIBC_FORKHANDLE, enmStage) == 568);
static_assert(sizeof(__LIBC_FORKHANDLE) == 572);

// ---- Packages ---------------------------------------------------------------
#define __LIBC_FORK_HDR_TYPE_END        0
#define __LIBC_FORK_HDR_TYPE_NEXT       1
#define __LIBC_FORK_HDR_TYPE_ABORT      2
#define __LIBC_FORK_HDR_TYPE_DUPLICATE  10
#define __LIBC_FORK_HDR_TYPE_INVOKE     11

// The one-element array at the end marks where variable-length data may start. The fields before
// it take 20 bytes but sizeof gives 24, because of alignment padding, so sizes are to be reckoned
// from the offset of achData.
typedef struct __libc_ForkPgChunk {
    void    *pv;
    unsigned cb;
    unsigned cbVirt;
    unsigned fFlags;
    unsigned offData;
    char     achData[1];
} __LIBC_FORKPGCHUNK;
static_assert(__builtin_offsetof(__LIBC_FORKPGCHUNK, achData) == 20);

// enmType tells which member of the union is valid; the END and NEXT types have none of their own.
// The union starts at offset 16, after 8 bytes of magic and two words. sizeof covers the largest
// member, so it is no measure of a short package: Abort ends at byte 20.
typedef struct __libc_ForkPkgHdr {
    char     szMagic[8];
    unsigned cb;
    int      enmType;
    union {
        struct {
            int err;
        } Abort;
        struct {
            unsigned fFlags;
            __LIBC_FORKPGCHUNK aChunks[1];
        } Duplicate;
        struct {
            // A plain address that crosses into the child, so it must refer to the same function
            // there.
            __LIBC_PFNFORKINVOKE pfn;
            unsigned             cbArg;
            char                 achStart[1];
        } Invoke;
    } u;
} __LIBC_FORKPKGHDR, *__LIBC_PFORKPKGHDR;
static_assert(__builtin_offsetof(__LIBC_FORKPKGHDR, u.Duplicate.aChunks) == 20);
// 16 bytes of common header, then pfn and cbArg at 4 bytes each, put the argument copy at 24, a
// multiple of 8 from the package's start.
static_assert(__builtin_offsetof(__LIBC_FORKPKGHDR, u.Invoke.achStart) == 24);

// The fork in progress in this process, else NULL.
extern struct __libc_ForkHandle *volatile g_pForkHandle;

int __libc_ForkDefaultModuleCallback(struct __libc_ForkModule *pModule, struct __libc_ForkHandle *pForkHandle,
                                     int enmOperation);
int __libc_Back_processFork(void);
int _std_fork(void);

}  // extern "C"
