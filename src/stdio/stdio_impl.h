// Private header of the streams: the stream vector, the lock, the buffer
// kinds and the entry points the stream files share.
#pragma once

#include <sys/fmutex.h>     // first: the record then knows its mutex
#include <stdio.h>
#include <errno.h>
#include <stddef.h>
#include <wchar.h>
#include "libc.h"

// One chunk of the stream vector.
struct streamvec {
    int               cFree;        // free slots, only to skip full chunks
    struct streamvec *pPrev;
    FILE             *aFiles;
    struct streamvec *pNext;
    int               cFiles;
};

static_assert(sizeof(FILE) == 0x44 && (_FILE_VERSION & 0xff) == sizeof(FILE));
static_assert(offsetof(FILE, __uVersion) == 0 && offsetof(FILE, _ptr) == 4 && offsetof(FILE, _buffer) == 8);
static_assert(offsetof(FILE, _rcount) == 12 && offsetof(FILE, _wcount) == 16 && offsetof(FILE, _handle) == 20);
static_assert(offsetof(FILE, _flags) == 24 && offsetof(FILE, _buf_size) == 28 && offsetof(FILE, _tmpidx) == 32);
static_assert(offsetof(FILE, _pid) == 36 && offsetof(FILE, _char_buf) == 40 && offsetof(FILE, _ungetc_count) == 41);
static_assert(offsetof(FILE, _mbstate) == 42 && offsetof(FILE, _flush) == 44 && offsetof(FILE, __u) == 48);
static_assert(offsetof(FILE, __pSV) == 64 && sizeof(_fmutex) == 16);
static_assert(sizeof(streamvec) == 20 && offsetof(streamvec, cFree) == 0 && offsetof(streamvec, pPrev) == 4);
static_assert(offsetof(streamvec, aFiles) == 8 && offsetof(streamvec, pNext) == 12 && offsetof(streamvec, cFiles) == 16);

extern "C" {

// ---- The vector and the lock (stream.cpp, lock.cpp) ------------------------------
extern _fmutex _streamv_fmutex;
extern streamvec *_streamvec_head;
extern streamvec *_streamvec_tail;
// A record reserved for the caller, or NULL.
FILE *_newstream(void);
// Gives a record back; the caller holds _streamv_fmutex.
void _closestream(FILE *pStream);
[[noreturn]] void __stream_abort(FILE *pStream, const char *pszMsg);
void _init_streams(void);

// ---- Buffering (buffer.cpp, fflush.cpp, setvbuf.cpp) -------------------------------
// The slow paths under the names the library calls without its import
// table; _fill and _flush are the same functions for programs.
int __libc_StreamFill(FILE *pStream) __attribute__((visibility("hidden")));
int __libc_StreamFlush(int c, FILE *pStream) __attribute__((visibility("hidden")));
void _fbuf(FILE *pStream);
int _flushstream(FILE *pStream, int c);
ssize_t _stream_read(int fh, void *pvBuf, size_t cb);
ssize_t _stream_write(int fh, const void *pvBuf, size_t cb);
int _std_fflush_unlocked(FILE *pStream);
int _tmpbuf1(FILE *pStream, char *pchBuf);
int _endbuf1(FILE *pStream);

// ---- Opening (open.cpp) -----------------------------------------------------------------
FILE *_openstream(FILE *pStream, const char *pszName, const char *pszMode, int fShare, int fLock);
int _interpret_stream_mode(const char *pszMode, int *pfOpen);

// ---- Block I/O and positions (fread.cpp, fwrite.cpp, position.cpp) ------------------------
size_t _std_fread_unlocked(void *pvBuf, size_t cb, size_t c, FILE *pStream);
size_t _std_fwrite_unlocked(const void *pvBuf, size_t cb, size_t c, FILE *pStream);

// ---- Wide characters (wide.cpp): the inline paths of the wide engines ----------
wint_t _putwc_inline(wint_t wc, FILE *pStream);
wint_t _getwc_inline(FILE *pStream);
wint_t __libc_putwc_convert(wint_t wc, FILE *pStream);
wint_t __libc_getwc_convert(FILE *pStream);
wint_t _ungetwc_nolock(wint_t wc, FILE *pStream);

// ---- Temporary files (tmpfile.cpp) --------------------------------------------------------
// Forgets the file of a temporary stream being closed, removing it when
// fRemove is set: 0, or -1 when the removal failed.
int __libc_StreamRemoveTemp(FILE *pStream, int fRemove);
void _init1_tmp(void);
void _exit_streams(void);

}  // extern "C"

