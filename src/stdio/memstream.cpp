// Memory output streams: a write-only record of the vector whose bytes go
// into a block, the caller's of fixed size or one the library grows.
#include "stdio_impl.h"

#include <stdlib.h>
#include <string.h>

namespace {

using namespace stdio;

constexpr int kStepFixed = 0;
constexpr int kStepDouble = -2;
constexpr int kcbFirstDouble = 512;

int mflush(FILE *pStream, int c)
{
    if (c < 0)
        return 0;
    int cb = int(pStream->_ptr - pStream->_buffer);
    if (cb >= pStream->_buf_size) {
        int iStep = pStream->_tmpidx;
        if (iStep == kStepFixed) {
            setErrno(ENOSPC);
            return -1;
        }
        long long cbNew = iStep == kStepDouble ? (pStream->_buf_size ? 2LL * pStream->_buf_size : kcbFirstDouble)
                                               : (long long)pStream->_buf_size + iStep;
        char *pchNew = cbNew <= 0x7fffffff ? static_cast<char *>(realloc(pStream->_buffer, size_t(cbNew))) : nullptr;
        if (!pchNew) {
            // The bytes so far stay in the old block for _mfclose.
            setErrno(ENOMEM);
            pStream->_wcount = 0;
            return -1;
        }
        pStream->_buffer = pchNew;
        pStream->_buf_size = int(cbNew);
    }
    pStream->_ptr = pStream->_buffer + cb;
    *pStream->_ptr++ = char(c);
    pStream->_wcount = pStream->_buf_size - (cb + 1);
    return 0;
}

}  // namespace

extern "C" {

FILE *_mfopen(char *pchBlock, const char *pszMode, size_t cb, int iStep)
{
    // A negative step other than doubling would shrink the block under the
    // bytes it holds.
    if (strcmp(pszMode, "wb") != 0 || (pchBlock ? cb == 0 || iStep != kStepFixed : iStep == kStepFixed)
        || (iStep < 0 && iStep != kStepDouble) || cb > 0x7fffffff) {
        setErrno(EINVAL);
        return nullptr;
    }
    FILE *pStream = _newstream();
    if (!pStream)
        return nullptr;
    char *pchAlloc = nullptr;
    if (!pchBlock && cb > 0) {
        pchAlloc = static_cast<char *>(malloc(cb));
        if (!pchAlloc) {
            setErrno(ENOMEM);
            VectorLock lock;
            _closestream(pStream);
            return nullptr;
        }
        pchBlock = pchAlloc;
    }
    pStream->_buffer = pStream->_ptr = pchBlock;
    pStream->_rcount = 0;
    pStream->_wcount = int(cb);
    pStream->_handle = -1;
    pStream->_buf_size = int(cb);
    pStream->_flush = mflush;
    pStream->_tmpidx = iStep;
    pStream->_ungetc_count = 0;
    if (_fmutex_create2(&pStream->__u.__fsem, 0, "LIBC stream mfopen") != 0) {
        free(pchAlloc);
        VectorLock lock;
        _closestream(pStream);
        return nullptr;
    }
    __atomic_store_n(&pStream->_flags, unsigned(_SF_STRING | _SF_BUFUSER | _SF_OPEN | _SF_WRITE), __ATOMIC_RELEASE);
    return pStream;
}

char *_mfclose(FILE *pStream)
{
    if ((pStream->_flags & (_SF_STRING | _SF_OPEN)) != (_SF_STRING | _SF_OPEN) || pStream->_flush != mflush)
        return nullptr;
    char *pchBlock = pStream->_buffer;
    VectorLock lock;
    _closestream(pStream);
    return pchBlock;
}

}  // extern "C"
