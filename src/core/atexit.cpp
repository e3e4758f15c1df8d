// The exit list: atexit and on_exit handlers in chunks of 64 entries,
// claimed without a lock; each entry remembers the module of its handler so
// that handlers of an unloaded module are skipped.
#include "startup.h"

extern "C" {

// New chunks are pushed at the head and stay linked, so the walks below can follow pNext without a
// lock.
constinit __LIBC_PATEXITCHUNK volatile __libc_gAtExitHead = nullptr;

}  // extern "C"

namespace {

// Finds the module from the handler's code address. The call needs the name buffer, but only the
// handle is used; 0 means that no module was found.
unsigned long moduleOf(void *pfn)
{
    HMODULE hmod = 0;
    ULONG iObj = 0, off = 0;
    char szName[260];
    if (DosQueryModFromEIP(&hmod, &iObj, sizeof(szName), szName, &off, (ULONG)pfn) != NO_ERROR)
        return 0;
    return hmod;
}

// Claims the next free entry of the chunk, or returns NULL when it is full.
__LIBC_PATEXIT claimIn(__LIBC_PATEXITCHUNK pChunk)
{
    unsigned c = __atomic_load_n(&pChunk->c, __ATOMIC_ACQUIRE);
    while (c < __LIBC_ATEXIT_CHUNK_ENTRIES) {
        // The count before the increment is the claimed index: moving c from 5 to 6 yields a[5]. A
        // failed exchange reloads c, and the loop tests it against the chunk size again, so the
        // count cannot pass 64.
        if (__atomic_compare_exchange_n(&pChunk->c, &c, c + 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return &pChunk->a[c];
    }
    return nullptr;
}

}  // namespace

extern "C" {

// Returns an entry of type TRANS, which the unload walk leaves alone. The caller must fill in the
// callback first and store the final type last. NULL means that no memory was left for a new
// chunk.
__LIBC_PATEXIT __libc_atexit_new(void *pfn)
{
    unsigned long hmod = moduleOf(pfn);
    __LIBC_PATEXIT pEntry = nullptr;
    for (__LIBC_PATEXITCHUNK pChunk = __atomic_load_n(&__libc_gAtExitHead, __ATOMIC_ACQUIRE); pChunk && !pEntry;
         pChunk = pChunk->pNext)
        pEntry = claimIn(pChunk);
    if (!pEntry) {
        __LIBC_PATEXITCHUNK pNew = (__LIBC_PATEXITCHUNK)_hcalloc(1, sizeof(__LIBC_ATEXITCHUNK));
        if (!pNew)
            return nullptr;
        // The first entry is taken before the chunk becomes visible, so other threads can claim
        // only entries 1 to 63.
        pNew->c = 1;
        pEntry = &pNew->a[0];
        pEntry->hmod = hmod;
        pEntry->enmType = __LIBC_ATEXITTYPE_TRANS;
        __LIBC_PATEXITCHUNK pHead = __atomic_load_n(&__libc_gAtExitHead, __ATOMIC_ACQUIRE);
        do
            pNew->pNext = pHead;
        while (!__atomic_compare_exchange_n(&__libc_gAtExitHead, &pHead, pNew, false, __ATOMIC_ACQ_REL,
                                            __ATOMIC_ACQUIRE));
        return pEntry;
    }
    pEntry->hmod = hmod;
    __atomic_store_n(&pEntry->enmType, __LIBC_ATEXITTYPE_TRANS, __ATOMIC_RELEASE);
    return pEntry;
}

int _std_atexit(void (*pfn)(void))
{
    __LIBC_PATEXIT pEntry = __libc_atexit_new((void *)pfn);
    if (!pEntry)
        return -1;
    pEntry->u.AtExit.pfnCallback = pfn;
    // The release store makes the callback visible before the type that declares the entry ready.
    __atomic_store_n(&pEntry->enmType, __LIBC_ATEXITTYPE_ATEXIT, __ATOMIC_RELEASE);
    return 0;
}

int _std_on_exit(void (*pfn)(int, void *), void *pvUser)
{
    __LIBC_PATEXIT pEntry = __libc_atexit_new((void *)pfn);
    if (!pEntry)
        return -1;
    pEntry->u.OnExit.pfnCallback = pfn;
    pEntry->u.OnExit.pvUser = pvUser;
    __atomic_store_n(&pEntry->enmType, __LIBC_ATEXITTYPE_ONEXIT, __ATOMIC_RELEASE);
    return 0;
}

void __libc_atexit_unload(unsigned long hmod)
{
    for (__LIBC_PATEXITCHUNK pChunk = __atomic_load_n(&__libc_gAtExitHead, __ATOMIC_ACQUIRE); pChunk;
         pChunk = pChunk->pNext) {
        unsigned c = __atomic_load_n(&pChunk->c, __ATOMIC_ACQUIRE);
        // The count includes entries that are claimed but not yet filled in; the type test below
        // passes over them.
        for (unsigned i = 0; i < c && i < __LIBC_ATEXIT_CHUNK_ENTRIES; i++) {
            __LIBC_PATEXIT pEntry = &pChunk->a[i];
            enum __LIBC_ATEXITTYPE enmType = __atomic_load_n(&pEntry->enmType, __ATOMIC_ACQUIRE);
            if (pEntry->hmod == hmod
                && (enmType == __LIBC_ATEXITTYPE_ATEXIT || enmType == __LIBC_ATEXITTYPE_ONEXIT))
                __atomic_compare_exchange_n(&pEntry->enmType, &enmType, __LIBC_ATEXITTYPE_UNLOADED, false,
                                            __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
        }
    }
}

void __libc_Back_termDll(unsigned uIgnored, unsigned long hmod)
{
    __libc_atexit_unload(hmod);
}

}  // extern "C"
