// Block writes.  Data larger than the room left goes straight from the
// caller's memory when the buffer is empty; a line-buffered stream is
// written out after the last '\n' of the data.
#include "stdio_impl.h"

#include <string.h>
#include <unistd.h>

namespace {

using namespace stdio;

// The bytes of the data not written.
size_t writeInternal(const char *pch, size_t cb, FILE *pStream)
{
    if (isString(pStream)) {
        while (cb > 0) {
            if (pStream->_wcount <= 0) {
                if (__libc_StreamFlush((unsigned char)*pch, pStream) == EOF) {
                    pStream->_flags |= _SF_ERR;
                    return cb;
                }
                pch++;
                cb--;
                continue;
            }
            size_t cbCopy = cb < size_t(pStream->_wcount) ? cb : size_t(pStream->_wcount);
            memcpy(pStream->_ptr, pch, cbCopy);
            pStream->_ptr += cbCopy;
            pStream->_wcount -= int(cbCopy);
            pch += cbCopy;
            cb -= cbCopy;
        }
        return 0;
    }
    if (!realBuffer(pStream)) {
        size_t cbDone = writeAll(pStream->_handle, pch, cb);
        if (cbDone != cb)
            pStream->_flags |= _SF_ERR;
        return cb - cbDone;
    }
    if (pStream->_ptr == pStream->_buffer) {
        if (pStream->_wcount == 0)
            pStream->_wcount = pStream->_buf_size;
        // As _flushstream does for each new buffer: an append stream's
        // bytes land at the end of the file, which is where it then stands.
        if (appendStream(pStream))
            lseek(pStream->_handle, 0, SEEK_END);
    }
    while (cb > 0) {
        if (cb <= size_t(pStream->_wcount)) {
            memcpy(pStream->_ptr, pch, cb);
            pStream->_ptr += cb;
            pStream->_wcount -= int(cb);
            return 0;
        }
        if (pStream->_ptr > pStream->_buffer) {
            size_t cbPending = size_t(pStream->_ptr - pStream->_buffer);
            if (writeAll(pStream->_handle, pStream->_buffer, cbPending) != cbPending) {
                pStream->_flags |= _SF_ERR;
                return cb;
            }
            pStream->_ptr = pStream->_buffer;
            pStream->_wcount = pStream->_buf_size;
        } else {
            ssize_t cbWritten = _stream_write(pStream->_handle, pch, cb);
            if (cbWritten <= 0) {
                pStream->_flags |= _SF_ERR;
                return cb;
            }
            pch += cbWritten;
            cb -= size_t(cbWritten);
        }
    }
    return 0;
}

}  // namespace

extern "C" {

size_t _std_fwrite_unlocked(const void *pvBuf, size_t cbItem, size_t cItems, FILE *pStream)
{
    if (pStream->_flags & _SF_READ) {
        if ((pStream->_flags & _SF_UPDATE) && _fseek_unlocked(pStream, 0, SEEK_CUR) != 0)
            return 0;
        if (pStream->_flags & _SF_READ) {
            pStream->_flags |= _SF_ERR;
            setErrno(EACCES);
            return 0;
        }
    }
    if (!cbItem || !cItems)
        return 0;
    size_t cbTotal = cbItem * cItems;
    if (cbTotal / cItems != cbItem) {
        setErrno(ERANGE);
        return 0;
    }
    if (!bufKind(pStream))
        _fbuf(pStream);
    pStream->_flags |= _SF_WRITE;
    const char *pch = static_cast<const char *>(pvBuf);
    size_t cbLeft;
    const char *pchNL;
    if ((pStream->_flags & _SF_LINEBUF) && (pchNL = static_cast<const char *>(memrchr(pch, '\n', cbTotal)))) {
        size_t cbLine = size_t(pchNL - pch) + 1;
        cbLeft = writeInternal(pch, cbLine, pStream);
        if (cbLeft)
            cbLeft += cbTotal - cbLine;
        else if (_std_fflush_unlocked(pStream) != 0)
            cbLeft = cbTotal;           // nothing counts as written
        else if (cbLine < cbTotal) {
            // The flush took an update stream's direction: the rest is
            // written all the same.
            pStream->_flags |= _SF_WRITE;
            cbLeft = writeInternal(pch + cbLine, cbTotal - cbLine, pStream);
        }
    } else
        cbLeft = writeInternal(pch, cbTotal, pStream);
    return (cbTotal - cbLeft) / cbItem;
}

size_t _std_fwrite(const void *pvBuf, size_t cbItem, size_t cItems, FILE *pStream)
{
    Lock lock(pStream);
    return _std_fwrite_unlocked(pvBuf, cbItem, cItems, pStream);
}

}  // extern "C"
