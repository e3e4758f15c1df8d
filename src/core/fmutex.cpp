// Creating, opening and closing fast mutexes, and their failure report.
#include <sys/fmutex.h>
#include "thread.h"

namespace {

void writeStderr(const char *psz)
{
    // Counts the length itself and writes straight to handle 2, with no stdio buffering. The write
    // result is ignored.
    ULONG cch = 0, cbWritten;
    while (psz[cch])
        cch++;
    DosWrite(2, (PVOID)psz, cch, &cbWritten);
}

}  // namespace

extern "C" {

unsigned _fmutex_create2(_fmutex *sem, unsigned flags, const char *pszDesc)
{
    sem->hev = 0;
    sem->Owner = 0;
    sem->fs = _FMS_AVAILABLE;
    sem->flags = (unsigned char)flags;
    sem->padding[0] = 'f';
    sem->padding[1] = 'm';
    // Only the pointer is kept, so the text must outlive the mutex.
    sem->pszDesc = pszDesc;
    HEV hev = 0;
    APIRET rc = DosCreateEventSemEx(nullptr, &hev, (flags & _FMC_SHARED) ? DC_SEM_SHARED : 0, FALSE);
    // On failure hev stays 0 while fs is already available, so the slow request path can still
    // create the semaphore when there is contention.
    if (rc == NO_ERROR)
        sem->hev = hev;
    return rc;
}

unsigned _fmutex_create(_fmutex *sem, unsigned flags)
{
    return _fmutex_create2(sem, flags, nullptr);
}

unsigned _fmutex_open(_fmutex *sem)
{
    // With no name, the open goes by the handle passed in. The local copy keeps sem->hev
    // unchanged.
    HEV hev = sem->hev;
    return DosOpenEventSemEx(nullptr, &hev);
}

unsigned _fmutex_close(_fmutex *sem)
{
    // A mutex whose hev is 0, such as an unused dummy, yields ERROR_INVALID_HANDLE, which the
    // checked close turns into an abort.
    return DosCloseEventSemEx(sem->hev);
}

void _fmutex_dummy(_fmutex *sem)
{
    sem->hev = 0;
    sem->fs = _FMS_AVAILABLE;
    sem->flags = _FMC_DUMMY;
    sem->Owner = 0;
    sem->pszDesc = "dummy";
}

void _fmutex_abort(_fmutex *sem, const char *pszOp)
{
    writeStderr("\r\n_fmutex operation failed: ");
    // A null sem or description is skipped, leaving just the operation text.
    if (sem && sem->pszDesc) {
        writeStderr(sem->pszDesc);
        writeStderr(" ");
    }
    if (pszOp)
        writeStderr(pszOp);
    writeStderr("\r\n");
    _std_abort();
}

void _fmutex_checked_create(_fmutex *sem, unsigned flags)
{
    if (_fmutex_create(sem, flags) != 0)
        _fmutex_abort(nullptr, "checked create");
}

void _fmutex_checked_create2(_fmutex *sem, unsigned flags, const char *pszDesc)
{
    if (_fmutex_create2(sem, flags, pszDesc) != 0)
        _fmutex_abort(nullptr, "checked create2");
}

void _fmutex_checked_open(_fmutex *sem)
{
    // Passes sem, so the report includes its description, unlike the other checked calls.
    if (_fmutex_open(sem) != 0)
        _fmutex_abort(sem, "open");
}

void _fmutex_checked_close(_fmutex *sem)
{
    if (_fmutex_close(sem) != 0)
        _fmutex_abort(nullptr, "checked close");
}

}  // extern "C"
