// Anonymous pipes, and the named-pipe queries.  Named pipes are not made
// here yet: a pipe name names no pipe, and no handle is a named pipe.
#include "strict.h"
#include "system.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace layer;

extern "C" {

APIRET APIENTRY DosCreatePipe(PHFILE phfRead, PHFILE phfWrite, ULONG cb)
{
    if (strictHigh(phfRead, phfWrite))
        return ERROR_INVALID_ADDRESS;
    if (!phfRead || !phfWrite)
        return ERROR_INVALID_PARAMETER;
    int afd[2];
    if (pipe(afd) != 0)
        return ERROR_TOO_MANY_OPEN_FILES;
    if (afd[0] >= kLayerFdBase || afd[1] >= kLayerFdBase) {
        close(afd[0]);
        close(afd[1]);
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    // The host rounds the size up to whole pages; too large a size keeps its default.
    if (cb)
        fcntl(afd[1], F_SETPIPE_SZ, int(cb > 0x100000 ? 0x100000 : cb));
    *phfRead = HFILE(afd[0]);
    *phfWrite = HFILE(afd[1]);
    return NO_ERROR;
}

APIRET APIENTRY DosQueryNPHState(HFILE hpipe, PULONG pState)
{
    if (strictHigh(pState))
        return ERROR_INVALID_ADDRESS;
    if (!pState)
        return ERROR_INVALID_PARAMETER;
    struct stat64 st;
    if (int(hpipe) < 0 || int(hpipe) >= kLayerFdBase || fstat64(int(hpipe), &st) != 0)
        return ERROR_INVALID_HANDLE;
    return ERROR_BAD_PIPE;
}

APIRET APIENTRY DosWaitNPipe(PCSZ pszName, ULONG ulTimeout)
{
    (void)ulTimeout;
    if (strictHigh(pszName))
        return ERROR_INVALID_ADDRESS;
    if (!pszName)
        return ERROR_INVALID_PARAMETER;
    // Pipe names live below \PIPE\; anything else is no pipe name at all.
    if (strncasecmp(pszName, "\\PIPE\\", 6) != 0 && strncasecmp(pszName, "/PIPE/", 6) != 0)
        return ERROR_BAD_PIPE;
    if (!pszName[6])
        return ERROR_BAD_PIPE;
    return ERROR_FILE_NOT_FOUND;
}

}  // extern "C"
