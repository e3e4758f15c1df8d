// Private memory objects: DosAllocMem, DosFreeMem, DosSetMem, DosQueryMem.
//
// An object is reserved whole (PROT_NONE) and committed page by page; each
// page's PAG_* state lives in the object's state map, since the host cannot
// tell reserved pages from committed ones.  Decommitted pages are replaced
// by fresh ones, so a later commit reads zeros.
#include "mem_impl.h"
#include "host_map.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

namespace layer::mem {

namespace {

size_t g_acbUsed[2];                        // bytes of private objects per arena

Arena privateArenaOf(uintptr_t u)
{
    return u >= kLine512MB ? kHighPrivate : kLowPrivate;
}

uintptr_t busyPrivate(uintptr_t lo, uintptr_t hi)
{
    uintptr_t uObj = objBusy(lo, hi), uForeign = foreignBusy(lo, hi);
    return uObj > uForeign ? uObj : uForeign;
}

// What DosQueryMem reports for page i of an object (without PAG_BASE).
uint32_t pageFlags(const Object &o, size_t i)
{
    uint32_t fPage = o.pabPages[i];
    uint32_t fl = (fPage & PAG_COMMIT) ? fPage & kPageBits : o.fAlloc & kAccess;
    return o.uSerial ? fl | PAG_SHARED : fl;
}

// A line of the host's address map.
struct MapLine {
    uintptr_t lo, hi;
    uint32_t  fl;           // what DosQueryMem reports for it
};

// What DosQueryMem reports for a host mapping with that access.
uint32_t hostFlags(uintptr_t lo, uintptr_t hi, uint32_t fAccess)
{
    if (fAccess)
        return PAG_COMMIT | fAccess;
    // Inside the address map an inaccessible mapping is the layer's own
    // reservation: free address space.
    return lo >= kLowPrivateBase && hi <= kHighSharedEnd ? PAG_FREE : 0;
}

bool nextMapLine(FILE *pf, MapLine &line)
{
    char szLine[512];
    for (;;) {
        if (!fgets(szLine, sizeof(szLine), pf))
            return false;
        size_t cch = strlen(szLine);
        // The rest of an overlong line (a long path) is of no interest.
        if (cch && szLine[cch - 1] != '\n') {
            int ch;
            while ((ch = fgetc(pf)) != EOF && ch != '\n') {
            }
        }
        unsigned long ulLo, ulHi;
        char szPerms[8];
        if (sscanf(szLine, "%lx-%lx %7s", &ulLo, &ulHi, szPerms) != 3)
            continue;
        line.lo = ulLo;
        line.hi = ulHi;
        line.fl = hostFlags(ulLo, ulHi,
                            (szPerms[0] == 'r' ? PAG_READ : 0) | (szPerms[1] == 'w' ? PAG_WRITE : 0)
                                | (szPerms[2] == 'x' ? PAG_EXECUTE : 0));
        return true;
    }
}

// The host's mappings ending above u, in order: one question to the host
// each where it answers for one mapping, else the lines of its map's text.
class MapLines {
public:
    explicit MapLines(uintptr_t u) : m_uNext(u), m_fd(hostMapsFd()), m_pf(nullptr) {}
    ~MapLines()
    {
        if (m_pf)
            fclose(m_pf);
    }
    MapLines(const MapLines &) = delete;
    MapLines &operator=(const MapLines &) = delete;

    bool next(MapLine &line)
    {
        if (m_fd >= 0) {
            HostMapping m;
            MapAnswer a = queryHostMapping(m_fd, m_uNext, true, m);
            if (a == MapAnswer::kFound) {
                line.lo = m.uStart;
                line.hi = m.uEnd;
                line.fl = hostFlags(m.uStart, m.uEnd,
                                    (m.fRead ? PAG_READ : 0) | (m.fWrite ? PAG_WRITE : 0) | (m.fExec ? PAG_EXECUTE : 0));
                m_uNext = m.uEnd;
                return true;
            }
            if (a == MapAnswer::kNone)
                return false;
            m_fd = -1;
        }
        if (!m_pf && !(m_pf = fopen("/proc/self/maps", "re")))
            return false;
        return nextMapLine(m_pf, line);
    }

private:
    uintptr_t m_uNext;
    int       m_fd;
    FILE     *m_pf;
};

// The run of [u, uLimit) that lies outside every object, from the host's
// address map: ELF segments, stacks, free address space.
void queryHost(uintptr_t u, uintptr_t uLimit, ULONG *pcb, ULONG *pfl)
{
    uint32_t fl = 0;
    bool fHave = false, fCut = false;
    uintptr_t uEnd = u;
    MapLines lines(u);
    MapLine line;
    while (uEnd < uLimit && lines.next(line)) {
        if (line.hi <= u)
            continue;
        if (line.lo > uEnd) {               // unmapped address space before the line
            if (fHave && fl != PAG_FREE) {
                fCut = true;
                break;
            }
            fl = PAG_FREE;
            fHave = true;
            uEnd = line.lo;
            if (uEnd >= uLimit)
                break;
        }
        if (fHave && line.fl != fl) {
            fCut = true;
            break;
        }
        fl = line.fl;
        fHave = true;
        uEnd = line.hi;
    }
    if (!fCut && uEnd < uLimit && (!fHave || fl == PAG_FREE)) {
        fl = PAG_FREE;
        uEnd = uLimit;
    }
    if (uEnd > uLimit)
        uEnd = uLimit;
    *pcb = ULONG(uEnd - u);
    *pfl = fl;
}

}  // namespace

size_t largestFreePrivate(Arena a)
{
    MemLock lock;
    size_t cbCap = arenaCap(a), cbFit = largestFit(g_aArenas[a].uBase, arenaEnd(a), busyPrivate);
    size_t cbLeft = g_acbUsed[a] < cbCap ? cbCap - g_acbUsed[a] : 0;
    return cbFit < cbLeft ? cbFit : cbLeft;
}

}  // namespace layer::mem

