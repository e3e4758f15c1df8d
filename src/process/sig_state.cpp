// The signal state of the process: dispositions, the process queue, the
// node pool, the signal mutex, start-up, inheritance and the fork child.
#include "signals.h"
#include "sets.h"
#include "thunk16.h"
#include <errno.h>

extern "C" {
void *_std_memset(void *pv, int ch, __SIZE_TYPE__ cb);
APIRET APIENTRY DosCloseMutexSemEx(HMTX hmtx);
// The 16-bit entry of the flag-A handler (sig_flag16.S).
void __libc_back_signalOS2V1Handler16bit(void);
}

namespace {

constexpr unsigned kcPreAlloc = 64;
// Bounds the event table: ids 0 to 4095 have a slot, and sleepEvent returns 0 for higher ones.
constexpr unsigned kMaxTid = 4096;

constinit SIGQUEUED gaSigQueuedPreAlloced[kcPreAlloc] = {};
// Makes linkPool run once; relinking on a second initialisation would put nodes that may still be
// queued back on the free list.
constinit bool gfPoolLinked = false;

// Each thread's own wake-up event for signal sleeps, by thread id.
constinit HEV gahevSleep[kMaxTid] = {};

// Chains the array in index order, 0 to 1 and so on to 63, and lets node 63 point at the former
// list head, so nodes already free stay reachable behind the new ones.
void linkPool()
{
    for (unsigned i = 0; i < kcPreAlloc; i++) {
        gaSigQueuedPreAlloced[i].enmHowFree = enmHowFree_PreAllocFree;
        gaSigQueuedPreAlloced[i].pNext = i + 1 < kcPreAlloc ? &gaSigQueuedPreAlloced[i + 1] : gpSigQueuedFree;
    }
    gpSigQueuedFree = &gaSigQueuedPreAlloced[0];
    gcSigQueuedFree += kcPreAlloc;
    gfPoolLinked = true;
}

void setFocus()
{
    ULONG cTimes;
    DosSetSignalExceptionFocus(SIG_SETFOCUS, &cTimes);
}

APIRET acceptFlagA()
{
    return DosSetSigHandler((PVOID)__libc_back_signalOS2V1Handler16bit, nullptr, nullptr, SIGA_ACCEPT, SIG_PFLG_A);
}

// Acts only on the fork-child operation and returns 0 for the others. The queue, the pending set
// and the 16-bit handler are handled together, so the child's bitmap cannot name a signal whose
// node is gone.
int signalForkChild(__libc_ForkHandle *, int enmOperation)
{
    if (enmOperation != __LIBC_FORK_OP_FORK_CHILD)
        return 0;
    // A fork child starts with no signal pending (POSIX): the parent's
    // queued ones go back to the pool.
    while (PSIGQUEUED pSig = gpSigQueueHead) {
        // The head must advance first, because freeing a pooled node overwrites its pNext with the
        // free-list link.
        gpSigQueueHead = pSig->pNext;
        __libc_back_signalNodeFree(pSig);
    }
    // The loop moves only the head; a stale tail would still point at a node now on the free list.
    gpSigQueueTail = nullptr;
    _std_memset(&__libc_gSignalPending, 0, sizeof(__libc_gSignalPending));
    // Registers again only what __libc_back_signalInitExe had registered in the parent, as
    // recorded by this flag.
    if (gfOS2V1Handler) {
        acceptFlagA();
        setFocus();
    }
    return 0;
}

}  // namespace

