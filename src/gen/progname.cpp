// getprogname and setprogname: the program's name for messages, the last
// component of the name it was started by (extension kept).
#include "diag.h"
#include <string.h>

extern "C" {
constinit char *__progname = nullptr;
}

namespace {

// The part after the last '\', '/' or ':'.
const char *lastComponent(const char *psz)
{
    const char *pszName = psz;
    for (; *psz; psz++)
        if (*psz == '\\' || *psz == '/' || *psz == ':')
            pszName = psz + 1;
    return pszName;
}

}  // namespace

extern "C" {

const char *_getprogname(void)
{
    if (__progname)
        return __progname;
    PPIB pPib = __libc_GpFIBPIB;
    if (!pPib) {
        PTIB pTib;
        DosGetInfoBlocks(&pTib, &pPib);
    }
    // The first string of the command line is the name as OS/2 recorded it.
    __progname = strdup(lastComponent(pPib->pib_pchcmd));
    return __progname;
}

void setprogname(const char *pszName)
{
    if (pszName)
        __progname = const_cast<char *>(lastComponent(pszName));
}

}  // extern "C"
