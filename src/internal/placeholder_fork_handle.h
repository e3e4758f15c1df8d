// Stands in until the fork engine lands: the part of its fork handle that
// the library's fork callbacks use (the shared layout, up to the operation
// that registers completion callbacks).
#pragma once

#include "sets.h"

extern "C" {

#define __LIBC_FORK_CTX_CHILD       0
#define __LIBC_FORK_CTX_PARENT      1
#define __LIBC_FORK_CTX_BOTH        2
#define __LIBC_FORK_CTX_FLAGS_LAST  0x1000

struct __libc_ForkHandle;
typedef void (*__LIBC_PFNCOMPLETIONCALLBACK)(void *pvArg, int rc, int enmContext);
// Run in the child, before the child's data are used, with a copy of the
// argument record.
typedef int (*__LIBC_PFNFORKINVOKE)(struct __libc_ForkHandle *pForkHandle, void *pvArg, __SIZE_TYPE__ cbArg);

struct __libc_ForkHandle {
    unsigned uVersion;
    int      pidParent;
    int      pidChild;
    unsigned cb;
    unsigned long hmtx;
    unsigned long hevParent;
    unsigned long hevChild;
    unsigned cmsecTimeout;
    void    *pfnDoFork;
    unsigned auReserved[55];
    int (*pfnDuplicatePages)(struct __libc_ForkHandle *pForkHandle, void *pvStart, void *pvEnd, unsigned fFlags);
    int (*pfnInvoke)(struct __libc_ForkHandle *pForkHandle, __LIBC_PFNFORKINVOKE pfn, void *pvArg, __SIZE_TYPE__ cbArg);
    int (*pfnFlush)(struct __libc_ForkHandle *pForkHandle);
    int (*pfnCompletionCallback)(struct __libc_ForkHandle *pForkHandle, __LIBC_PFNCOMPLETIONCALLBACK pfnCallback,
                                 void *pvArg, int enmContext);
};
static_assert(__builtin_offsetof(struct __libc_ForkHandle, pfnDuplicatePages) == 256);
static_assert(__builtin_offsetof(struct __libc_ForkHandle, pfnCompletionCallback) == 268);

}  // extern "C"