extern "C" {

constinit struct sigaction gaSignalActions[64] = {};
constinit sigset_t __libc_gSignalPending = {{0, 0}};
constinit sigset_t __libc_gSignalRestartMask = {{0, 0}};
constinit __LIBC_SAFESEMMTX gmtxSignals = {};
constinit HEV __libc_back_ghevWait = 0;
constinit PSIGQUEUED gpSigQueuedFree = nullptr;
constinit unsigned gcSigQueuedFree = 0;
constinit PSIGQUEUED gpSigQueueHead = nullptr;
constinit PSIGQUEUED gpSigQueueTail = nullptr;
constinit unsigned gfOS2V1Handler = 0;

// Sets up the pool, the mutex and the shared wait event, then applies inherited ignores. Returns 0
// or -1, not a negative errno.
int __libc_back_signalInit(void)
{
    if (!gfPoolLinked)
        linkPool();
    if (__libc_Back_safesemMtxCreate(&gmtxSignals, 0) != 0)
        return -1;
    if (DosCreateEventSemEx(nullptr, &__libc_back_ghevWait, 0, FALSE) != NO_ERROR) {
        DosCloseMutexSemEx(gmtxSignals.hmtx);
        // A zero handle makes __libc_back_signalSemRequest answer -EINVAL instead of locking a
        // closed mutex.
        gmtxSignals.hmtx = 0;
        return -1;
    }
    __LIBC_PSPMINHERIT pInherit = __libc_spmInheritRequest();
    if (pInherit) {
        const unsigned *pSig = (const unsigned *)pInherit->pSig;
        // The first word is the bundle's size in bytes: 12 covers the size itself and two mask
        // words. A longer bundle is accepted and its extra data ignored.
        if (pSig && pSig[0] >= 12) {
            sigset_t SetIgn = {{pSig[1], pSig[2]}};
            // Only ignored signals cross over; the other entries keep their zero-initialised
            // disposition. SIGCHLD is skipped here as well as when packing.
            for (int i = 1; i < 64; i++)
                if (i != SIGCHLD && sig::member(SetIgn, i))
                    gaSignalActions[i].sa_handler = SIG_IGN;
        }
        __libc_spmInheritRelease();
    }
    return 0;
}

// The caller supplies the registration record, which the system links into the thread's handler
// chain, so it must stay valid while it is registered.
int __libc_back_signalInitExe(PEXCEPTIONREGISTRATIONRECORD pRegRec)
{
    pRegRec->prev_structure = END_OF_CHAIN;
    pRegRec->ExceptionHandler = __libc_Back_exceptionHandler;
    DosSetExceptionHandler(pRegRec);
    if (APIRET rc = acceptFlagA())
        return -(int)__libc_native2errno(rc);
    // Set only after the registration succeeded, since a fork child repeats the registration when
    // this is nonzero.
    gfOS2V1Handler = 1;
    setFocus();
    return 0;
}

int __libc_back_signalSemRequest(void)
{
    if (!gmtxSignals.hmtx)
        return -EINVAL;
    return __libc_Back_safesemMtxLock(&gmtxSignals);
}

void __libc_back_signalSemRelease(void)
{
    __libc_Back_safesemMtxUnlock(&gmtxSignals);
}

// Builds the 12-byte bundle that __libc_back_signalInit reads back. On -ENOMEM neither output is
// written; on success the caller receives the allocated block.
int __libc_back_signalInheritPack(void **ppvBundle, unsigned *pcbBundle)
{
    unsigned *pu = (unsigned *)_hmalloc(12);
    if (!pu)
        return -ENOMEM;
    int rcLock = __libc_back_signalSemRequest();
    sigset_t SetIgn = {{0, 0}};
    for (int i = 1; i < 64; i++)
        if (i != SIGCHLD && gaSignalActions[i].sa_handler == SIG_IGN)
            sig::add(SetIgn, i);
    // A failed lock does not fail the packing, but the mutex may be released only if it was
    // obtained.
    if (!rcLock)
        __libc_back_signalSemRelease();
    pu[0] = 12;
    pu[1] = SetIgn.__bitmap[0];
    pu[2] = SetIgn.__bitmap[1];
    *ppvBundle = pu;
    *pcbBundle = 12;
    return 0;
}

// The free list (under the mutex).
PSIGQUEUED __libc_back_signalNodeAlloc(void)
{
    // An empty pool yields null, with no attempt to allocate more, so callers must handle it.
    PSIGQUEUED pSig = gpSigQueuedFree;
    if (!pSig)
        return nullptr;
    gpSigQueuedFree = pSig->pNext;
    gcSigQueuedFree--;
    pSig->pNext = pSig->pPrev = nullptr;
    return pSig;
}

// Pooled nodes go to the front of the list and are the next to be handed out. Temporary nodes are
// neither linked nor counted, as their storage does not belong to the pool.
void __libc_back_signalNodeFree(PSIGQUEUED pSig)
{
    if (pSig->enmHowFree == enmHowFree_Temporary)
        return;
    pSig->pPrev = nullptr;
    pSig->pNext = gpSigQueuedFree;
    gpSigQueuedFree = pSig;
    gcSigQueuedFree++;
}

}  // extern "C"

namespace sig {

// Creates the event on first use and keeps it in the slot, so a later thread with the same id
// reuses it. A failed creation leaves the slot zero and the next call tries again. On 0,
// __libc_back_signalWait falls back to the shared event.
HEV sleepEvent(__LIBC_PTHREAD pThrd)
{
    unsigned tid = pThrd->tid;
    if (tid >= kMaxTid)
        return 0;
    if (!gahevSleep[tid]) {
        HEV hev = 0;
        if (DosCreateEventSemEx(nullptr, &hev, 0, FALSE) == NO_ERROR)
            gahevSleep[tid] = hev;
    }
    return gahevSleep[tid];
}

}  // namespace sig

// Posts only an event that already exists. A thread waiting on the shared fallback event is not
// woken from here and relies on its wait running out.
extern "C" void __libc_back_signalWakeSleeper(__LIBC_PTHREAD pThrd)
{
    if (pThrd->tid < kMaxTid && gahevSleep[pThrd->tid])
        DosPostEventSem(gahevSleep[pThrd->tid]);
}

__LIBC_FORK_CHILD1(signalForkChild, 0xffffff00);
