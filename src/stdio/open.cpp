// Opening streams: the mode string, fopen, _fsopen, fdopen and freopen.
#include "stdio_impl.h"
#include "fh.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <unistd.h>

namespace {

using namespace stdio;

// Turns a mode string into stream flags and open flags, then binds a FILE record to a file or to
// an existing handle. By name, a record from _newstream goes to _openstream, which fills it or
// gives it back; fdopen fills its record itself, and freopen empties the caller's record and sends
// it through _openstream again. The _flags field is stored last, once the handle and flush routine
// are in place. The vector mutex covers the release of a record, and in freopen the whole call.
constexpr int kfCreateMode = 0644;

// fText is kept apart from fOpen because fdopen hands it to setmode; 0 means that neither 'b' nor
// 't' was given.
struct Mode {
    unsigned fStream;   // _SF_READ, _SF_WRITE or _SF_UPDATE
    int      fOpen;     // open flags
    int      fText;     // O_BINARY, O_TEXT or 0
};

// The first letter, then '+', the first of 'b' and 't', and after 'w' an
// 'x' (exclusive creation, so that a program that asks for it never
// truncates a file); any other letter, or one of them again, ends it.
bool parseMode(const char *pszMode, Mode *pMode)
{
    switch (pszMode[0]) {
    case 'r': *pMode = {_SF_READ, O_RDONLY, 0}; break;
    case 'w': *pMode = {_SF_WRITE, O_WRONLY | O_CREAT | O_TRUNC, 0}; break;
    case 'a': *pMode = {_SF_WRITE, O_WRONLY | O_APPEND | O_CREAT, 0}; break;
    default: return false;
    }
    bool fPlus = false, fExcl = false;
    // The terminating NUL matches no branch and ends the loop too. "w+bx" gives _SF_UPDATE and
    // O_RDWR | O_CREAT | O_TRUNC | O_EXCL | O_BINARY; in "rbt" the 't' ends the scan, leaving
    // O_BINARY.
    for (const char *pch = pszMode + 1;; pch++) {
        if (*pch == '+' && !fPlus) {
            fPlus = true;
            // Only the access bits are replaced, so "a+" keeps O_APPEND and O_CREAT.
            pMode->fOpen = (pMode->fOpen & ~O_ACCMODE) | O_RDWR;
            pMode->fStream = _SF_UPDATE;
        } else if ((*pch == 'b' || *pch == 't') && !pMode->fText)
            pMode->fText = *pch == 'b' ? O_BINARY : O_TEXT;
        else if (*pch == 'x' && pszMode[0] == 'w' && !fExcl) {
            fExcl = true;
            pMode->fOpen |= O_EXCL;
        } else
            break;
    }
    pMode->fOpen |= pMode->fText;
    return true;
}

void releaseRecord(FILE *pStream, int fLock)
{
    if (fLock) {
        VectorLock lock;
        _closestream(pStream);
    } else
        _closestream(pStream);
}

}  // namespace

