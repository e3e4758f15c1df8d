// Tracked resources across fork(): the parent queues the pools and the
// memory they list; the child re-creates every resource before the
// parent's data arrive.
#include "dosex.h"
#include "sets.h"
#include <errno.h>

namespace dosex {

namespace {

// The argument of the child's pool allocation.
struct PoolArg {
    // The parent's address of the pool. The child must get the same one, because the list links
    // inside a pool are absolute pointers.
    void *pv;
    ULONG cb;
};
static_assert(sizeof(PoolArg) == 8);

// With the link and the count of 4 bytes each, 1022 handles of 4 bytes make exactly 4096.
constexpr unsigned kKeptPerBlock = 1022;
constexpr unsigned long kStackReserve = 0x10000;    // stack left for the rest of the fork

// Handles created on the way to the wanted one, in 4 KB blocks on the stack.
struct KeptBlock {
    KeptBlock *pPrev;
    unsigned   c;
    ULONG      ah[kKeptPerBlock];
};
static_assert(sizeof(KeptBlock) == 4096);

int negErrno(APIRET rc)
{
    return -int(__libc_native2errno(rc));
}

// The stack grows down towards tib_pstack, so the room left is the distance from the current frame
// to it. For one KeptBlock more than 4096 + 65536 = 69632 bytes must remain. A failed query counts
// as no room.
bool stackRoomFor(unsigned long cb)
{
    PTIB ptib;
    PPIB ppib;
    if (DosGetInfoBlocks(&ptib, &ppib) != NO_ERROR)
        return false;
    unsigned long uSp = (unsigned long)__builtin_frame_address(0);
    return uSp - (unsigned long)ptib->tib_pstack > cb + kStackReserve;
}

// Empties the blocks from the newest handle back to the oldest. The blocks themselves are stack
// memory of createAtHandle and need no release.
void closeKept(KeptBlock *pBlock, APIRET (*pfnClose)(ULONG))
{
    for (; pBlock; pBlock = pBlock->pPrev)
        while (pBlock->c)
            pfnClose(pBlock->ah[--pBlock->c]);
}

APIRET closeEvent(ULONG h)
{
    return DosCloseEventSem(h);
}

APIRET closeMutex(ULONG h)
{
    return DosCloseMutexSem(h);
}

// Creates private semaphores one after another until one gets the handle
// value hWanted: private handles are handed out lowest free first, so a
// value above the wanted one proves it is taken.
template <typename FnCreate>
int createAtHandle(ULONG hWanted, FnCreate fnCreate, APIRET (*pfnClose)(ULONG))
{
    // Handles below the wanted one are kept open so that the next create has to move on. If 5, 6
    // and 7 are free and 7 is wanted, 5 and 6 are kept, 7 matches, and then 5 and 6 are closed.
    // Each way out closes the kept handles; only the matching one stays open.
    KeptBlock *pBlock = nullptr;
    for (;;) {
        ULONG h = 0;
        APIRET rc = fnCreate(&h);
        if (rc != NO_ERROR) {
            closeKept(pBlock, pfnClose);
            return negErrno(rc);
        }
        if (h == hWanted)
            break;
        if (h > hWanted) {
            pfnClose(h);
            closeKept(pBlock, pfnClose);
            return negErrno(ERROR_TOO_MANY_SEMAPHORES);
        }
        if (!pBlock || pBlock->c == kKeptPerBlock) {
            // Checked before each new block, since __builtin_alloca itself reports no failure.
            if (!stackRoomFor(sizeof(KeptBlock))) {
                pfnClose(h);
                closeKept(pBlock, pfnClose);
                return -ENOMEM;
            }
            // Memory from alloca lasts until the function returns, not just until the end of this
            // block, so the chain of blocks stays valid across the loop.
            KeptBlock *pNew = static_cast<KeptBlock *>(__builtin_alloca(sizeof(KeptBlock)));
            pNew->pPrev = pBlock;
            pNew->c = 0;
            pBlock = pNew;
        }
        pBlock->ah[pBlock->c++] = h;
    }
    closeKept(pBlock, pfnClose);
    return 0;
}

// Creates the mutex unowned and then requests it cCurState times, so a mutex that the forking
// thread held twice is again held twice by the child's thread.
int recreateMutex(const DOSEXENTRY &e)
{
    HMTX hmtx = e.u.MutexCreate.hmtx;
    ULONG flAttr = e.u.MutexCreate.flFlags;
    int rc = createAtHandle(
        hmtx, [flAttr](PULONG ph) { return DosCreateMutexSem(nullptr, ph, flAttr, FALSE); }, closeMutex);
    for (unsigned i = 0; rc == 0 && i < e.u.MutexCreate.cCurState; i++) {
        // Nobody else in the new process should hold the mutex, so a request that cannot be met at
        // once is treated as an error instead of being waited for.
        APIRET rcReq = DosRequestMutexSem(hmtx, SEM_IMMEDIATE_RETURN);
        if (rcReq != NO_ERROR)
            rc = negErrno(rcReq);
    }
    return rc;
}

int recreateEvent(const DOSEXENTRY &e)
{
    HEV hev = e.u.EventCreate.hev;
    ULONG flAttr = e.u.EventCreate.flFlags;
    BOOL32 fPosted = e.u.EventCreate.cCurState != 0;
    int rc = createAtHandle(
        hev, [flAttr, fPosted](PULONG ph) { return DosCreateEventSem(nullptr, ph, flAttr, fPosted); },
        closeEvent);
    // Creating the event posted already counts as the first post, so the loop starts at 1: a count
    // of 3 takes two more posts, and counts of 0 and 1 take none.
    for (unsigned i = 1; rc == 0 && i < e.u.EventCreate.cCurState; i++) {
        APIRET rcPost = DosPostEventSem(hev);
        // A post to an event that is already posted reports ERROR_ALREADY_POSTED but still raises
        // the count, so it is no failure here.
        if (rcPost != NO_ERROR && rcPost != ERROR_ALREADY_POSTED)
            rc = negErrno(rcPost);
    }
    return rc;
}

int recreateModule(const DOSEXENTRY &e)
{
    char szName[260];
    APIRET rc = DosQueryModuleName(e.u.LoadModule.hmte, sizeof(szName), szName);
    if (rc != NO_ERROR)
        return negErrno(rc);
    // Each load adds one to the module's use count in the child, so the module is loaded as often
    // as the parent's entry says. The child can then free it the same number of times.
    for (ULONG i = 0; i < e.u.LoadModule.cLoads; i++) {
        HMODULE hmod = 0;
        char szFail[32];
        rc = loadModule(szFail, sizeof(szFail), szName, &hmod);
        if (rc != NO_ERROR)
            return negErrno(rc);
    }
    return 0;
}

// Returns 0 or a negative errno. The pool entries arrive by copy, so the calls here must not
// record the resources again.
int recreate(int enmType, const DOSEXENTRY &e)
{
    APIRET rc;
    switch (enmType) {
    case DOSEX_TYPE_MEM_ALLOC: {
        PVOID pv = e.u.MemAlloc.pv;
        // DOSEX_FLAG_TRACK is left out because the copied pool already holds the entry for this
        // object.
        rc = DosAllocMemEx(&pv, e.u.MemAlloc.cb, e.u.MemAlloc.flFlags | DOSEX_FLAG_AT_ADDRESS);
        break;
    }
    case DOSEX_TYPE_MEM_OPEN:
        // Shared memory is attached at the parent's address; its contents are shared and need no
        // copying.
        rc = DosGetSharedMem(e.u.MemOpen.pv, e.u.MemOpen.flFlags);
        break;
    case DOSEX_TYPE_MUTEX_CREATE:
        return recreateMutex(e);
    case DOSEX_TYPE_MUTEX_OPEN: {
        HMTX hmtx = e.u.MutexOpen.hmtx;
        rc = DosOpenMutexSem(nullptr, &hmtx);
        break;
    }
    case DOSEX_TYPE_EVENT_CREATE:
        return recreateEvent(e);
    case DOSEX_TYPE_EVENT_OPEN: {
        HEV hev = e.u.EventOpen.hev;
        rc = DosOpenEventSem(nullptr, &hev);
        break;
    }
    case DOSEX_TYPE_LOAD_MODULE:
        return recreateModule(e);
    default:
        return 0;
    }
    return rc == NO_ERROR ? 0 : negErrno(rc);
}

// ---- The child's side: INVOKE targets, run before the library initialises.

int dosexForkChildAlloc(struct __libc_ForkHandle *pForkHandle, void *pvArg, __SIZE_TYPE__ cbArg)
{
    // Runs once for each pool before its pages are copied, since the copy needs committed memory
    // at that address.
    const PoolArg *pArg = static_cast<const PoolArg *>(pvArg);
    PVOID pv = pArg->pv;
    APIRET rc = DosAllocMemEx(&pv, pArg->cb, PAG_READ | PAG_WRITE | PAG_COMMIT | DOSEX_FLAG_AT_ADDRESS);
    return rc == NO_ERROR ? 0 : -ENOMEM;
}

int dosexForkChildProcess(struct __libc_ForkHandle *pForkHandle, void *pvArg, __SIZE_TYPE__ cbArg)
{
    // The argument is the parent's list head. It can be followed directly because the pools now
    // lie at the same addresses with the same contents.
    PDOSEXHDR pHead = *static_cast<PDOSEXHDR *>(pvArg);
    for (PDOSEXHDR pPool = pHead; pPool; pPool = pPool->pNext)
        for (int enmType = DOSEX_TYPE_MEM_ALLOC; enmType < DOSEX_TYPE_MAX; enmType++)
            for (PDOSEXENTRY pEntry = pPool->apHeads[enmType]; pEntry; pEntry = pEntry->pNext) {
                int rc = recreate(enmType, *pEntry);
                if (rc < 0)
                    return rc;
            }
    return 0;
}

// ---- The parent's side.

void dosexForkCleanup(void *pvArg, int rc, int enmContext)
{
    if (gfFork) {
        gfFork = 0;
        dosexUnlock();
    }
}

// What the child must restore of the private semaphores: the request count
// of a mutex the forking thread holds (a mutex any other thread holds, or
// none, is free in the child, whose only thread is the forking one), and
// every event's post count.
void recordCounts(PDOSEXHDR pPool)
{
    ULONG tidSelf = __os2_tid();
    for (PDOSEXENTRY p = pPool->apHeads[DOSEX_TYPE_MUTEX_CREATE]; p; p = p->pNext) {
        PID pid;
        TID tid;
        ULONG cRequests;
        APIRET rc = DosQueryMutexSem(p->u.MutexCreate.hmtx, &pid, &tid, &cRequests);
        if (rc != NO_ERROR)
            p->u.MutexCreate.cCurState = p->u.MutexCreate.fInitialState;
        else if (pid == _sys_pid && tid == tidSelf)
            p->u.MutexCreate.cCurState = (USHORT)cRequests;
        else
            p->u.MutexCreate.cCurState = 0;
    }
    for (PDOSEXENTRY p = pPool->apHeads[DOSEX_TYPE_EVENT_CREATE]; p; p = p->pNext) {
        ULONG cPosts = 0;
        if (DosQueryEventSem(p->u.EventCreate.hev, &cPosts) != NO_ERROR)
            cPosts = 0;
        p->u.EventCreate.cCurState = (USHORT)cPosts;
    }
}

// The mutex taken here stays held on success until forkForkParent or the completion callback
// releases it, so no entry changes between the copy of the pools and the copy of the memory they
// list.
int forkExecParent(struct __libc_ForkHandle *pForkHandle)
{
    if (dosexLock() != NO_ERROR)
        return -EBUSY;
    int rc = pForkHandle->pfnCompletionCallback(pForkHandle, dosexForkCleanup, nullptr, __LIBC_FORK_CTX_PARENT);
    if (rc < 0) {
        // gfFork is not set yet, so this path has to release the mutex itself.
        dosexUnlock();
        return rc;
    }
    gfFork = 1;
    for (PDOSEXHDR pPool = gpPoolsHead; pPool && rc >= 0; pPool = pPool->pNext) {
        // The order matters for each pool: the child allocates it, the counts are recorded, then
        // the pages are copied. The pools are processed only after all of them have arrived, as
        // they are linked to one another.
        PoolArg arg = {pPool, pPool->cb};
        rc = pForkHandle->pfnInvoke(pForkHandle, dosexForkChildAlloc, &arg, sizeof(arg));
        if (rc < 0)
            break;
        recordCounts(pPool);
        rc = pForkHandle->pfnDuplicatePages(pForkHandle, pPool, (char *)pPool + pPool->cb, DOSEX_DUP_AS_IS);
    }
    if (rc >= 0) {
        PDOSEXHDR pHead = gpPoolsHead;
        rc = pForkHandle->pfnInvoke(pForkHandle, dosexForkChildProcess, &pHead, sizeof(pHead));
    }
    if (rc < 0) {
        // Clearing the flag first turns the registered completion callback into a no-op for the
        // mutex.
        gfFork = 0;
        dosexUnlock();
        return rc;
    }
    return 0;
}

// Copies the contents of the private objects, which the child has allocated by now, then ends the
// hold on the pools.
int forkForkParent(struct __libc_ForkHandle *pForkHandle)
{
    for (PDOSEXHDR pPool = gpPoolsHead; pPool; pPool = pPool->pNext)
        for (PDOSEXENTRY p = pPool->apHeads[DOSEX_TYPE_MEM_ALLOC]; p; p = p->pNext) {
            char *pvStart = static_cast<char *>(p->u.MemAlloc.pv);
            // Only the low 12 bits of the recorded flags go along: an object with PAG_READ,
            // PAG_WRITE and PAG_COMMIT (0x13) is passed as 0x60000013.
            int rc = pForkHandle->pfnDuplicatePages(pForkHandle, pvStart, pvStart + p->u.MemAlloc.cb,
                                                    (p->u.MemAlloc.flFlags & 0xfff) | DOSEX_DUP_ATTRIBUTES);
            if (rc < 0)
                return rc;      // the completion callback gives the pools back
        }
    gfFork = 0;
    dosexUnlock();
    return 0;
}

int dosexForkParent(struct __libc_ForkHandle *pForkHandle, int enmOperation)
{
    switch (enmOperation) {
    case __LIBC_FORK_OP_EXEC_PARENT:
        return forkExecParent(pForkHandle);
    case __LIBC_FORK_OP_FORK_PARENT:
        return forkForkParent(pForkHandle);
    default:
        return 0;
    }
}

// The pool mutex copied from the parent names nothing here: make our own.
int dosexForkChild(struct __libc_ForkHandle *pForkHandle, int enmOperation)
{
    if (enmOperation != __LIBC_FORK_OP_FORK_CHILD)
        return 0;
    // dosexInit returns early when gfInited is set and stores its new mutex only when gmtxPools is
    // 0, so both must be cleared first. The pool list is left as copied.
    gfInited = 0;
    gmtxPools = 0;
    gfFork = 0;
    return dosexInit() == 0 ? 0 : -ENOMEM;
}

}  // namespace

}  // namespace dosex

using namespace dosex;

__LIBC_FORK_PARENT1(dosexForkParent, 0xffffffff);
__LIBC_FORK_CHILD1(dosexForkChild, 0xffffffff);
