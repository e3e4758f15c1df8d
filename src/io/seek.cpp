// Positions and sizes of descriptors.  A text-mode reader's held-back byte
// and the final Ctrl-Z it met put the caller's view of the position one
// byte behind the handle's.
#include "desc.h"

#include <fcntl.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using namespace fh;

constexpr ULONG kcbZeros = 61440;
constexpr unsigned char kabZeros[kcbZeros] = {};

bool viewLags(const __LIBC_FILEHANDLE *pFH)
{
    return pFH->iLookAhead != -1 || (pFH->fFlags & __LIBC_FH_CTRLZ);
}

// The new position comes back in a local of the stack, as the safe
// wrappers would have it, so the service is called directly, and inlined:
// the access methods seek before every page, and each call level costs,
// the more so after a host call, which leaves the processor's return
// predictions empty.
[[gnu::always_inline]] inline long long seekHandle(int fh, long long off, int iMethod)
{
    if (__libc_gfHaveLFS) {
        LONGLONG offNew = 0;
        APIRET rc = DosSetFilePtrL(HFILE(fh), off, ULONG(iMethod), &offNew);
        return rc ? -(long long)__libc_native2errno(rc) : offNew;
    }
    if (off < -0x80000000LL || off > 0x7fffffffLL)
        return -EOVERFLOW;
    ULONG offNew = 0;
    APIRET rc = DosSetFilePtr(HFILE(fh), LONG(off), ULONG(iMethod), &offNew);
    return rc ? -(long long)__libc_native2errno(rc) : (long long)offNew;
}

// The seek of a record held; the caller has checked the method.
[[gnu::always_inline]] inline long long seekRecord(const __LIBC_FILEHANDLE *pFH, int fh, long long off, int iMethod)
{
    if (pFH->pOps)
        return -EOPNOTSUPP;
    return seekHandle(fh, off, iMethod);
}

APIRET setSize(int fh, long long cb)
{
    if (__libc_gfHaveLFS)
        return DosSetFileSizeL(HFILE(fh), cb);
    return DosSetFileSize(HFILE(fh), ULONG(cb));
}

// Zeros from cbFrom to cbTo, for a volume whose new space is not zeroed.
int fillZeros(int fh, long long cbFrom, long long cbTo)
{
    long long off = seekHandle(fh, cbFrom, FILE_BEGIN);
    if (off < 0)
        return int(off);
    while (cbFrom < cbTo) {
        ULONG cb = cbTo - cbFrom > kcbZeros ? kcbZeros : ULONG(cbTo - cbFrom);
        ULONG cbWritten = 0;
        APIRET rc = DosWrite(HFILE(fh), const_cast<unsigned char *>(kabZeros), cb, &cbWritten);
        if (rc)
            return -int(__libc_native2errno(rc));
        if (!cbWritten)
            return -ENOSPC;
        cbFrom += cbWritten;
    }
    return 0;
}

}  // namespace

namespace fh {

long long fileSize(int fh)
{
    APIRET rc;
    if (__libc_gfHaveLFS) {
        FILESTATUS3L fs;
        rc = DosQueryFileInfo(HFILE(fh), FIL_STANDARDL, &fs, sizeof(fs));
        if (!rc)
            return fs.cbFile;
    } else {
        FILESTATUS3 fs;
        rc = DosQueryFileInfo(HFILE(fh), FIL_STANDARD, &fs, sizeof(fs));
        if (!rc)
            return fs.cbFile;
    }
    return -(long long)__libc_native2errno(rc);
}

}  // namespace fh

