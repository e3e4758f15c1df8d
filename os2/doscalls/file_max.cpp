// The process's handle limit.  Handles of programs are host descriptors
// below the layer's own range, so that is the most a process can have.
#include "system.h"

#include <fcntl.h>

extern "C" APIRET APIENTRY DosSetMaxFH(ULONG cFH)
{
    if (cFH > ULONG(layer::kLayerFdBase))
        return ERROR_NOT_ENOUGH_MEMORY;
    // The limit cannot drop below a handle that is open.
    for (int fd = layer::kLayerFdBase - 1; fd >= int(cFH); fd--)
        if (fcntl(fd, F_GETFD) != -1)
            return ERROR_INVALID_PARAMETER;
    return NO_ERROR;
}
