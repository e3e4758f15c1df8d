// System V semaphore sets.
//
// One block in the shared process manager's memory holds the set
// descriptors, the semaphores of all sets packed in creation order and the
// undo records.  The block's mutex guards the slots' allocation, semtot and
// the undo records; each set's mutex guards its descriptor and semaphores,
// and its event carries the sleepers.  Lock order, everywhere: set mutexes
// in ascending index order, then the block's mutex.
#include "sysv_ipc.h"
#include <errno.h>
#include <stdarg.h>
#include <string.h>

// One semaphore as it lies in shared memory. semncnt and semzcnt count the semOpLocked calls that
// sleep until the value rises or reaches zero, and semOpLocked reads them to skip needless
// wakeups. The size is pinned because blockSize counts 12 bytes for each.
struct __sysv_sem {
    unsigned short semval;
    int            sempid;
    unsigned short semncnt;
    unsigned short semzcnt;
};
static_assert(sizeof(struct __sysv_sem) == 12 && __builtin_offsetof(struct __sysv_sem, semncnt) == 8);

namespace {

using namespace sysv;

// The bit lies just above the permission bits (0777 is 0x1ff), so IPC_SET can replace those and
// keep this one. A mode of 0, as left by memset or semRemove, means a free slot.
constexpr unsigned kSemAlloc = 0x200;   // the slot holds a set

// The mutex and the event belong to the slot, not to the set in it: openSems makes them for the
// whole table. The sequence number also outlives a removed set, so that the next one can count on
// from it.
struct SemKernel {
    struct semid_ds   u;
    __LIBC_SAFESEMEV  ev;
    __LIBC_SAFESEMMTX mtx;
};
static_assert(sizeof(SemKernel) == 68);

// One pending correction: un_adjval is added to semaphore un_num when the process ends. An entry
// whose value comes back to 0 is removed, not kept.
struct UndoEnt {
    short un_adjval;
    short un_num;
    int   un_id;        // the set's index
};

// The undo record of one process. un_ent is declared with one entry, but records lie semusz bytes
// apart and hold up to semume entries, so step through them with undoAt and not with sizeof. An
// un_proc of 0 marks a free record.
struct SemUndo {
    SemUndo *un_next;
    int      un_proc;
    short    un_cnt;
    UndoEnt  un_ent[1];
};
static_assert(__builtin_offsetof(SemUndo, un_ent) == 12 && sizeof(UndoEnt) == 8);

struct SemInfo {
    int semmap, semmni, semmns, semmnu, semmsl, semopm, semume, semusz, semvmx, semaem;
};

// The head of the block; sema, sem and semu follow it in that order. They are stored as plain
// addresses, so the block has to appear at the same address in each process.
struct SemGlobals {
    unsigned          uVersion;
    volatile unsigned cUsers;
    // Semaphores taken by the sets together. As these are packed, sem[semtot] is also the first
    // free one.
    int               semtot;
    SemKernel        *sema;
    struct __sysv_sem     *sem;
    __LIBC_SAFESEMMTX mtx;
    SemUndo          *semu_list;
    char             *semu;
    SemInfo           seminfo;
};
static_assert(sizeof(SemGlobals) == 76 && __builtin_offsetof(SemGlobals, seminfo) == 36);

// The 92 bytes of an undo record are its head of 12 plus semume (10) entries of 8.
constexpr SemInfo kDefaults = {30, 10, 60, 30, 60, 100, 10, 92, 32767, 16384};

// The block's size must stay well inside the manager's pool.
constexpr unsigned long long kMaxBlock = 1u << 20;

SemGlobals *volatile g_pGlobals;
// This process's copy of the block's limits, valid once attach has succeeded.
SemInfo g_Info;
bool g_fExited;

// The factors 68 and 12 are the sizes asserted above. The sum is taken in 64 bits because the
// largest settings overflow 32: 65536 undo records of 262148 bytes are about 17 GB. The defaults
// give 76 + 680 + 720 + 2760 = 4236 bytes.
unsigned long long blockSize(const SemInfo &si)
{
    return sizeof(SemGlobals) + 68ull * unsigned(si.semmni) + 12ull * unsigned(si.semmns) +
           (unsigned long long)unsigned(si.semusz) * unsigned(si.semmnu);
}

// The limits of a new block: each environment value outside what the
// records can hold keeps its default, an undo record is always big
// enough for semume entries, and a block too big for the pool falls back
// to the defaults as a whole.
void readLimits(SemInfo *pInfo)
{
    SemInfo si = kDefaults;
    limitFromEnv("LIBC_kern.ipc.semmap", &si.semmap, 1, 0x7fffffff);
    limitFromEnv("LIBC_kern.ipc.semmni", &si.semmni, 1, 0x8000);
    limitFromEnv("LIBC_kern.ipc.semmns", &si.semmns, 1, 0x10000);
    limitFromEnv("LIBC_kern.ipc.semmnu", &si.semmnu, 1, 0x10000);
    limitFromEnv("LIBC_kern.ipc.semmsl", &si.semmsl, 1, 0xffff);
    limitFromEnv("LIBC_kern.ipc.semopm", &si.semopm, 1, 0x10000);
    // un_cnt is a short, so a record cannot count more than 0x7fff entries.
    limitFromEnv("LIBC_kern.ipc.semume", &si.semume, 1, 0x7fff);
    limitFromEnv("LIBC_kern.ipc.semusz", &si.semusz, 20, 12 + 8 * 0x7fff);
    limitFromEnv("LIBC_kern.ipc.semvmx", &si.semvmx, 1, 32767);
    limitFromEnv("LIBC_kern.ipc.semaem", &si.semaem, 0, 32767);
    // With semume set to 20 a record needs 12 + 160 = 172 bytes, so the default semusz of 92 is
    // raised to that.
    const int cbNeeded = 12 + 8 * si.semume;
    if (si.semusz < cbNeeded)
        si.semusz = cbNeeded;
    // Records lie back to back; a size that is a multiple of 4 keeps the pointer and ints of the
    // next one aligned. 93 becomes 96.
    si.semusz = (si.semusz + 3) & ~3;
    if (si.semmsl > si.semmns)
        si.semmsl = si.semmns;
    if (blockSize(si) > kMaxBlock)
        si = kDefaults;
    *pInfo = si;
}

SemUndo *undoAt(SemGlobals *g, int i)
{
    return (SemUndo *)(g->semu + i * g->seminfo.semusz);
}

// Creates (first user) or opens the semaphores of the block; the lock of
// the shared process manager is held.
int openSems(SemGlobals *g, bool fCreate)
{
    int rc = fCreate ? __libc_Back_safesemMtxCreate(&g->mtx, 1) : __libc_Back_safesemMtxOpen(&g->mtx);
    for (int i = 0; !rc && i < g->seminfo.semmni; i++) {
        SemKernel *pSet = &g->sema[i];
        rc = fCreate ? __libc_Back_safesemMtxCreate(&pSet->mtx, 1) : __libc_Back_safesemMtxOpen(&pSet->mtx);
        // The event is made with its set's mutex, the one semOpLocked holds when it goes to sleep,
        // so the mutex has to exist first.
        if (!rc)
            rc = fCreate ? __libc_Back_safesemEvCreate(&pSet->ev, &pSet->mtx, 1) : __libc_Back_safesemEvOpen(&pSet->ev);
    }
    return rc;
}

void exitHook();

// Attaches this process to the block, creating it on the first use in the
// system: 0 or a negated errno.
int attach()
{
    // No lock is taken here, which works because g_pGlobals is set last below.
    if (g_pGlobals)
        return 0;
    __LIBC_SPMXCPTREGREC RegRec;
    __LIBC_PSPMHEADER pHdr;
    int rc = __libc_spmLock(&RegRec, &pHdr);
    if (rc)
        return toErrno(rc);
    SemGlobals *g = (SemGlobals *)pHdr->pSysVSem;
    if (!g) {
        // The environment is read with the manager's lock released, so another process can create
        // the block in between.
        __libc_spmUnlock(&RegRec);
        SemInfo si;
        readLimits(&si);
        // The cast loses nothing, since readLimits keeps the size at or below kMaxBlock.
        const unsigned cb = unsigned(blockSize(si));
        if ((rc = __libc_spmLock(&RegRec, &pHdr)) != 0)
            return toErrno(rc);
        // Looked up again under the new lock. If the block exists by now, its limits count and
        // those just read are dropped.
        g = (SemGlobals *)pHdr->pSysVSem;
        if (!g) {
            g = (SemGlobals *)__libc_spmAllocLocked(cb);
            if (!g) {
                __libc_spmUnlock(&RegRec);
                return -ENOMEM;
            }
            // Zeroes are the empty state: no mode has kSemAlloc, no undo record has an owner,
            // semtot is 0, and a cUsers of 0 makes openSems create instead of open.
            memset(g, 0, cb);
            g->uVersion = kVersion;
            g->seminfo = si;
            g->sema = (SemKernel *)(g + 1);
            g->sem = (struct __sysv_sem *)(g->sema + si.semmni);
            g->semu = (char *)(g->sem + si.semmns);
            pHdr->pSysVSem = g;
        }
    }
    // The upper 16 bits have to match while the lower ones may differ: 0x20001 goes with 0x20005,
    // but not with 0x30001.
    if ((g->uVersion >> 16) != (kVersion >> 16)) {
        __libc_spmUnlock(&RegRec);
        __libc_Back_panic(0, nullptr,
                          "sysv_sem - pGlobal->uVersion %x is not compatible with this LIBC. Don't mix incompatible LIBCs!\n",
                          g->uVersion);
    }
    // Tested again under the lock, so that two threads arriving here together count the process
    // once.
    if (!g_pGlobals) {
        // cUsers is 0 in a new block and also in one whose users have ended. Both times the
        // semaphores are created afresh, while the sets in an old block stay as they were.
        rc = openSems(g, g->cUsers == 0);
        if (rc) {
            __libc_spmUnlock(&RegRec);
            return toErrno(rc);
        }
        __atomic_add_fetch(&g->cUsers, 1, __ATOMIC_SEQ_CST);
        g_Info = g->seminfo;
        g_fExited = false;
        // Set after g_Info, because another thread may pass the unlocked test at the top of attach
        // as soon as this is visible.
        g_pGlobals = g;
    }
    __libc_spmUnlock(&RegRec);
    __libc_spmRegTerm(exitHook);
    return 0;
}

bool inUse(const SemKernel *pSet)
{
    return (pSet->u.sem_perm.mode & kSemAlloc) != 0;
}

bool sameSet(const SemKernel *pSet, int semid)
{
    // The sequence number tells a slot's present set from earlier ones: if the slot was reused and
    // its number went from 7 to 8, an id made with 7 no longer matches.
    return inUse(pSet) && pSet->u.sem_perm.seq == seqOf(semid);
}

int access(SemKernel *pSet, unsigned fMode)
{
    return canIPC(&pSet->u.sem_perm, fMode);
}

// ---- Undo records (the block's mutex is held) --------------------------------

SemUndo *undoFind(SemGlobals *g, int pid, bool fCreate)
{
    // A process has at most one record, and semu_list links the records that have an owner.
    for (SemUndo *p = g->semu_list; p; p = p->un_next)
        if (p->un_proc == pid)
            return p;
    if (!fCreate)
        return nullptr;
    // The first try looks for a free record. If there is none, an empty one is taken from its
    // owner and the second try finds it. If none is empty either, the result is null and
    // undoAdjust reports -ENOSPC.
    for (int iTry = 0; iTry < 2; iTry++) {
        for (int i = 0; i < g->seminfo.semmnu; i++) {
            SemUndo *p = undoAt(g, i);
            if (p->un_proc == 0) {
                p->un_next = g->semu_list;
                g->semu_list = p;
                p->un_cnt = 0;
                p->un_proc = pid;
                return p;
            }
        }
        // Take back a record that holds nothing.
        SemUndo **pp = &g->semu_list;
        // pp points at the link and not at the record, so the head of the list needs no case of
        // its own.
        while (*pp && (*pp)->un_cnt != 0)
            pp = &(*pp)->un_next;
        if (!*pp)
            break;
        SemUndo *pFree = *pp;
        *pp = pFree->un_next;
        pFree->un_proc = 0;
    }
    return nullptr;
}

// The last entry moves into the gap, so the order is not kept and a loop that removes entry i has
// to look at i again. Removing the first of A, B, C leaves C, B.
void undoRemoveAt(SemUndo *p, int i)
{
    p->un_cnt--;
    p->un_ent[i] = p->un_ent[p->un_cnt];
}

// Adds iAdj to the correction a process holds for one semaphore: an operation of -3 records +3,
// and a later one of +3 brings the entry to 0 and removes it. On an error the entries are
// unchanged, which the rollback in semOpLocked counts on.
int undoAdjust(SemGlobals *g, int pid, int iSet, int iNum, int iAdj)
{
    SemUndo *p = undoFind(g, pid, iAdj != 0);
    if (!p)
        return iAdj ? -ENOSPC : 0;
    const int iMax = g_Info.semaem;
    for (int i = 0; i < p->un_cnt; i++) {
        UndoEnt &e = p->un_ent[i];
        if (e.un_id != iSet || e.un_num != iNum)
            continue;
        const int iNew = e.un_adjval + iAdj;
        // Compared as an int before it is narrowed. semaem is at most 32767, so what passes fits a
        // short with either sign.
        if (iNew > iMax || iNew < -iMax)
            return -ERANGE;
        e.un_adjval = short(iNew);
        if (iNew == 0)
            undoRemoveAt(p, i);
        return 0;
    }
    if (!iAdj)
        return 0;
    if (iAdj > iMax || iAdj < -iMax)
        return -ERANGE;
    // A full record still lets its present entries change; just a further semaphore is refused.
    if (p->un_cnt >= g_Info.semume)
        return -EINVAL;
    UndoEnt &e = p->un_ent[p->un_cnt++];
    e.un_adjval = short(iAdj);
    e.un_num = short(iNum);
    e.un_id = iSet;
    return 0;
}

// Drops the undo entries of a set (iNum -1) or of one of its semaphores.
void undoClear(SemGlobals *g, int iSet, int iNum)
{
    // The records of all processes are walked, not just the caller's: a correction to a value that
    // was overwritten or removed must not be applied later.
    for (SemUndo *p = g->semu_list; p; p = p->un_next)
        for (int i = 0; i < p->un_cnt;)
            if (p->un_ent[i].un_id == iSet && (iNum < 0 || p->un_ent[i].un_num == iNum))
                undoRemoveAt(p, i);
            else
                i++;
}

// ---- Process end ---------------------------------------------------------------

// Gives back what this process took with SEM_UNDO, one set at a time under
// that set's mutex and then the block's.
void exitHook()
{
    SemGlobals *g = g_pGlobals;
    if (!g || g_fExited)
        return;
    // Set before the work, so that a second call returns at once.
    g_fExited = true;
    const int pid = selfPid();
    for (;;) {
        int iSet;
        {
            // The block's mutex is held here just to choose a set. It has to be released before
            // that set's mutex is taken, because the lock order puts sets first.
            MtxLock lockG(&g->mtx);
            if (lockG.rc())
                break;
            SemUndo *p = undoFind(g, pid, false);
            if (!p)
                break;
            if (p->un_cnt == 0) {
                for (SemUndo **pp = &g->semu_list; *pp; pp = &(*pp)->un_next)
                    if (*pp == p) {
                        *pp = p->un_next;
                        break;
                    }
                // The record is unlinked before its owner is cleared; a free record still in the
                // list could be linked in a second time.
                p->un_proc = 0;
                break;
            }
            iSet = p->un_ent[0].un_id;
        }
        SemKernel *pSet = &g->sema[iSet];
        MtxLock lockS(&pSet->mtx);
        if (lockS.rc())
            break;
        MtxLock lockG(&g->mtx);
        if (lockG.rc())
            break;
        // Looked up again because the mutex was free for a moment: a SETVAL, SETALL or IPC_RMID
        // elsewhere may have dropped entries, and undoFind may have taken back the emptied record.
        SemUndo *p = undoFind(g, pid, false);
        for (int i = 0; p && i < p->un_cnt;) {
            const UndoEnt e = p->un_ent[i];
            if (e.un_id != iSet) {
                i++;
                continue;
            }
            if (inUse(pSet) && e.un_num >= 0 && e.un_num < pSet->u.sem_nsems) {
                struct __sysv_sem *pSem = &pSet->u.sem_base[e.un_num];
                // Others may have changed the value meanwhile, so the sum is held within 0 and
                // semvmx: a correction of -3 on a value of 1 gives 0, not a wrapped 65534.
                const int iNew = pSem->semval + e.un_adjval;
                pSem->semval = (unsigned short)(iNew < 0 ? 0 : iNew > g_Info.semvmx ? g_Info.semvmx : iNew);
            }
            // The entry goes whether or not it could be applied. The outer loop needs this to come
            // to an end, since it picks its next set from the first entry left.
            undoRemoveAt(p, i);
        }
        __libc_Back_safesemEvWakeup(&pSet->ev);
    }
    // Also reached when a mutex could not be taken, so the process stops counting as a user in
    // that case too.
    __atomic_sub_fetch(&g->cUsers, 1, __ATOMIC_SEQ_CST);
    g_pGlobals = nullptr;
}

// ---- semget ----------------------------------------------------------------------

int semGet(SemGlobals *g, key_t key, int nsems, int fFlags)
{
    const int cSets = g_Info.semmni;
    // IPC_PRIVATE skips the search, so such a call goes straight to making a new set.
    if (key != IPC_PRIVATE) {
        for (int i = 0; i < cSets; i++) {
            SemKernel *pSet = &g->sema[i];
            if (!inUse(pSet) || pSet->u.sem_perm.key != key)
                continue;
            if (int rc = access(pSet, unsigned(fFlags) & 0700))
                return rc;
            // Asking for fewer semaphores than the set has is fine, and 0 just looks the set up.
            if (nsems > pSet->u.sem_nsems)
                return -EINVAL;
            if ((fFlags & (IPC_CREAT | IPC_EXCL)) == (IPC_CREAT | IPC_EXCL))
                return -EEXIST;
            return makeId(pSet->u.sem_perm.seq, unsigned(i));
        }
        if (!(fFlags & IPC_CREAT))
            return -ENOENT;
    }
    if (nsems <= 0 || nsems > g_Info.semmsl)
        return -EINVAL;
    // With semmns 60 and semtot 55, a request for 6 fails even if a slot is free.
    if (nsems > g_Info.semmns - g->semtot)
        return -ENOSPC;
    int iSlot = 0;
    while (iSlot < cSets && inUse(&g->sema[iSlot]))
        iSlot++;
    if (iSlot == cSets)
        return -ENOSPC;
    SemKernel *pSet = &g->sema[iSlot];
    struct ipc_perm &perm = pSet->u.sem_perm;
    perm.key = key;
    perm.cuid = perm.uid = selfEUid();
    perm.cgid = perm.gid = selfEGid();
    // The number wraps from 0x7fff to 0. Counting it up makes ids of the slot's former set stale.
    perm.seq = (unsigned short)((perm.seq + 1) & 0x7fff);
    pSet->u.sem_nsems = (unsigned short)nsems;
    pSet->u.sem_otime = 0;
    pSet->u.sem_ctime = now();
    // New semaphores come from the end of the packed array; there are no holes to search, because
    // semRemove closes them.
    pSet->u.sem_base = &g->sem[g->semtot];
    // The space may still hold values of sets that were removed or moved down.
    memset(pSet->u.sem_base, 0, sizeof(struct __sysv_sem) * unsigned(nsems));
    g->semtot += nsems;
    // Last: a set is seen in use only once it is whole.
    __atomic_store_n(&perm.mode, (unsigned(fFlags) & 0777) | kSemAlloc, __ATOMIC_RELEASE);
    return makeId(perm.seq, unsigned(iSlot));
}

// ---- semctl ----------------------------------------------------------------------

// IPC_RMID: the sets whose semaphores move are locked with the removed one,
// all in index order, then the block.
int semRemove(SemGlobals *g, int semid)
{
    const unsigned iSlot = slotOf(semid);
    const int cSets = g_Info.semmni;
    int cLocked = 0, rc = 0;
    // The whole table is locked, free slots included, since sets in any slot may have semaphores
    // behind the removed ones. If a lock fails, cLocked is the number held, and the loop at the
    // end releases just those.
    for (; cLocked < cSets; cLocked++)
        if ((rc = __libc_Back_safesemMtxLock(&g->sema[cLocked].mtx)) != 0)
            break;
    if (!rc) {
        MtxLock lockG(&g->mtx);
        SemKernel *pSet = &g->sema[iSlot];
        if ((rc = lockG.rc()) != 0)
            ;
        else if (!sameSet(pSet, semid))
            rc = -EINVAL;
        else if ((rc = access(pSet, IPC_M)) == 0) {
            pSet->u.sem_perm.cuid = pSet->u.sem_perm.uid = selfEUid();
            struct __sysv_sem *pBase = pSet->u.sem_base;
            const int cSems = pSet->u.sem_nsems;
            struct __sysv_sem *pEnd = &g->sem[g->semtot];
            // Closes the gap. With sets of 2, 3 and 4 semaphores, removing the second moves those
            // at 5 to 8 down to 2 to 5, and semtot drops from 9 to 6.
            memmove(pBase, pBase + cSems, sizeof(struct __sysv_sem) * unsigned(pEnd - (pBase + cSems)));
            // Sets that lay behind the gap follow their semaphores; in that example the third
            // set's base goes from 5 to 2.
            for (int i = 0; i < cSets; i++)
                if (unsigned(i) != iSlot && inUse(&g->sema[i]) && g->sema[i].u.sem_base > pBase)
                    g->sema[i].u.sem_base -= cSems;
            g->semtot -= cSems;
            // From here on sameSet fails for the old id, so the sleepers woken below return
            // -EIDRM.
            pSet->u.sem_perm.mode = 0;
            undoClear(g, int(iSlot), -1);
            __libc_Back_safesemEvWakeup(&pSet->ev);
        }
    }
    while (cLocked > 0)
        __libc_Back_safesemMtxUnlock(&g->sema[--cLocked].mtx);
    return rc;
}

int semSetAll(SemGlobals *g, int semid, const unsigned short *pauVals)
{
    if (!pauVals)
        return -EFAULT;
    SemKernel *pSet = &g->sema[slotOf(semid)];
    unsigned short *pau = nullptr;
    int cSems = 0, rc;
    // The first round just learns the set's size and copies that many values. The next one repeats
    // the checks, because the set may have been removed in between, and then stores them.
    for (;;) {
        {
            MtxLock lock(&pSet->mtx);
            if ((rc = lock.rc()) != 0)
                break;
            if (!sameSet(pSet, semid)) {
                rc = -EINVAL;
                break;
            }
            if ((rc = access(pSet, IPC_W)) != 0)
                break;
            if (pau && cSems == pSet->u.sem_nsems) {
                // The values are checked before the first is stored, so one out of range leaves
                // the set untouched.
                for (int i = 0; i < cSems && !rc; i++)
                    if (pau[i] > g_Info.semvmx)
                        rc = -ERANGE;
                if (rc)
                    break;
                for (int i = 0; i < cSems; i++)
                    pSet->u.sem_base[i].semval = pau[i];
                MtxLock lockG(&g->mtx);
                if (!lockG.rc())
                    undoClear(g, int(slotOf(semid)), -1);
                __libc_Back_safesemEvWakeup(&pSet->ev);
                break;
            }
            cSems = pSet->u.sem_nsems;
        }
        // The caller's values are read with the mutex released; a set that
        // changed size meanwhile is read again.
        _std_free(pau);
        pau = (unsigned short *)_hmalloc(sizeof(unsigned short) * unsigned(cSems));
        if (!pau) {
            rc = -ENOMEM;
            break;
        }
        memcpy(pau, pauVals, sizeof(unsigned short) * unsigned(cSems));
    }
    _std_free(pau);
    return rc;
}

int semCtl(SemGlobals *g, int semid, int semnum, int cmd, union semun arg)
{
    const int cSets = g_Info.semmni;
    // GETALL's array shares the union with buf, so one null test covers both; SETALL is tested in
    // semSetAll.
    const bool fBuf = cmd == SEM_STAT || cmd == IPC_STAT || cmd == IPC_SET || cmd == GETALL;
    if (fBuf && !arg.buf)
        return -EFAULT;
    if (cmd == SEM_STAT) {
        // For SEM_STAT semid is a table index, not an id. The set's id is the result, so a caller
        // can walk the table.
        if (semid < 0 || semid >= cSets)
            return -EINVAL;
        SemKernel *pSet = &g->sema[semid];
        MtxLock lock(&pSet->mtx);
        if (lock.rc())
            return lock.rc();
        if (!inUse(pSet))
            return -EINVAL;
        if (int rc = access(pSet, IPC_R))
            return rc;
        memcpy(arg.buf, &pSet->u, sizeof(pSet->u));
        return makeId(pSet->u.sem_perm.seq, unsigned(semid));
    }
    if (semid < 0 || slotOf(semid) >= unsigned(cSets))
        return -EINVAL;
    // Removal and SETALL branch off before the mutex is taken below, since they lock for
    // themselves; semRemove has to start at slot 0 without holding a later one.
    if (cmd == IPC_RMID)
        return semRemove(g, semid);
    if (cmd == SETALL)
        return semSetAll(g, semid, arg.array);
    SemKernel *pSet = &g->sema[slotOf(semid)];
    MtxLock lock(&pSet->mtx);
    if (lock.rc())
        return lock.rc();
    if (!sameSet(pSet, semid))
        return -EINVAL;
    const bool fOneSem = cmd == GETNCNT || cmd == GETPID || cmd == GETVAL || cmd == GETZCNT || cmd == SETVAL;
    // semnum matters just to the commands that use it; for the others pSem stays null.
    if (fOneSem && (semnum < 0 || semnum >= pSet->u.sem_nsems))
        return -EINVAL;
    struct __sysv_sem *pSem = fOneSem ? &pSet->u.sem_base[semnum] : nullptr;
    int rc;
    switch (cmd) {
        case IPC_SET: {
            struct semid_ds ds;
            memcpy(&ds, arg.buf, sizeof(ds));
            if ((rc = access(pSet, IPC_M)) != 0)
                return rc;
            pSet->u.sem_perm.uid = ds.sem_perm.uid;
            pSet->u.sem_perm.gid = ds.sem_perm.gid;
            pSet->u.sem_perm.mode = (pSet->u.sem_perm.mode & ~0777u) | (ds.sem_perm.mode & 0777);
            pSet->u.sem_ctime = now();
            return 0;
        }
        case IPC_STAT:
        case GETNCNT:
        case GETPID:
        case GETVAL:
        case GETZCNT:
        case GETALL:
            if ((rc = access(pSet, IPC_R)) != 0)
                return rc;
            switch (cmd) {
                case IPC_STAT: memcpy(arg.buf, &pSet->u, sizeof(pSet->u)); return 0;
                case GETNCNT: return pSem->semncnt;
                case GETPID: return pSem->sempid;
                case GETVAL: return pSem->semval;
                case GETZCNT: return pSem->semzcnt;
                default:
                    for (int i = 0; i < pSet->u.sem_nsems; i++)
                        arg.array[i] = pSet->u.sem_base[i].semval;
                    return 0;
            }
        case SETVAL: {
            if ((rc = access(pSet, IPC_W)) != 0)
                return rc;
            if (arg.val < 0 || arg.val > g_Info.semvmx)
                return -ERANGE;
            pSem->semval = (unsigned short)arg.val;
            MtxLock lockG(&g->mtx);
            // Setting the value voids the corrections recorded for this semaphore; those for its
            // neighbours stay.
            if (!lockG.rc())
                undoClear(g, int(slotOf(semid)), semnum);
            __libc_Back_safesemEvWakeup(&pSet->ev);
            return 0;
        }
        default:
            return -EINVAL;
    }
}

// ---- semop -------------------------------------------------------------------------

struct SleepCtx {
    // The semaphore is named by slot, id and index instead of a pointer, because semRemove can
    // move it while the caller sleeps.
    SemKernel *pSet;
    int        semid;
    int        iNum;
    bool       fZero;
};

// The sleeper's count goes back down when its sleep ends, unless the set
// went away meanwhile.
void sleepDone(void *pvUser)
{
    SleepCtx *pCtx = (SleepCtx *)pvUser;
    SemKernel *pSet = pCtx->pSet;
    if (!sameSet(pSet, pCtx->semid) || pCtx->iNum >= pSet->u.sem_nsems)
        return;
    struct __sysv_sem *pSem = &pSet->u.sem_base[pCtx->iNum];
    unsigned short &c = pCtx->fZero ? pSem->semzcnt : pSem->semncnt;
    // A count already at 0 stays there instead of wrapping to 65535.
    if (c)
        c--;
}

// Carries out the whole list or nothing. A pass applies the operations in order; at the first that
// cannot proceed it takes the earlier ones back, then fails or sleeps and starts again from the
// first. The caller holds the set's mutex through lock.
int semOpLocked(SemGlobals *g, SemKernel *pSet, int semid, const struct sembuf *paOps, unsigned cOps, MtxLock &lock)
{
    if (!sameSet(pSet, semid))
        return -EINVAL;
    unsigned fAccess = 0;
    bool fUndo = false;
    for (unsigned i = 0; i < cOps; i++) {
        if (paOps[i].sem_num >= pSet->u.sem_nsems)
            return -EFBIG;
        // One nonzero operation is enough to need write access; waiting for zero needs read
        // access.
        fAccess |= paOps[i].sem_op ? IPC_W : IPC_R;
        fUndo |= (paOps[i].sem_flg & SEM_UNDO) && paOps[i].sem_op;
    }
    if (int rc = access(pSet, fAccess))
        return rc;
    bool fWakeup;
    for (;;) {
        // Fetched anew in each pass, since the removal of another set during the sleep may have
        // moved the semaphores.
        struct __sysv_sem *pBase = pSet->u.sem_base;
        // Forgets wakeups noted in a pass that was taken back.
        fWakeup = false;
        unsigned i = 0;
        int rcOp = 0;
        for (; i < cOps; i++) {
            struct __sysv_sem *pSem = &pBase[paOps[i].sem_num];
            const int iOp = paOps[i].sem_op;
            if (iOp < 0) {
                if (pSem->semval + iOp < 0)
                    break;
                pSem->semval = (unsigned short)(pSem->semval + iOp);
                if (pSem->semval == 0 && pSem->semzcnt > 0)
                    fWakeup = true;
            } else if (iOp == 0) {
                if (pSem->semval != 0)
                    break;
            } else {
                if (pSem->semval + iOp > g_Info.semvmx) {
                    rcOp = -ERANGE;
                    break;
                }
                pSem->semval = (unsigned short)(pSem->semval + iOp);
                if (pSem->semncnt > 0)
                    fWakeup = true;
            }
        }
        if (i == cOps)
            break;
        // Subtracting an operation reverses it. With values 4 and 0 and the operations -2 on the
        // first, +1 on the second and -5 on the first, the third cannot proceed at 2; the loop
        // then restores 0 and 4.
        for (unsigned j = i; j-- > 0;)
            pBase[paOps[j].sem_num].semval = (unsigned short)(pBase[paOps[j].sem_num].semval - paOps[j].sem_op);
        if (rcOp)
            return rcOp;
        // The flag of the operation that blocks decides, not those of the others.
        if (paOps[i].sem_flg & IPC_NOWAIT)
            return -EAGAIN;
        SleepCtx Ctx = {pSet, semid, paOps[i].sem_num, paOps[i].sem_op == 0};
        struct __sysv_sem *pSem = &pBase[Ctx.iNum];
        if (Ctx.fZero)
            pSem->semzcnt++;
        else
            pSem->semncnt++;
        int rc = __libc_Back_safesemEvSleep(&pSet->ev, sleepDone, &Ctx);
        if (rc == -EDEADLK) {
            lock.disown();      // the sleep could not take the mutex back
            return -EINTR;
        }
        // The set may have been removed during the sleep, and its slot even reused, so this comes
        // before the next pass touches it.
        if (!sameSet(pSet, semid))
            return -EIDRM;
        if (rc)
            return -EINTR;
    }
    struct __sysv_sem *pBase = pSet->u.sem_base;
    const int pid = selfPid();
    if (fUndo) {
        // The corrections are recorded while the set's mutex is still held, so no other semop sees
        // the new values before it is known whether they stay.
        MtxLock lockG(&g->mtx);
        int rc = lockG.rc();
        unsigned i = 0;
        if (rc) {
            for (unsigned j = cOps; j-- > 0;)
                pBase[paOps[j].sem_num].semval = (unsigned short)(pBase[paOps[j].sem_num].semval - paOps[j].sem_op);
            return rc;
        }
        // The sign is turned: an operation of -2 records +2. The i++ still runs after a failure,
        // so if operation 2 fails, i ends at 3 and the rollback starts with operation 1.
        for (; !rc && i < cOps; i++)
            if ((paOps[i].sem_flg & SEM_UNDO) && paOps[i].sem_op)
                rc = undoAdjust(g, pid, int(slotOf(semid)), paOps[i].sem_num, -paOps[i].sem_op);
        if (rc) {
            // Take back what was recorded (all but the failing one), then
            // the operations.
            for (unsigned j = i - 1; j-- > 0;)
                if ((paOps[j].sem_flg & SEM_UNDO) && paOps[j].sem_op)
                    undoAdjust(g, pid, int(slotOf(semid)), paOps[j].sem_num, paOps[j].sem_op);
            for (unsigned j = cOps; j-- > 0;)
                pBase[paOps[j].sem_num].semval = (unsigned short)(pBase[paOps[j].sem_num].semval - paOps[j].sem_op);
            return rc;
        }
    }
    for (unsigned i = 0; i < cOps; i++)
        pBase[paOps[i].sem_num].sempid = pid;
    pSet->u.sem_otime = now();
    if (fWakeup)
        __libc_Back_safesemEvWakeup(&pSet->ev);
    return 0;
}

// A fork child has the parent's block from its first instruction on (and
// its exit hook): it opens the block's semaphores and counts itself as a
// user, so that its end leaves the count of the others.
int semForkChild(__libc_ForkHandle *pForkHandle, int enmOperation)
{
    SemGlobals *g = g_pGlobals;
    if (enmOperation != __LIBC_FORK_OP_FORK_CHILD || !g)
        return 0;
    return joinBlock(&g->cUsers, [g]() { return openSems(g, false); });
}

__LIBC_FORK_CHILD1(semForkChild, 0xF0010000);

}  // namespace

