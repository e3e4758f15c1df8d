// The shared process manager's own records, state and helpers, shared by
// its files.
#pragma once

#include "libc.h"
#include "log.h"
#include "spm.h"
#include <stddef.h>
#include <stdint.h>

// ---- Records of the block ------------------------------------------------------
struct __libc_SPMPoolChunk {
    // A chunk keeps no size of its own: it reaches to pNext, or to the end of the block when pNext
    // is null. A wrong link therefore also falsifies the size that free() works out.
    struct __libc_SPMPoolChunk *pPrev;      // address order
    struct __libc_SPMPoolChunk *pNext;
};

// The extra fields lie in the bytes a user gets once the chunk is handed out. That is why alloc()
// serves at least 16 bytes: 8 of header plus 16 are enough for these 20.
struct __libc_SPMPoolChunkFree {
    struct __libc_SPMPoolChunk      core;
    struct __libc_SPMPoolChunkFree *pPrev;  // free list, address order
    struct __libc_SPMPoolChunkFree *pNext;
    // A chunk of 256 bytes has cb 248. The header's cbFree is the sum of these values over the
    // free list.
    unsigned                        cb;     // chunk size minus 8
};

// The signal record as it travels between processes (80 bytes).
struct SpmSigInfo {
    int      si_signo;
    int      si_errno;
    int      si_code;
    unsigned si_timestamp;
    unsigned si_flags;
    int      si_pid;
    int      si_pgrp;
    int      si_tid;
    int      si_uid;
    int      si_status;
    void    *si_addr;
    unsigned si_value;
    int      si_band;
    int      si_fd;
    unsigned auReserved[6];
};

struct __libc_SPMSignal {
    unsigned                 cb;
    struct __libc_SPMSignal *pNext;
    int                      pidSender;
    SpmSigInfo               Info;
};

// One reference count for each of the 32768 sockets: 4 + 4 + 32768 * 2 = 65544 bytes.
// blockCreate() allocates it once, and the header's pTcpip stays null if that fails.
struct __libc_SPMTcpIp {
    unsigned                cb;
    unsigned                cSockets;
    volatile unsigned short acRefs[32768];
};

// The SysV permission record as the IPC tables keep it.
struct SpmIpcPerm {
    unsigned       cuid;
    unsigned       cgid;
    unsigned       uid;
    unsigned       gid;
    int            mode;
    unsigned short seq;
    int            key;
};

typedef __libc_SPMPoolChunk     SpmChunk;
typedef __libc_SPMPoolChunkFree SpmChunkFree;

// These records are read and written by several processes through shared memory, so sizes and
// offsets are a fixed contract with 4-byte pointers. A change that trips one of these assertions
// would make processes disagree about the same bytes.
static_assert(sizeof(SpmChunk) == 8 && sizeof(SpmChunkFree) == 20);
static_assert(sizeof(SpmSigInfo) == 80 && offsetof(SpmSigInfo, auReserved) == 56);
static_assert(sizeof(__libc_SPMSignal) == 92 && offsetof(__libc_SPMSignal, Info) == 12);
static_assert(sizeof(__libc_SPMTcpIp) == 65544);
static_assert(sizeof(SpmIpcPerm) == 28 && offsetof(SpmIpcPerm, mode) == 16 && offsetof(SpmIpcPerm, key) == 24);
static_assert(sizeof(__LIBC_SPMCHILDNOTIFY) == 24 && offsetof(__LIBC_SPMCHILDNOTIFY, enmDeathReason) == 20);
static_assert(sizeof(__LIBC_SPMINHERIT) == 24 && offsetof(__LIBC_SPMINHERIT, pFS2) == 20);
static_assert(sizeof(__LIBC_SPMLOADAVG) == 16);
static_assert(sizeof(__LIBC_SPMXCPTREGREC) == 16);
// The header must fit into the kcbHeaderArea bytes before the first chunk, which 128 of 256 does.
static_assert(sizeof(__LIBC_SPMHEADER) == 128);
static_assert(offsetof(__LIBC_SPMHEADER, cbProcess) == 28 && offsetof(__LIBC_SPMHEADER, apHeads) == 32
              && offsetof(__LIBC_SPMHEADER, pChildNotifyFreeHead) == 52 && offsetof(__LIBC_SPMHEADER, pidCreate) == 60
              && offsetof(__LIBC_SPMHEADER, dtCreate) == 64 && offsetof(__LIBC_SPMHEADER, LoadAvg) == 80
              && offsetof(__LIBC_SPMHEADER, pSigFreeHead) == 96 && offsetof(__LIBC_SPMHEADER, cSigMaxActive) == 108
              && offsetof(__LIBC_SPMHEADER, hevNotify) == 112 && offsetof(__LIBC_SPMHEADER, pSysVMsg) == 124);
