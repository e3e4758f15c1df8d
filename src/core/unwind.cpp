// What the compiler's unwinder needs from the library and the layer.
//
// The library carries the compiler's DWARF unwinder and exports it, so that
// every program and module shares one copy.  That code was built for the
// host's C library; its few calls into it are renamed, when the library is
// built, to the functions here (and to the library's malloc, free, abort
// and strlen).  It finds frame tables without anything registered at
// start-up: the layer knows the executable and every module, also those
// loaded at run time, and where their tables are.
#include <os2.h>
#include <sys/smutex.h>

#define HIDDEN extern "C" __attribute__((visibility("hidden")))

namespace {

// The record the unwinder asks to have filled for an address, in the i386
// layout it was built with.
struct FindObject {
    unsigned long long fFlags;
    void *pvMapStart;
    void *pvMapEnd;
    void *pvLinkMap;
    void *pvFrameHdr;
    void *pvDataBase;
    unsigned uPad;
    unsigned long long auReserved[7];
};
static_assert(__builtin_offsetof(FindObject, pvMapStart) == 8);
static_assert(__builtin_offsetof(FindObject, pvFrameHdr) == 20);
static_assert(__builtin_offsetof(FindObject, pvDataBase) == 24);
static_assert(sizeof(FindObject) == 88);

// States of a one-time initialisation word.
constexpr int kOnceNew = 0, kOnceRunning = 1, kOnceDone = 2;

}  // namespace

// The frame tables of the module holding the address: 0, or -1 when no
// module of the process holds it or the module has none.
HIDDEN int __libc_back_ldrFindObject(void *pvAddr, FindObject *pResult)
{
    MODFRAMES Frames;
    if (__os2_module_frames((ULONG)pvAddr, &Frames) != NO_ERROR)
        return -1;
    *pResult = FindObject{};
    pResult->pvMapStart = Frames.pvStart;
    pResult->pvMapEnd = Frames.pvEnd;
    pResult->pvFrameHdr = Frames.pvFrameHdr;
    pResult->pvDataBase = Frames.pvDataBase;
    return 0;
}

// The unwinder takes its lock only when the process may have threads, and
// learns that from whether this symbol exists: here it always may.
HIDDEN const char __libc_back_gthreadActive = 1;

// The lock of the registered frame tables: a zero-filled record of the
// host's mutex layout, whose first byte serves as a spin mutex.
HIDDEN int __libc_back_gthreadMutexLock(void *pvMutex)
{
    _smutex_request((_smutex *)pvMutex);
    return 0;
}

HIDDEN int __libc_back_gthreadMutexUnlock(void *pvMutex)
{
    _smutex_release((_smutex *)pvMutex);
    return 0;
}

// Runs pfnInit once; a caller that comes while it runs waits for its end.
HIDDEN int __libc_back_gthreadOnce(volatile int *piOnce, void (*pfnInit)(void))
{
    if (__atomic_load_n(piOnce, __ATOMIC_ACQUIRE) == kOnceDone)
        return 0;
    int iState = kOnceNew;
    if (__atomic_compare_exchange_n(piOnce, &iState, kOnceRunning, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        pfnInit();
        __atomic_store_n(piOnce, kOnceDone, __ATOMIC_RELEASE);
        return 0;
    }
    while (__atomic_load_n(piOnce, __ATOMIC_ACQUIRE) != kOnceDone)
        DosSleep(1);
    return 0;
}
