// Thread-local memory: words of the window at kTlmBase with contents of
// their own in every thread.  The words live in each thread's block at
// FS:0x40 (sys/os2tls.h reads them FS-relative); the window's addresses are
// handed out lowest first, so a fork child that allocates word by word
// meets its parent's addresses again.
#include "mem_impl.h"

namespace layer::mem {

namespace {

constexpr ULONG kMaxWordsPerCall = 8;

pthread_mutex_t g_mtxTlm = PTHREAD_MUTEX_INITIALIZER;
uint32_t g_fUsed;                   // bit i: word i is handed out
uint8_t g_acWords[kTlmWords];       // words of the allocation starting at i, 0 elsewhere

class TlmLock {
public:
    TlmLock() { pthread_mutex_lock(&g_mtxTlm); }
    ~TlmLock() { pthread_mutex_unlock(&g_mtxTlm); }
    TlmLock(const TlmLock &) = delete;
    TlmLock &operator=(const TlmLock &) = delete;
};

constexpr uint32_t runMask(unsigned iFirst, unsigned cWords)
{
    return (cWords == 32 ? ~0u : (1u << cWords) - 1) << iFirst;
}

}  // namespace

}  // namespace layer::mem

using namespace layer;
using namespace layer::mem;

extern "C" {

APIRET APIENTRY DosAllocThreadLocalMemory(ULONG cb, PULONG *p)
{
    if (!p || cb == 0 || cb > kMaxWordsPerCall)
        return ERROR_INVALID_PARAMETER;
    TlmLock lock;
    unsigned i = 0;
    while (i + cb <= kTlmWords && (g_fUsed & runMask(i, unsigned(cb))))
        i++;
    if (i + cb > kTlmWords)
        return ERROR_NOT_ENOUGH_MEMORY;
    g_fUsed |= runMask(i, unsigned(cb));
    g_acWords[i] = uint8_t(cb);
    // The words start out zero in every thread, whatever an earlier owner
    // left there.
    for (ULONG tid = 1; tid < kMaxThreads; tid++)
        if (LayerThread *pThrd = threadByTid(tid))
            for (unsigned j = i; j < i + cb; j++)
                pThrd->aulTlm[j] = 0;
    *p = reinterpret_cast<PULONG>(kTlmBase + i * sizeof(ULONG));
    return NO_ERROR;
}

APIRET APIENTRY DosFreeThreadLocalMemory(ULONG *p)
{
    uintptr_t u = reinterpret_cast<uintptr_t>(p);
    if (u < kTlmBase || u >= kTlmBase + kTlmWords * sizeof(ULONG) || (u - kTlmBase) % sizeof(ULONG))
        return ERROR_INVALID_PARAMETER;
    unsigned i = unsigned((u - kTlmBase) / sizeof(ULONG));
    TlmLock lock;
    if (!g_acWords[i])
        return ERROR_INVALID_PARAMETER;
    g_fUsed &= ~runMask(i, g_acWords[i]);
    g_acWords[i] = 0;
    return NO_ERROR;
}

}  // extern "C"