// The record takes 236 of the kcbProcess bytes allocated for it; the other 20 leave room for
// further pool pointers after pInheritLocked.
static_assert(sizeof(__LIBC_SPMPROCESS) == 236);
static_assert(offsetof(__LIBC_SPMPROCESS, enmState) == 16 && offsetof(__LIBC_SPMPROCESS, pid) == 20
              && offsetof(__LIBC_SPMPROCESS, agidGroups) == 52 && offsetof(__LIBC_SPMPROCESS, uTimestamp) == 116
              && offsetof(__LIBC_SPMPROCESS, fExeInited) == 124 && offsetof(__LIBC_SPMPROCESS, pvModuleHead) == 132
              && offsetof(__LIBC_SPMPROCESS, pvForkHandle) == 140 && offsetof(__LIBC_SPMPROCESS, pSigHead) == 144
              && offsetof(__LIBC_SPMPROCESS, sid) == 152 && offsetof(__LIBC_SPMPROCESS, pTerm) == 168
              && offsetof(__LIBC_SPMPROCESS, ppChildNotifyTail) == 176
              && offsetof(__LIBC_SPMPROCESS, pacTcpipRefs) == 180 && offsetof(__LIBC_SPMPROCESS, iNice) == 184
              && offsetof(__LIBC_SPMPROCESS, auReserved) == 188 && offsetof(__LIBC_SPMPROCESS, cPoolPointers) == 224
              && offsetof(__LIBC_SPMPROCESS, pInherit) == 228 && offsetof(__LIBC_SPMPROCESS, pInheritLocked) == 232);

