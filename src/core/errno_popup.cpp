// The process-wide pop-up setting of OS/2 for hard errors and exceptions.
#include "thread.h"

namespace {

// The last value DosError accepted: hard-error and exception pop-ups on.
constinit unsigned g_fErrorMode = FERR_ENABLEHARDERR | FERR_ENABLEEXCEPTION;

}  // namespace

extern "C" {

int __libc_OS2ErrorSet(unsigned fMode)
{
    APIRET rc = DosError(fMode);
    if (rc == NO_ERROR)
        g_fErrorMode = fMode;
    return (int)rc;
}

int __libc_OS2ErrorPush(unsigned *pfOld, unsigned fMode)
{
    *pfOld = g_fErrorMode;
    return __libc_OS2ErrorSet(fMode);
}

int __libc_OS2ErrorPop(unsigned fOld)
{
    return __libc_OS2ErrorSet(fOld);
}

}  // extern "C"
