// strerror, strerror_r and strsignal.
#include <errno.h>
#include "str.h"
#include "thread.h"

namespace {

// pszPrefix followed by i in decimal, into pszBuf (big enough for both).
char *withNumber(char *pszBuf, const char *pszPrefix, long i)
{
    size_t cch = _std_strlen(pszPrefix);
    _std_memcpy(pszBuf, pszPrefix, cch);
    _std_ltoa(i, pszBuf + cch, 10);
    return pszBuf;
}

constexpr char kszUnknownError[] = "Unknown error ";
constexpr char kszUnknownSignal[] = "Unknown signal: ";

// One buffer for every thread: strsignal is not reentrant for numbers
// without a name.
constinit char g_szSignalBuf[sizeof(kszUnknownSignal) + 11];

}  // namespace

extern "C" {

char *_std_strerror(int iErr)
{
    if (iErr >= 0 && iErr < _std_sys_nerr)
        return (char *)_std_sys_errlist[iErr];
    static_assert(sizeof(kszUnknownError) + 11 <= sizeof(__LIBC_THREAD::szStrErrorBuf));
    char *psz = withNumber(__libc_threadCurrent()->szStrErrorBuf, kszUnknownError, iErr);
    errno = EINVAL;
    return psz;
}

int _std_strerror_r(int iErr, char *pszBuf, size_t cbBuf)
{
    if (iErr < 0 || iErr >= _std_sys_nerr) {
        errno = EINVAL;
        return -1;
    }
    const char *pszMsg = _std_sys_errlist[iErr];
    size_t cchMsg = _std_strlen(pszMsg);
    if (cbBuf > cchMsg) {
        _std_memcpy(pszBuf, pszMsg, cchMsg + 1);
        return 0;
    }
    if (cbBuf) {
        _std_memcpy(pszBuf, pszMsg, cbBuf - 1);
        pszBuf[cbBuf - 1] = '\0';
    }
    errno = ERANGE;
    return -1;
}

char *strsignal(int iSig)
{
    if ((unsigned)iSig < (unsigned)sys_nsig)
        return (char *)sys_siglist[iSig];
    return withNumber(g_szSignalBuf, kszUnknownSignal, iSig);
}

}  // extern "C"
