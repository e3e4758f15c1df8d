// System V shared memory.
//
// The segment table lies in one block of the shared process manager's
// memory under one shared mutex; each segment is an unnamed gettable
// shared object made by its creator, attached only at its own address.
// The creator's allocation holds the segment until the creator ends, so a
// segment nobody has attached yet survives the end of other processes.
#include "sysv_ipc.h"
#include <sys/dosex.h>
#include <errno.h>
#include <string.h>

namespace {

using namespace sysv;

// A slot has kSegFree alone, or kSegAllocated, joined by kSegRemoved once IPC_RMID was called
// while the segment was still attached. The bits lie above 0777, so IPC_SET leaves them alone.
constexpr unsigned kSegFree      = 0x200;
constexpr unsigned kSegRemoved   = 0x400;
constexpr unsigned kSegAllocated = 0x800;
constexpr unsigned kPage = 4096;

// The head of the block, with the segment table right behind it. shmsegs is a plain address, so
// the block has to appear at the same place in each process.
struct ShmGlobals {
    unsigned          uVersion;
    volatile unsigned cUsers;
    __LIBC_SAFESEMMTX mtx;
    __LIBC_SAFESEMEV  evDaemon;
    // A hint: the slot freed last, or -1. shmGet checks it before use.
    int               shm_last_free;
    int               shm_nused;
    // Pages of the live segments together, held against shmall.
    int               shm_committed;
    // The number of slots in the table, fixed when the block is made.
    int               shmalloced;
    struct shmid_ds  *shmsegs;
    struct shminfo    shminfo;
};
static_assert(sizeof(ShmGlobals) == 72 && __builtin_offsetof(ShmGlobals, shmsegs) == 48);

// One attachment of this process. A segment attached twice takes two entries with the same
// address.
struct ShmMap {
    void *va;
    int   shmid;        // -1: free
};

// The block's size must stay well inside the manager's pool.
constexpr unsigned kMaxSlots = (1u << 20) / sizeof(struct shmid_ds);

ShmGlobals *volatile g_pGlobals;
struct shminfo g_Info;
// Private to the process and null until the first shmat, so loops over it test the pointer first.
ShmMap *g_paMaps;
bool g_fExited;

void readLimits(struct shminfo *pInfo)
{
    struct shminfo si = {0, 1, 192, 128, 8192};
    limitFromEnv("LIBC_kern.ipc.shmmin", &si.shmmin, 1, 0x7fffffff);
    limitFromEnv("LIBC_kern.ipc.shmmni", &si.shmmni, 1, int(kMaxSlots));
    limitFromEnv("LIBC_kern.ipc.shmseg", &si.shmseg, 1, 0x10000);
    limitFromEnv("LIBC_kern.ipc.shmmaxpgs", &si.shmall, 1, 0x7fffffff);
    const unsigned long long cbMax = (unsigned long long)unsigned(si.shmall) * kPage;
    // The default of 8192 pages gives 32 MB. From 0x80000 pages on the product no longer fits a
    // positive int, so the bits of 3 GB are stored, and shmGet reads them back as unsigned. shmall
    // still limits the total.
    si.shmmax = cbMax > 0x7fffffffull ? int(0xc0000000u) : int(cbMax);
    *pInfo = si;
}

void exitHook();

int attach()
{
    if (g_pGlobals)
        return 0;
    __LIBC_SPMXCPTREGREC RegRec;
    __LIBC_PSPMHEADER pHdr;
    int rc = __libc_spmLock(&RegRec, &pHdr);
    if (rc)
        return toErrno(rc);
    ShmGlobals *g = (ShmGlobals *)pHdr->pSysVShm;
    if (!g) {
        __libc_spmUnlock(&RegRec);
        struct shminfo si;
        readLimits(&si);
        const unsigned cb = sizeof(ShmGlobals) + sizeof(struct shmid_ds) * unsigned(si.shmmni);
        if ((rc = __libc_spmLock(&RegRec, &pHdr)) != 0)
            return toErrno(rc);
        // The lock was released while the limits were read, so another process may have made the
        // block; its limits then win.
        g = (ShmGlobals *)pHdr->pSysVShm;
        if (!g) {
            g = (ShmGlobals *)__libc_spmAllocLocked(cb);
            if (!g) {
                __libc_spmUnlock(&RegRec);
                return -ENOMEM;
            }
            memset(g, 0, cb);
            g->uVersion = kVersion;
            // The 0 left by memset would name the first slot.
            g->shm_last_free = -1;
            g->shmalloced = si.shmmni;
            g->shmsegs = (struct shmid_ds *)(g + 1);
            g->shminfo = si;
            // A zeroed mode is neither free nor allocated, and shmGet looks for the kSegFree bit,
            // so the slots have to be marked.
            for (int i = 0; i < si.shmmni; i++)
                g->shmsegs[i].shm_perm.mode = kSegFree;
            pHdr->pSysVShm = g;
        }
    }
    if ((g->uVersion >> 16) != (kVersion >> 16)) {
        __libc_spmUnlock(&RegRec);
        __libc_Back_panic(0, nullptr,
                          "sysv_shm - pGlobal->uVersion %x is not compatible with this LIBC. Don't mix incompatible LIBCs!\n",
                          g->uVersion);
    }
    if (!g_pGlobals) {
        // A count of 0 means a new block or one whose users have ended. Either way the semaphores
        // are made afresh, while the table keeps its contents.
        if (g->cUsers == 0) {
            rc = __libc_Back_safesemMtxCreate(&g->mtx, 1);
            if (!rc)
                rc = __libc_Back_safesemEvCreate(&g->evDaemon, &g->mtx, 1);
        } else {
            rc = __libc_Back_safesemMtxOpen(&g->mtx);
            if (!rc)
                rc = __libc_Back_safesemEvOpen(&g->evDaemon);
        }
        if (rc) {
            __libc_spmUnlock(&RegRec);
            return toErrno(rc);
        }
        __atomic_add_fetch(&g->cUsers, 1, __ATOMIC_SEQ_CST);
        g_Info = g->shminfo;
        g_fExited = false;
        // Set last, because the test at the top of attach takes no lock and its callers go on to
        // use g_Info.
        g_pGlobals = g;
    }
    __libc_spmUnlock(&RegRec);
    __libc_spmRegTerm(exitHook);
    return 0;
}

unsigned pagesOf(const struct shmid_ds *pSeg)
{
    // Has to round as shmGet does, or shm_committed would drift: 5000 bytes count as 2 pages when
    // the segment is made and when it is freed.
    return (pSeg->shm_segsz + kPage - 1) / kPage;
}

// The slot of a live segment with that id, or null.
struct shmid_ds *segOf(ShmGlobals *g, int shmid)
{
    if (shmid < 0 || slotOf(shmid) >= unsigned(g->shmalloced))
        return nullptr;
    struct shmid_ds *pSeg = &g->shmsegs[slotOf(shmid)];
    // A removed segment is refused here even while others have it attached, so it takes no new
    // attachments. The sequence number rejects ids from an earlier use of the slot.
    if ((pSeg->shm_perm.mode & (kSegAllocated | kSegRemoved)) != kSegAllocated || pSeg->shm_perm.seq != seqOf(shmid))
        return nullptr;
    return pSeg;
}

// Frees a slot; in the creator it also gives back the creator's hold.
void deallocate(ShmGlobals *g, struct shmid_ds *pSeg, bool fAtExit)
{
    // At exit the creator's allocation is left to the system, which releases it with the process.
    if (!fAtExit && pSeg->shm_cpid == selfPid() && pSeg->shm_internal)
        DosFreeMemEx(pSeg->shm_internal);
    pSeg->shm_internal = nullptr;
    g->shm_committed -= int(pagesOf(pSeg));
    g->shm_nused--;
    pSeg->shm_perm.mode = kSegFree;
    // The next shmGet tries this slot first.
    g->shm_last_free = int(pSeg - g->shmsegs);
    __libc_Back_safesemEvWakeup(&g->evDaemon);
}

// A creator that has ended (or is ending here) no longer holds its segment.
bool creatorGone(const struct shmid_ds *pSeg, bool fAtExit)
{
    // A running process still holds its own segments; in its exit hook it already counts as gone.
    if (pSeg->shm_cpid == selfPid())
        return fAtExit;
    __LIBC_PSPMPROCESS p = __libc_spmQueryProcess(pSeg->shm_cpid);
    if (!p)
        return true;
    // The query's result is a reference that has to be given back.
    __libc_spmRelease(p);
    return false;
}

int deleteMapping(ShmGlobals *g, ShmMap *pMap, bool fAtExit)
{
    struct shmid_ds *pSeg = &g->shmsegs[slotOf(pMap->shmid)];
    APIRET rc = DosFreeMemEx(pMap->va);
    // Outside of exit a failed free leaves the entry and the counts as they were, so the detach
    // can be tried again. At exit the bookkeeping goes on regardless, or the attachment would stay
    // counted after the process is gone.
    if (rc != NO_ERROR && !fAtExit)
        return -(int)__libc_native2errno(rc);
    pMap->shmid = -1;
    pMap->va = nullptr;
    pSeg->shm_dtime = now();
    pSeg->shm_lpid = selfPid();
    if (pSeg->shm_nattch)
        pSeg->shm_nattch--;
    // With no attachment left, the segment goes if it was removed or if its creator no longer
    // holds it. Otherwise it stays for later attachments.
    if (pSeg->shm_nattch == 0 && ((pSeg->shm_perm.mode & kSegRemoved) || creatorGone(pSeg, fAtExit)))
        deallocate(g, pSeg, fAtExit);
    else
        __libc_Back_safesemEvWakeup(&g->evDaemon);
    return 0;
}

void exitHook()
{
    ShmGlobals *g = g_pGlobals;
    if (!g || g_fExited)
        return;
    g_fExited = true;
    {
        MtxLock lock(&g->mtx);
        if (!lock.rc()) {
            // Attachments go first, so that the sweep below sees the lowered counts. A segment
            // that others still use is left alone and freed by their last detach.
            if (g_paMaps)
                for (int i = 0; i < g_Info.shmseg; i++)
                    if (g_paMaps[i].shmid != -1)
                        deleteMapping(g, &g_paMaps[i], true);
            for (int i = 0; i < g->shmalloced; i++) {
                struct shmid_ds *pSeg = &g->shmsegs[i];
                // The sweep also catches unattached segments of other creators that have ended.
                // deallocate clears kSegAllocated, so what deleteMapping has freed is not freed
                // twice.
                if ((pSeg->shm_perm.mode & kSegAllocated) && pSeg->shm_nattch == 0 && creatorGone(pSeg, true))
                    deallocate(g, pSeg, true);
            }
        }
    }
    __atomic_sub_fetch(&g->cUsers, 1, __ATOMIC_SEQ_CST);
    g_pGlobals = nullptr;
}

int shmGet(ShmGlobals *g, key_t key, size_t cb, int fFlags)
{
    if (key != IPC_PRIVATE) {
        for (int i = 0; i < g->shmalloced; i++) {
            struct shmid_ds *pSeg = &g->shmsegs[i];
            if (!(pSeg->shm_perm.mode & kSegAllocated) || pSeg->shm_perm.key != key)
                continue;
            if (pSeg->shm_perm.mode & kSegRemoved)
                return -EAGAIN;
            if ((fFlags & (IPC_CREAT | IPC_EXCL)) == (IPC_CREAT | IPC_EXCL))
                return -EEXIST;
            if (int rc = canIPC(&pSeg->shm_perm, unsigned(fFlags) & 0777))
                return rc;
            // A size of 0 asks for nothing and accepts the segment as it is.
            if (cb && cb > pSeg->shm_segsz)
                return -EINVAL;
            return makeId(pSeg->shm_perm.seq, unsigned(i));
        }
        if (!(fFlags & IPC_CREAT))
            return -ENOENT;
    }
    if (cb < size_t(g_Info.shmmin) || cb > size_t(unsigned(g_Info.shmmax)))
        return -EINVAL;
    if (g->shm_nused >= g->shmalloced)
        return -ENOSPC;
    // The limit check above keeps cb at or below 3 GB, so adding kPage - 1 cannot overflow.
    const unsigned cbRounded = unsigned((cb + kPage - 1) & ~size_t(kPage - 1));
    // With shmall 8192 and 8190 pages in use, 2 more pages fit and 3 do not.
    if (g->shm_committed + cbRounded / kPage > unsigned(g_Info.shmall))
        return -ENOMEM;
    int iSlot = g->shm_last_free;
    // The hint is used up here. If a later step fails, the slot is still marked free and the scan
    // finds it.
    g->shm_last_free = -1;
    if (iSlot < 0 || !(g->shmsegs[iSlot].shm_perm.mode & kSegFree)) {
        iSlot = 0;
        while (iSlot < g->shmalloced && !(g->shmsegs[iSlot].shm_perm.mode & kSegFree))
            iSlot++;
        if (iSlot == g->shmalloced)
            return -ENOSPC;
    }
    void *pv = nullptr;
    const ULONG fAlloc = PAG_COMMIT | PAG_READ | PAG_WRITE | PAG_EXECUTE | OBJ_GETTABLE | DOSEX_FLAG_TRACK;
    // OBJ_ANY lets the system place the segment in high memory; if that fails, it is tried again
    // without the flag.
    APIRET rc = DosAllocSharedMemEx(&pv, nullptr, cbRounded, fAlloc | OBJ_ANY);
    if (rc != NO_ERROR)
        rc = DosAllocSharedMemEx(&pv, nullptr, cbRounded, fAlloc);
    if (rc != NO_ERROR)
        return -(int)__libc_native2errno(rc);
    struct shmid_ds *pSeg = &g->shmsegs[iSlot];
    pSeg->shm_internal = pv;
    pSeg->shm_perm.key = key;
    // Counting up makes ids of the slot's former segment stale; the number wraps from 0x7fff to 0.
    pSeg->shm_perm.seq = (unsigned short)((pSeg->shm_perm.seq + 1) & 0x7fff);
    pSeg->shm_perm.cuid = pSeg->shm_perm.uid = selfEUid();
    pSeg->shm_perm.cgid = pSeg->shm_perm.gid = selfEGid();
    pSeg->shm_perm.mode = (unsigned(fFlags) & 0777) | kSegAllocated;
    // The size as asked for is kept, not the rounded one; pagesOf rounds again when needed.
    pSeg->shm_segsz = cb;
    pSeg->shm_cpid = pSeg->shm_lpid = selfPid();
    pSeg->shm_nattch = 0;
    pSeg->shm_atime = pSeg->shm_dtime = 0;
    pSeg->shm_ctime = now();
    g->shm_committed += int(cbRounded / kPage);
    g->shm_nused++;
    return makeId(pSeg->shm_perm.seq, unsigned(iSlot));
}

// The attachment table exists once this returns 0.
int mapsReady(ShmGlobals *g)
{
    // The acquire pairs with the release store below, so a thread that sees the pointer also sees
    // the entries marked free.
    if (__atomic_load_n(&g_paMaps, __ATOMIC_ACQUIRE))
        return 0;
    ShmMap *paNew = (ShmMap *)_hmalloc(sizeof(ShmMap) * unsigned(g_Info.shmseg));
    if (!paNew)
        return -ENOMEM;
    for (int i = 0; i < g_Info.shmseg; i++)
        paNew[i] = ShmMap{nullptr, -1};
    MtxLock lock(&g->mtx);
    if (lock.rc()) {
        _std_free(paNew);
        return lock.rc();
    }
    // Two threads may both have built a table. The mutex lets one of them store it, and the other
    // frees its own.
    if (g_paMaps)
        _std_free(paNew);
    else
        __atomic_store_n(&g_paMaps, paNew, __ATOMIC_RELEASE);
    return 0;
}

int shmAt(ShmGlobals *g, int shmid, const void *pvAddr, int fFlags, void **ppvActual)
{
    struct shmid_ds *pSeg = segOf(g, shmid);
    if (!pSeg)
        return -EINVAL;
    if (int rc = canIPC(&pSeg->shm_perm, fFlags & SHM_RDONLY ? IPC_R : IPC_R | IPC_W))
        return rc;
    // The entry is found before the memory is mapped, so a full table fails with nothing to undo.
    ShmMap *pMap = nullptr;
    for (int i = 0; i < g_Info.shmseg && !pMap; i++)
        if (g_paMaps[i].shmid == -1)
            pMap = &g_paMaps[i];
    if (!pMap)
        return -EMFILE;
    void *pv = pSeg->shm_internal;
    if (pvAddr) {
        unsigned long u = (unsigned long)pvAddr;
        if (fFlags & SHM_RND)
            u &= ~(unsigned long)(SHMLBA - 1);
        else if (u & (SHMLBA - 1))
            return -EINVAL;
        // Address 0 takes the segment wherever it lies. Another address is accepted just if it
        // equals the segment's own, after rounding down with SHM_RND.
        if ((void *)u != pv)
            return -EOPNOTSUPP;
    }
    const ULONG fAccess = PAG_READ | PAG_EXECUTE | (fFlags & SHM_RDONLY ? 0 : PAG_WRITE);
    APIRET rc = DosGetSharedMemEx(pv, fAccess | DOSEX_FLAG_TRACK);
    if (rc != NO_ERROR)
        return -(int)__libc_native2errno(rc);
    // Written after the mapping succeeded, so a failed attach leaves the entry free and the count
    // unchanged.
    pMap->va = pv;
    pMap->shmid = shmid;
    pSeg->shm_lpid = selfPid();
    pSeg->shm_atime = now();
    pSeg->shm_nattch++;
    *ppvActual = pv;
    return 0;
}

int shmCtl(ShmGlobals *g, int shmid, int cmd, struct shmid_ds *pBuf)
{
    switch (cmd) {
        case IPC_INFO:
            memcpy(pBuf, &g->shminfo, sizeof(struct shminfo));
            // The IPC_INFO and SHM_INFO results give the slot count, the bound for walking the
            // table with SHM_STAT.
            return g->shmalloced;
        case SHM_INFO: {
            struct shm_info Info = {g->shm_nused, {0, 0, 0, 0, 0}};
            memcpy(pBuf, &Info, sizeof(Info));
            return g->shmalloced;
        }
        case SHM_STAT: {
            // shmid is a table index here, and the segment's id is the result. Unlike segOf, this
            // also shows removed segments that are still attached.
            if (shmid < 0 || shmid >= g->shmalloced)
                return -EINVAL;
            struct shmid_ds *pSeg = &g->shmsegs[shmid];
            if (!(pSeg->shm_perm.mode & kSegAllocated))
                return -EINVAL;
            if (int rc = canIPC(&pSeg->shm_perm, IPC_R))
                return rc;
            memcpy(pBuf, pSeg, sizeof(*pSeg));
            return makeId(pSeg->shm_perm.seq, unsigned(shmid));
        }
        default:
            break;
    }
    struct shmid_ds *pSeg = segOf(g, shmid);
    if (!pSeg)
        return -EINVAL;
    int rc;
    switch (cmd) {
        case IPC_RMID:
            if ((rc = canIPC(&pSeg->shm_perm, IPC_M)) != 0)
                return rc;
            // Dropping the key lets a new segment take it at once, even while this one lives on
            // until its last detach.
            pSeg->shm_perm.key = IPC_PRIVATE;
            pSeg->shm_perm.mode |= kSegRemoved;
            if (pSeg->shm_nattch == 0)
                deallocate(g, pSeg, false);
            return 0;
        case IPC_SET:
            if ((rc = canIPC(&pSeg->shm_perm, IPC_M)) != 0)
                return rc;
            pSeg->shm_perm.uid = pBuf->shm_perm.uid;
            pSeg->shm_perm.gid = pBuf->shm_perm.gid;
            // Just the nine permission bits come from the caller; the state bits stay.
            pSeg->shm_perm.mode = (pSeg->shm_perm.mode & ~0777u) | (pBuf->shm_perm.mode & 0777);
            pSeg->shm_ctime = now();
            return 0;
        case IPC_STAT:
            if ((rc = canIPC(&pSeg->shm_perm, IPC_R)) != 0)
                return rc;
            memcpy(pBuf, pSeg, sizeof(*pSeg));
            return 0;
        default:
            return -EINVAL;
    }
}

// A fork child has the parent's attachments (the memory comes back through
// the tracked objects, the table with the heap): once all of it arrived, it
// opens the table's semaphores, counts itself as a user and each
// attachment as one more.
int shmfork_myhook(__libc_ForkHandle *pForkHandle, int enmOperation)
{
    ShmGlobals *g = g_pGlobals;
    if (enmOperation != __LIBC_FORK_OP_FORK_CHILD || !g)
        return 0;
    int rc = joinBlock(&g->cUsers, [g]() {
        int rcOpen = __libc_Back_safesemMtxOpen(&g->mtx);
        return rcOpen ? rcOpen : __libc_Back_safesemEvOpen(&g->evDaemon);
    });
    if (rc)
        return rc;
    MtxLock lock(&g->mtx);
    if (lock.rc())
        return toErrno(lock.rc());
    // Without this the detach of parent and child would lower the count twice for one attach, and
    // the segment could be freed while still in use.
    for (int i = 0; g_paMaps && i < g_Info.shmseg; i++)
        if (g_paMaps[i].shmid != -1)
            g->shmsegs[slotOf(g_paMaps[i].shmid)].shm_nattch++;
    return 0;
}

__LIBC_FORK_CHILD1(shmfork_myhook, 0xF0010000);

}  // namespace

