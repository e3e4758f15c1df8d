// Where a stream stands and how it moves.  In text mode the descriptor
// turns CR LF into LF on reading and LF into CR LF on writing; the stream
// counts the difference for the bytes it holds in its buffer.
#include "stdio_impl.h"
#include "fh.h"

#include <io.h>
#include <unistd.h>

namespace {

using namespace stdio;

// Gives 0 for a handle that __libc_FHEx refuses, so callers then treat the stream as untranslated
// binary.
unsigned handleFlags(int fh)
{
    __LIBC_PFILEHANDLE pFH;
    return __libc_FHEx(fh, &pFH) == 0 ? pFH->fFlags : 0;
}

// The last read of the descriptor turned CR LF pairs into '\n': each
// '\n' in the buffer stands for two bytes of the file.
bool translatedRead(const FILE *pStream)
{
    return !isString(pStream) && (handleFlags(pStream->_handle) & __LIBC_FH_TRANSLATED);
}

}  // namespace

extern "C" {

// Starts from the descriptor's position and corrects it by what the buffer holds: unwritten bytes
// lie ahead of the descriptor, unread bytes behind it. With the descriptor at 100 and ten unread
// bytes, two of them '\n' from a translated read, the result is 100 - 10 - 2 = 88. The caller
// holds the stream's lock.
off_t _ftello_unlocked(FILE *pStream)
{
    off_t off = 0;
    if (!isString(pStream)) {
        off = tell(pStream->_handle);
        if (off == -1)
            return -1;
    }
    unsigned fFlags = pStream->_flags;
    if (fFlags & _SF_WRITE) {
        if (realBuffer(pStream)) {
            size_t cb = size_t(pStream->_ptr - pStream->_buffer);
            off += off_t(cb);
            if (!isString(pStream) && (handleFlags(pStream->_handle) & __LIBC_FH_TEXT))
                off += off_t(countNewlines(pStream->_buffer, cb));
        }
        return off;
    }
    if (fFlags & _SF_READ) {
        if (!pStream->_ungetc_count && translatedRead(pStream)) {
            off -= pStream->_rcount;
            // getcInline takes _rcount below zero before it refills; converted to size_t, a
            // negative count would send countNewlines far past the buffer.
            if (pStream->_rcount > 0)
                off -= off_t(countNewlines(pStream->_ptr, size_t(pStream->_rcount)));
        } else if (pStream->_ungetc_count)
            off += pStream->_rcount - pStream->_ungetc_count;
        else
            off -= pStream->_rcount;
    }
    return off;
}

off_t _std_ftello(FILE *pStream)
{
    Lock lock(pStream);
    return _ftello_unlocked(pStream);
}

// 2147483647 is the last position that fits; from 2147483648 on the caller gets -1 with EOVERFLOW.
// A -1 from _std_ftello passes the test and is returned with its own errno.
long _std_ftell(FILE *pStream)
{
    off_t off = _std_ftello(pStream);
    if (off > 0x7fffffff) {
        setErrno(EOVERFLOW);
        return -1;
    }
    return long(off);
}

// Tries to move only _ptr and _rcount within a read-only stream's buffer; every other case flushes
// and moves the descriptor. Either way a successful seek clears the end-of-file flag.
int _fseek_unlocked(FILE *pStream, off_t off, int iOrigin)
{
    if (!(pStream->_flags & _SF_OPEN) || iOrigin < SEEK_SET || iOrigin > SEEK_END || isString(pStream)) {
        setErrno(EINVAL);
        return -1;
    }
    off_t offCur = -1;
    int fh = pStream->_handle;
    unsigned fFlags = pStream->_flags;
    if ((fFlags & (_SF_READ | _SF_WRITE | _SF_UPDATE | _SF_UNGETC)) == _SF_READ && realBuffer(pStream)
        && !pStream->_ungetc_count) {
        // Within the bytes still in the buffer: only the pointer moves.
        off_t offEnd = tell(fh);
        if (offEnd == -1)
            return -1;
        offCur = _ftello_unlocked(pStream);
        if (iOrigin == SEEK_CUR)
            off += offCur;
        else if (iOrigin == SEEK_END) {
            off_t cbFile = lseek(fh, 0, SEEK_END);
            // Finding the file's size moved the descriptor. It must return to offEnd, because the
            // buffer's last byte is taken to end where the descriptor stands.
            lseek(fh, offEnd, SEEK_SET);
            if (cbFile == -1)
                return -1;
            off += cbFile;
        }
        // The target is absolute from here on, also for the slow path below, which must not add
        // the current position again.
        iOrigin = SEEK_SET;
        bool fText = translatedRead(pStream);
        off_t cbUsed = pStream->_ptr - pStream->_buffer;
        // For text this is only a lower bound, as if each used byte were a '\n' worth two. The
        // exact start costs a count of the newlines and is worked out below only for a backward
        // seek.
        off_t offStart = offCur - (fText ? 2 * cbUsed : cbUsed);
        if (offCur != -1 && off >= offStart && off < offEnd) {
            if (!fText) {
                // With a buffer that covers 4096 to 8192, a seek to 5000 puts the pointer at byte
                // 904 and leaves 3192 to read.
                pStream->_ptr = pStream->_buffer + (off - offStart);
                pStream->_rcount = int(offEnd - off);
                pStream->_flags &= ~_SF_EOF;
                return 0;
            }
            const char *pch = pStream->_ptr;
            off_t offScan = offCur;
            bool fInside = true;
            if (off < offCur) {
                offStart = offCur - cbUsed - off_t(countNewlines(pStream->_buffer, size_t(cbUsed)));
                fInside = off >= offStart;
                pch = pStream->_buffer;
                offScan = offStart;
            }
            if (fInside) {
                const char *pchEnd = pStream->_ptr + pStream->_rcount;
                // Walks the buffer in file offsets, two for each '\n'. If "a\nb" starts at 10,
                // then 'a' is at 10, the '\n' covers 11 and 12, and 'b' is at 13.
                while (offScan < off && pch < pchEnd) {
                    if (*pch == '\n' && ++offScan == off)
                        break;          // between the CR and the LF: on the '\n'
                    offScan++;
                    pch++;
                }
                if (offScan >= off) {
                    // Grows the count on a backward move and shrinks it on a forward one; it needs
                    // the old _ptr, so it comes before the assignment.
                    pStream->_rcount += int(pStream->_ptr - pch);
                    pStream->_ptr = const_cast<char *>(pch);
                    pStream->_flags &= ~_SF_EOF;
                    return 0;
                }
            }
        }
    }
    // A relative seek counts from the stream's position, not the descriptor's, so it is taken
    // while the buffer still holds its bytes.
    if (iOrigin == SEEK_CUR && offCur == -1)
        offCur = _ftello_unlocked(pStream);
    int rc = _std_fflush_unlocked(pStream);
    pStream->_flags &= ~_SF_EOF;
    // An update stream loses its direction here, so the next operation may read or write.
    if (pStream->_flags & _SF_UPDATE)
        pStream->_flags &= ~(_SF_READ | _SF_WRITE);
    if (iOrigin == SEEK_CUR) {
        if (offCur == -1)
            offCur = _ftello_unlocked(pStream);
        // Where no position can be had, a relative seek by 0 on an update stream still serves to
        // change direction and gives the flush's result.
        if (offCur == -1)
            return off == 0 && (pStream->_flags & _SF_UPDATE) ? rc : -1;
        off += offCur;
        iOrigin = SEEK_SET;
    }
    if (lseek(fh, off, iOrigin) == -1)
        return -1;
    // A failed flush is reported even though the seek itself worked.
    return rc;
}

int _std_fseeko(FILE *pStream, off_t off, int iOrigin)
{
    Lock lock(pStream);
    return _fseek_unlocked(pStream, off, iOrigin);
}

int _std_fseek(FILE *pStream, long off, int iOrigin)
{
    return _std_fseeko(pStream, off, iOrigin);
}

int _std_fgetpos(FILE *pStream, fpos_t *pPos)
{
    *pPos = -1;
    off_t off = _std_ftello(pStream);
    if (off == -1)
        return -1;
    *pPos = off;
    return 0;
}

int _std_fsetpos(FILE *pStream, const fpos_t *pPos)
{
    return _std_fseeko(pStream, *pPos, SEEK_SET) != 0 ? -1 : 0;
}

void _std_rewind(FILE *pStream)
{
    // Held across all three steps, which is why the unlocked variants are called.
    Lock lock(pStream);
    _std_fflush_unlocked(pStream);
    _fseek_unlocked(pStream, 0, SEEK_SET);
    pStream->_flags &= ~_SF_ERR;
}

}  // extern "C"
