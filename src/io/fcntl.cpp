// fcntl: descriptor and status flags, duplication to a minimum number,
// and byte-range locks over the OS/2 file locks.
#include "desc.h"

#include <fcntl.h>
#include <io.h>
#include <stdarg.h>
#include <string.h>
#include <unistd.h>

namespace {

using namespace fh;

// Answers fcntl, and serves flock and lockf by turning them into fcntl lock requests. F_DUPFD goes
// to dupAtLeast; the other known requests go through __libc_Back_ioFileControl, which holds the
// record and picks the kind's own handler or the standard one. Flag requests keep the record and
// the OS/2 no-inherit state in step, and lock requests become a single byte range for the OS/2
// lock calls. The handlers return 0, a negated errno or a positive OS/2 code, which is turned into
// errno on the way out.
constexpr unsigned kfGetFL = 0x7108f;
// F_SETFL changes these bits only. F_GETFL shows the bits 0x1003 besides, which stay as they were
// opened.
constexpr unsigned kfSetFL = 0x7008c;
constexpr long long kllMax = 0x7fffffffffffffffLL;
constexpr int kfhDupMax = 9999;

// The lock of a description: 0 or a negated errno / positive OS/2 code.
int fcntlLocking(int fh, int iRequest, struct flock *pFlock)
{
    if (iRequest == F_GETLK || !pFlock)
        return -EINVAL;
    long long cbFile = fileSize(fh);
    if (cbFile < 0)
        return int(cbFile);
    if (pFlock->l_len < 0)
        return -EINVAL;
    // A length of 0 means up to the end of the file however far it grows; kllMax stands for that
    // from here on.
    long long cbLen = pFlock->l_len ? pFlock->l_len : kllMax;
    long long offStart;
    switch (pFlock->l_whence) {
    case SEEK_SET:
        offStart = pFlock->l_start;
        break;
    case SEEK_CUR: {
        long long off = tell(fh);
        if (off < 0)
            return -*_errno();
        offStart = off + pFlock->l_start;
        break;
    }
    case SEEK_END:
        offStart = cbFile + pFlock->l_start;
        break;
    default:
        return -EINVAL;
    }
    // Written as a subtraction so that the sum cannot overflow. The open-ended length is exempt,
    // or any start above 0 would be refused.
    if (offStart < 0 || (cbLen != kllMax && cbLen > kllMax - offStart))
        return -EINVAL;
    ULONG fShare;
    switch (pFlock->l_type) {
    case F_RDLCK: fShare = LOCKING_SHARED; break;
    case F_WRLCK: fShare = 0; break;
    case F_UNLCK: fShare = 0; break;
    default:      return -EINVAL;
    }
    bool fUnlock = pFlock->l_type == F_UNLCK;
    // F_SETLKW waits without limit; the other requests fail at once when the range is taken.
    ULONG ulTimeout = iRequest == F_SETLKW ? ULONG(-1) : 0;

    if (__libc_gfHaveLFS) {
        FILELOCKL aRanges[2] = {};
        // The calls take an unlock range and a lock range. Only the one wanted is filled, and the
        // other stays zero.
        aRanges[fUnlock ? 0 : 1] = {offStart, cbLen};
        APIRET rc = DosSetFileLocksL(HFILE(fh), &aRanges[0], &aRanges[1], ulTimeout, fShare);
        // Only this code leads on to the 32-bit call below. Success and other errors are final.
        if (rc != ERROR_INVALID_PARAMETER)
            return int(rc);
    }
    // The older call has signed 32-bit offsets, and the end must fit too: start 0x7ffffff0 with
    // length 0xf passes, with length 0x10 it is refused.
    if (offStart > 0x7fffffff || (cbLen != kllMax && (cbLen > 0x7fffffff || offStart + cbLen > 0x7fffffff)))
        return -EOVERFLOW;
    FILELOCK aRanges[2] = {};
    aRanges[fUnlock ? 0 : 1] = {LONG(offStart), cbLen == kllMax ? LONG(0xffffffff) : LONG(cbLen)};
    return int(DosSetFileLocks(HFILE(fh), &aRanges[0], &aRanges[1], ulTimeout, fShare));
}

// F_DUPFD: duplicates until one lands at or above the minimum; the ones
// below it are closed again.
int dupAtLeast(int fh, int fhMin)
{
    if (fhMin < 0 || fhMin > kfhDupMax)
        return setErrno(EINVAL);
    KeepErrno errnoKept;
    // One bit for each number from 0 to 9999, 1250 bytes, telling which low duplicates have to be
    // closed again.
    unsigned char abBelow[(kfhDupMax + 8) / 8] = {};
    int cBelow = 0;
    int fhNew;
    int iErr = 0;
    for (;;) {
        // Duplicates that land too low stay open for now, or dup would hand out the same number
        // again. With minimum 10 and 3, 4 and 12 free, 3 and 4 are held, 12 is the result, and
        // then 3 and 4 are closed.
        fhNew = dup(fh);
        if (fhNew < 0) {
            iErr = *_errno();
            break;
        }
        if (fhNew >= fhMin)
            break;
        // With fhMin duplicates held, every number below the minimum is taken, so another low one
        // cannot be a new number. This keeps the loop finite.
        if (cBelow >= fhMin) {
            close(fhNew);
            fhNew = -1;
            iErr = EMFILE;
            break;
        }
        abBelow[fhNew / 8] |= (unsigned char)(1 << (fhNew % 8));
        cBelow++;
    }
    for (int i = 0; i < fhMin && cBelow; i++)
        if (abBelow[i / 8] & (1 << (i % 8))) {
            close(i);
            cBelow--;
        }
    // errno is set only after the closes above, which may change it.
    if (fhNew < 0)
        return setErrno(iErr);
    errnoKept.restore();
    return fhNew;
}

}  // namespace

