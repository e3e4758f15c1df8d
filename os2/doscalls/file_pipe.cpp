// Anonymous pipes.
#include "handle.h"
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
    if (!handleFits(afd[0]) || !handleFits(afd[1])) {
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

}  // extern "C"
