// Choosing a stream's buffer: setvbuf and its family, the buffer queries,
// and the stack buffer lent to an unbuffered stream for one call.
#include "stdio_impl.h"

#include <stdlib.h>

namespace {

using namespace stdio;

// The one-byte buffer lies inside the record, so it needs no allocation and is never freed. The
// caller sets the kind bits and _ptr.
void useCharBuffer(FILE *pStream)
{
    pStream->_buffer = &pStream->_char_buf;
    pStream->_buf_size = 1;
}

}  // namespace

extern "C" {

// Replaces the buffer in a fixed order: flush the old one, free it if the library allocated it,
// then install the new one with its mode and kind.
int _std_setvbuf(FILE *pStream, char *pchBuf, int iMode, size_t cb)
{
    if (!(pStream->_flags & _SF_OPEN) || (iMode != _IOFBF && iMode != _IOLBF && iMode != _IONBF))
        return -1;
    Lock lock(pStream);
    // Pending output lives in the old buffer and has to leave before that buffer is freed or
    // dropped.
    _std_fflush_unlocked(pStream);
    if (bufKind(pStream) == _SF_BUFLIB)
        free(pStream->_buffer);
    pStream->_flags &= ~(_SF_LINEBUF | _SF_NOBUF | _SF_BUFMASK);
    if (iMode == _IONBF) {
        useCharBuffer(pStream);
        pStream->_flags |= _SF_NOBUF | _SF_BUFCHAR;
    } else if (pchBuf && cb >= 1 && cb <= kcbMaxUserBuf) {
        pStream->_buffer = pchBuf;
        pStream->_buf_size = int(cb);
        // The mode constant doubles as the stream's flag bits, so it is merged in directly.
        pStream->_flags |= unsigned(iMode) | _SF_BUFUSER;
    } else {
        // A caller's array of size 0 or above kcbMaxUserBuf also ends here: it is ignored, and the
        // library allocates 8192 bytes instead.
        if (cb == 0 || cb > kcbMaxUserBuf)
            cb = kcbDefaultBuf;
        char *pchNew = static_cast<char *>(malloc(cb));
        if (!pchNew) {
            // No kind: the next read or write gives it a default buffer.
            useCharBuffer(pStream);
            pStream->_ptr = pStream->_buffer;
            pStream->_rcount = pStream->_wcount = 0;
            return -1;
        }
        pStream->_buffer = pchNew;
        pStream->_buf_size = int(cb);
        pStream->_flags |= unsigned(iMode) | _SF_BUFLIB;
    }
    pStream->_ptr = pStream->_buffer;
    // With both counts at zero the next inline read or write goes straight to the slow path.
    pStream->_rcount = 0;
    pStream->_wcount = 0;
    return 0;
}

// A non-null array must have room for kcbDefaultBuf, 8192 bytes, since no size is passed.
void _std_setbuf(FILE *pStream, char *pchBuf)
{
    _std_setvbuf(pStream, pchBuf, pchBuf ? _IOFBF : _IONBF, kcbDefaultBuf);
}

// A negative size turns into a huge size_t and so selects the library's own 8192-byte buffer.
void _std_setbuffer(FILE *pStream, char *pchBuf, int cb)
{
    _std_setvbuf(pStream, pchBuf, pchBuf ? _IOFBF : _IONBF, size_t(cb));
}

int _std_setlinebuf(FILE *pStream)
{
    return _std_setvbuf(pStream, nullptr, _IOLBF, 0);
}

size_t __fbufsize(FILE *pStream)
{
    return size_t(pStream->_buf_size);
}

size_t __fpending(FILE *pStream)
{
    if ((pStream->_flags & _SF_WRITE) && realBuffer(pStream))
        return size_t(pStream->_ptr - pStream->_buffer);
    return 0;
}

// Lends pchBuf, which must hold kcbDefaultBuf bytes, until _endbuf1 takes it away again.
int _tmpbuf1(FILE *pStream, char *pchBuf)
{
    pStream->_buffer = pStream->_ptr = pchBuf;
    pStream->_wcount = int(kcbDefaultBuf);
    pStream->_rcount = 0;
    pStream->_flags = (pStream->_flags & ~_SF_BUFMASK) | _SF_WRITE | _SF_BUFTEMP;
    return 0;
}

int _endbuf1(FILE *pStream)
{
    // The lent array goes out of use after this call, so its bytes are written before the record
    // stops pointing to it.
    int rc = _std_fflush_unlocked(pStream);
    useCharBuffer(pStream);
    pStream->_ptr = pStream->_buffer;
    pStream->_flags = (pStream->_flags & ~_SF_BUFMASK) | _SF_BUFCHAR;
    pStream->_wcount = 0;
    pStream->_rcount = 0;
    return rc;
}

}  // extern "C"