#pragma GCC visibility push(hidden)
namespace stdio {

constexpr unsigned kcbDefaultBuf = 8192;
constexpr unsigned kcbMaxUserBuf = 0x400000;
constexpr unsigned kcLockShift = 24;
constexpr unsigned kcLockMax = 255;
constexpr unsigned kfDirections = _SF_READ | _SF_WRITE | _SF_UPDATE;

inline unsigned bufKind(const FILE *pStream)
{
    return pStream->_flags & _SF_BUFMASK;
}

// The kinds whose bytes are written out, counted and sought in.
inline bool realBuffer(const FILE *pStream)
{
    unsigned fKind = bufKind(pStream);
    return fKind == _SF_BUFUSER || fKind == _SF_BUFLIB || fKind == _SF_BUFTEMP;
}

// The inline read and write paths of stdio.h, for the library's own calls.
inline int getcInline(FILE *pStream)
{
    return --pStream->_rcount < 0 ? __libc_StreamFill(pStream) : (unsigned char)*pStream->_ptr++;
}

inline int putcInline(int c, FILE *pStream)
{
    if (--pStream->_wcount < 0 || (char(c) == '\n' && (pStream->_flags & _SF_LINEBUF)))
        return __libc_StreamFlush(c, pStream);
    return (unsigned char)(*pStream->_ptr++ = char(c));
}

inline bool isString(const FILE *pStream)
{
    return pStream->_flags & _SF_STRING;
}

inline void setErrno(int iErr)
{
    *_errno() = iErr;
}

// The errno of the caller, given back when asked.
class KeepErrno {
public:
    KeepErrno() : m_iErr(*_errno()) {}
    void restore() const { *_errno() = m_iErr; }

private:
    int m_iErr;
};

// The recursive lock.  stream_lock aborts on a bad record or a failed
// request; stream_trylock gives 0 when another thread holds the lock.
void streamValidate(FILE *pStream);
void streamLock(FILE *pStream);
int streamTrylock(FILE *pStream);
void streamUnlock(FILE *pStream);

// The OS/2 id of the calling thread.
inline unsigned long currentTid()
{
    const unsigned long *pulTib2;
    __asm__("movl %%fs:0x0c, %0" : "=r"(pulTib2));
    return *pulTib2;
}

// The two bytes of _mbstate that let the one thread that uses a stream go
// without its lock (see lock.cpp and stdio.h).
inline volatile unsigned char &soloOwner(FILE *pStream)
{
    return reinterpret_cast<volatile unsigned char *>(&pStream->_mbstate)[0];
}

inline volatile unsigned char &soloBusy(FILE *pStream)
{
    return reinterpret_cast<volatile unsigned char *>(&pStream->_mbstate)[1];
}

// The mark a record gets when the calling thread opens it; soloInit makes
// the calling thread the one whose records get it.
unsigned char soloMark();
void soloInit();

// Holds a stream for the scope of one operation.  For the one thread that
// uses the stream it only marks the stream at work; that path is inline,
// so that a character costs no call.
class Lock {
public:
    explicit Lock(FILE *pStream) : m_pStream(pStream), m_fSolo(false), m_fOuter(false)
    {
        if (soloOwner(pStream) == currentTid() && pStream->__uVersion == _FILE_VERSION) {
            m_fSolo = true;
            if (soloBusy(pStream))
                return;                 // within another call of the same thread
            soloBusy(pStream) = (unsigned char)currentTid();
            __asm__ __volatile__("" : : : "memory");
            if (soloOwner(pStream) == currentTid()) {
                m_fOuter = true;
                return;
            }
            soloBusy(pStream) = 0;
            m_fSolo = false;
        }
        streamLock(pStream);
    }
    ~Lock()
    {
        if (m_fOuter) {
            __asm__ __volatile__("" : : : "memory");
            soloBusy(m_pStream) = 0;
        } else if (!m_fSolo)
            streamUnlock(m_pStream);
    }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

private:
    FILE *m_pStream;
    bool  m_fSolo;
    bool  m_fOuter;
};

// _streamv_fmutex for a scope.
class VectorLock {
public:
    VectorLock() { _fmutex_checked_request(&_streamv_fmutex, _FMR_IGNINT); }
    ~VectorLock() { _fmutex_checked_release(&_streamv_fmutex); }
    VectorLock(const VectorLock &) = delete;
    VectorLock &operator=(const VectorLock &) = delete;
};

// Calls pfn for every record of the vector, chunk by chunk from the head.
// The walk takes no lock: chunks are only ever appended.
template <class Fn>
void forEachStream(Fn fn)
{
    for (streamvec *pSV = __atomic_load_n(&_streamvec_head, __ATOMIC_ACQUIRE); pSV;
         pSV = __atomic_load_n(&pSV->pNext, __ATOMIC_ACQUIRE))
        for (int i = 0; i < pSV->cFiles; i++)
            fn(&pSV->aFiles[i]);
}

// Writes all of cb bytes, again after short writes: the bytes written
// before a failure or a write of nothing.
size_t writeAll(int fh, const char *pch, size_t cb);

// Room to push cb bytes back (made by writing the buffer out where the
// stream allows): false when there is none.  The caller set the reading
// direction.
bool pushBackRoom(FILE *pStream, unsigned cb);

// The descriptor of a stream appends.
bool appendStream(const FILE *pStream);

// The number of '\n' among cb bytes.
size_t countNewlines(const char *pch, size_t cb);

}  // namespace stdio
#pragma GCC visibility pop
