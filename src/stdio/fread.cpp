// Block reads.  What the buffer holds is copied; requests beyond 8 KB are
// read in multiples of 8 KB straight into the caller's memory.
#include "stdio_impl.h"

#include <string.h>

namespace {

using namespace stdio;

// A read straight into the caller's memory: the bytes read, 0 at the end
// (or on an error, which sets its flag).
size_t readDirect(FILE *pStream, char *pch, size_t cb)
{
    ssize_t cbRead = _stream_read(pStream->_handle, pch, cb);
    if (cbRead < 0) {
        pStream->_flags |= _SF_ERR;
        return 0;
    }
    if (cbRead == 0) {
        pStream->_ptr = pStream->_buffer;
        pStream->_flags |= _SF_EOF;
        if (pStream->_flags & _SF_UPDATE)
            pStream->_flags &= ~(_SF_READ | _SF_WRITE);
    }
    return size_t(cbRead);
}

// One byte through the slow path (pushed-back bytes, a refill): false at
// the end or on an error.
bool readOne(FILE *pStream, char *pch)
{
    pStream->_rcount--;
    int c = __libc_StreamFill(pStream);
    if (c == EOF)
        return false;
    *pch = char(c);
    return true;
}

}  // namespace

extern "C" {

size_t _std_fread_unlocked(void *pvBuf, size_t cbItem, size_t cItems, FILE *pStream)
{
    if (!cbItem || !cItems)
        return 0;
    size_t cbTotal = cbItem * cItems;
    if (cbTotal / cItems != cbItem) {
        setErrno(ERANGE);
        return 0;
    }
    if ((pStream->_flags & kfDirections) == _SF_WRITE) {
        pStream->_flags |= _SF_ERR;
        setErrno(EACCES);
        return 0;
    }
    if (!bufKind(pStream))
        _fbuf(pStream);
    pStream->_flags |= _SF_READ;
    char *pch = static_cast<char *>(pvBuf);
    size_t cbLeft = cbTotal;
    auto copyBuffered = [&]() {
        size_t cb = cbLeft < size_t(pStream->_rcount) ? cbLeft : size_t(pStream->_rcount);
        memcpy(pch, pStream->_ptr, cb);
        pStream->_ptr += cb;
        pStream->_rcount -= int(cb);
        pch += cb;
        cbLeft -= cb;
    };
    if (realBuffer(pStream)) {
        while (cbLeft > 0) {
            if (pStream->_rcount > 0)
                copyBuffered();
            else if (cbLeft > kcbDefaultBuf && !pStream->_ungetc_count) {
                size_t cb = readDirect(pStream, pch, cbLeft & ~size_t(kcbDefaultBuf - 1));
                if (!cb)
                    break;
                pch += cb;
                cbLeft -= cb;
            } else if (readOne(pStream, pch)) {
                pch++;
                cbLeft--;
            } else
                break;
        }
    } else {
        if (pStream->_rcount > 0)
            copyBuffered();
        while (cbLeft > 0) {
            if (pStream->_ungetc_count) {
                if (!readOne(pStream, pch))
                    break;
                pch++;
                cbLeft--;
                continue;
            }
            size_t cb = readDirect(pStream, pch, cbLeft);
            if (!cb)
                break;
            pch += cb;
            cbLeft -= cb;
        }
    }
    return (cbTotal - cbLeft) / cbItem;
}

size_t _std_fread(void *pvBuf, size_t cbItem, size_t cItems, FILE *pStream)
{
    Lock lock(pStream);
    return _std_fread_unlocked(pvBuf, cbItem, cItems, pStream);
}

}  // extern "C"
