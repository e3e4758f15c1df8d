// The stream vector: 40 static records, then chunks of 64 from the high
// heap appended at the tail and never freed; the standard streams; the
// fatal error of the stream layer.
#include "stdio_impl.h"
#include "fh.h"
#include "sets.h"

#include <io.h>
#include <stdlib.h>
#include <string.h>

namespace {

using namespace stdio;

constexpr int kcPreFiles = 40;
constexpr int kcChunkFiles = 64;
constexpr unsigned kcbChunkHead = 32;   // the header, the records 16-byte aligned behind it
static_assert(sizeof(streamvec) <= kcbChunkHead);

constinit FILE gaPreFiles[kcPreFiles] = {};
constinit streamvec gPreStreamVec = {kcPreFiles, nullptr, gaPreFiles, nullptr, kcPreFiles};
// Marked as a user buffer in _init_streams, so that setvbuf does not pass this static array to
// free.
alignas(16) constinit char gachStdIn[kcbDefaultBuf] = {};
constinit bool g_fStreamsInitialised = false;

// A zeroed record is therefore free, which is how both the static array and a fresh chunk start
// out.
bool isFree(const FILE *pStream)
{
    return !(pStream->_flags & (_SF_OPEN | _SF_RESERVED));
}

// Clears a reserved record but for its flags and chunk, and marks it valid.
FILE *handOut(FILE *pStream)
{
    streamvec *pSV = pStream->__pSV;
    // The two clears go around _flags at offset 24, covering bytes 0 to 23 and 28 to 63. The slot
    // thus stays reserved for other threads' searches, although the vector lock is no longer held.
    memset(pStream, 0, offsetof(FILE, _flags));
    memset(&pStream->_buf_size, 0, offsetof(FILE, __pSV) - offsetof(FILE, _buf_size));
    pStream->__pSV = pSV;
    pStream->__uVersion = _FILE_VERSION;
    // Set after the clearing, because the mark is kept in _mbstate, inside the second range.
    soloOwner(pStream) = soloMark();
    return pStream;
}

// Goes directly to descriptor 2, since the streams may be the very thing that failed.
void writeRaw(const char *psz)
{
    __write(2, psz, unsigned(strlen(psz)));
}

}  // namespace

