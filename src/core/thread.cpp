// Thread records and the thread database.
//
// Every thread that runs library code has one record, reached through the
// OS/2 thread-local word.  The database lists the live records, newest
// first; a record displaced by a newer one with the same (reused) thread id
// waits in the zombie list until its last reference goes.
#include <sys/fmutex.h>
#include <sys/smutex.h>
#include <errno.h>
#include "thread.h"

extern "C" {
void *_std_memset(void *pv, int ch, __SIZE_TYPE__ cb);
void *_std_memcpy(void *pvDst, const void *pvSrc, __SIZE_TYPE__ cb);
}

namespace {

constinit _fmutex gmtxThrdDB = {};          // fs 0: not created yet
constinit _smutex gsmtxThrdDBCreate = 0;    // serialises its creation
constinit __LIBC_PTHREAD gpThrdDB = nullptr;
constinit unsigned gcThrdDBEntries = 0;
constinit __LIBC_PTHREAD gpThrdDBZombies = nullptr;
constinit unsigned gcThrdDBZombies = 0;
// One record for the first adopted thread (the heap may not exist yet).
constinit __LIBC_THREAD gPreAllocThrd = {};
constinit volatile unsigned gfPreAllocThrd = 0;

// Takes the database mutex for a scope.
class DBLock {
public:
    DBLock() : m_rc(_fmutex_request(&gmtxThrdDB, _FMR_IGNINT)) {}
    ~DBLock()
    {
        if (m_rc == 0)
            _fmutex_release(&gmtxThrdDB);
    }
    DBLock(const DBLock &) = delete;
    DBLock &operator=(const DBLock &) = delete;
    unsigned rc() const { return m_rc; }

private:
    unsigned m_rc;
};

[[noreturn]] void assertFailed(const char *pszWhat)
{
    __libc_Back_panic(0, nullptr, "LIBC thread assertion failed: %s\n", pszWhat);
}

void ensureDBMutex()
{
    if (gmtxThrdDB.fs != _FMS_UNINIT)
        return;
    _smutex_request(&gsmtxThrdDBCreate);
    if (gmtxThrdDB.fs == _FMS_UNINIT && _fmutex_create2(&gmtxThrdDB, 0, "LIBC Thread DB Mutex") != 0)
        assertFailed("cannot create the thread database mutex");
    _smutex_release(&gsmtxThrdDBCreate);
}

bool unlink(__LIBC_PTHREAD &pHead, unsigned &cEntries, __LIBC_PTHREAD pThrd)
{
    for (__LIBC_PTHREAD *ppCur = &pHead; *ppCur; ppCur = &(*ppCur)->pNext)
        if (*ppCur == pThrd) {
            *ppCur = pThrd->pNext;
            pThrd->pNext = nullptr;
            cEntries--;
            return true;
        }
    return false;
}

void threadInit(__LIBC_PTHREAD pThrd, __LIBC_PTHREAD pParent)
{
    _std_memset(pThrd, 0, sizeof(*pThrd));
    pThrd->cRefs = 1;
    __libc_Back_threadInit(pThrd, pParent);
}

}  // namespace

