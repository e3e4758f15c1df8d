// Creating and ending threads.
//
// A thread started by the library gets its record before its function
// runs, and an exception registration on its own stack.
#include <errno.h>
#include "thread.h"

namespace {

constexpr unsigned kDefaultStack = 0x80000;     // 512 KB
constexpr int kDefaultMinStack = 4096;

// Zero means the limit has not been worked out yet; minStack fills it on first use.
constinit volatile unsigned cbStackMin = 0;

[[noreturn]] void exitThread(unsigned tid)
{
    // Thread 1 ending ends the process.
    DosExit(tid == 1 ? EXIT_PROCESS : EXIT_THREAD, 0);
    // DosExit does not come back; the loop keeps the noreturn promise for the compiler.
    for (;;) {
    }
}

void threadWrapper(ULONG ulArg)
{
    __LIBC_PTHREAD pThrd = (__LIBC_PTHREAD)ulArg;
    // This must run on the new thread itself: it stores the record in the thread-local word and
    // takes the id from the running thread.
    __libc_threadUse(pThrd);
    EXCEPTIONREGISTRATIONRECORD RegRec;
    __libc_Back_threadStartup(&RegRec);
    // The union is the signal code's once the thread runs.
    __LIBC_PFNTHREADSTART pfnStart = pThrd->u.startup.pfnStart;
    void *pvArg = pThrd->u.startup.pvArg;
    pfnStart(pvArg);
    __libc_threadTermination(0);
    // The id is copied first because dropping the last reference frees the record.
    unsigned tid = pThrd->tid;
    __libc_threadDereference(pThrd);
    __libc_Back_threadEnd(&RegRec);
    exitThread(tid);
}

unsigned minStack()
{
    if (!cbStackMin) {
        int cb;
        // A missing, zero or negative setting falls back to 4096, so the cached value is never
        // zero and the lookup is not repeated.
        if (_getenv_int("LIBC_THREAD_MIN_STACK_SIZE", &cb) != 0 || cb <= 0)
            cb = kDefaultMinStack;
        __atomic_xchg(&cbStackMin, (unsigned)cb);
    }
    return cbStackMin;
}

}  // namespace

extern "C" {

void __libc_Back_threadStartup(PEXCEPTIONREGISTRATIONRECORD pRegRec)
{
    pRegRec->prev_structure = END_OF_CHAIN;
    pRegRec->ExceptionHandler = __libc_Back_exceptionHandler;
    DosSetExceptionHandler(pRegRec);
}

void __libc_Back_threadEnd(PEXCEPTIONREGISTRATIONRECORD pRegRec)
{
    DosUnsetExceptionHandler(pRegRec);
}

// Returns the thread id, or a negative errno value. Internal threads get exactly the stack size
// they ask for; for others 0 becomes 512 KB and, with the default minimum, 1000 becomes 4096.
int __libc_back_threadCreate(__LIBC_PFNTHREADSTART pfnStart, unsigned cbStack, void *pvArg, int fInternal)
{
    if (!fInternal) {
        unsigned cbMin = minStack();
        if (!cbStack)
            cbStack = kDefaultStack;
        if (cbStack < cbMin)
            cbStack = cbMin;
    }
    __LIBC_PTHREAD pThrd = __libc_threadAlloc();
    if (!pThrd)
        return -ENOMEM;
    pThrd->fInternalThread = fInternal ? 1 : 0;
    pThrd->u.startup.pvArg = pvArg;
    pThrd->u.startup.pfnStart = pfnStart;
    TID tid = 0;
    APIRET rc = DosCreateThread(&tid, threadWrapper, (ULONG)pThrd, STACK_COMMITTED, cbStack);
    // From here the record belongs to the new thread, which may already have ended and freed it,
    // so the creator must not touch pThrd again.
    if (rc == NO_ERROR)
        return (int)tid;
    // The record's tid is still 0, so this frees it without looking for it in the database lists.
    __libc_threadDereference(pThrd);
    switch (rc) {
    case ERROR_NOT_ENOUGH_MEMORY:
        return -ENOMEM;
    case ERROR_MAX_THRDS_REACHED:
        return -EAGAIN;
    default:
        return -EINVAL;
    }
}

int _beginthread(void (*pfnStart)(void *), void *pvStack, unsigned cbStack, void *pvArg)
{
    int rc = __libc_back_threadCreate(pfnStart, cbStack, pvArg, 0);
    if (rc < 0) {
        *_errno() = -rc;
        return -1;
    }
    return rc;
}

void _endthread(void)
{
    __LIBC_PTHREAD pThrd = __libc_threadCurrent();
    unsigned tid = pThrd->tid;
    // Callbacks run while the record is still current, so they can use errno and thread-local
    // values.
    __libc_threadTermination(0);
    __libc_threadDereference(pThrd);
    exitThread(tid);
}

}  // extern "C"
