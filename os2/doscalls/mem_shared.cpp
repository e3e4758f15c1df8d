// Shared memory objects: one address system-wide, per-process accesses.
//
// The system's table (sys_mem.h) holds the objects and who has access to
// them; it changes under the system lock only, and always after the
// process's own memory lock (never the other way round).  An object lives
// until no live process has access: the references of processes that ended
// or died are taken back whenever shared memory is allocated, got or freed.
#include "mem_impl.h"
#include "proc.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

namespace layer::mem {

namespace {

// Reads of the table need SysLock as well, since other processes change it. The one exception here
// is the atomic look at uGiveSeq in shmSyncGiven.
ShmTable &table()
{
    return sys()->shm;
}

// The serial alone names the file, so a process that finds the entry can open what
// DosAllocSharedMem created: serial 0x1a gives shm-0000001a.
void filePath(uint32_t uSerial, char *pszPath, size_t cbPath)
{
    snprintf(pszPath, cbPath, "%s/shm-%08x", sys()->szDir, unsigned(uSerial));
}

// One state byte per page, rounded up to whole pages because the states are mapped on their own:
// an object of 3 pages needs 3 bytes and takes one page. In the file they follow the data, at
// offset cb.
size_t stateMapSize(size_t cb)
{
    return alignUp(cb / kPage, kPage);
}

// Chooses the counter by address alone. freeIfUnused subtracts through it what DosAllocSharedMem
// added by arena, so the two choices must agree or the cap accounting drifts.
uint32_t &arenaUsed(uintptr_t uBase)
{
    return uBase >= kLine512MB ? table().cbHighUsed : table().cbLowUsed;
}

// Checks a "\SHAREMEM\..." name and copies it with backslashes only.
APIRET checkName(PCSZ pszName, char *pszOut)
{
    static const char s_szPrefix[] = "\\SHAREMEM\\";
    size_t cch = strlen(pszName);
    if (cch >= kShmNameMax)
        return ERROR_FILENAME_EXCED_RANGE;
    // The prefix is 10 characters long, so a name needs at least 11: something must follow the
    // second backslash.
    if (cch <= sizeof(s_szPrefix) - 1)
        return ERROR_INVALID_NAME;
    for (size_t i = 0; i <= cch; i++) {
        char ch = pszName[i] == '/' ? '\\' : pszName[i];
        // The prefix matches in either case, but the name is copied as the caller wrote it;
        // nameCmp does the comparing later.
        if (i < sizeof(s_szPrefix) - 1 && (ch >= 'a' && ch <= 'z' ? ch - 32 : ch) != s_szPrefix[i])
            return ERROR_INVALID_NAME;
        // The terminating zero passes through this loop too, to be copied. The test on i keeps it
        // out, as strchr would find it at the end of its list. The cast lets characters from 0x80
        // up through where char is signed.
        if (i < cch && ((unsigned char)ch < 0x20 || strchr("<>|\":?*", ch)))
            return ERROR_INVALID_NAME;
        // Looks at the converted copy, so mixed separators count as doubled too: "\SHAREMEM\/A" is
        // refused at the slash.
        if (ch == '\\' && i > 0 && pszOut[i - 1] == '\\')
            return ERROR_INVALID_NAME;
        pszOut[i] = ch;
    }
    return pszOut[cch - 1] == '\\' ? ERROR_INVALID_NAME : NO_ERROR;
}

// Serial 0 marks a free slot, so callers must pass a nonzero serial.
ShmObject *findBySerial(uint32_t uSerial)
{
    for (ShmObject &e : table().aObj)
        if (e.uSerial == uSerial)
            return &e;
    return nullptr;
}

ShmObject *findByBase(uintptr_t uBase)
{
    for (ShmObject &e : table().aObj)
        if (e.uSerial && e.uBase == uBase)
            return &e;
    return nullptr;
}

// Unnamed objects have an empty szName and are passed over, so they can never clash with or be
// found by a name.
ShmObject *findByName(const char *pszName)
{
    for (ShmObject &e : table().aObj)
        if (e.uSerial && e.szName[0] && !nameCmp(e.szName, pszName))
            return &e;
    return nullptr;
}

// Checks the whole system's objects, mapped here or not, because an address must mean the same
// object in each process. Returns the highest end found: firstFit can skip to it, since a gap
// between two objects that both touch the range is shorter than the range.
uintptr_t busyShared(uintptr_t lo, uintptr_t hi)
{
    uintptr_t uEnd = foreignBusy(lo, hi);
    for (const ShmObject &e : table().aObj)
        if (e.uSerial && e.uBase < hi && e.uBase + e.cb > lo && e.uBase + e.cb > uEnd)
            uEnd = e.uBase + e.cb;
    return uEnd;
}

ShmUser *userFind(uint32_t uSerial, uint32_t pid)
{
    for (ShmUser &us : table().aUser)
        if (us.uSerial == uSerial && us.pid == pid)
            return &us;
    return nullptr;
}

// The record starts with one reference. Returns NULL when the table has no free slot; callers
// report that as out of memory.
ShmUser *userNew(uint32_t uSerial, uint32_t pid, int32_t linuxPid, uint32_t fAccess)
{
    ShmUser *pUser = table().aUser.firstFree([](const ShmUser &us) { return !us.uSerial; });
    if (pUser) {
        *pUser = {uSerial, pid, linuxPid, 1, fAccess};
        table().aUser.note(pUser);
    }
    return pUser;
}

// Frees an object of the system that nobody has access to any more.
void freeIfUnused(uint32_t uSerial)
{
    for (const ShmUser &us : table().aUser)
        if (us.uSerial == uSerial)
            return;
    ShmObject *pEntry = findBySerial(uSerial);
    if (!pEntry)
        return;
    char szPath[600];
    filePath(uSerial, szPath, sizeof(szPath));
    unlink(szPath);
    arenaUsed(pEntry->uBase) -= pEntry->cb;
    trace("shared memory %#lx freed", (unsigned long)pEntry->uBase);
    // Must come last: the path, the counter and the trace need the entry's fields. Zeroing uSerial
    // is what makes the slot free again.
    memset(pEntry, 0, sizeof(*pEntry));
}

// The serial is copied first because clearing the record wipes it, and the record must be gone
// before freeIfUnused looks for remaining users.
void dropUser(ShmUser &us)
{
    uint32_t uSerial = us.uSerial;
    memset(&us, 0, sizeof(us));
    freeIfUnused(uSerial);
}

// Does the process of a user record still live?  A record made by a give
// to a process that is still starting names no host process yet.
bool userAlive(const ShmUser &us)
{
    if (us.pid == g_proc.pid)
        return us.linuxPid == g_proc.linuxPid || us.linuxPid == 0;
    const ProcEntry *pProc = procFind(us.pid);
    if (!pProc || (pProc->enmState != kProcAlive && pProc->enmState != kProcStarting))
        return false;
    // The pid now belongs to another host process than the one recorded, so the record's owner is
    // gone.
    if (us.linuxPid != 0 && pProc->linuxPid != us.linuxPid)
        return false;
    return hostAlive(*pProc);
}

// Takes back the accesses of processes that are gone (system lock held).
void reclaimDead()
{
    // Records are cleared in place, so the walk goes on undisturbed. An object disappears along
    // with its last record.
    for (ShmUser &us : table().aUser)
        if (us.uSerial && !userAlive(us))
            dropUser(us);
}

// Maps an object of the system in this process (both locks held).
APIRET mapLocal(const ShmObject &e, uint32_t fAccess)
{
    // The data is mapped with MAP_FIXED below, which would silently replace anything the host has
    // put at this address.
    if (foreignBusy(e.uBase, e.uBase + e.cb))
        return ERROR_NOT_ENOUGH_MEMORY;
    char szPath[600];
    filePath(e.uSerial, szPath, sizeof(szPath));
    int fd = open(szPath, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return ERROR_NOT_ENOUGH_MEMORY;
    Object o = {};
    o.uBase = e.uBase;
    o.cb = e.cb;
    o.fAlloc = e.fFlags & (kAccess | PAG_GUARD);
    o.uSerial = e.uSerial;
    o.fAccess = fAccess;
    o.cbMap = stateMapSize(e.cb);
    void *pvState = mmap64(nullptr, o.cbMap, PROT_READ | PROT_WRITE, MAP_SHARED, fd, off64_t(e.cb));
    // Guesses that the pages are committed with the default attributes, cut down to this process's
    // access: a read/write object got for reading is mapped read-only. applyProt then changes only
    // the runs whose state bytes ask for something else.
    int fProtMapped = hostProt(PAG_COMMIT | (o.fAlloc & fAccess & kAccess));
    void *pvData = pvState == MAP_FAILED ? MAP_FAILED
                 : mmap64(reinterpret_cast<void *>(e.uBase), e.cb, fProtMapped, MAP_SHARED | MAP_FIXED, fd, 0);
    // The mappings keep the file open by themselves; the descriptor is no longer needed.
    close(fd);
    if (pvData == MAP_FAILED) {
        if (pvState != MAP_FAILED)
            munmap(pvState, o.cbMap);
        // A failed fixed mapping may already have removed the reservation, so it is put back.
        mapReserved(e.uBase, e.cb);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    o.pabPages = static_cast<uint8_t *>(pvState);
    Object *pObj = objInsert(o);
    if (!pObj || !applyProt(*pObj, 0, e.cb / kPage, fProtMapped)) {
        if (pObj)
            objRemove(pObj);
        munmap(pvState, o.cbMap);
        mapReserved(e.uBase, e.cb);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    return NO_ERROR;
}

// objRemove comes last because it invalidates pObj, whose fields the earlier steps use. The
// system's table is not touched; shmFree does that.
void unmapLocal(Object *pObj)
{
    if (!mapReserved(pObj->uBase, pObj->cb))
        fatal("cannot give back %#lx+%#lx", (unsigned long)pObj->uBase, (unsigned long)pObj->cb);
    munmap(pObj->pabPages, pObj->cbMap);
    objRemove(pObj);
}

// One more access of this process to an object (both locks held).
APIRET addAccess(const ShmObject &e, uint32_t fAccess)
{
    ShmUser *pUser = userFind(e.uSerial, g_proc.pid);
    bool fNew = !pUser;
    if (fNew) {
        pUser = userNew(e.uSerial, g_proc.pid, g_proc.linuxPid, fAccess);
        if (!pUser)
            return ERROR_NOT_ENOUGH_MEMORY;
    } else {
        // Each get or give counts, so the process must free the object as often. The accesses add
        // up and are not taken back by a single free.
        pUser->cRefs++;
        pUser->fAccess |= fAccess;
    }
    Object *pObj = objAt(e.uBase);
    APIRET rc = NO_ERROR;
    // Maps with the record's access, not just the one asked for, as an earlier give may have added
    // more.
    if (!pObj)
        rc = mapLocal(e, pUser->fAccess);
    else if ((pObj->fAccess | fAccess) != pObj->fAccess) {
        pObj->fAccess |= fAccess;
        if (!applyProt(*pObj, 0, pObj->cb / kPage))
            rc = ERROR_NOT_ENOUGH_MEMORY;
    }
    if (rc != NO_ERROR) {
        // Clears the record without dropUser, which could free the entry that the caller still
        // holds. DosAllocSharedMem, whose new object has no other user, calls freeIfUnused itself.
        if (fNew)
            memset(pUser, 0, sizeof(*pUser));
        else
            pUser->cRefs--;
    }
    return rc;
}

APIRET checkAccessFlags(ULONG flag)
{
    return (flag & ~kAccess) || !(flag & kAccess) ? ERROR_INVALID_PARAMETER : NO_ERROR;
}

}  // namespace

// Called with the memory lock held and before the caller takes SysLock, which it takes itself when
// there is news. Without this call a given object would look like an invalid address to the memory
// calls.
void shmSyncGiven()
{
    static uint32_t s_uSeen;
    // The usual case costs one atomic read and no system lock. The acquire pairs with the release
    // in DosGiveSharedMem.
    if (__atomic_load_n(&table().uGiveSeq, __ATOMIC_ACQUIRE) == s_uSeen)
        return;
    SysLock lock;
    // Read again under the lock, so gives made since the first look are covered by this walk: seen
    // 4, found 5, but 6 by now stores 6.
    s_uSeen = table().uGiveSeq;
    for (ShmUser &us : table().aUser) {
        if (!us.uSerial || us.pid != g_proc.pid || (us.linuxPid != g_proc.linuxPid && us.linuxPid != 0))
            continue;
        // Ties a record that was made while this process was starting to its host process; from
        // here on userAlive can tell it from a later owner of the same pid.
        us.linuxPid = g_proc.linuxPid;
        const ShmObject *pEntry = findBySerial(us.uSerial);
        if (pEntry && !objAt(pEntry->uBase))
            mapLocal(*pEntry, us.fAccess);
    }
}

size_t largestFreeShared(Arena a)
{
    MemLock lock;
    SysLock sysLock;
    // Space held only by ended processes counts as free, as it would in DosAllocSharedMem.
    reclaimDead();
    uint32_t cbUsed = a == kHighShared ? table().cbHighUsed : table().cbLowUsed;
    size_t cbCap = arenaCap(a), cbFit = largestFit(g_aArenas[a].uBase, arenaEnd(a), busyShared);
    // The smaller of room and remaining allowance wins: a 300 MB gap with a 256 MB cap and 100 MB
    // in use gives 156 MB.
    size_t cbLeft = cbUsed < cbCap ? cbCap - cbUsed : 0;
    return cbFit < cbLeft ? cbFit : cbLeft;
}

// The caller holds the memory lock. While references remain only the count drops and the mapping
// stays; the last one unmaps the object, and pObj is then invalid.
APIRET shmFree(Object *pObj)
{
    SysLock lock;
    reclaimDead();
    ShmUser *pUser = userFind(pObj->uSerial, g_proc.pid);
    if (pUser && pUser->cRefs > 1) {
        pUser->cRefs--;
        return NO_ERROR;
    }
    // Kept aside because unmapLocal removes the object that pObj points to.
    uint32_t uSerial = pObj->uSerial;
    unmapLocal(pObj);
    if (pUser)
        dropUser(*pUser);
    else
        freeIfUnused(uSerial);
    return NO_ERROR;
}

bool shmDiscard(const Object &o, size_t iFirst, size_t iEnd)
{
    char szPath[600];
    filePath(o.uSerial, szPath, sizeof(szPath));
    int fd = open(szPath, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Data starts at offset 0 of the file, so page numbers convert directly. The range must end
    // within the object, as the state bytes follow it.
    off64_t off = off64_t(iFirst * kPage), cb = off64_t((iEnd - iFirst) * kPage);
    // Punching a hole drops the pages from every process's mapping, and they read as zeros
    // afterwards. Keeping the size leaves the state bytes behind the data where they are.
    bool fOk = fallocate64(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off, cb) == 0;
    if (!fOk && errno == EOPNOTSUPP) {
        // A file system without holes: the pages are cleared instead.
        static const char s_achZero[kPage] = {};
        fOk = true;
        for (off64_t offPage = off; fOk && offPage < off + cb; offPage += off64_t(kPage))
            fOk = pwrite64(fd, s_achZero, kPage, offPage) == ssize_t(kPage);
    }
    close(fd);
    return fOk;
}

}  // namespace layer::mem

using namespace layer;
using namespace layer::mem;

extern "C" {

APIRET APIENTRY DosAllocSharedMem(PPVOID ppb, PCSZ pszName, ULONG cb, ULONG flag)
{
    constexpr ULONG kValid = kAccess | PAG_GUARD | PAG_COMMIT | OBJ_TILE | OBJ_ANY | OBJ_GETTABLE | OBJ_GIVEABLE;
    if (!ppb || cb == 0 || (flag & ~kValid) || !(flag & kAccess))
        return ERROR_INVALID_PARAMETER;
    char szName[kShmNameMax] = "";
    if (pszName) {
        if (APIRET rc = checkName(pszName, szName))
            return rc;
    } else if (!(flag & (OBJ_GETTABLE | OBJ_GIVEABLE)))
        return ERROR_INVALID_PARAMETER;     // nobody else could ever reach it
    if (cb > kUserEnd)
        return ERROR_NOT_ENOUGH_MEMORY;
    size_t cbObj = alignUp(cb, kPage);
    Arena a = arenaFor(flag, true);

    MemLock lock;
    shmSyncGiven();
    SysLock sysLock;
    reclaimDead();
    ShmTable &t = table();
    // Comes after reclaimDead, so a name whose users have all ended can be taken again.
    if (szName[0] && findByName(szName))
        return ERROR_ALREADY_EXISTS;
    ShmObject *pEntry = t.aObj.firstFree([](const ShmObject &e) { return !e.uSerial; });
    if (!pEntry)
        return ERROR_NOT_ENOUGH_MEMORY;
    uint32_t &cbUsed = a == kHighShared ? t.cbHighUsed : t.cbLowUsed;
    size_t cbCap = arenaCap(a);
    // Written as a subtraction so that the sum cannot overflow; the first test keeps cbCap - cbObj
    // from going below zero.
    if (cbObj > cbCap || cbUsed > cbCap - cbObj)
        return ERROR_NOT_ENOUGH_MEMORY;
    uintptr_t u = firstFit(g_aArenas[a].uBase, arenaEnd(a), cbObj, busyShared);
    if (!u)
        return ERROR_NOT_ENOUGH_MEMORY;

    // Skips 0 when the counter wraps, since 0 means a free slot in the table and a private object
    // in Object: after 0xffffffff comes 1.
    uint32_t uSerial = ++t.uSerialNext ? t.uSerialNext : ++t.uSerialNext;
    char szPath[600];
    filePath(uSerial, szPath, sizeof(szPath));
    int fd = open(szPath, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return ERROR_NOT_ENOUGH_MEMORY;
    // The file was truncated to nothing, so extending it yields zeros: empty data and state bytes
    // that say "not committed".
    bool fSized = ftruncate64(fd, off64_t(cbObj + stateMapSize(cbObj))) == 0;
    close(fd);
    if (!fSized) {
        unlink(szPath);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    // The entry is filled only once the file is ready, so the failures above have no table entry
    // to undo.
    pEntry->uSerial = uSerial;
    t.aObj.note(pEntry);
    pEntry->uBase = uint32_t(u);
    pEntry->cb = uint32_t(cbObj);
    pEntry->fFlags = flag & (kAccess | PAG_GUARD | OBJ_GETTABLE | OBJ_GIVEABLE);
    memcpy(pEntry->szName, szName, sizeof(szName));
    cbUsed += uint32_t(cbObj);
    APIRET rc = addAccess(*pEntry, flag & kAccess);
    if (rc != NO_ERROR) {
        // With no user recorded, this takes back the entry, the arena's byte count and the file
        // together.
        freeIfUnused(uSerial);
        return rc;
    }
    if (flag & PAG_COMMIT) {
        // addAccess has just succeeded, so the object is mapped here. The state bytes are shared,
        // and processes that map it later see the pages as committed.
        Object *pObj = objAt(u);
        memset(pObj->pabPages, int(PAG_COMMIT | pObj->fAlloc), cbObj / kPage);
        applyProt(*pObj, 0, cbObj / kPage);
    }
    *ppb = reinterpret_cast<PVOID>(u);
    trace("DosAllocSharedMem %s %#lx bytes %#lx -> %#lx", szName, (unsigned long)cb, (unsigned long)flag,
          (unsigned long)u);
    return NO_ERROR;
}

APIRET APIENTRY DosGetSharedMem(PVOID pb, ULONG flag)
{
    if (APIRET rc = checkAccessFlags(flag))
        return rc;
    MemLock lock;
    shmSyncGiven();
    SysLock sysLock;
    reclaimDead();
    const ShmObject *pEntry = pb ? findByBase(reinterpret_cast<uintptr_t>(pb)) : nullptr;
    if (!pEntry)
        return ERROR_INVALID_ADDRESS;
    if (!(pEntry->fFlags & OBJ_GETTABLE))
        return ERROR_ACCESS_DENIED;
    return addAccess(*pEntry, flag);
}

// Knowing the name is enough: unlike DosGetSharedMem, this does not ask for OBJ_GETTABLE. The
// address is stored only on success.
APIRET APIENTRY DosGetNamedSharedMem(PPVOID ppb, PCSZ pszName, ULONG flag)
{
    if (!ppb || !pszName)
        return ERROR_INVALID_PARAMETER;
    if (APIRET rc = checkAccessFlags(flag))
        return rc;
    char szName[kShmNameMax];
    if (APIRET rc = checkName(pszName, szName))
        return rc;
    MemLock lock;
    shmSyncGiven();
    SysLock sysLock;
    reclaimDead();
    const ShmObject *pEntry = findByName(szName);
    if (!pEntry)
        return ERROR_FILE_NOT_FOUND;
    APIRET rc = addAccess(*pEntry, flag);
    if (rc == NO_ERROR)
        *ppb = reinterpret_cast<PVOID>(uintptr_t(pEntry->uBase));
    return rc;
}

APIRET APIENTRY DosGiveSharedMem(PVOID pb, PID pid, ULONG flag)
{
    if (APIRET rc = checkAccessFlags(flag))
        return rc;
    MemLock lock;
    shmSyncGiven();
    // The giver must have the object itself; an address it has not mapped is refused even if the
    // object exists in the system.
    Object *pObj = objAt(reinterpret_cast<uintptr_t>(pb));
    if (!pb || !pObj || !pObj->uSerial)
        return ERROR_INVALID_ADDRESS;
    SysLock sysLock;
    const ShmObject *pEntry = findBySerial(pObj->uSerial);
    if (!pEntry)
        return ERROR_INVALID_ADDRESS;
    if (!(pEntry->fFlags & OBJ_GIVEABLE))
        return ERROR_ACCESS_DENIED;
    // Giving to oneself is one more get, mapped at once, with no need to raise uGiveSeq.
    if (pid == g_proc.pid)
        return addAccess(*pEntry, flag);
    ProcEntry *pProc = procFind(pid);
    if (!pProc || (pProc->enmState != kProcAlive && pProc->enmState != kProcStarting) || !hostAlive(*pProc))
        return ERROR_INVALID_PROCID;
    if (ShmUser *pUser = userFind(pEntry->uSerial, pid)) {
        pUser->cRefs++;
        pUser->fAccess |= flag;
    } else if (!userNew(pEntry->uSerial, pid, pProc->enmState == kProcAlive ? pProc->linuxPid : 0, flag))
        return ERROR_NOT_ENOUGH_MEMORY;
    // The receiver maps the object the next time it looks (a memory call, or
    // its first touch through the fault handler).
    __atomic_add_fetch(&table().uGiveSeq, 1, __ATOMIC_RELEASE);
    return NO_ERROR;
}

}  // extern "C"