using namespace layer;
using namespace layer::mem;

extern "C" {

APIRET APIENTRY DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag)
{
    constexpr ULONG kValid = kAccess | PAG_GUARD | PAG_COMMIT | OBJ_TILE | OBJ_ANY;
    if (!ppb || cb == 0 || (flag & ~kValid) || !(flag & kAccess))
        return ERROR_INVALID_PARAMETER;
    if (cb > kUserEnd)
        return ERROR_NOT_ENOUGH_MEMORY;
    size_t cbObj = alignUp(cb, kPage);
    size_t cPages = cbObj / kPage;
    Arena a = arenaFor(flag, false);

    MemLock lock;
    size_t cbCap = arenaCap(a);
    if (cbObj > cbCap || g_acbUsed[a] > cbCap - cbObj)
        return ERROR_NOT_ENOUGH_MEMORY;
    uintptr_t u = firstFit(g_aArenas[a].uBase, arenaEnd(a), cbObj, busyPrivate);
    if (!u)
        return ERROR_NOT_ENOUGH_MEMORY;
    Object o = {};
    o.uBase = u;
    o.cb = cbObj;
    o.fAlloc = flag & (kAccess | PAG_GUARD);
    o.pabPages = static_cast<uint8_t *>(calloc(cPages, 1));
    if (!o.pabPages)
        return ERROR_NOT_ENOUGH_MEMORY;
    // A fresh mapping: nothing of an earlier object survives.  Memory
    // committed at once is mapped with its access (one host call, not a
    // reservation and then a change of its protection).
    int fProt = PROT_NONE;
    if (flag & PAG_COMMIT) {
        memset(o.pabPages, int(PAG_COMMIT | o.fAlloc), cPages);
        fProt = hostProt(effectiveBits(o, o.pabPages[0]));
    }
    if (!mapFresh(u, cbObj, fProt)) {
        if (fProt != PROT_NONE)
            mapReserved(u, cbObj);
        free(o.pabPages);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (!objInsert(o)) {
        mapReserved(u, cbObj);
        free(o.pabPages);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    g_acbUsed[a] += cbObj;
    *ppb = reinterpret_cast<PVOID>(u);
    trace("DosAllocMem %#lx bytes %#lx -> %#lx", (unsigned long)cb, (unsigned long)flag, (unsigned long)u);
    return NO_ERROR;
}

APIRET APIENTRY DosFreeMem(PVOID pb)
{
    uintptr_t u = reinterpret_cast<uintptr_t>(pb);
    MemLock lock;
    shmSyncGiven();
    Object *pObj = u ? objAt(u) : nullptr;
    if (!pObj || pObj->fFixed)
        return ERROR_INVALID_ADDRESS;
    if (pObj->uSerial)
        return shmFree(pObj);
    if (!mapReserved(pObj->uBase, pObj->cb))
        fatal("cannot give back %#lx+%#lx", (unsigned long)pObj->uBase, (unsigned long)pObj->cb);
    g_acbUsed[privateArenaOf(u)] -= pObj->cb;
    free(pObj->pabPages);
    objRemove(pObj);
    return NO_ERROR;
}

APIRET APIENTRY DosSetMem(PVOID pb, ULONG cb, ULONG flag)
{
    constexpr ULONG kValid = kAccess | PAG_GUARD | PAG_COMMIT | PAG_DECOMMIT | PAG_DEFAULT;
    if (cb == 0 || (flag & ~kValid))
        return ERROR_INVALID_PARAMETER;
    bool fCommit = flag & PAG_COMMIT, fDecommit = flag & PAG_DECOMMIT, fDefault = flag & PAG_DEFAULT;
    uint32_t fNew = flag & (kAccess | PAG_GUARD);
    if (fCommit && fDecommit)
        return ERROR_INVALID_PARAMETER;
    if (fDecommit ? (fNew || fDefault) : fDefault ? fNew != 0 : !(fNew & kAccess))
        return ERROR_INVALID_PARAMETER;
    uintptr_t u = reinterpret_cast<uintptr_t>(pb);
    uintptr_t uStart = pageDown(u);
    if (u > kUserEnd || cb > kUserEnd - u)
        return ERROR_INVALID_ADDRESS;
    uintptr_t uEnd = alignUp(u + cb, kPage);

    MemLock lock;
    shmSyncGiven();
    Object *pObj = objFind(uStart);
    if (!pObj || uEnd > pObj->uBase + pObj->cb)
        return ERROR_INVALID_ADDRESS;
    Object &o = *pObj;
    if (fDefault)
        fNew = o.fAlloc;
    size_t iFirst = (uStart - o.uBase) / kPage, iEnd = (uEnd - o.uBase) / kPage;
    // Committing needs pages that are not committed yet, everything else
    // pages that are.
    auto fStatesWrong = [&] {
        for (size_t i = iFirst; i < iEnd; i++)
            if (bool(o.pabPages[i] & PAG_COMMIT) == fCommit)
                return true;
        return false;
    };
    if (o.uSerial) {
        // A shared object's page states are the system's.
        SysLock sysLock;
        if (fStatesWrong())
            return ERROR_ACCESS_DENIED;
        if (fDecommit && !shmDiscard(o, iFirst, iEnd))
            return ERROR_NOT_ENOUGH_MEMORY;
        memset(o.pabPages + iFirst, fDecommit ? 0 : int(PAG_COMMIT | fNew), iEnd - iFirst);
        return applyProt(o, iFirst, iEnd) ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
    }
    // A module's segment or a stack has no reservation to fall back to.
    if (fStatesWrong() || (fDecommit && o.fFixed))
        return ERROR_ACCESS_DENIED;
    if (fDecommit) {
        if (!mapReserved(uStart, uEnd - uStart))
            return ERROR_NOT_ENOUGH_MEMORY;
        memset(o.pabPages + iFirst, 0, iEnd - iFirst);
        return NO_ERROR;
    }
    if (mprotect(reinterpret_cast<void *>(uStart), uEnd - uStart, hostProt(PAG_COMMIT | fNew)) != 0)
        return ERROR_NOT_ENOUGH_MEMORY;
    memset(o.pabPages + iFirst, int(PAG_COMMIT | fNew), iEnd - iFirst);
    return NO_ERROR;
}

APIRET APIENTRY __os2_mem_filling(PVOID pb, ULONG cb)
{
    constexpr uintptr_t kcbHuge = 2u << 20;
    uintptr_t u = reinterpret_cast<uintptr_t>(pb);
    if (cb == 0 || u >= kUserEnd || cb > kUserEnd - u)
        return ERROR_INVALID_ADDRESS;
    uintptr_t uStart = pageDown(u), uEnd = alignUp(u + cb, kPage);
    MemLock lock;
    const Object *pObj = objFind(uStart);
    if (!pObj || pObj->uSerial || uEnd > pObj->uBase + pObj->cb)
        return ERROR_INVALID_ADDRESS;
    // The host backs a range with huge pages only where whole ones fit in
    // it; a range written whole loses nothing by them and saves the fault
    // and clearing of each small page.  Only a hint: a host without them
    // still has the pages.
    if (alignUp(uStart, kcbHuge) + kcbHuge <= uEnd)
        madvise(reinterpret_cast<void *>(uStart), uEnd - uStart, MADV_HUGEPAGE);
    return NO_ERROR;
}

APIRET APIENTRY DosQueryMem(PVOID pb, PULONG pcb, PULONG pFlag)
{
    if (!pcb || !pFlag || *pcb == 0)
        return ERROR_INVALID_PARAMETER;
    uintptr_t u = pageDown(reinterpret_cast<uintptr_t>(pb));
    if (u >= kUserEnd)
        return ERROR_INVALID_ADDRESS;
    uintptr_t uReqEnd = reinterpret_cast<uintptr_t>(pb) + *pcb;
    uReqEnd = uReqEnd < u || uReqEnd > kUserEnd ? kUserEnd : alignUp(uReqEnd, kPage);
    ULONG cbRun, fl;
    {
        MemLock lock;
        shmSyncGiven();
        if (const Object *pObj = objFind(u)) {
            const Object &o = *pObj;
            uintptr_t uEnd = o.uBase + o.cb < uReqEnd ? o.uBase + o.cb : uReqEnd;
            size_t i = (u - o.uBase) / kPage, iEnd = (uEnd - o.uBase) / kPage;
            fl = pageFlags(o, i);
            size_t j = i + 1;
            while (j < iEnd && pageFlags(o, j) == fl)
                j++;
            cbRun = ULONG((j - i) * kPage);
            if (i == 0)
                fl |= PAG_BASE;
        } else
            queryHost(u, objNextStart(u, uReqEnd), &cbRun, &fl);
    }
    *pcb = cbRun;
    *pFlag = fl;
    return NO_ERROR;
}

}  // extern "C"
