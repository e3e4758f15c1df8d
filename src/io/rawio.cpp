// The raw descriptor transfers: a kind's own operation, or DosRead and
// DosWrite on the OS/2 handle.  Character devices take their buffers
// through 16-bit code on OS/2, so buffers above 512 MB go through low
// memory for them; the services may change the x87 control word, which
// the caller gets back as it was.
#include "desc.h"

#include <string.h>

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

int mapError(__LIBC_PFILEHANDLE pFH, APIRET rc, unsigned fAccessDenied)
{
    int iErr = int(__libc_native2errno(rc));
    if (iErr == EACCES && (pFH->fFlags & __LIBC_FH_ACCMODE) == fAccessDenied)
        iErr = EBADF;
    return -iErr;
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
    ULONG cbRead = 0;
    APIRET rc;
    ULONG cbAsk = ULONG(clampCount(cb));
    if (kind(pFH) == __LIBC_FH_TYPE_DEV && isHigh(pv) && cbAsk) {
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
    if (rc == NO_ERROR)
        return int(cbRead);
    if (rc == ERROR_PIPE_NOT_CONNECTED)
        return 0;
    return mapError(pFH, rc, __LIBC_FH_WRONLY);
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
    ULONG cbWritten = 0;
    APIRET rc;
    ULONG cbAsk = ULONG(clampCount(cb));
    if (kind(pFH) == __LIBC_FH_TYPE_DEV && isHigh(pv) && cbAsk) {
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
    if (rc == NO_ERROR)
        return int(cbWritten);
    return mapError(pFH, rc, __LIBC_FH_RDONLY);
}

}  // namespace fh

using namespace fh;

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

}  // extern "C"