namespace spm {

// ---- Constants ---------------------------------------------------------------
constexpr unsigned kcbBlockHigh = 0x200000;
// Used when the large block can't be had or would lie at or below 0x1fffffff.
constexpr unsigned kcbBlockLow = 0x80000;
// The first chunk starts at this offset, and free() refuses any pointer that would lie before that
// chunk's user bytes.
constexpr unsigned kcbHeaderArea = 256;
// Written to the header as cbProcess. allocSub() takes a request of just this size for a process
// record and cuts it from the top of the pool, so other records should not have it.
constexpr unsigned kcbProcess = 256;
// Counts pInherit and pInheritLocked, the pointers from pInherit onwards that freeProcess()
// returns to the pool.
constexpr unsigned kcPoolPointers = 2;
constexpr unsigned kcSigMaxActive = 1024;
constexpr unsigned kcSigSentMax = 32;
constexpr unsigned kcSigFreeMax = 32;
constexpr unsigned kcSigInitial = 8;
constexpr unsigned kcbSignal = sizeof(__libc_SPMSignal);
constexpr unsigned kcbNotify = sizeof(__LIBC_SPMCHILDNOTIFY);
constexpr unsigned kcSockets = 32768;
constexpr ULONG kcMsMutexWait = 30000;
constexpr int kSigChld = 20;
constexpr int kSigCont = 19;
constexpr unsigned kcbTcpipRefs = kcSockets * 2;

// ---- Per-process state -------------------------------------------------------
extern HMTX               ghmtxSPM;
// Null until the first successful request has opened or created the block; valid() and the pool
// functions read through it without a test.
extern __LIBC_PSPMHEADER  gpSPMHdr;
// Set by registerSelf(). It can stay null although the mutex was taken, when no record could be
// allocated, so callers test it.
extern __LIBC_PSPMPROCESS gpSPMSelf;
// Nonzero while this process holds the mutex. A nested request is then refused with -EBUSY, so
// code inside a Lock must not open another one.
extern unsigned           gcNesting;
typedef void (*PFNTERM)(void);
extern PFNTERM            gapfnExitList[__LIBC_SPM_TERM_SLOTS];
extern char               gszSPMMutex[];
extern char               gszSPMSharedMem[];

// ---- The mutex ----------------------------------------------------------------
int  requestMutex(__LIBC_PSPMXCPTREGREC pRegRec);
// Must get the same registration record as the request and run only after a request that returned
// 0.
int  releaseMutex(__LIBC_PSPMXCPTREGREC pRegRec);
int  requestMutexErrno(__LIBC_PSPMXCPTREGREC pRegRec);
void exitList(ULONG ulTermCode);
ULONG xcptHandler(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pRegRec, PCONTEXTRECORD pCtx,
                  PVOID pvDispatcher);

// Holds the mutex for one scope; rc is the request's result.
struct Lock {
    // The exception handler is registered through this record, which has to live on the stack of
    // the thread that asks. A Lock is therefore only usable as a local variable.
    __LIBC_SPMXCPTREGREC RegRec;
    int rc;
    Lock() : rc(requestMutex(&RegRec)) {}
    ~Lock()
    {
        // A failed request has already removed its handler and left the must-complete section, so
        // there is nothing to undo.
        if (!rc)
            releaseMutex(&RegRec);
    }
    // A copy would release the mutex a second time and unhook a record that was never registered.
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
};

// ---- The pool -------------------------------------------------------------------
void *alloc(unsigned cb);
// Takes null as a successful no-op. A pointer that is not the start of a chunk handed out gives -1
// with EINVAL.
int   free(void *pv);
int   check(int fBreakpoint, int fVerbose);

// ---- Process records --------------------------------------------------------------
__LIBC_PSPMPROCESS allocProcess();
void freeProcess(__LIBC_PSPMPROCESS pProcess);
void zombieOrFree(__LIBC_PSPMPROCESS pProcess);
void listUnlink(__LIBC_PSPMPROCESS pProcess);
// Sets the state and links the record at the head. It does not take it out of an earlier list;
// listUnlink() must have run before, while enmState still names that list.
void listPush(__LIBC_PSPMPROCESS pProcess, int enmState);
__LIBC_PSPMPROCESS registerSelf(int pid, int pidParent, int sid);
__LIBC_PSPMPROCESS queryInState(int pid, int enmState);
// Ages are in milliseconds. Passing ~0u as cMsAgeGone switches the check for ended processes off,
// as no age can exceed it.
void collectEmbryos(int pidParent, unsigned cMsAge, unsigned cMsAgeGone);
void dropOldPackages(unsigned cMsAge);

// ---- Records of the services ---------------------------------------------------------
void sigGiveBack(__libc_SPMSignal *pSig, int pidOwner);
void sigFreeList(__libc_SPMSignal *pSig, int pidOwner);
void notifyGiveBack(__LIBC_PSPMCHILDNOTIFY pNotify);
__LIBC_PSPMCHILDNOTIFY notifyTake();
void packageFree(__LIBC_PSPMPROCESS pProcess);

// ---- Helpers ---------------------------------------------------------------------------
unsigned msNow();
void postNotify();

// 1 when pv lies inside the block.
inline bool valid(const void *pv)
{
    // One unsigned comparison covers both ends: an address below the block wraps to a huge offset.
    // With the block at 0x20000000, 0x1ffffff8 gives 0xfffffff8, which is not below cb. Only the
    // first byte is tested, not the length of what lies there.
    return uintptr_t(pv) - uintptr_t(gpSPMHdr) < gpSPMHdr->cb;
}

inline bool validOrNull(const void *pv)
{
    // Null is accepted because it ends the lists.
    return !pv || valid(pv);
}

// A strict assertion on a pointer met while walking the block.
#define SPM_CHECK_PTR(p, szExpr)                                                              \
    __LIBC_LOG_ASSERT(nullptr, __LIBC_LOG_GRP_BACK_SPM, spm::validOrNull(p), "Invalid pointer %p. expr='%s'\n", \
                      (void *)(p), szExpr)

template <typename T>
inline T xchg(T volatile *p, T v)
{
    // Returns the old value, so whoever swaps in null owns what comes back. The exchange is atomic
    // because some of these fields are also read without the mutex.
    return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}

inline int negErrno(APIRET rc)
{
    return -int(__libc_native2errno(rc));
}

inline void setErrno(int iErr)
{
    *_errno() = iErr;
}

}  // namespace spm