extern "C" {

int __libc_Back_sysvSemGet(key_t key, int nsems, int fFlags)
{
    if (int rc = attach())
        return rc;
    SemGlobals *g = g_pGlobals;
    MtxLock lock(&g->mtx);
    if (lock.rc())
        return lock.rc();
    return semGet(g, key, nsems, fFlags);
}

int __libc_Back_sysvSemCtl(int semid, int semnum, int cmd, union semun arg)
{
    if (int rc = attach())
        return rc;
    return semCtl(g_pGlobals, semid, semnum, cmd, arg);
}

int __libc_Back_sysvSemOp(int semid, struct sembuf *paOps, size_t cOps)
{
    if (int rc = attach())
        return rc;
    SemGlobals *g = g_pGlobals;
    // Keeps the index into sema in range; whether the id is still current is tested later, under
    // the set's mutex.
    if (semid < 0 || slotOf(semid) >= unsigned(g_Info.semmni))
        return -EINVAL;
    // Also bounds the allocation below and makes the later cast to unsigned exact.
    if (cOps > unsigned(g_Info.semopm))
        return -E2BIG;
    struct sembuf aLocal[8];
    struct sembuf *paCopy = aLocal;
    if (cOps > 8 && !(paCopy = (struct sembuf *)_hmalloc(sizeof(struct sembuf) * cOps)))
        return -ENOMEM;
    // semOpLocked checks the indexes once and uses them again after sleeps and in rollbacks, so
    // the list must not change meanwhile; a private copy ensures that.
    memcpy(paCopy, paOps, sizeof(struct sembuf) * cOps);
    SemKernel *pSet = &g->sema[slotOf(semid)];
    int rc;
    {
        MtxLock lock(&pSet->mtx);
        rc = lock.rc() ? lock.rc() : semOpLocked(g, pSet, semid, paCopy, unsigned(cOps), lock);
    }
    if (paCopy != aLocal)
        _std_free(paCopy);
    return rc;
}

int _std_semget(key_t key, int nsems, int fFlags)
{
    int rc = __libc_Back_sysvSemGet(key, nsems, fFlags);
    // The inner functions return a result from 0 up or a negated errno; the _std_ functions turn
    // the latter into errno and -1.
    if (rc >= 0)
        return rc;
    *_errno() = -rc;
    return -1;
}

int _std_semctl(int semid, int semnum, int cmd, ...)
{
    union semun arg;
    arg.buf = nullptr;
    // Just these commands take a fourth argument. Fetching one that was not passed is undefined,
    // so for the others arg keeps its null pointer.
    if (cmd == IPC_SET || cmd == IPC_STAT || cmd == GETALL || cmd == SETVAL || cmd == SETALL || cmd == SEM_STAT) {
        va_list va;
        va_start(va, cmd);
        arg = va_arg(va, union semun);
        va_end(va);
    }
    int rc = __libc_Back_sysvSemCtl(semid, semnum, cmd, arg);
    if (rc >= 0)
        return rc;
    *_errno() = -rc;
    return -1;
}

int _std_semop(int semid, struct sembuf *paOps, size_t cOps)
{
    int rc = __libc_Back_sysvSemOp(semid, paOps, cOps);
    if (rc >= 0)
        return rc;
    *_errno() = -rc;
    return -1;
}

}  // extern "C"
