// Reading and writing OS/2 handles.
#include "strict.h"
#include "system.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace layer;

namespace {

APIRET hostError(int err)
{
    switch (err) {
    case EBADF:  return ERROR_INVALID_HANDLE;
    case EPIPE:  return ERROR_BROKEN_PIPE;
    case ENOSPC: return ERROR_DISK_FULL;
    case EFAULT: return ERROR_INVALID_ADDRESS;
    case EACCES: return ERROR_ACCESS_DENIED;
    case EINTR:  return ERROR_INTERRUPT;
    default:     return ERROR_GEN_FAILURE;
    }
}

// A poke (DosKillThread) ends a blocking transfer with ERROR_INTERRUPT; a
// host signal of anything else just restarts it.
// Character devices take their buffers through 16-bit code on OS/2.
bool strictDeviceBuffer(HFILE hFile, const void *pv)
{
    struct stat64 st;
    return strictHigh(pv) && fstat64(int(hFile), &st) == 0 && S_ISCHR(st.st_mode);
}

bool interrupted()
{
    if (!haveSelf() || !self()->fPoked)
        return false;
    self()->fPoked = 0;
    return true;
}

}  // namespace

extern "C" {

APIRET APIENTRY DosWrite(HFILE hFile, PVOID pBuffer, ULONG cbWrite, PULONG pcbActual)
{
    if (!pcbActual)
        return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    if (int(hFile) < 0 || int(hFile) >= kLayerFdBase)
        return ERROR_INVALID_HANDLE;
    if (strictDeviceBuffer(hFile, pBuffer))
        return ERROR_INVALID_ADDRESS;
    if (knobs().uShortWrite && cbWrite > knobs().uShortWrite)
        cbWrite = knobs().uShortWrite;
    for (;;) {
        ssize_t cb = write(int(hFile), pBuffer, cbWrite);
        if (cb >= 0) {
            *pcbActual = ULONG(cb);
            return NO_ERROR;
        }
        if (errno != EINTR)
            return hostError(errno);
        procKillPoint();
        if (interrupted())
            return ERROR_INTERRUPT;
    }
}

APIRET APIENTRY DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual)
{
    if (!pcbActual)
        return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    if (int(hFile) < 0 || int(hFile) >= kLayerFdBase)
        return ERROR_INVALID_HANDLE;
    if (strictDeviceBuffer(hFile, pBuffer))
        return ERROR_INVALID_ADDRESS;
    if (knobs().fInterruptRead && knobSet("interrupt.read", "0"))
        return ERROR_INTERRUPT;
    for (;;) {
        ssize_t cb = read(int(hFile), pBuffer, cbRead);
        if (cb >= 0) {
            *pcbActual = ULONG(cb);
            return NO_ERROR;
        }
        if (errno != EINTR)
            return hostError(errno);
        procKillPoint();
        if (interrupted())
            return ERROR_INTERRUPT;
    }
}

}  // extern "C"
