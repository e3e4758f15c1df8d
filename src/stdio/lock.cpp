// The stream lock: a fast mutex in the record, recursive for its owner,
// with the owner's nesting count in bits 24 to 31 of _flags.
//
// While one thread alone uses streams (as in most programs), an operation
// takes no mutex at all: __libc_gpStreamsSolo names that thread (by the
// address of its information block) and the operation only publishes the
// stream it works on in __libc_gpStreamsBusy, the inline getc and putc of
// programs as well.  flockfile and its siblings always take the mutex.
// The first time another thread locks a stream, it clears
// __libc_gpStreamsSolo and suspends and resumes the solo thread once: that
// thread's publishing store then is visible, and any later check it makes
// sees the clear word.  From then on every operation takes the mutex, and
// a thread that wants the stream the former solo thread is still working
// on waits until it has finished.
#include "stdio_impl.h"

namespace {

using namespace stdio;

constinit _fmutex g_mtxSolo = _FMUTEX_INITIALIZER_EX(0, "LIBC stream solo");
constinit void *g_pvSoloThread = nullptr;   // the (former) solo thread's block
constinit TID g_tidSolo = 0;

void *currentThread()
{
    void *pv;
    __asm__("movl %%fs:0x0c, %0" : "=r"(pv));
    return pv;
}

unsigned lockCount(const FILE *pStream)
{
    return pStream->_flags >> kcLockShift;
}

void setLockCount(FILE *pStream, unsigned c)
{
    pStream->_flags = (pStream->_flags & ~_SF_LOCKCOUNT) | (c << kcLockShift);
}

// Another thread than the solo one takes a lock: streams are shared from
// now on.
void endSolo()
{
    _fmutex_checked_request(&g_mtxSolo, _FMR_IGNINT);
    if (__libc_gpStreamsSolo) {
        __atomic_store_n(&__libc_gpStreamsSolo, nullptr, __ATOMIC_SEQ_CST);
        // Stopping the thread makes its stores visible and discards any
        // check of the word it has not finished.
        if (DosSuspendThread(g_tidSolo) == NO_ERROR)
            DosResumeThread(g_tidSolo);
    }
    _fmutex_checked_release(&g_mtxSolo);
}

// Before the mutex: streams become shared, and the stream is left alone
// while the former solo thread still works on it without the mutex.
void beforeMutex(FILE *pStream)
{
    void *pvSelf = currentThread();
    if (__libc_gpStreamsSolo && __libc_gpStreamsSolo != pvSelf)
        endSolo();
    if (pvSelf != g_pvSoloThread)
        while (__libc_gpStreamsBusy == pStream)
            DosSleep(1);
}

}  // namespace

extern "C" {

void *volatile __libc_gpStreamsSolo = nullptr;
FILE *volatile __libc_gpStreamsBusy = nullptr;

void __libc_StreamsSoloInit(void)
{
    g_pvSoloThread = currentThread();
    g_tidSolo = TID(__os2_tid());
    __libc_gpStreamsSolo = g_pvSoloThread;
}

void _std_flockfile(FILE *pStream)
{
    streamLock(pStream);
}

int _std_ftrylockfile(FILE *pStream)
{
    return streamTrylock(pStream) ? 0 : -1;
}

void _std_funlockfile(FILE *pStream)
{
    streamUnlock(pStream);
}

}  // extern "C"

namespace stdio {

void streamValidate(FILE *pStream)
{
    if (pStream->__uVersion != _FILE_VERSION)
        __stream_abort(pStream, "version error");
}

void streamLock(FILE *pStream)
{
    streamValidate(pStream);
    _fmutex *pSem = &pStream->__u.__fsem;
    if (unsigned c = lockCount(pStream); c && _fmutex_is_owner(pSem)) {
        if (c == kcLockMax)
            __stream_abort(pStream, "lock count overflow");
        setLockCount(pStream, c + 1);
        return;
    }
    beforeMutex(pStream);
    if (_fmutex_request(pSem, _FMR_IGNINT) != 0)
        __stream_abort(pStream, "fmutex_request failed");
    setLockCount(pStream, 1);
}

int streamTrylock(FILE *pStream)
{
    streamValidate(pStream);
    _fmutex *pSem = &pStream->__u.__fsem;
    if (unsigned c = lockCount(pStream); c && _fmutex_is_owner(pSem)) {
        if (c == kcLockMax)
            return 0;
        setLockCount(pStream, c + 1);
        return 1;
    }
    void *pvSelf = currentThread();
    if (__libc_gpStreamsSolo && __libc_gpStreamsSolo != pvSelf)
        endSolo();
    if (pvSelf != g_pvSoloThread && __libc_gpStreamsBusy == pStream)
        return 0;
    unsigned rc = _fmutex_request(pSem, _FMR_NOWAIT);
    if (rc == ERROR_MUTEX_OWNED)
        return 0;
    if (rc != 0)
        __stream_abort(pStream, "fmutex_request failed");
    setLockCount(pStream, 1);
    return 1;
}

void streamUnlock(FILE *pStream)
{
    streamValidate(pStream);
    unsigned c = lockCount(pStream);
    if (!c)
        __stream_abort(pStream, "unlock, 0 count");
    setLockCount(pStream, c - 1);
    if (c == 1 && _fmutex_release(&pStream->__u.__fsem) != 0)
        __stream_abort(pStream, "fmutex_release failed");
}

Lock::Lock(FILE *pStream) : m_pStream(pStream), m_pPrevBusy(nullptr), m_fSolo(false)
{
    void *pvSelf = currentThread();
    if (pvSelf == __libc_gpStreamsSolo) {
        streamValidate(pStream);
        FILE *pPrev = __libc_gpStreamsBusy;
        if (!pPrev || pPrev == pStream) {
            __libc_gpStreamsBusy = pStream;
            __asm__ __volatile__("" : : : "memory");
            if (pvSelf == __libc_gpStreamsSolo) {
                m_pPrevBusy = pPrev;
                m_fSolo = true;
                return;
            }
            __libc_gpStreamsBusy = pPrev;
        }
    }
    streamLock(pStream);
}

Lock::~Lock()
{
    if (m_fSolo) {
        __asm__ __volatile__("" : : : "memory");
        __libc_gpStreamsBusy = m_pPrevBusy;
    } else
        streamUnlock(m_pStream);
}

}  // namespace stdio
