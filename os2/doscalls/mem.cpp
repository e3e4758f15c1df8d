// Memory objects: the arenas of the address map and the process's object map.
//
// memInit reserves every arena PROT_NONE before anything else of the host
// can map there.  Objects replace parts of that reservation with real
// mappings (MAP_FIXED) and put the reservation back when they are freed, so
// the host never places its own mappings inside an arena.
#include "mem_impl.h"
#include "host_map.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace layer {

namespace mem {

const ArenaInfo g_aArenas[kArenas] = {
    {kLowPrivateBase, kLowPrivateEnd, &Knobs::cbLowPrivateCap},
    {kHighPrivateBase, kHighPrivateEnd, &Knobs::cbHighPrivateCap},
    {kLowSharedBase, kLowSharedEnd, &Knobs::cbLowSharedCap},
    {kHighSharedBase, kHighSharedEnd, &Knobs::cbHighSharedCap},
};

namespace {

// Host mappings found inside the arenas when they were reserved.
struct Range {
    uintptr_t lo, hi;
};
constexpr unsigned kMaxForeign = 64;
Range g_aForeign[kMaxForeign];
unsigned g_cForeign;

pthread_mutex_t g_mtx = PTHREAD_MUTEX_INITIALIZER;
volatile pid_t g_tidOwner;
Object *g_paObj;
size_t g_cObj, g_cObjMax;

void noteForeign(uintptr_t lo, uintptr_t hi)
{
    // The modules' range is no arena: objects never go there.
    if (lo >= kModulesBase && hi <= kModulesEnd)
        return;
    if (g_cForeign == kMaxForeign)
        fatal("too many host mappings inside the arenas");
    g_aForeign[g_cForeign++] = {lo, hi};
}

// The host's mappings when the arenas are reserved, read once as text
// where the host cannot answer for one mapping at a time.
struct HostMap {
    Range    a[512];
    unsigned c = 0;
};

void readHostMap(int fd, HostMap &map)
{
    static char s_ach[64 * 1024];
    size_t cb = 0;
    for (;;) {
        if (cb == sizeof(s_ach) - 1)
            fatal("the address map is too large");
        ssize_t cbRead = read(fd, s_ach + cb, sizeof(s_ach) - 1 - cb);
        if (cbRead < 0 && errno == EINTR)
            continue;
        if (cbRead <= 0)
            break;
        cb += size_t(cbRead);
    }
    s_ach[cb] = '\0';
    for (char *psz = s_ach; *psz;) {
        char *pszEnd = strchr(psz, '\n');
        unsigned long ulLo, ulHi;
        if (sscanf(psz, "%lx-%lx", &ulLo, &ulHi) == 2) {
            if (map.c == sizeof(map.a) / sizeof(map.a[0]))
                fatal("too many host mappings");
            map.a[map.c++] = {ulLo, ulHi};
        }
        if (!pszEnd)
            break;
        psz = pszEnd + 1;
    }
}

// Reserves [uStart, uEnd) wherever the host has nothing mapped yet, so that
// the host's own mappings never land inside an arena; what the host has
// there already is remembered and never handed out.  fnNext(u, r) gives the
// first host mapping ending above u, false when there is none.
template <class F>
void reserveGaps(uintptr_t uStart, uintptr_t uEnd, F fnNext)
{
    uintptr_t uCur = uStart;
    Range r;
    while (uCur < uEnd && fnNext(uCur, r) && r.lo < uEnd) {
        if (r.lo > uCur
            && mmap(reinterpret_cast<void *>(uCur), r.lo - uCur, PROT_NONE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0) == MAP_FAILED)
            fatal("cannot reserve %#lx-%#lx: %s", (unsigned long)uCur, (unsigned long)r.lo, strerror(errno));
        noteForeign(r.lo > uCur ? r.lo : uCur, r.hi < uEnd ? r.hi : uEnd);
        uCur = r.hi;
    }
    if (uCur < uEnd
        && mmap(reinterpret_cast<void *>(uCur), uEnd - uCur, PROT_NONE,
                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0) == MAP_FAILED)
        fatal("cannot reserve %#lx-%#lx: %s", (unsigned long)uCur, (unsigned long)uEnd, strerror(errno));
}

// Index of the first object whose end lies above u.
size_t lowerBound(uintptr_t u)
{
    size_t lo = 0, hi = g_cObj;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (g_paObj[mid].uBase + g_paObj[mid].cb <= u)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace

bool haveHighMem()
{
    const Knobs &k = knobs();
    return k.uVaLimitMB > 512 && (k.uOsMajor > 20 || (k.uOsMajor == 20 && k.uOsMinor > 39));
}

Arena arenaFor(ULONG fFlags, bool fShared)
{
    bool fHigh = (fFlags & OBJ_ANY) && !(fFlags & OBJ_TILE) && haveHighMem();
    if (fShared)
        return fHigh ? kHighShared : kLowShared;
    return fHigh ? kHighPrivate : kLowPrivate;
}

uintptr_t arenaEnd(Arena a)
{
    uintptr_t uEnd = g_aArenas[a].uEnd;
    if (a == kHighPrivate || a == kHighShared) {
        uint64_t ullLimit = uint64_t(knobs().uVaLimitMB) << 20;
        if (ullLimit < uEnd)
            uEnd = ullLimit > g_aArenas[a].uBase ? uintptr_t(ullLimit) : g_aArenas[a].uBase;
    }
    return uEnd;
}

size_t arenaCap(Arena a)
{
    size_t cbArena = arenaEnd(a) - g_aArenas[a].uBase;
    uint32_t cbCap = knobs().*g_aArenas[a].pcbCap;
    return cbCap && cbCap < cbArena ? cbCap : cbArena;
}

uintptr_t foreignBusy(uintptr_t lo, uintptr_t hi)
{
    uintptr_t uEnd = 0;
    for (unsigned i = 0; i < g_cForeign; i++)
        if (g_aForeign[i].lo < hi && g_aForeign[i].hi > lo && g_aForeign[i].hi > uEnd)
            uEnd = g_aForeign[i].hi;
    return uEnd;
}

MemLock::MemLock()
{
    pthread_mutex_lock(&g_mtx);
    g_tidOwner = pid_t(syscall(SYS_gettid));
}

MemLock::~MemLock()
{
    g_tidOwner = 0;
    pthread_mutex_unlock(&g_mtx);
}

bool memLockedByCaller()
{
    return g_tidOwner == pid_t(syscall(SYS_gettid));
}

Object *objFind(uintptr_t u)
{
    size_t i = lowerBound(u);
    return i < g_cObj && g_paObj[i].uBase <= u ? &g_paObj[i] : nullptr;
}

Object *objAt(uintptr_t uBase)
{
    Object *pObj = objFind(uBase);
    return pObj && pObj->uBase == uBase ? pObj : nullptr;
}

uintptr_t objBusy(uintptr_t lo, uintptr_t hi)
{
    size_t i = lowerBound(lo);
    if (i < g_cObj && g_paObj[i].uBase < hi)
        return g_paObj[i].uBase + g_paObj[i].cb;
    return 0;
}

uintptr_t objNextStart(uintptr_t u, uintptr_t uLimit)
{
    size_t i = lowerBound(u);
    return i < g_cObj && g_paObj[i].uBase < uLimit ? g_paObj[i].uBase : uLimit;
}

Object *objInsert(const Object &o)
{
    if (g_cObj == g_cObjMax) {
        size_t cNew = g_cObjMax ? g_cObjMax * 2 : 256;
        void *pv = realloc(g_paObj, cNew * sizeof(Object));
        if (!pv)
            return nullptr;
        g_paObj = static_cast<Object *>(pv);
        g_cObjMax = cNew;
    }
    size_t i = lowerBound(o.uBase);
    memmove(&g_paObj[i + 1], &g_paObj[i], (g_cObj - i) * sizeof(Object));
    g_paObj[i] = o;
    g_cObj++;
    return &g_paObj[i];
}

void objRemove(Object *pObj)
{
    size_t i = size_t(pObj - g_paObj);
    memmove(&g_paObj[i], &g_paObj[i + 1], (g_cObj - i - 1) * sizeof(Object));
    g_cObj--;
}

int hostProt(uint32_t fPage)
{
    if (!(fPage & PAG_COMMIT) || (fPage & PAG_GUARD) || !(fPage & kAccess))
        return PROT_NONE;
    int fProt = PROT_READ;                  // the 386 has no write-only or execute-only pages
    if (fPage & PAG_WRITE)
        fProt |= PROT_WRITE;
    if (fPage & PAG_EXECUTE)
        fProt |= PROT_EXEC;
    return fProt;
}

uint32_t effectiveBits(const Object &o, uint32_t fPage)
{
    if (!o.uSerial)
        return fPage;
    // Every user maps a shared object whole with its own access, so that
    // pages committed elsewhere need no fix-up here; guard pages and
    // protection changes of this process still apply.
    uint32_t fAccess = (fPage & PAG_COMMIT) ? fPage & (kAccess | PAG_GUARD) : o.fAlloc & kAccess;
    return PAG_COMMIT | (fAccess & (o.fAccess | PAG_GUARD));
}

bool mapFresh(uintptr_t u, size_t cb, int fProt)
{
    return mmap(reinterpret_cast<void *>(u), cb, fProt, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0)
           != MAP_FAILED;
}

bool mapReserved(uintptr_t u, size_t cb)
{
    return mapFresh(u, cb, PROT_NONE);
}

bool applyProt(const Object &o, size_t iFirst, size_t iEnd, int fProtNow)
{
    size_t i = iFirst;
    while (i < iEnd) {
        int fProt = hostProt(effectiveBits(o, o.pabPages[i]));
        size_t j = i + 1;
        while (j < iEnd && hostProt(effectiveBits(o, o.pabPages[j])) == fProt)
            j++;
        if (fProt != fProtNow && mprotect(reinterpret_cast<void *>(o.uBase + i * kPage), (j - i) * kPage, fProt) != 0)
            return false;
        i = j;
    }
    return true;
}

}  // namespace mem

namespace {
int g_fdMaps = -1;
}

int hostMapsFd()
{
    return g_fdMaps;
}

void memInit()
{
    using namespace mem;
    // The ranges do not overlap, and each reservation lies below where the
    // next look at the host's map starts.
    static const Range s_aArenaRanges[] = {
        {kLowPrivateBase, kProcBlockBase}, {kLowSharedBase, kGisAddr}, {kHighPrivateBase, kHighSharedEnd}};
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fatal("cannot read the address map");
    HostMapping m;
    if (queryHostMapping(fd, 0, true, m) != MapAnswer::kRefused) {
        // Kept for later queries, out of the range of the program's handles.
        g_fdMaps = fcntl(fd, F_DUPFD_CLOEXEC, kLayerFdBase);
        // One question per host mapping in the ranges.
        auto fnNext = [fd](uintptr_t u, Range &r) {
            HostMapping mNext;
            if (queryHostMapping(fd, u, true, mNext) != MapAnswer::kFound)
                return false;
            r = {mNext.uStart, mNext.uEnd};
            return true;
        };
        for (const Range &range : s_aArenaRanges)
            reserveGaps(range.lo, range.hi, fnNext);
    } else {
        static HostMap s_map;
        readHostMap(fd, s_map);
        auto fnNext = [](uintptr_t u, Range &r) {
            for (unsigned i = 0; i < s_map.c; i++)
                if (s_map.a[i].hi > u) {
                    r = s_map.a[i];
                    return true;
                }
            return false;
        };
        for (const Range &range : s_aArenaRanges)
            reserveGaps(range.lo, range.hi, fnNext);
    }
    close(fd);
}

void memAddFixed(uintptr_t uLo, uintptr_t uHi, uint32_t fPage)
{
    using namespace mem;
    MemLock lock;
    while (uLo < uHi) {
        // The free part of [uLo, uHi) from uLo on, up to the next object.
        if (Object *pObj = objFind(uLo)) {
            uLo = pObj->uBase + pObj->cb;
            continue;
        }
        uintptr_t uEnd = objNextStart(uLo, uHi);
        Object o = {};
        o.uBase = uLo;
        o.cb = uEnd - uLo;
        o.fAlloc = fPage & kAccess;
        o.fFixed = true;
        o.pabPages = static_cast<uint8_t *>(malloc(o.cb / kPage));
        if (!o.pabPages)
            fatal("out of memory for the page map of %#lx+%#lx", (unsigned long)uLo, (unsigned long)o.cb);
        memset(o.pabPages, int(PAG_COMMIT | o.fAlloc), o.cb / kPage);
        if (!objInsert(o))
            fatal("out of memory for the page map of %#lx+%#lx", (unsigned long)uLo, (unsigned long)o.cb);
        uLo = uEnd;
    }
}

void memRemoveFixed(uintptr_t uLo, uintptr_t uHi)
{
    using namespace mem;
    MemLock lock;
    while (uLo < uHi) {
        Object *pObj = objFind(uLo);
        if (!pObj) {
            uLo = objNextStart(uLo, uHi);
            continue;
        }
        uLo = pObj->uBase + pObj->cb;
        if (pObj->fFixed) {
            free(pObj->pabPages);
            objRemove(pObj);
        }
    }
}

MemFault memFault(uintptr_t uAddr)
{
    using namespace mem;
    // A fault inside the memory area itself is a real one.
    if (memLockedByCaller())
        return MemFault::kNone;
    MemLock lock;
    Object *pObj = objFind(uAddr);
    if (!pObj) {
        shmSyncGiven();
        return objFind(uAddr) ? MemFault::kRetry : MemFault::kNone;
    }
    size_t i = (pageDown(uAddr) - pObj->uBase) / kPage;
    uint8_t &bPage = pObj->pabPages[i];
    if ((bPage & (PAG_COMMIT | PAG_GUARD)) != (PAG_COMMIT | PAG_GUARD))
        return MemFault::kNone;
    bPage = uint8_t(bPage & ~PAG_GUARD);
    return applyProt(*pObj, i, i + 1) ? MemFault::kGuard : MemFault::kNone;
}

}  // namespace layer
