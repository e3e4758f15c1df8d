// Pushing bytes back: they live at the start of the buffer, the last
// pushed at the highest index, with _rcount negated while any is pending.
#include "stdio_impl.h"

#include <sys/ioctl.h>

namespace {

using namespace stdio;

constexpr unsigned kcMaxPushed = 255;

}  // namespace

namespace stdio {

// Room to push cb more bytes back, making it where the stream may: false
// when there is none.
bool pushBackRoom(FILE *pStream, unsigned cb)
{
    if (!bufKind(pStream))
        _fbuf(pStream);
    unsigned cPushed = pStream->_ungetc_count;
    if (cPushed + cb > kcMaxPushed || cPushed + cb > unsigned(pStream->_buf_size))
        return false;
    // Pushed-back bytes would reach the unread ones: only a regular file
    // can drop its buffer and read them again from the descriptor.
    if (pStream->_rcount != 0 && long(cPushed + cb) > pStream->_ptr - pStream->_buffer) {
        if (isString(pStream))
            return false;
        int iType = -1;
        if (ioctl(pStream->_handle, 0x20, &iType) != 0 || iType != HT_FILE)
            return false;
        unsigned char cKeep = pStream->_ungetc_count;
        if (_std_fflush_unlocked(pStream) != 0)
            return false;
        pStream->_ungetc_count = cKeep;
    }
    return true;
}

}  // namespace stdio

extern "C" {

int _ungetc_nolock(int c, FILE *pStream)
{
    if (!(pStream->_flags & _SF_OPEN) || c == EOF)
        return EOF;
    if (isString(pStream) && !pStream->_flush) {
        // A string being scanned: the byte is the one just read.
        pStream->_ptr--;
        pStream->_rcount++;
        pStream->_flags &= ~_SF_EOF;
        return (unsigned char)c;
    }
    if (pStream->_flags & _SF_WRITE) {
        pStream->_flags |= _SF_ERR;
        setErrno(EACCES);
        return EOF;
    }
    pStream->_flags |= _SF_READ;
    pStream->_wcount = 0;
    if (!pushBackRoom(pStream, 1))
        return EOF;
    pStream->_buffer[pStream->_ungetc_count] = char(c);
    pStream->_flags |= _SF_UNGETC;
    if (pStream->_ungetc_count == 0)
        pStream->_rcount = -pStream->_rcount;
    pStream->_ungetc_count++;
    pStream->_flags &= ~_SF_EOF;
    return (unsigned char)c;
}

int _std_ungetc(int c, FILE *pStream)
{
    Lock lock(pStream);
    return _ungetc_nolock(c, pStream);
}

}  // extern "C"
