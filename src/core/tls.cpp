// TLS slots with destructors: 128 slots, a bitmap of the allocated ones,
// and a termination callback that runs the destructors of an ending thread.
#include <errno.h>
#include <sys/smutex.h>
#include "thread.h"

namespace {

// Hands out thread-local slot numbers and keeps an optional destructor for each, while the values
// sit in the apvTLS array of each thread. A set bit in gauBitmap makes an index valid; the calls
// that take an index test it first and fail with EINVAL otherwise. The first successful
// __libc_TLSDestructor registers the callback that passes an ending thread's values to their
// destructors.
typedef void (*PFNDESTRUCTOR)(void *pvValue, int iIndex, unsigned fFlags);

constinit volatile unsigned gauBitmap[__LIBC_TLS_MAX / 32] = {};
constinit volatile unsigned gcTLSAllocated = 0;
constinit PFNDESTRUCTOR volatile gapfnDestructors[__LIBC_TLS_MAX] = {};
constinit _smutex gsmtxTLSReg = 0;
constinit volatile bool gfTLSRegistered = false;

void tlsThreadDestructor(__LIBC_PTHREADTERMCBREGREC pRegRec, unsigned fFlags);
constinit __LIBC_THREADTERMCBREGREC gTLSTermRec = {nullptr, 0, tlsThreadDestructor};

bool isAllocated(int iIndex)
{
    return iIndex >= 0 && iIndex < __LIBC_TLS_MAX && __atomic_test_bit(gauBitmap, iIndex);
}

int failInvalid()
{
    *_errno() = EINVAL;
    return -1;
}

void tlsThreadDestructor(__LIBC_PTHREADTERMCBREGREC pRegRec, unsigned fFlags)
{
    __LIBC_PTHREAD pThrd = __libc_threadCurrent();
    for (int i = 0; i < __LIBC_TLS_MAX; i++) {
        if (!__atomic_test_bit(gauBitmap, i))
            continue;
        void *pv = pThrd->apvTLS[i];
        PFNDESTRUCTOR pfn = gapfnDestructors[i];
        if (pv && pfn) {
            // Emptied before the call, so a destructor that reads its own slot gets NULL. The loop
            // is one upward pass and does not come back to a lower slot.
            pThrd->apvTLS[i] = nullptr;
            pfn(pv, i, fFlags);
        }
    }
}

}  // namespace

extern "C" {

// Takes a place in the count first, then hunts for a bit: __atomic_set_bit reports the old state,
// so of two threads after the same bit only the one that found it clear keeps it. Index 37 is bit
// 5 of word 1.
int __libc_TLSAlloc(void)
{
    if (__atomic_increment_max(&gcTLSAllocated, __LIBC_TLS_MAX)) {
        *_errno() = ENOMEM;
        return -1;
    }
    // The count guarantees a clear bit; other allocators may race for it.
    for (int cPasses = 0; cPasses < 32; cPasses++)
        for (int iWord = 0; iWord < __LIBC_TLS_MAX / 32; iWord++) {
            if (gauBitmap[iWord] == ~0u)
                continue;
            for (int iBit = 0; iBit < 32; iBit++) {
                int i = iWord * 32 + iBit;
                if (!__atomic_set_bit(gauBitmap, i)) {
                    gapfnDestructors[i] = nullptr;
                    return i;
                }
            }
        }
    __atomic_decrement(&gcTLSAllocated);
    *_errno() = ENOMEM;
    return -1;
}

int __libc_TLSFree(int iIndex)
{
    if (!isAllocated(iIndex))
        return failInvalid();
    gapfnDestructors[iIndex] = nullptr;
    // The next user of the slot must read NULL in every thread, and its
    // destructor must never see this user's values.
    __libc_tlsClearSlotAll(iIndex);
    __atomic_clear_bit(gauBitmap, iIndex);
    // Lowered after the bit is clear; the other way round, an allocator could pass the count and
    // find every bit still set.
    __atomic_decrement(&gcTLSAllocated);
    return 0;
}

// NULL means either an empty slot or a bad index; only the latter sets errno.
void *__libc_TLSGet(int iIndex)
{
    if (!isAllocated(iIndex)) {
        failInvalid();
        return nullptr;
    }
    return __libc_threadCurrent()->apvTLS[iIndex];
}

int __libc_TLSSet(int iIndex, void *pvValue)
{
    if (!isAllocated(iIndex))
        return failInvalid();
    __libc_threadCurrent()->apvTLS[iIndex] = pvValue;
    return 0;
}

int __libc_TLSDestructor(int iIndex, void (*pfnDestructor)(void *pvValue, int iIndex, unsigned fFlags),
                         unsigned fFlags)
{
    if (!isAllocated(iIndex) || fFlags)
        return failInvalid();
    if (!gfTLSRegistered) {
        _smutex_request(&gsmtxTLSReg);
        // Tested again under the mutex, since another thread may have registered the record while
        // this one waited.
        if (!gfTLSRegistered) {
            __libc_ThreadRegisterTermCallback(&gTLSTermRec);
            gfTLSRegistered = true;
        }
        _smutex_release(&gsmtxTLSReg);
    }
    gapfnDestructors[iIndex] = pfnDestructor;
    return 0;
}

void (*__libc_TLSGetDestructor(int iIndex, unsigned *pfFlags))(void *pvValue, int iIndex, unsigned fFlags)
{
    if (!isAllocated(iIndex)) {
        failInvalid();
        return nullptr;
    }
    if (pfFlags)
        *pfFlags = 0;
    return gapfnDestructors[iIndex];
}

}  // extern "C"