extern "C" {

// The standard streams are the first three static records; _init_streams relies on the index being
// equal to the descriptor number.
FILE *__stdinp = &gaPreFiles[0];
FILE *__stdoutp = &gaPreFiles[1];
FILE *__stderrp = &gaPreFiles[2];
constinit _fmutex _streamv_fmutex = _FMUTEX_INITIALIZER_EX(0, "LIBC SYS streamv");
streamvec *_streamvec_head = &gPreStreamVec;
streamvec *_streamvec_tail = &gPreStreamVec;

void __stream_abort(FILE *pStream, const char *pszMsg)
{
    writeRaw("\r\nLIBC fatal error - streams: ");
    writeRaw(pszMsg);
    if (pStream && pStream->__uVersion != _FILE_VERSION)
        writeRaw(" (stream version mismatch (too))");
    writeRaw("\r\n");
    abort();
}

// Looks for a free slot under the vector lock and, if there is none, builds a new chunk outside it
// and keeps that chunk's first record. Two threads that both find nothing each append a chunk of
// their own.
FILE *_newstream(void)
{
    // The first free record, searched from the newest chunk.
    FILE *pStream = [] () -> FILE * {
        VectorLock lock;
        for (streamvec *pSV = _streamvec_tail; pSV; pSV = pSV->pPrev) {
            if (pSV->cFree <= 0)
                continue;
            for (int i = 0; i < pSV->cFiles; i++)
                if (isFree(&pSV->aFiles[i])) {
                    // Reserved before the lock is released, so no other search can pick the same
                    // slot.
                    pSV->aFiles[i]._flags = _SF_RESERVED;
                    pSV->cFree--;
                    return &pSV->aFiles[i];
                }
        }
        return nullptr;
    }();
    if (pStream)
        return handOut(pStream);
    // The block is 32 + 64 * 68 = 4384 bytes, and zeroed, so its records begin as free.
    void *pv = _hcalloc(1, kcbChunkHead + kcChunkFiles * sizeof(FILE));
    if (!pv)
        return nullptr;
    streamvec *pSV = static_cast<streamvec *>(pv);
    pSV->aFiles = reinterpret_cast<FILE *>(static_cast<char *>(pv) + kcbChunkHead);
    pSV->cFiles = kcChunkFiles;
    // Record 0 is already the caller's, which leaves 63.
    pSV->cFree = kcChunkFiles - 1;
    for (int i = 0; i < kcChunkFiles; i++)
        pSV->aFiles[i].__pSV = pSV;
    pStream = &pSV->aFiles[0];
    pStream->_flags = _SF_RESERVED;
    pStream->__uVersion = _FILE_VERSION;
    soloOwner(pStream) = soloMark();
    VectorLock lock;
    pSV->pPrev = _streamvec_tail;
    if (_streamvec_tail)
        __atomic_store_n(&_streamvec_tail->pNext, pSV, __ATOMIC_RELEASE);
    else
        __atomic_store_n(&_streamvec_head, pSV, __ATOMIC_RELEASE);
    _streamvec_tail = pSV;
    return pStream;
}

void _closestream(FILE *pStream)
{
    // A free slot stays as it is: its semaphore is closed already (its
    // handle may name another object by now) and it is counted free.
    if (pStream->__uVersion != _FILE_VERSION || isFree(pStream))
        return;
    // The slot looks free from here on, yet _newstream cannot take it before the semaphore is
    // closed and the count raised, because the caller holds _streamv_fmutex.
    __atomic_store_n(&pStream->_flags, 0u, __ATOMIC_RELEASE);
    if (pStream->__u.__fsem.hev) {
        _fmutex_close(&pStream->__u.__fsem);
        pStream->__u.__fsem.hev = 0;
    }
    if (pStream->__pSV)
        pStream->__pSV->cFree++;
}

// Sets up the vector, its mutex and the three standard streams; later calls return at once.
void _init_streams(void)
{
    if (g_fStreamsInitialised)
        return;
    g_fStreamsInitialised = true;
    // The static records start without a chunk pointer, and _closestream needs one to count a slot
    // as free again.
    for (FILE &file : gaPreFiles)
        file.__pSV = &gPreStreamVec;
    _streamvec_head = _streamvec_tail = &gPreStreamVec;
    _fmutex_checked_create(&_streamv_fmutex, 0);
    // Has to precede the soloMark calls below, as it makes this thread the one whose records get
    // the mark.
    soloInit();
    for (int fh = 0; fh < 3; fh++) {
        FILE *pStream = &gaPreFiles[fh];
        __LIBC_PFILEHANDLE pFH = __libc_FH(fh);
        gPreStreamVec.cFree--;
        pStream->__uVersion = _FILE_VERSION;
        pStream->_handle = fh;
        pStream->_flush = _flushstream;
        if (_fmutex_create2(&pStream->__u.__fsem, 0, "LIBC stream") != 0)
            abort();
        unsigned fFlags = _SF_STD | _SF_OPEN;
        if (fh == 0) {
            fFlags |= _SF_READ | _SF_BUFUSER;
            pStream->_buffer = pStream->_ptr = gachStdIn;
            pStream->_buf_size = sizeof(gachStdIn);
        } else if (fh == 1) {
            fFlags |= _SF_WRITE;
            // Standard output is unbuffered on a device. Otherwise it has no buffer kind yet and
            // gets a default buffer at the first write. A descriptor without a handle record
            // counts as no device.
            if (pFH && (pFH->fFlags & __LIBC_FH_TYPEMASK) == __LIBC_FH_TYPE_DEV)
                fFlags |= _SF_NOBUF;
        } else
            fFlags |= _SF_WRITE | _SF_NOBUF;
        soloOwner(pStream) = soloMark();
        // Stored last, so the record is marked open only once its other fields are in place.
        pStream->_flags = fFlags;
    }
}

}  // extern "C"

__LIBC_CRTINIT1(_init_streams, 40);
