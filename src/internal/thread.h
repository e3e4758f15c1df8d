// The per-thread record of the library, the thread database, TLS and the
// thread-termination callbacks.
//
// The record's layout is fixed: errno is its first field, so that the
// record's address is the address of errno, and other areas of the library
// keep their per-thread buffers in it at these offsets.
#pragma once

#include "libc.h"
#include <386/builtin.h>


extern "C" {

#define __LIBC_TLS_MAX  128

// A signal set of the record: sigset_t of signal.h, the same record under
// the same guard (the signal area works on the fields as sigset_t).
#ifndef __SIGSET_RECORD
#define __SIGSET_RECORD
struct __sigset {
    unsigned long __bitmap[2];
};
#endif
struct SignalQueued;

// The result buffer of gmtime and localtime (the layout of struct tm).
struct __libc_thread_tm {
    int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
};

struct __libc_thread_sigwait;
struct __libc_thread_sigsuspend;
struct __libc_thread;

enum __libc_thread_status {
    enmLIBCThreadStatus_unknown = 0,
    enmLIBCThreadStatus_startup = 1,
    enmLIBCThreadStatus_sigwait = 2,
    enmLIBCThreadStatus_sigsuspend = 3,
};

typedef void (*__LIBC_PFNTHREADSTART)(void *pvArg);
typedef int (*__LIBC_PFNSIGCALLBACK)(int iSignalNo, struct __libc_thread *pThrd, void *pvUser);

typedef struct __libc_thread {
    int                         iErrNo;
    void                       *pTiledHeap;
    void                       *pRegularHeap;
    unsigned                    cRefs;
    unsigned                    tid;
    struct __libc_thread       *pNext;
    void                       *apvTLS[__LIBC_TLS_MAX];
    void                       *pvThreadStoreVar;
    unsigned                    cDefLoggerDepth;
    char                        szAscTimeAndCTimeBuf[28];
    struct __libc_thread_tm     GmTimeAndLocalTimeBuf;
    char                        szTmpNamBuf[16];
    char                       *pszStrTokPos;
    char                        szStrErrorBuf[28];
    char                        szVolLabelBuf[12];
    char                        szTTYNameBuf[32];
    struct __sigset             SigSetPending;
    struct __sigset             SigSetBlocked;
    struct __sigset             SigSetBlockedOld;
    struct {
        struct SignalQueued *pHead;     // the signal area's queued-signal nodes
        struct SignalQueued *pTail;
    } SigQueue;
    void                       *pvSigStack;
    unsigned                    cbSigStack;
    unsigned                    fSigSetBlockedOld : 1;
    unsigned                    fSigStackActive : 1;
    unsigned                    fInternalThread : 1;
    volatile unsigned           fSigBeingPoked;
    volatile unsigned           ulSigLastTS;
    __LIBC_PFNSIGCALLBACK       pfnSigCallback;
    void                       *pvSigCallbackUser;
    enum __libc_thread_status   enmStatus;
    union {
        struct {
            void                 *pvArg;
            __LIBC_PFNTHREADSTART pfnStart;
        } startup;
        struct __libc_thread_sigwait    *pSigWait;
        struct __libc_thread_sigsuspend *pSigSuspend;
    } u;
    // The back end's per-thread area: the directory search of _findfirst.
    union {
        struct {
            unsigned long hDir;         // OS/2 find handle, -1: no search open
            unsigned long uReserved;
            unsigned long cFiles;       // entries left in the buffer
        } Find;
        char achRaw[2324];
    } b;
} __LIBC_THREAD, *__LIBC_PTHREAD;

static_assert(__builtin_offsetof(__LIBC_THREAD, iErrNo) == 0);
static_assert(__builtin_offsetof(__LIBC_THREAD, cRefs) == 12);
static_assert(__builtin_offsetof(__LIBC_THREAD, pNext) == 20);
static_assert(__builtin_offsetof(__LIBC_THREAD, apvTLS) == 24);
static_assert(__builtin_offsetof(__LIBC_THREAD, pvThreadStoreVar) == 536);
static_assert(__builtin_offsetof(__LIBC_THREAD, szAscTimeAndCTimeBuf) == 544);
static_assert(__builtin_offsetof(__LIBC_THREAD, GmTimeAndLocalTimeBuf) == 572);
static_assert(__builtin_offsetof(__LIBC_THREAD, szTmpNamBuf) == 608);
static_assert(__builtin_offsetof(__LIBC_THREAD, pszStrTokPos) == 624);
static_assert(__builtin_offsetof(__LIBC_THREAD, szStrErrorBuf) == 628);
static_assert(__builtin_offsetof(__LIBC_THREAD, szVolLabelBuf) == 656);
static_assert(__builtin_offsetof(__LIBC_THREAD, szTTYNameBuf) == 668);
static_assert(__builtin_offsetof(__LIBC_THREAD, SigSetPending) == 700);
static_assert(__builtin_offsetof(__LIBC_THREAD, SigQueue) == 724);
static_assert(__builtin_offsetof(__LIBC_THREAD, pvSigStack) == 732);
static_assert(__builtin_offsetof(__LIBC_THREAD, fSigBeingPoked) == 744);
static_assert(__builtin_offsetof(__LIBC_THREAD, ulSigLastTS) == 748);
static_assert(__builtin_offsetof(__LIBC_THREAD, enmStatus) == 760);
static_assert(__builtin_offsetof(__LIBC_THREAD, u) == 764);
static_assert(__builtin_offsetof(__LIBC_THREAD, b) == 772);
static_assert(sizeof(__LIBC_THREAD) == 3096);

// A thread-termination callback: registered once, called for every thread
// that ends afterwards as (record, reason).
typedef struct __libc_ThreadTermCbRegRec {
    struct __libc_ThreadTermCbRegRec *pNext;
    unsigned                          fFlags;   // must be 0
    void (*pfnCallback)(struct __libc_ThreadTermCbRegRec *pRegRec, unsigned fFlags);
} __LIBC_THREADTERMCBREGREC, *__LIBC_PTHREADTERMCBREGREC;

// The process is ending: its exit lists run or are about to.
static inline bool __libc_processExiting(void)
{
    const LINFOSEG *pLis = (const LINFOSEG *)OS2_SEL2FLAT(DosLocalSeg);
    return (*(const volatile UCHAR *)&pLis->rfProcStatus & 0x47) != 0;
}

// The calling thread's record; created on first use.
static inline __LIBC_PTHREAD __libc_threadCurrent(void)
{
    __LIBC_PTHREAD pThrd = nullptr;
    if (__libc_gpTLS)
        pThrd = (__LIBC_PTHREAD)__os2_tlm_get(__libc_gpTLS);
    return pThrd ? pThrd : __libc_threadCurrentSlow();
}

// The calling thread's record when it has one, else NULL.
static inline __LIBC_PTHREAD __libc_threadCurrentNoAuto(void)
{
    return __libc_gpTLS ? (__LIBC_PTHREAD)__os2_tlm_get(__libc_gpTLS) : nullptr;
}

__LIBC_PTHREAD __libc_threadAlloc(void);
int            __libc_threadUse(__LIBC_PTHREAD pThrd);
void           __libc_threadDereference(__LIBC_PTHREAD pThrd);
__LIBC_PTHREAD __libc_threadLookup(unsigned tid);
__LIBC_PTHREAD __libc_threadLookup2(int (*pfnCallback)(__LIBC_PTHREAD pCur, __LIBC_PTHREAD pBest, void *pvUser),
                                    void *pvUser);
int            __libc_threadEnum(int (*pfnCallback)(__LIBC_PTHREAD pCur, void *pvUser), void *pvUser);
void           __libc_threadTermination(unsigned fFlags);
int            __libc_back_threadCreate(__LIBC_PFNTHREADSTART pfnStart, unsigned cbStack, void *pvArg, int fInternal);
int            __libc_ThreadRegisterTermCallback(__LIBC_PTHREADTERMCBREGREC pRegRec);

void __libc_Back_threadInit(__LIBC_PTHREAD pThrd, __LIBC_PTHREAD pParentThrd);
void __libc_Back_threadCleanup(__LIBC_PTHREAD pThrd);
void __libc_Back_threadStartup(PEXCEPTIONREGISTRATIONRECORD pRegRec);
void __libc_Back_threadEnd(PEXCEPTIONREGISTRATIONRECORD pRegRec);
int  __libc_Back_threadSleep(unsigned long long cNanos, unsigned long long *pcNanosLeft);

int            _beginthread(void (*pfnStart)(void *), void *pvStack, unsigned cbStack, void *pvArg);
[[noreturn]] void _endthread(void);
int            _gettid(void);
int           *__threadid(void);
void         **_threadstore(void);

int    __libc_TLSAlloc(void);
int    __libc_TLSFree(int iIndex);
void  *__libc_TLSGet(int iIndex);
int    __libc_TLSSet(int iIndex, void *pvValue);
int    __libc_TLSDestructor(int iIndex, void (*pfnDestructor)(void *pvValue, int iIndex, unsigned fFlags),
                            unsigned fFlags);
void (*__libc_TLSGetDestructor(int iIndex, unsigned *pfFlags))(void *pvValue, int iIndex, unsigned fFlags);

// Clears TLS slot iIndex in every record (a freed slot reads NULL for its next user).
void __libc_tlsClearSlotAll(int iIndex);

// fork(): the parent holds the thread database while memory is copied; the
// child empties it and gives its thread a record of its own.
int  __libc_threadForkLockDB(void);
void __libc_threadForkUnlockDB(void);
// Gives the fork child's thread a record of its own; returns the forking
// thread's old record when the heap holds it (free it once the heaps are
// the child's own), else NULL.
void *__libc_threadForkChildReset(void);
void __libc_threadTermForkChild(void);

// Signals: delivers what a poke lost while must-complete blocked it.
int  __libc_Back_signalLostPoke(void);
// Called as a lock held inside a must-complete section is let go, with the
// nesting left: once the outermost section has ended, a poke it swallowed
// is delivered.
static inline void __libc_back_signalLostPokeCheck(ULONG cNesting)
{
    __LIBC_PTHREAD pThrd;
    if (!cNesting && (pThrd = __libc_threadCurrentNoAuto()) && pThrd->fSigBeingPoked)
        __libc_Back_signalLostPoke();
}
ULONG __libc_Back_exceptionHandler(PEXCEPTIONREPORTRECORD pXcptRepRec, PEXCEPTIONREGISTRATIONRECORD pXcptRegRec,
                                   PCONTEXTRECORD pCtxRec, PVOID pvWhatEver);

// errno.
int  __libc_back_errno2native(int iErrNo);
int  __libc_OS2ErrorSet(unsigned fMode);
int  __libc_OS2ErrorPush(unsigned *pfOld, unsigned fMode);
int  __libc_OS2ErrorPop(unsigned fOld);

}  // extern "C"