extern "C" {

int __libc_Back_sysvShmGet(key_t key, size_t cb, int fFlags)
{
    if (int rc = attach())
        return rc;
    MtxLock lock(&g_pGlobals->mtx);
    return lock.rc() ? lock.rc() : shmGet(g_pGlobals, key, cb, fFlags);
}

int __libc_Back_sysvShmAt(int shmid, const void *pvAddr, int fFlags, void **ppvActual)
{
    if (int rc = attach())
        return rc;
    ShmGlobals *g = g_pGlobals;
    // Called before the lock below, since mapsReady takes the same mutex itself.
    if (int rc = mapsReady(g))
        return rc;
    MtxLock lock(&g->mtx);
    return lock.rc() ? lock.rc() : shmAt(g, shmid, pvAddr, fFlags, ppvActual);
}

int __libc_Back_sysvShmDt(const void *pvAddr)
{
    if (int rc = attach())
        return rc;
    ShmGlobals *g = g_pGlobals;
    MtxLock lock(&g->mtx);
    if (lock.rc())
        return lock.rc();
    // The first entry with this address goes; if the segment is attached twice, a second shmdt is
    // needed for the other.
    for (int i = 0; g_paMaps && i < g_Info.shmseg; i++)
        if (g_paMaps[i].shmid != -1 && g_paMaps[i].va == pvAddr)
            return deleteMapping(g, &g_paMaps[i], false);
    return -EINVAL;
}

int __libc_Back_sysvShmCtl(int shmid, int cmd, struct shmid_ds *pBuf)
{
    if (int rc = attach())
        return rc;
    if (cmd == IPC_SET || cmd == IPC_STAT || cmd == IPC_INFO || cmd == SHM_STAT || cmd == SHM_INFO) {
        if (!pBuf)
            return -EFAULT;
    }
    // The caller's record is copied in before and out after, never used
    // under the mutex.
    union {
        struct shmid_ds Ds;
        struct shminfo  Info;
        struct shm_info ShmInfo;
    } Buf;
    if (cmd == IPC_SET)
        memcpy(&Buf.Ds, pBuf, sizeof(Buf.Ds));
    int rc;
    {
        MtxLock lock(&g_pGlobals->mtx);
        // The members of the union share one address, so shmCtl can fill in any of the three
        // records through &Buf.Ds.
        rc = lock.rc() ? lock.rc() : shmCtl(g_pGlobals, shmid, cmd, &Buf.Ds);
    }
    // After an error the caller's record is left untouched.
    if (rc >= 0) {
        if (cmd == IPC_STAT || cmd == SHM_STAT)
            memcpy(pBuf, &Buf.Ds, sizeof(Buf.Ds));
        else if (cmd == IPC_INFO)
            memcpy(pBuf, &Buf.Info, sizeof(Buf.Info));
        else if (cmd == SHM_INFO)
            memcpy(pBuf, &Buf.ShmInfo, sizeof(Buf.ShmInfo));
    }
    return rc;
}

int _std_shmget(key_t key, size_t cb, int fFlags)
{
    int rc = __libc_Back_sysvShmGet(key, cb, fFlags);
    if (rc >= 0)
        return rc;
    *_errno() = -rc;
    return -1;
}

void *_std_shmat(int shmid, const void *pvAddr, int fFlags)
{
    void *pv = nullptr;
    int rc = __libc_Back_sysvShmAt(shmid, pvAddr, fFlags, &pv);
    // The address comes back through pv and not through rc, because one above 2 GB would look like
    // a negative error code.
    if (rc >= 0)
        return pv;
    *_errno() = -rc;
    return (void *)-1;
}

int _std_shmdt(const void *pvAddr)
{
    int rc = __libc_Back_sysvShmDt(pvAddr);
    if (rc >= 0)
        return 0;
    *_errno() = -rc;
    return -1;
}

int _std_shmctl(int shmid, int cmd, struct shmid_ds *pBuf)
{
    int rc = __libc_Back_sysvShmCtl(shmid, cmd, pBuf);
    if (rc >= 0)
        return rc;
    *_errno() = -rc;
    return -1;
}

}  // extern "C"
