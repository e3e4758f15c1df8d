// The raw descriptor transfers: a kind's own operation, or DosRead and
// DosWrite on the OS/2 handle.  Character devices take their buffers
// through 16-bit code on OS/2, so buffers above 512 MB go through low
// memory for them; the services may change the x87 control word, which
// the caller gets back as it was.  Transfers at an offset: a binary
// file's by one call at the offset, others' by seeking there and back.
#include "desc.h"

#include <string.h>
#include <sys/types.h>
#include <unistd.h>

namespace fh {

namespace {

constexpr unsigned long kLine512MB = 0x20000000;
constexpr unsigned kcbStackCopy = 256;

bool isHigh(const void *pv)
{
    return reinterpret_cast<unsigned long>(pv) >= kLine512MB;
}

unsigned short controlWord()
{
    unsigned short cw;
    // Ordered against the service's call by the clobber.
    __asm__ __volatile__("fnstcw %0" : "=m"(cw) : : "memory");
    return cw;
}

// The x87 control word of the caller, loaded again when a service changed it.
class KeepControlWord {
public:
    KeepControlWord() : m_cw(controlWord()) {}
    ~KeepControlWord()
    {
        if (controlWord() != m_cw)
            __asm__ __volatile__("fldcw %0" : : "m"(m_cw) : "memory");
    }

private:
    unsigned short m_cw;
};

int clampCount(__SIZE_TYPE__ cb)
{
    return cb > 0x7fffffff ? 0x7fffffff : int(cb);
}

// fFlags: the record's flags.
int mapError(unsigned fFlags, APIRET rc, unsigned fAccessDenied)
{
    int iErr = int(__libc_native2errno(rc));
    if (iErr == EACCES && (fFlags & __LIBC_FH_ACCMODE) == fAccessDenied)
        iErr = EBADF;
    return -iErr;
}

int readResult(unsigned fFlags, APIRET rc, ULONG cbRead)
{
    if (rc == NO_ERROR)
        return int(cbRead);
    if (rc == ERROR_PIPE_NOT_CONNECTED)
        return 0;
    return mapError(fFlags, rc, __LIBC_FH_WRONLY);
}

int writeResult(unsigned fFlags, APIRET rc, ULONG cbWritten)
{
    if (rc == NO_ERROR)
        return int(cbWritten);
    return mapError(fFlags, rc, __LIBC_FH_RDONLY);
}

}  // namespace

int rawRead(__LIBC_PFILEHANDLE pFH, int fh, void *pv, __SIZE_TYPE__ cb)
{
    if (pFH->pOps) {
        if (!pFH->pOps->pfnRead)
            return -EOPNOTSUPP;
        __SIZE_TYPE__ cbRead = 0;
        int rc = pFH->pOps->pfnRead(pFH, fh, pv, cb, &cbRead);
        return rc ? negErrno(rc) : clampCount(cbRead);
    }
    return handleRead(pFH->fFlags, fh, pv, cb);
}

int handleRead(unsigned fFlags, int fh, void *pv, __SIZE_TYPE__ cb)
{
    ULONG cbRead = 0;
    APIRET rc;
    ULONG cbAsk = ULONG(clampCount(cb));
    if ((fFlags & __LIBC_FH_TYPEMASK) == __LIBC_FH_TYPE_DEV && isHigh(pv) && cbAsk) {
        void *pvLow = _lmalloc(cbAsk);
        if (!pvLow)
            return -ENOMEM;
        memcpy(pvLow, pv, cbAsk);
        {
            KeepControlWord cw;
            rc = DosRead(HFILE(fh), pvLow, cbAsk, &cbRead);
        }
        memcpy(pv, pvLow, cbAsk);
        _std_free(pvLow);
    } else {
        KeepControlWord cw;
        rc = DosRead(HFILE(fh), pv, cbAsk, &cbRead);
    }
    return readResult(fFlags, rc, cbRead);
}

int rawWrite(__LIBC_PFILEHANDLE pFH, int fh, const void *pv, __SIZE_TYPE__ cb)
{
    if (pFH->pOps) {
        if (!pFH->pOps->pfnWrite)
            return -EOPNOTSUPP;
        __SIZE_TYPE__ cbWritten = 0;
        int rc = pFH->pOps->pfnWrite(pFH, fh, pv, cb, &cbWritten);
        return rc ? negErrno(rc) : clampCount(cbWritten);
    }
    return handleWrite(pFH->fFlags, fh, pv, cb);
}

int handleWrite(unsigned fFlags, int fh, const void *pv, __SIZE_TYPE__ cb)
{
    ULONG cbWritten = 0;
    APIRET rc;
    ULONG cbAsk = ULONG(clampCount(cb));
    if ((fFlags & __LIBC_FH_TYPEMASK) == __LIBC_FH_TYPE_DEV && isHigh(pv) && cbAsk) {
        alignas(16) unsigned char abStack[kcbStackCopy];
        void *pvLow = cbAsk <= kcbStackCopy ? abStack : _lmalloc(cbAsk);
        if (!pvLow)
            return -ENOMEM;
        memcpy(pvLow, pv, cbAsk);
        {
            KeepControlWord cw;
            rc = DosWrite(HFILE(fh), pvLow, cbAsk, &cbWritten);
        }
        if (pvLow != abStack)
            _std_free(pvLow);
    } else {
        KeepControlWord cw;
        rc = DosWrite(HFILE(fh), const_cast<void *>(pv), cbAsk, &cbWritten);
    }
    return writeResult(fFlags, rc, cbWritten);
}

}  // namespace fh

