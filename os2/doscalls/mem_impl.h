// Memory objects of the process: what the files of the memory area share.
#pragma once
#include "system.h"

namespace layer::mem {

// A page's state byte holds its PAG_* bits: access, guard, commit.
constexpr uint32_t kAccess    = PAG_READ | PAG_WRITE | PAG_EXECUTE;
constexpr uint32_t kPageBits  = kAccess | PAG_GUARD | PAG_COMMIT;
constexpr uintptr_t kUserEnd  = 0xc0000000;     // end of the 3 GB address space

constexpr uintptr_t pageDown(uintptr_t u) { return u & ~uintptr_t(kPage - 1); }
constexpr uintptr_t alignUp(uintptr_t u, uintptr_t uAlign) { return (u + uAlign - 1) & ~(uAlign - 1); }

enum Arena { kLowPrivate, kHighPrivate, kLowShared, kHighShared, kArenas };

struct ArenaInfo {
    uintptr_t uBase, uEnd;
    uint32_t Knobs::*pcbCap;    // cap knob, 0 = the whole range
};
extern const ArenaInfo g_aArenas[kArenas];

// Does the system have memory above 512 MB (limit above 512 MB on a kernel
// above 20.39)?
bool haveHighMem();
// The arena an allocation with these flags lands in.
Arena arenaFor(ULONG fFlags, bool fShared);
// The arena's end, cut at the reported virtual address limit.
uintptr_t arenaEnd(Arena a);
// Bytes the cap knob of the arena allows, or the arena's size.
size_t arenaCap(Arena a);

// The lowest 64 KB boundary in [uBase, uEnd) where cb bytes fit.  fnBusy(lo,
// hi) returns 0 when [lo, hi) is free, else the end of something in it.
template <class F>
uintptr_t firstFit(uintptr_t uBase, uintptr_t uEnd, size_t cb, F fnBusy)
{
    uintptr_t u = alignUp(uBase, k64K);
    while (u < uEnd && cb <= uEnd - u) {
        uintptr_t uBusy = fnBusy(u, u + cb);
        if (!uBusy)
            return u;
        u = alignUp(uBusy, k64K);
    }
    return 0;
}

// The largest cb (whole pages) for which firstFit would find room in
// [uBase, uEnd): the longest free run that starts on a 64 KB boundary.
template <class F>
size_t largestFit(uintptr_t uBase, uintptr_t uEnd, F fnBusy)
{
    size_t cbBest = 0;
    uintptr_t u = alignUp(uBase, k64K);
    while (u < uEnd) {
        // [u, u + cLo pages) is free; the run is found by halving.
        size_t cLo = 0, cMax = (uEnd - u) / kPage, cHi = cMax;
        while (cLo < cHi) {
            size_t cMid = cLo + (cHi - cLo + 1) / 2;
            if (fnBusy(u, u + cMid * kPage))
                cHi = cMid - 1;
            else
                cLo = cMid;
        }
        if (cLo * kPage > cbBest)
            cbBest = cLo * kPage;
        if (cLo == cMax)
            break;
        u = alignUp(fnBusy(u, u + (cLo + 1) * kPage), k64K);
    }
    return cbBest;
}

// The largest object that DosAllocMem (private arenas) or DosAllocSharedMem
// (shared arenas) could give now, within the arena's cap.
size_t largestFreePrivate(Arena a);
size_t largestFreeShared(Arena a);

// The end of a host mapping of the process inside [lo, hi) that the layer
// did not reserve (the executable, the host's heap), or 0.
uintptr_t foreignBusy(uintptr_t lo, uintptr_t hi);

// A memory object this process can touch: a private one, or a shared one it
// has access to.
struct Object {
    uintptr_t uBase;
    size_t    cb;           // whole pages
    uint32_t  fAlloc;       // default attributes: access and PAG_GUARD
    uint8_t  *pabPages;     // a state byte per page (shared: the object's file)
    uint32_t  uSerial;      // shared: the system's serial, 0 for private objects
    uint32_t  fAccess;      // shared: this process's access
    size_t    cbMap;        // shared: size of the state-byte mapping
    bool      fFixed;       // not the program's: a segment of a module, thread 1's stack
};

// The process's objects, sorted by address, under one mutex.  Pointers stay
// valid until the next insertion or removal.
class MemLock {
public:
    MemLock();
    ~MemLock();
    MemLock(const MemLock &) = delete;
    MemLock &operator=(const MemLock &) = delete;
};
bool memLockedByCaller();
Object *objFind(uintptr_t u);               // the object holding u
Object *objAt(uintptr_t uBase);             // the object based at uBase
// The end of the first object inside [lo, hi), or 0.
uintptr_t objBusy(uintptr_t lo, uintptr_t hi);
Object *objInsert(const Object &o);         // NULL when out of host memory
void objRemove(Object *pObj);
// The start of the first object at or above u, or uLimit.
uintptr_t objNextStart(uintptr_t u, uintptr_t uLimit);

// Host side of address ranges.
int hostProt(uint32_t fPage);               // PROT_* for a state byte
bool mapReserved(uintptr_t u, size_t cb);   // back to an inaccessible reservation
bool mapFresh(uintptr_t u, size_t cb, int fProt);  // new zeroed pages with that access
// Sets the host protection of pages [iFirst, iEnd) of an object from their
// state bytes (and, for shared objects, the process's access); runs that
// have fProtNow already (just mapped with it) are left as they are.
bool applyProt(const Object &o, size_t iFirst, size_t iEnd, int fProtNow = -1);
// The state byte as the host protection of that page sees it.
uint32_t effectiveBits(const Object &o, uint32_t fPage);

// Shared memory: drops one access of this process to a shared object it
// maps; frees the object when nobody else has access.
APIRET shmFree(Object *pObj);
// Maps the objects given to this process since it last looked.
void shmSyncGiven();
// Discards the contents of pages of a shared object for every user.
bool shmDiscard(const Object &o, size_t iFirst, size_t iEnd);

}  // namespace layer::mem