extern "C" {

int _interpret_stream_mode(const char *pszMode, int *pfOpen)
{
    Mode mode;
    if (!parseMode(pszMode, &mode)) {
        setErrno(EINVAL);
        return -1;
    }
    *pfOpen = mode.fOpen;
    return int(mode.fStream);
}

// Takes over pStream: each failure path releases the record, so the caller must not use it after a
// null return. fLock is 0 when the caller already holds the vector mutex.
FILE *_openstream(FILE *pStream, const char *pszName, const char *pszMode, int fShare, int fLock)
{
    Mode mode;
    if (!parseMode(pszMode, &mode)) {
        setErrno(EINVAL);
        releaseRecord(pStream, fLock);
        return nullptr;
    }
    if (_fmutex_create2(&pStream->__u.__fsem, 0, "LIBC stream fopen") != 0) {
        releaseRecord(pStream, fLock);
        return nullptr;
    }
    pStream->_handle = sopen(pszName, mode.fOpen, fShare, kfCreateMode);
    if (pStream->_handle < 0) {
        // Releasing the record may change errno; the caller should see why sopen failed.
        KeepErrno keep;
        releaseRecord(pStream, fLock);
        keep.restore();
        return nullptr;
    }
    pStream->_flush = _flushstream;
    __atomic_store_n(&pStream->_flags, mode.fStream | _SF_OPEN, __ATOMIC_RELEASE);
    return pStream;
}

FILE *_std_fopen(const char *pszName, const char *pszMode)
{
    FILE *pStream = _newstream();
    return pStream ? _openstream(pStream, pszName, pszMode, SH_DENYNO, 1) : nullptr;
}

FILE *_fsopen(const char *pszName, const char *pszMode, int fShare)
{
    FILE *pStream = _newstream();
    return pStream ? _openstream(pStream, pszName, pszMode, fShare, 1) : nullptr;
}

FILE *fdopen(int fh, const char *pszMode)
{
    __LIBC_PFILEHANDLE pFH;
    // The handle is checked before a record is taken, so this failure has nothing to release.
    if (__libc_FHEx(fh, &pFH) != 0) {
        setErrno(EBADF);
        return nullptr;
    }
    FILE *pStream = _newstream();
    if (!pStream)
        return nullptr;
    Mode mode;
    if (_fmutex_create2(&pStream->__u.__fsem, 0, "LIBC stream fdopen") != 0 || !parseMode(pszMode, &mode)) {
        KeepErrno keep;
        releaseRecord(pStream, 1);
        keep.restore();
        return nullptr;
    }
    // The other open flags are not applied here: "w" does not truncate, and without 'b' or 't' the
    // handle keeps its translation mode.
    if (mode.fText)
        setmode(fh, mode.fText);
    pStream->_handle = fh;
    pStream->_flush = _flushstream;
    __atomic_store_n(&pStream->_flags, mode.fStream | _SF_OPEN, __ATOMIC_RELEASE);
    return pStream;
}

FILE *_std_freopen(const char *pszName, const char *pszMode, FILE *pStream)
{
    VectorLock lock;
    if (!pszName) {
        if (!(pStream->_flags & _SF_OPEN)) {
            setErrno(EBADF);
            return nullptr;
        }
        int fOpen;
        int fStream = _interpret_stream_mode(pszMode, &fOpen);
        if (fStream == -1)
            return nullptr;
        unsigned fHave = pStream->_flags;
        // An update stream accepts every mode; a read-only one accepts "r" but fails with EINVAL
        // for "w" or "r+".
        if ((fStream == _SF_UPDATE && !(fHave & _SF_UPDATE))
            || (fStream == _SF_READ && !(fHave & (_SF_READ | _SF_UPDATE)))
            || (fStream == _SF_WRITE && !(fHave & (_SF_WRITE | _SF_UPDATE)))) {
            setErrno(EINVAL);
            return nullptr;
        }
        if (isString(pStream)) {
            setErrno(EBADF);
            return nullptr;
        }
        fflush(pStream);
        return fcntl(pStream->_handle, F_SETFL, fOpen) == -1 ? nullptr : pStream;
    }
    if (pStream->_flags & _SF_OPEN) {
        // Closed as fclose does, under the vector mutex held already;
        // what fails here does not keep the stream from reopening.
        KeepErrno keep;
        if (!isString(pStream)) {
            int rc = fflush(pStream);
            if (close(pStream->_handle) < 0)
                rc = -1;
            if (pStream->_flags & _SF_TMPFILE)
                __libc_StreamRemoveTemp(pStream, rc == 0);
            // This must come before the record is cleared below, which would lose the pointer.
            // Buffers of other kinds are left alone.
            if (bufKind(pStream) == _SF_BUFLIB)
                _std_free(pStream->_buffer);
        }
        _closestream(pStream);
        keep.restore();
    }
    // The record is free now; it is this caller's again until it opens.
    FILE *pReopen = pStream;
    {
        streamvec *pSV = pReopen->__pSV;
        pReopen->_flags = _SF_RESERVED;
        if (pSV)
            pSV->cFree--;
        // The two clears go around _flags, so the record stays reserved meanwhile, and stop short
        // of __pSV, so it keeps its link to its vector.
        __builtin_memset(pReopen, 0, offsetof(FILE, _flags));
        __builtin_memset(&pReopen->_buf_size, 0, offsetof(FILE, __pSV) - offsetof(FILE, _buf_size));
        pReopen->__uVersion = _FILE_VERSION;
        soloOwner(pReopen) = soloMark();
    }
    return _openstream(pReopen, pszName, pszMode, SH_DENYNO, 0);
}

}  // extern "C"
