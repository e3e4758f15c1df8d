// Writing out and emptying buffers: fflush for one stream and for all,
// flushall, which only tries each lock, and _fcloseall.
#include "stdio_impl.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using namespace stdio;

// A failing ioctl counts as not a regular file, and the caller then leaves the descriptor's
// position alone.
bool isRegularFile(int fh)
{
    int iType = -1;
    return ioctl(fh, 0x20, &iType) == 0 && iType == HT_FILE;
}

}  // namespace

extern "C" {

int _std_fflush_unlocked(FILE *pStream)
{
    if (isString(pStream)) {
        int rc = pStream->_flush ? pStream->_flush(pStream, -1) : 0;
        pStream->_ungetc_count = 0;
        pStream->_flags &= ~_SF_UNGETC;
        return rc;
    }
    int rc = 0;
    unsigned fFlags = pStream->_flags;
    if ((fFlags & _SF_WRITE) && realBuffer(pStream) && pStream->_ptr > pStream->_buffer) {
        size_t cb = size_t(pStream->_ptr - pStream->_buffer);
        if (writeAll(pStream->_handle, pStream->_buffer, cb) != cb) {
            pStream->_flags |= _SF_ERR;
            rc = -1;
        }
    }
    // The count, held negated while bytes are pushed back, turns positive again before
    // _ftello_unlocked runs below.
    if (pStream->_ungetc_count) {
        pStream->_rcount = -pStream->_rcount;
        pStream->_ungetc_count = 0;
    }
    pStream->_flags &= ~_SF_UNGETC;
    if ((fFlags & _SF_READ) && realBuffer(pStream) && isRegularFile(pStream->_handle)) {
        // The descriptor goes back to where the stream's reader stands.
        KeepErrno keep;
        // Has to come before the pointer and counts are reset. With 8192 bytes read from offset 0
        // and 100 of them taken, the descriptor stands at 8192 and goes back to 100.
        off_t off = _ftello_unlocked(pStream);
        if (off != -1)
            lseek(pStream->_handle, off, SEEK_SET);
        keep.restore();
    }
    pStream->_ptr = pStream->_buffer;
    pStream->_rcount = 0;
    pStream->_wcount = 0;
    // An update stream gives up writing here and may turn to reading next; a write-only stream
    // keeps its direction.
    if ((pStream->_flags & (_SF_UPDATE | _SF_WRITE)) == (_SF_UPDATE | _SF_WRITE))
        pStream->_flags &= ~_SF_WRITE;
    return rc;
}

int _std_fflush(FILE *pStream)
{
    if (pStream) {
        Lock lock(pStream);
        return _std_fflush_unlocked(pStream);
    }
    int rc = 0;
    forEachStream([&](FILE *p) {
        // A failure is remembered, but the remaining streams are still written out. Streams that
        // are not writing are left as they are.
        if ((p->_flags & (_SF_OPEN | _SF_WRITE)) == (_SF_OPEN | _SF_WRITE) && fflush(p) != 0)
            rc = -1;
    });
    return rc;
}

int _std_flushall(void)
{
    int c = 0;
    forEachStream([&](FILE *p) {
        // A stream whose lock is held elsewhere is skipped and not counted; one whose write-out
        // fails still counts.
        if ((p->_flags & _SF_OPEN) && p->__uVersion == _FILE_VERSION && streamTrylock(p)) {
            c++;
            _std_fflush_unlocked(p);
            streamUnlock(p);
        }
    });
    return c;
}

int _fcloseall(void)
{
    int c = 0;
    bool fFailed = false;
    forEachStream([&](FILE *p) {
        // Standard streams stay open. One failed close makes the result -1, yet the others are
        // still closed.
        if ((p->_flags & (_SF_OPEN | _SF_STD)) == _SF_OPEN) {
            if (fclose(p) == 0)
                c++;
            else
                fFailed = true;
        }
    });
    return fFailed ? -1 : c;
}

}  // extern "C"