extern "C" {

int __libc_Back_ioFileControlStandard(__LIBC_PFILEHANDLE pFH, int fh, int iRequest, int iArg, int *prc)
{
    *prc = 0;
    switch (iRequest) {
    case F_GETFD: {
        ULONG fMode;
        // The OS/2 state decides, since it can be changed without the table knowing. A record that
        // disagrees is brought into line before the answer is given.
        if (APIRET rc = SafeDosQueryFHState(HFILE(fh), &fMode))
            return int(rc);
        unsigned fFlags = pFH->fFlags;
        bool fNoInherit = fMode & OPEN_FLAGS_NOINHERIT;
        if (fNoInherit != bool(fFlags & __LIBC_FH_CLOEXEC)) {
            fFlags = fNoInherit ? fFlags | __LIBC_FH_NOINHERIT_BOTH : fFlags & ~__LIBC_FH_NOINHERIT_BOTH;
            __atomic_store_n(&pFH->fFlags, fFlags, __ATOMIC_RELEASE);
        }
        *prc = int(fFlags >> 28);
        return 0;
    }
    case F_SETFD: {
        // Clears the descriptor flags, the top four bits that F_GETFD returns, and the no-inherit
        // bit outside them. Bits of iArg other than FD_CLOEXEC are ignored.
        unsigned fFlags = pFH->fFlags & 0x0fffffff & ~__LIBC_FH_NOINHERIT;
        if (iArg & FD_CLOEXEC)
            fFlags |= __LIBC_FH_NOINHERIT_BOTH;
        return __libc_FHSetFlags(pFH, fh, fFlags);
    }
    case F_GETFL:
        *prc = int(pFH->fFlags & kfGetFL);
        return 0;
    case F_SETFL:
        return __libc_FHSetFlags(pFH, fh, (pFH->fFlags & ~kfSetFL) | (unsigned(iArg) & kfSetFL));
    case F_GETLK:
    case F_SETLK:
    case F_SETLKW:
        // The pointer travels as an int through the whole call chain, which relies on both being
        // 32 bits wide.
        return fcntlLocking(fh, iRequest, reinterpret_cast<struct flock *>(iArg));
    default:
        return -EINVAL;
    }
}

int __libc_Back_ioFileControl(int fh, int iRequest, int iArg, int *prc)
{
    *prc = 0;
    Use use(fh);
    int rc = use.rc;
    if (!rc) {
        if (use->pOps)
            rc = use->pOps->pfnFileControl ? use->pOps->pfnFileControl(use.pFH, fh, iRequest, iArg, prc) : -EINVAL;
        else
            rc = __libc_Back_ioFileControlStandard(use.pFH, fh, iRequest, iArg, prc);
    }
    if (rc) {
        *prc = -1;
        // Handlers may return a positive OS/2 code; callers of this function see only negated
        // errno values.
        return negErrno(rc);
    }
    return 0;
}

int _std_fcntl(int fh, int iRequest, ...)
{
    va_list args;
    va_start(args, iRequest);
    int iArg = 0;
    // The third argument is read only for requests that have one, as fetching an argument that was
    // not passed is undefined.
    switch (iRequest) {
    case F_DUPFD:
        iArg = va_arg(args, int);
        va_end(args);
        return dupAtLeast(fh, iArg);
    case F_GETFD:
    case F_GETFL:
        break;
    case F_SETFD:
    case F_SETFL:
    case F_GETLK:
    case F_SETLK:
    case F_SETLKW:
        iArg = va_arg(args, int);
        break;
    default:
        va_end(args);
        return setErrno(EINVAL);
    }
    va_end(args);
    int iResult;
    int rc = __libc_Back_ioFileControl(fh, iRequest, iArg, &iResult);
    return rc ? setErrno(-rc) : iResult;
}

int _std_flock(int fh, int fOperation)
{
    struct flock fl = {};
    fl.l_whence = SEEK_SET;
    // The mask leaves out the non-blocking bit 4, which is tested below: 5 gives a shared lock
    // that does not wait. Mixed operations such as 3 are refused. Start and length stay 0, so the
    // whole file is covered.
    switch (fOperation & 0x0b) {
    case 1: fl.l_type = F_RDLCK; break;
    case 2: fl.l_type = F_WRLCK; break;
    case 8: fl.l_type = F_UNLCK; break;
    default: return setErrno(EINVAL);
    }
    int iRequest = fl.l_type == F_UNLCK || (fOperation & 4) ? F_SETLK : F_SETLKW;
    return _std_fcntl(fh, iRequest, &fl) == -1 ? -1 : 0;
}

int _std_lockf(int fh, int iCmd, off_t cbLen)
{
    struct flock fl = {};
    // The range begins at the current file position. A cbLen of 0 reaches to the end of the file,
    // and a negative one is refused by fcntlLocking.
    fl.l_whence = SEEK_CUR;
    fl.l_len = cbLen;
    int iRequest;
    switch (iCmd) {
    case F_ULOCK: fl.l_type = F_UNLCK; iRequest = F_SETLK; break;
    case F_LOCK:  fl.l_type = F_WRLCK; iRequest = F_SETLKW; break;
    case F_TLOCK: fl.l_type = F_WRLCK; iRequest = F_SETLK; break;
    case F_TEST:  fl.l_type = F_WRLCK; iRequest = F_GETLK; break;
    default:      return setErrno(EINVAL);
    }
    return _std_fcntl(fh, iRequest, &fl) == -1 ? -1 : 0;
}

}  // extern "C"
