// Reading and writing OS/2 handles.
#include "file_pos.h"
#include "handle.h"
#include "strict.h"
#include "system.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace layer;

namespace {

APIRET hostError(HFILE hFile, int err, bool fRead)
{
    switch (err) {
    // An open handle the host refuses is not open for that direction.
    case EBADF:      return handleFd(hFile) >= 0 ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE;
    case EPIPE:      return ERROR_BROKEN_PIPE;
    case ENOSPC:     return ERROR_DISK_FULL;
    case EFAULT:     return ERROR_INVALID_ADDRESS;
    case EACCES:     return ERROR_ACCESS_DENIED;
    case EINTR:      return ERROR_INTERRUPT;
    case ENOTCONN:   return ERROR_PIPE_NOT_CONNECTED;
    case ECONNRESET: return fRead ? ERROR_PIPE_NOT_CONNECTED : ERROR_BROKEN_PIPE;
    case EAGAIN:     return ERROR_NO_DATA;
    default:         return ERROR_GEN_FAILURE;
    }
}

// Character devices take their buffers through 16-bit code on OS/2.
bool strictDeviceBuffer(HFILE hFile, const void *pv)
{
    struct stat64 st;
    return strictHigh(pv) && fstat64(int(hFile), &st) == 0 && S_ISCHR(st.st_mode);
}

// The end of a socket's data: a named pipe whose other end is gone.
bool brokenPipeEnd(HFILE hFile)
{
    struct stat64 st;
    return fstat64(int(hFile), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The host's random devices (major 1, minors 8 and 9) give every byte
// asked for, as a random device of OS/2 does; the host's may stop short
// when a signal comes in during a long read.
bool isRandomDevice(HFILE hFile)
{
    struct stat64 st;
    return fstat64(int(hFile), &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == 1
        && (minor(st.st_rdev) == 8 || minor(st.st_rdev) == 9);
}

APIRET readAll(HFILE hFile, PVOID pBuffer, ULONG cbRead, ULONG cbDone, PULONG pcbActual)
{
    while (cbDone < cbRead) {
        ssize_t cb = read(int(hFile), static_cast<char *>(pBuffer) + cbDone, cbRead - cbDone);
        if (cb > 0)
            cbDone += ULONG(cb);
        else if (cb < 0 && errno == EINTR && takePoke())
            break;
        else if (cb == 0 || errno != EINTR)
            break;
    }
    *pcbActual = cbDone;
    return NO_ERROR;
}

// The test knob trace.write: each write's handle and byte count, a line
// appended to a host file, so that tests see how a caller split its data.
void traceWrite(HFILE hFile, ULONG cb)
{
    const char *pszPath = knobs().szTraceWrite;
    if (!*pszPath)
        return;
    int fd = open(pszPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    char sz[32];
    int cch = snprintf(sz, sizeof(sz), "%lu %lu\n", (unsigned long)hFile, (unsigned long)cb);
    ssize_t cbIgnored = write(fd, sz, size_t(cch));
    (void)cbIgnored;
    close(fd);
}

// The test knob: the services change the x87 control word, as OS/2's may.
void fpuKnob()
{
    if (uint16_t fCw = uint16_t(knobs().uFpuControl))
        __asm__ __volatile__("fldcw %0" : : "m"(fCw));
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
    fpuKnob();
    if (knobs().uShortWrite && cbWrite > knobs().uShortWrite)
        cbWrite = knobs().uShortWrite;
    if (handleKind(hFile) >= kHandlePipeClient)
        return npipeWrite(hFile, pBuffer, cbWrite, pcbActual);
    // A poke (DosKillThread) ends a blocking transfer with ERROR_INTERRUPT;
    // a host signal of anything else just restarts it.
    FilePos pos(hFile);
    for (;;) {
        ssize_t cb = pos.write(pBuffer, cbWrite);
        if (cb >= 0) {
            *pcbActual = ULONG(cb);
            traceWrite(hFile, ULONG(cb));
            return NO_ERROR;
        }
        if (errno == EAGAIN)
            return NO_ERROR;                // nothing fits into a pipe that does not wait
        if (errno != EINTR)
            return hostError(hFile, errno, false);
        if (takePoke())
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
    fpuKnob();
    if (knobs().fInterruptRead && knobSet("interrupt.read", "0"))
        return ERROR_INTERRUPT;
    if (handleKind(hFile) >= kHandlePipeClient)
        return npipeRead(hFile, pBuffer, cbRead, pcbActual);
    // (a kept position is a regular file's: neither a socket nor a device)
    FilePos pos(hFile);
    for (;;) {
        ssize_t cb = pos.read(pBuffer, cbRead);
        if (cb == 0 && cbRead && !pos.kept() && brokenPipeEnd(hFile))
            return ERROR_PIPE_NOT_CONNECTED;
        if (cb > 0 && ULONG(cb) < cbRead && !pos.kept() && isRandomDevice(hFile))
            return readAll(hFile, pBuffer, cbRead, ULONG(cb), pcbActual);
        if (cb >= 0) {
            *pcbActual = ULONG(cb);
            return NO_ERROR;
        }
        if (errno != EINTR)
            return hostError(hFile, errno, true);
        if (takePoke())
            return ERROR_INTERRUPT;
    }
}

// Writes every file buffer to disk; the system keeps running (a shutdown
// of the whole system is not the layer's to make).
APIRET APIENTRY DosShutdown(ULONG ulReserved)
{
    if (ulReserved == 0)
        return ERROR_NOT_SUPPORTED;
    if (ulReserved != 1)
        return ERROR_INVALID_PARAMETER;
    sync();
    return NO_ERROR;
}

}  // extern "C"
