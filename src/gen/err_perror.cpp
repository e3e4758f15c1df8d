// perror: "prefix: " (when given), the message for errno and a newline on
// standard error; errno is left as it was.
#include "diag.h"
#include <errno.h>

extern "C" void _std_perror(const char *pszPrefix)
{
    const int iErr = errno;
    if (pszPrefix && *pszPrefix)
        _std_fprintf(__stderrp, "%s: ", pszPrefix);
    if (iErr >= 0 && iErr < _std_sys_nerr)
        _std_fprintf(__stderrp, "%s\n", _std_sys_errlist[iErr]);
    else
        _std_fprintf(__stderrp, "Unknown error %d\n", iErr);
    errno = iErr;
}
