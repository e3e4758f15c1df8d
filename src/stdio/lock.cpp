// The stream lock: a fast mutex in the record, recursive for its owner,
// with the owner's nesting count in bits 24 to 31 of _flags.
//
// Most streams are only ever used by one thread, and then need no mutex.
// A record opened while the process's first thread alone uses streams
// carries that thread's id in the first byte of _mbstate; that thread's
// calls on it only put its id in the second byte while they work (the inline getc
// and putc of programs too: stdio.h).  flockfile and its siblings always
// take the mutex.  The first other thread to lock such a stream clears the
// id, then suspends and resumes the marked thread once: the marked thread's
// stores are visible then, and any check of the id it had not finished is
// made again, so from then on it takes the mutex too.  The other thread
// waits until a call of the marked thread that was at work has finished.
#include "stdio_impl.h"

namespace {

using namespace stdio;

constexpr unsigned long kMaxMarkTid = 255;

constinit _fmutex g_mtxSolo = _FMUTEX_INITIALIZER_EX(0, "LIBC stream solo");
// The thread whose new records get its mark; 0 once another thread has
// locked a stream.
constinit volatile unsigned char g_tidSolo = 0;

unsigned lockCount(const FILE *pStream)
{
    return pStream->_flags >> kcLockShift;
}

void setLockCount(FILE *pStream, unsigned c)
{
    pStream->_flags = (pStream->_flags & ~_SF_LOCKCOUNT) | (c << kcLockShift);
}

// Before the mutex: a stream marked for another thread loses its mark,
// and that thread's call at work on it is waited for (with fWait), or
// makes the stream count as locked (false).
bool beforeMutex(FILE *pStream, bool fWait)
{
    unsigned long tidSelf = currentTid();
    if (g_tidSolo && g_tidSolo != tidSelf)
        g_tidSolo = 0;
    unsigned char tidMarked = soloOwner(pStream);
    if (tidMarked && tidMarked != tidSelf) {
        _fmutex_checked_request(&g_mtxSolo, _FMR_IGNINT);
        if ((tidMarked = soloOwner(pStream)) != 0) {
            soloOwner(pStream) = 0;
            __atomic_thread_fence(__ATOMIC_SEQ_CST);
            // Stopping the thread makes its stores visible and discards
            // any check of the mark it has not finished.
            if (DosSuspendThread(tidMarked) == NO_ERROR)
                DosResumeThread(tidMarked);
        }
        _fmutex_checked_release(&g_mtxSolo);
    }
    // Another thread at work on it without the mutex: only the one whose
    // mark went can be.
    while (soloBusy(pStream) && soloBusy(pStream) != tidSelf) {
        if (!fWait)
            return false;
        DosSleep(1);
    }
    return true;
}

}  // namespace

extern "C" {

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

unsigned char soloMark()
{
    unsigned long tid = currentTid();
    return g_tidSolo && g_tidSolo == tid ? (unsigned char)tid : 0;
}

void soloInit()
{
    unsigned long tid = currentTid();
    g_tidSolo = tid <= kMaxMarkTid ? (unsigned char)tid : 0;
}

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
    beforeMutex(pStream, true);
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
    if (!beforeMutex(pStream, false))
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

}  // namespace stdio
