// A stream's buffer: giving it one, the slow paths of the inline read and
// write paths, and the write-out callback of descriptor streams.
#include "stdio_impl.h"
#include "fh.h"

#include <string.h>
#include <unistd.h>

namespace {

using namespace stdio;

unsigned handleFlags(int fh)
{
    __LIBC_PFILEHANDLE pFH;
    return __libc_FHEx(fh, &pFH) == 0 ? pFH->fFlags : 0;
}

// An update stream that has the other direction gives it up through the
// zero seek; true when the stream may go on in the wanted direction.
bool switchDirection(FILE *pStream, unsigned fOther)
{
    if (!(pStream->_flags & fOther))
        return true;
    // The seek itself has to clear the other direction's flag. A stream opened one way only skips
    // the seek, still has the flag at the next test and fails there with EACCES.
    if ((pStream->_flags & _SF_UPDATE) && _fseek_unlocked(pStream, 0, SEEK_CUR) != 0)
        return false;
    if (pStream->_flags & fOther) {
        pStream->_flags |= _SF_ERR;
        setErrno(EACCES);
        return false;
    }
    return true;
}

}  // namespace

namespace stdio {

// Goes on after a short write, so 100 bytes taken as 60 and then 40 count as 100. A write of 0
// ends the loop as an error does, or it would spin. Callers compare the result with cb and set
// _SF_ERR themselves.
size_t writeAll(int fh, const char *pch, size_t cb)
{
    size_t cbDone = 0;
    while (cbDone < cb) {
        ssize_t cbWritten = _stream_write(fh, pch + cbDone, cb - cbDone);
        if (cbWritten <= 0)
            break;
        cbDone += size_t(cbWritten);
    }
    return cbDone;
}

bool appendStream(const FILE *pStream)
{
    return handleFlags(pStream->_handle) & __LIBC_FH_APPEND;
}

size_t countNewlines(const char *pch, size_t cb)
{
    size_t c = 0;
    for (const char *pchEnd = pch + cb; (pch = static_cast<const char *>(memchr(pch, '\n', size_t(pchEnd - pch))));
         pch++)
        c++;
    return c;
}

}  // namespace stdio

