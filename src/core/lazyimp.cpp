// The resolution of a lazy import (the stubs and the register work are in
// lazyimp.S): the module is loaded on its first use, the function found by
// its ordinal and kept in the import's slot.  What cannot be had ends the
// process: the program cannot go on without the service it called.
#include "libc.h"
#include <dlfcn.h>
#include <string.h>
#include <unistd.h>

namespace {

[[noreturn]] void importFailure()
{
    static const char s_szFailure[] = "lazy import failure!\n\r";
    write(2, s_szFailure, sizeof(s_szFailure) - 1);
    if (const char *pszError = dlerror())
        write(2, pszError, strlen(pszError));
    write(2, "\r\n", 2);
    _std_abort();
}

}  // namespace

extern "C" {

// The three scratch registers the resolver saved come first.
__attribute__((visibility("hidden"))) void *__libc_lazyResolve(unsigned uEdx, unsigned uEcx, unsigned uEax,
                                                                void **ppvModule, const char *pszModule,
                                                                void **ppvSlot, unsigned uOrdinal)
{
    void *pvModule = __atomic_load_n(ppvModule, __ATOMIC_ACQUIRE);
    if (!pvModule) {
        pvModule = dlopen(pszModule, 0);
        if (!pvModule)
            importFailure();
        // A racing thread stores the same handle.
        (void)__atomic_exchange_n(ppvModule, pvModule, __ATOMIC_ACQ_REL);
    }
    void *pvFunction = dlsym(pvModule, (const char *)(__UINTPTR_TYPE__)(uOrdinal & 0xffff));
    if (!pvFunction)
        importFailure();
    (void)__atomic_exchange_n(ppvSlot, pvFunction, __ATOMIC_ACQ_REL);
    return pvFunction;
}

void *__lazyimp_resolver2(unsigned uEdx, unsigned uEcx, unsigned uEax, void **ppvModule, const char *pszModule,
                          void **ppvSlot, unsigned uOrdinal) __attribute__((alias("__libc_lazyResolve")));

}  // extern "C"