extern "C" {

void __libc_Back_threadInit(__LIBC_PTHREAD pThrd, __LIBC_PTHREAD pParentThrd)
{
    pThrd->b.Find.hDir = ~0ul;
    pThrd->b.Find.cFiles = 0;
    if (pParentThrd && pParentThrd->tid) {
        // A new thread starts with its creator's signal mask.
        ULONG cNesting;
        DosEnterMustComplete(&cNesting);
        pThrd->SigSetBlocked = pParentThrd->SigSetBlocked;
        if (pParentThrd->fSigSetBlockedOld) {
            pThrd->SigSetBlockedOld = pParentThrd->SigSetBlockedOld;
            pThrd->fSigSetBlockedOld = 1;
        }
        DosExitMustComplete(&cNesting);
    }
}

void __libc_Back_threadCleanup(__LIBC_PTHREAD pThrd)
{
    if (pThrd->b.Find.hDir != ~0ul) {
        DosFindClose(pThrd->b.Find.hDir);
        pThrd->b.Find.hDir = ~0ul;
    }
}

__LIBC_PTHREAD __libc_threadAlloc(void)
{
    __LIBC_PTHREAD pThrd = (__LIBC_PTHREAD)_hmalloc(sizeof(__LIBC_THREAD));
    if (pThrd)
        threadInit(pThrd, __libc_threadCurrent());
    return pThrd;
}

int __libc_threadUse(__LIBC_PTHREAD pThrd)
{
    if (pThrd->pNext || pThrd->tid)
        assertFailed("thread record used twice");
    __os2_tlm_set(__libc_gpTLS, (unsigned long)pThrd);
    pThrd->tid = (unsigned)_gettid();
    ensureDBMutex();
    DBLock lock;
    if (lock.rc())
        return (int)lock.rc();
    // A record of an ended thread whose id is now reused becomes a zombie.
    for (__LIBC_PTHREAD *ppCur = &gpThrdDB; *ppCur;) {
        __LIBC_PTHREAD pCur = *ppCur;
        if (pCur->tid == pThrd->tid) {
            *ppCur = pCur->pNext;
            gcThrdDBEntries--;
            pCur->pNext = gpThrdDBZombies;
            gpThrdDBZombies = pCur;
            gcThrdDBZombies++;
        } else
            ppCur = &pCur->pNext;
    }
    pThrd->pNext = gpThrdDB;
    gpThrdDB = pThrd;
    gcThrdDBEntries++;
    return 0;
}

__LIBC_PTHREAD __libc_threadCurrentSlow(void)
{
    if (!__libc_gpTLS)
        assertFailed("no thread-local word yet");
    if (!__os2_tlm_get(__libc_gpTLS)) {
        // errno must work while the record is being made: use one on the
        // stack meanwhile.
        __LIBC_THREAD Tmp;
        threadInit(&Tmp, nullptr);
        __os2_tlm_set(__libc_gpTLS, (unsigned long)&Tmp);
        __LIBC_PTHREAD pThrd;
        if (__atomic_xchg(&gfPreAllocThrd, 1) == 0)
            pThrd = &gPreAllocThrd;
        else {
            pThrd = (__LIBC_PTHREAD)_hmalloc(sizeof(__LIBC_THREAD));
            if (!pThrd)
                assertFailed("out of memory for a thread record");
        }
        _std_memcpy(pThrd, &Tmp, sizeof(Tmp));
        __libc_threadUse(pThrd);
    }
    return (__LIBC_PTHREAD)__os2_tlm_get(__libc_gpTLS);
}

void __libc_threadDereference(__LIBC_PTHREAD pThrd)
{
    {
        DBLock lock;
        if (pThrd->cRefs)
            pThrd->cRefs--;
        if (pThrd->cRefs)
            return;
        if (pThrd->tid && !unlink(gpThrdDB, gcThrdDBEntries, pThrd)
            && !unlink(gpThrdDBZombies, gcThrdDBZombies, pThrd))
            assertFailed("thread record in neither list");
    }
    __libc_Back_threadCleanup(pThrd);
    if (__libc_gpTLS && __os2_tlm_get(__libc_gpTLS) == (unsigned long)pThrd)
        __os2_tlm_set(__libc_gpTLS, 0);
    if (pThrd == &gPreAllocThrd)
        __atomic_xchg(&gfPreAllocThrd, 0);
    else
        _std_free(pThrd);
}

__LIBC_PTHREAD __libc_threadLookup(unsigned tid)
{
    if (gmtxThrdDB.fs == _FMS_UNINIT)
        return nullptr;
    DBLock lock;
    if (lock.rc())
        return nullptr;
    for (__LIBC_PTHREAD pCur = gpThrdDB; pCur; pCur = pCur->pNext)
        if (pCur->tid == tid) {
            pCur->cRefs++;
            return pCur;
        }
    return nullptr;
}

__LIBC_PTHREAD __libc_threadLookup2(int (*pfnCallback)(__LIBC_PTHREAD pCur, __LIBC_PTHREAD pBest, void *pvUser),
                                    void *pvUser)
{
    if (gmtxThrdDB.fs == _FMS_UNINIT)
        return nullptr;
    DBLock lock;
    if (lock.rc())
        return nullptr;
    __LIBC_PTHREAD pBest = nullptr;
    for (__LIBC_PTHREAD pCur = gpThrdDB; pCur; pCur = pCur->pNext) {
        int rc = pfnCallback(pCur, pBest, pvUser);
        if (rc == 0)
            continue;
        if (rc == 1) {
            pBest = pCur;
            continue;
        }
        if (rc == 2)
            pBest = pCur;
        break;
    }
    if (pBest)
        pBest->cRefs++;
    return pBest;
}

int __libc_threadEnum(int (*pfnCallback)(__LIBC_PTHREAD pCur, void *pvUser), void *pvUser)
{
    if (gmtxThrdDB.fs == _FMS_UNINIT) {
        *_errno() = EINVAL;
        return -1;
    }
    DBLock lock;
    if (lock.rc())
        return (int)lock.rc();
    for (__LIBC_PTHREAD pCur = gpThrdDB; pCur; pCur = pCur->pNext)
        if (int rc = pfnCallback(pCur, pvUser))
            return rc;
    return 0;
}

void __libc_tlsClearSlotAll(int iIndex)
{
    if (gmtxThrdDB.fs == _FMS_UNINIT)
        return;
    DBLock lock;
    for (__LIBC_PTHREAD pCur = gpThrdDB; pCur; pCur = pCur->pNext)
        pCur->apvTLS[iIndex] = nullptr;
    for (__LIBC_PTHREAD pCur = gpThrdDBZombies; pCur; pCur = pCur->pNext)
        pCur->apvTLS[iIndex] = nullptr;
}

// In a fork child: only the forking thread lives on, with a fresh record.
void *__libc_threadForkChildReset(void)
{
    // The forking thread lives on in the child as thread 1 with a record
    // of its own (its id, no pending signals, no open search), but keeps
    // what POSIX keeps across fork: errno, the signal mask and alternate
    // stack, the thread-local values, and its own result buffers.
    __LIBC_THREAD Old;
    __LIBC_PTHREAD pOld = (__LIBC_PTHREAD)__os2_tlm_get(__libc_gpTLS);
    if (pOld)
        _std_memcpy(&Old, pOld, sizeof(Old));
    _fmutex_release_fork(&gmtxThrdDB);
    gpThrdDB = nullptr;
    gcThrdDBEntries = 0;
    gpThrdDBZombies = nullptr;
    gcThrdDBZombies = 0;
    gfPreAllocThrd = 0;
    __os2_tlm_set(__libc_gpTLS, 0);
    __LIBC_PTHREAD pNew = __libc_threadCurrentSlow();
    if (!pOld)
        return nullptr;
    pNew->iErrNo = Old.iErrNo;
    pNew->pTiledHeap = Old.pTiledHeap;
    pNew->pRegularHeap = Old.pRegularHeap;
    _std_memcpy(pNew->apvTLS, Old.apvTLS, sizeof(Old.apvTLS));
    pNew->pvThreadStoreVar = Old.pvThreadStoreVar;
    pNew->cDefLoggerDepth = Old.cDefLoggerDepth;
    _std_memcpy(pNew->szAscTimeAndCTimeBuf, Old.szAscTimeAndCTimeBuf,
                __builtin_offsetof(__LIBC_THREAD, SigSetPending) - __builtin_offsetof(__LIBC_THREAD, szAscTimeAndCTimeBuf));
    pNew->SigSetBlocked = Old.SigSetBlocked;
    pNew->SigSetBlockedOld = Old.SigSetBlockedOld;
    pNew->fSigSetBlockedOld = Old.fSigSetBlockedOld;
    pNew->pvSigStack = Old.pvSigStack;
    pNew->cbSigStack = Old.cbSigStack;
    pNew->fSigStackActive = Old.fSigStackActive;
    return pOld != &gPreAllocThrd ? pOld : nullptr;
}

int __libc_threadForkLockDB(void)
{
    ensureDBMutex();
    return (int)_fmutex_request(&gmtxThrdDB, 0);
}

void __libc_threadForkUnlockDB(void)
{
    _fmutex_release(&gmtxThrdDB);
}

int _gettid(void)
{
    return (int)__os2_tid();
}

int *__threadid(void)
{
    unsigned long ulTib2;
    __asm__("movl %%fs:0x0c, %0" : "=r"(ulTib2));
    return (int *)&((PTIB2)ulTib2)->tib2_ultid;
}

void **_threadstore(void)
{
    return &__libc_threadCurrent()->pvThreadStoreVar;
}

}  // extern "C"