extern "C" {

ssize_t _stream_read(int fh, void *pvBuf, size_t cb)
{
    for (;;) {
        ssize_t cbRead = read(fh, pvBuf, cb);
        if (cbRead >= 0 || *_errno() != EINTR)
            return cbRead;
    }
}

ssize_t _stream_write(int fh, const void *pvBuf, size_t cb)
{
    for (;;) {
        ssize_t cbWritten = write(fh, pvBuf, cb);
        if (cbWritten >= 0 || *_errno() != EINTR)
            return cbWritten;
    }
}

// Reports no failure: when the heap gives nothing, the stream goes on unbuffered in its own
// _char_buf. The pointer and all counts start afresh, so callers come here only while bufKind is
// 0.
void _fbuf(FILE *pStream)
{
    char *pchBuf = nullptr;
    if (!(pStream->_flags & _SF_NOBUF)) {
        unsigned fKind = handleFlags(pStream->_handle) & __LIBC_FH_TYPEMASK;
        // Devices and sockets take their buffers below 512 MB, uncopied.
        if (fKind == __LIBC_FH_TYPE_DEV || fKind == __LIBC_FH_TYPE_SOCKET)
            pchBuf = static_cast<char *>(_lmalloc(kcbDefaultBuf));
        else
            pchBuf = static_cast<char *>(_hmalloc(kcbDefaultBuf));
    }
    unsigned fFlags = pStream->_flags & ~_SF_BUFMASK;
    if (pchBuf) {
        pStream->_buffer = pchBuf;
        pStream->_buf_size = kcbDefaultBuf;
        fFlags |= _SF_BUFLIB;
    } else {
        pStream->_buffer = &pStream->_char_buf;
        pStream->_buf_size = 1;
        fFlags = (fFlags & ~_SF_LINEBUF) | _SF_NOBUF | _SF_BUFCHAR;
    }
    pStream->_flags = fFlags;
    pStream->_ptr = pStream->_buffer;
    pStream->_rcount = 0;
    pStream->_wcount = 0;
    pStream->_ungetc_count = 0;
}

int __libc_StreamFill(FILE *pStream)
{
    // Undoes the decrement made before the call, as readOne in fread.cpp makes it.
    pStream->_rcount++;
    if (isString(pStream) && !pStream->_flush)
        return EOF;
    if (!(pStream->_flags & _SF_OPEN)) {
        setErrno(EACCES);
        return EOF;
    }
    if (!switchDirection(pStream, _SF_WRITE))
        return EOF;
    // Pushed-back bytes lie at the start of the buffer and leave last in, first out. Meanwhile
    // _rcount is held negated, which keeps reads on this path: 5 unread bytes stand as -5 and
    // become 5 again with the last pushed-back byte.
    if (pStream->_ungetc_count) {
        int c = (unsigned char)pStream->_buffer[--pStream->_ungetc_count];
        if (!pStream->_ungetc_count)
            pStream->_rcount = -pStream->_rcount;
        return c;
    }
    if (isString(pStream))
        return pStream->_flush(pStream, -2);
    pStream->_flags |= _SF_READ;
    pStream->_wcount = 0;
    if (!bufKind(pStream))
        _fbuf(pStream);
    else
        pStream->_ptr = pStream->_buffer;
    pStream->_flags &= ~_SF_UNGETC;
    ssize_t cbRead = _stream_read(pStream->_handle, pStream->_buffer, size_t(pStream->_buf_size));
    if (cbRead < 0) {
        pStream->_flags |= _SF_ERR;
        pStream->_rcount = 0;
        return EOF;
    }
    if (cbRead == 0) {
        pStream->_rcount = 0;
        pStream->_flags |= _SF_EOF;
        // At the end of the file an update stream drops both directions, so a write may follow
        // without a seek.
        if (pStream->_flags & _SF_UPDATE)
            pStream->_flags &= ~(_SF_READ | _SF_WRITE);
        return EOF;
    }
    // One byte is handed out at once: a read of 100 leaves 99 and _ptr on the second byte. The
    // cast below keeps a 0xFF byte, returned as 255, apart from EOF.
    pStream->_rcount = int(cbRead) - 1;
    return (unsigned char)*pStream->_ptr++;
}

int __libc_StreamFlush(int c, FILE *pStream)
{
    pStream->_wcount = 0;
    // A full array without a callback drops the byte and still reports success.
    if (isString(pStream) && !pStream->_flush)
        return (unsigned char)c;
    if (!(pStream->_flags & _SF_OPEN) || !pStream->_flush) {
        setErrno(EACCES);
        return EOF;
    }
    if (!switchDirection(pStream, _SF_READ))
        return EOF;
    // The callback gets 0 to 255 for a byte. Negative values are requests instead: -1 from fflush,
    // -2 from __libc_StreamFill.
    if (pStream->_flush(pStream, (unsigned char)c) != 0)
        return EOF;
    return (unsigned char)c;
}

int _fill(FILE *pStream) __attribute__((alias("__libc_StreamFill")));
int _flush(int c, FILE *pStream) __attribute__((alias("__libc_StreamFlush")));

int _flushstream(FILE *pStream, int c)
{
    if (c == -2) {
        setErrno(EACCES);
        return -1;
    }
    pStream->_flags = (pStream->_flags | _SF_WRITE) & ~_SF_EOF;
    pStream->_rcount = 0;
    pStream->_wcount = 0;
    if (!bufKind(pStream))
        _fbuf(pStream);
    size_t cbPending, cbWritten;
    if (realBuffer(pStream)) {
        // Three cases with a buffer of 8192 bytes: 10 pending bytes leave together with c as 11; a
        // full buffer leaves alone and c opens the next one, with _wcount 8191; an empty one
        // writes nothing and just takes c.
        cbPending = size_t(pStream->_ptr - pStream->_buffer);
        bool fPlaced = false;
        if (cbPending > 0) {
            // c leaves in the same write when there is room for it.
            if (cbPending < size_t(pStream->_buf_size)) {
                pStream->_buffer[cbPending++] = char(c);
                fPlaced = true;
            }
            cbWritten = writeAll(pStream->_handle, pStream->_buffer, cbPending);
        } else {
            cbWritten = 0;
            // An append stream starts each buffer at the end of the file.
            if (appendStream(pStream))
                lseek(pStream->_handle, 0, SEEK_END);
        }
        pStream->_ptr = pStream->_buffer;
        pStream->_wcount = pStream->_buf_size;
        // After a failed write the byte is not kept for later either.
        if (!fPlaced && cbWritten == cbPending) {
            // On a line-buffered stream a newline that found no room must not wait in the fresh
            // buffer. It goes out by itself, and cbPending grows with it so that the comparison at
            // the end still tells a failure.
            if (c == '\n' && (pStream->_flags & _SF_LINEBUF)) {
                char ch = '\n';
                cbPending++;
                cbWritten += writeAll(pStream->_handle, &ch, 1);
            } else {
                *pStream->_ptr++ = char(c);
                pStream->_wcount--;
            }
        }
    } else {
        char ch = char(c);
        cbPending = 1;
        cbWritten = writeAll(pStream->_handle, &ch, 1);
        pStream->_wcount = 0;
    }
    if (cbWritten != cbPending) {
        pStream->_flags |= _SF_ERR;
        return -1;
    }
    return 0;
}

}  // extern "C"