extern "C" {

long long __libc_Back_ioSeek(int fh, long long off, int iMethod)
{
    if (iMethod < 0 || iMethod > 2)
        return -EINVAL;
    __LIBC_PFILEHANDLE pFH;
    if (int rc = __libc_FHEx(fh, &pFH))
        return rc;
    return seekRecord(pFH, fh, off, iMethod);
}

int __libc_Back_ioFileSizeSet(int fh, long long cbFile, int fZero)
{
    Use use(fh);
    if (use.rc)
        return use.rc;
    if (use->pOps)
        return -EOPNOTSUPP;
    long long cbOld = fileSize(fh);
    if (cbOld < 0)
        return int(cbOld);
    if (cbOld == cbFile)
        return 0;
    if (!__libc_gfHaveLFS && (cbFile < 0 || cbFile > 0x7fffffff))
        return -EOVERFLOW;
    if (APIRET rc = setSize(fh, cbFile))
        return -int(__libc_native2errno(rc));
    if (cbFile > cbOld && fZero && !(use->pFsInfo && use->pFsInfo->fZeroNewBytes)) {
        long long offKept = seekHandle(fh, 0, FILE_CURRENT);
        int rc = offKept < 0 ? int(offKept) : fillZeros(fh, cbOld, cbFile);
        if (rc == 0 && offKept >= 0 && seekHandle(fh, offKept, FILE_BEGIN) < 0)
            rc = -EIO;
        if (rc) {
            setSize(fh, cbOld);
            if (offKept >= 0)
                seekHandle(fh, offKept, FILE_BEGIN);
            return rc;
        }
    }
    return 0;
}

off_t _std_lseek(int fh, off_t off, int iMethod)
{
    // Nothing held back: there is nothing to drop, and the record is
    // needed no further.
    unsigned fFlags;
    if (plainRecord(fh, __LIBC_FH_CTRLZ, &fFlags)) {
        if (iMethod < 0 || iMethod > 2)
            return setErrno(EINVAL);
        long long offNew = seekHandle(fh, off, iMethod);
        return offNew < 0 ? setErrno(int(-offNew)) : offNew;
    }
    Use use(fh);
    if (use.rc)
        return setErrno(-use.rc);
    if (iMethod < 0 || iMethod > 2)
        return setErrno(EINVAL);
    if (iMethod == SEEK_CUR && viewLags(use.pFH))
        off--;
    long long offNew = seekRecord(use.pFH, fh, off, iMethod);
    if (offNew < 0)
        return setErrno(int(-offNew));
    // The flag is seldom set: a plain look spares a locked operation.
    if (use->fFlags & __LIBC_FH_CTRLZ)
        clearBits(use.pFH, __LIBC_FH_CTRLZ);
    use->iLookAhead = -1;
    return offNew;
}

off_t _std_tell(int fh)
{
    Use use(fh);
    if (use.rc)
        return setErrno(-use.rc);
    long long off = __libc_Back_ioSeek(fh, 0, SEEK_CUR);
    if (off < 0)
        return setErrno(int(-off));
    return viewLags(use.pFH) ? off - 1 : off;
}

off_t _std_filelength(int fh)
{
    long long off = __libc_Back_ioSeek(fh, 0, SEEK_CUR);
    if (off < 0)
        return setErrno(int(-off));
    long long cb = __libc_Back_ioSeek(fh, 0, SEEK_END);
    if (cb < 0)
        return setErrno(int(-cb));
    long long offBack = __libc_Back_ioSeek(fh, off, SEEK_SET);
    if (offBack < 0)
        return setErrno(int(-offBack));
    return cb;
}

int _std_eof(int fh)
{
    Use use(fh);
    if (use.rc)
        return setErrno(-use.rc);
    if (use->fFlags & __LIBC_FH_CTRLZ)
        return 1;
    off_t off = _std_tell(fh);
    if (off < 0)
        return -1;
    off_t cb = _std_filelength(fh);
    if (cb < 0)
        return -1;
    return off == cb;
}

int _std_chsize(int fh, off_t cbFile)
{
    return frontEnd(__libc_Back_ioFileSizeSet(fh, cbFile, 1));
}

int _std_ftruncate(int fh, off_t cbFile)
{
    return frontEnd(__libc_Back_ioFileSizeSet(fh, cbFile, 1));
}

int _std_truncate(const char *pszPath, off_t cbFile)
{
    // Binary: a text open would cut a final Ctrl-Z that the size change
    // then fills with a zero.
    int fh = open(pszPath, O_RDWR | O_BINARY);
    if (fh < 0)
        return -1;
    int rc = _std_ftruncate(fh, cbFile);
    KeepErrno errnoKept;
    close(fh);
    errnoKept.restore();
    return rc;
}

int _std_fsync(int fh)
{
    if (APIRET rc = DosResetBuffer(HFILE(fh)))
        return setErrno(int(__libc_native2errno(rc)));
    return 0;
}

void __libc_Back_fsSync(void);

void _std_sync(void)
{
    __libc_Back_fsSync();
}

}  // extern "C"