namespace {

using namespace fh;

// A transfer's result when the handle has no position: nothing was moved.
constexpr int kNoPosition = -0x7fffffff - 1;

// The transfers at an offset of a plain handle, its position left alone;
// fFlags: its record's flags.  Inlined: each call level between the caller
// and the host call costs, the more so after the host call, which leaves
// the return predictions empty.
[[gnu::always_inline]] inline int rawReadAt(unsigned fFlags, int fh, void *pv, __SIZE_TYPE__ cb, long long off)
{
    ULONG cbRead = 0;
    APIRET rc;
    {
        KeepControlWord cw;
        rc = __os2_read_at(HFILE(fh), pv, ULONG(clampCount(cb)), off, &cbRead);
    }
    return rc == ERROR_SEEK_ON_DEVICE ? kNoPosition : readResult(fFlags, rc, cbRead);
}

[[gnu::always_inline]] inline int rawWriteAt(unsigned fFlags, int fh, const void *pv, __SIZE_TYPE__ cb, long long off)
{
    ULONG cbWritten = 0;
    APIRET rc;
    {
        KeepControlWord cw;
        rc = __os2_write_at(HFILE(fh), const_cast<void *>(pv), ULONG(clampCount(cb)), off, &cbWritten);
    }
    return rc == ERROR_SEEK_ON_DEVICE ? kNoPosition : writeResult(fFlags, rc, cbWritten);
}

// Seeks to off, transfers and seeks back; a failure keeps the errno of
// the step that failed.
template <typename Transfer>
ssize_t atOffset(int fh, off_t off, Transfer transfer)
{
    off_t offOld = lseek(fh, 0, SEEK_CUR);
    if (offOld < 0 || lseek(fh, off, SEEK_SET) < 0)
        return -1;
    ssize_t cb = transfer();
    if (cb < 0) {
        int iErr = *_errno();
        lseek(fh, offOld, SEEK_SET);
        return setErrno(iErr);
    }
    if (lseek(fh, offOld, SEEK_SET) < 0) {
        int iErr = *_errno();
        lseek(fh, offOld, SEEK_SET);
        return setErrno(iErr);
    }
    return cb;
}

// A transfer at off of the plain handle is what seeking there, reading or
// writing and seeking back make of it when the descriptor is a binary file
// with no byte held back (a seek would drop it and step back) and none of
// the flags fNot (a write's append mode writes at the end; a read clears
// the flag of translated data); offsets past 2 GB - 1, refusals and
// records not yet made are left to the seeks.
bool direct(int fh, off_t off, unsigned fNot, unsigned *pfFlags)
{
    return off >= 0 && off <= 0x7fffffff && plainRecord(fh, __LIBC_FH_TEXT | __LIBC_FH_CTRLZ | fNot, pfFlags)
        && (*pfFlags & __LIBC_FH_TYPEMASK) == __LIBC_FH_TYPE_FILE;
}

}  // namespace

extern "C" {

int __read(int fh, void *pvBuf, unsigned cbRead)
{
    if (!pvBuf && cbRead)
        return setErrno(EFAULT);
    Use use(fh);
    if (use.rc)
        return setErrno(-use.rc);
    return frontEnd(rawRead(use.pFH, fh, pvBuf, cbRead));
}

int __write(int fh, const void *pvBuf, unsigned cbWrite)
{
    if (!pvBuf && cbWrite)
        return setErrno(EFAULT);
    Use use(fh);
    if (use.rc)
        return setErrno(-use.rc);
    return frontEnd(rawWrite(use.pFH, fh, pvBuf, cbWrite));
}

ssize_t _std_pread(int fh, void *pvBuf, size_t cb, off_t off)
{
    unsigned fFlags;
    if ((pvBuf || !cb) && direct(fh, off, __LIBC_FH_TRANSLATED, &fFlags)) {
        int cbDone = rawReadAt(fFlags, fh, pvBuf, cb, off);
        if (cbDone != kNoPosition)
            return frontEnd(cbDone);
    }
    return atOffset(fh, off, [&] { return read(fh, pvBuf, cb); });
}

ssize_t _std_pwrite(int fh, const void *pvBuf, size_t cb, off_t off)
{
    unsigned fFlags;
    if ((pvBuf || !cb) && direct(fh, off, __LIBC_FH_APPEND, &fFlags)) {
        if (!cb)
            return 0;
        int cbDone = rawWriteAt(fFlags, fh, pvBuf, cb, off);
        if (cbDone != kNoPosition)
            return writeOutcome(fFlags, static_cast<const unsigned char *>(pvBuf), cbDone);
    }
    return atOffset(fh, off, [&] { return write(fh, pvBuf, cb); });
}

}  // extern "C"
