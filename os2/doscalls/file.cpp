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
    case ESPIPE:     return ERROR_SEEK_ON_DEVICE;   // a transfer at an offset only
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

// The test knob: a read fails once as if interrupted.
bool interruptKnob()
{
    return knobs().fInterruptRead && knobSet("interrupt.read", "0");
}

// A transfer until it is not interrupted by a host signal; a poke
// (DosKillThread) ends it with ERROR_INTERRUPT.  fnDone takes the count.
template <typename Transfer, typename Done>
APIRET untilDone(HFILE hFile, bool fRead, Transfer fnTransfer, Done fnDone)
{
    for (;;) {
        ssize_t cb = fnTransfer();
        if (cb >= 0)
            return fnDone(cb);
        if (!fRead && errno == EAGAIN)
            return NO_ERROR;                // nothing fits into a pipe that does not wait
        if (errno != EINTR)
            return hostError(hFile, errno, fRead);
        if (takePoke())
            return ERROR_INTERRUPT;
    }
}

// The checks of a transfer at an offset.  A handle without a position gets
// ERROR_SEEK_ON_DEVICE here, one the host transfers only at its position
// (a pipe, a socket) from the host's refusal.
APIRET checkAt(HFILE hFile, LONGLONG ibAt, PULONG pcbActual)
{
    if (!pcbActual)
        return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    if (int(hFile) < 0 || int(hFile) >= kLayerFdBase)
        return ERROR_INVALID_HANDLE;
    if (!openedFile(hFile) && (handleKind(hFile) != kHandlePlain || hasNoPosition(hFile)))
        return ERROR_SEEK_ON_DEVICE;
    return ibAt < 0 ? ERROR_NEGATIVE_SEEK : NO_ERROR;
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
    FilePos pos(hFile);
    return untilDone(hFile, false, [&] { return pos.write(pBuffer, cbWrite); }, [&](ssize_t cb) -> APIRET {
        *pcbActual = ULONG(cb);
        traceWrite(hFile, ULONG(cb));
        return NO_ERROR;
    });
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
    if (interruptKnob())
        return ERROR_INTERRUPT;
    if (handleKind(hFile) >= kHandlePipeClient)
        return npipeRead(hFile, pBuffer, cbRead, pcbActual);
    // (a kept position is a regular file's: neither a socket nor a device)
    FilePos pos(hFile);
    return untilDone(hFile, true, [&] { return pos.read(pBuffer, cbRead); }, [&](ssize_t cb) -> APIRET {
        if (cb == 0 && cbRead && !pos.kept() && brokenPipeEnd(hFile))
            return ERROR_PIPE_NOT_CONNECTED;
        if (cb > 0 && ULONG(cb) < cbRead && !pos.kept() && isRandomDevice(hFile))
            return readAll(hFile, pBuffer, cbRead, ULONG(cb), pcbActual);
        *pcbActual = ULONG(cb);
        return NO_ERROR;
    });
}

// A transfer at an offset needs no position, so it takes no position's
// lock: one host call, and the handle's position stays where it is.
APIRET APIENTRY __os2_read_at(HFILE hFile, PVOID pBuffer, ULONG cbRead, LONGLONG ibAt, PULONG pcbActual)
{
    if (APIRET rc = checkAt(hFile, ibAt, pcbActual))
        return rc;
    fpuKnob();
    if (interruptKnob())
        return ERROR_INTERRUPT;
    int fd = int(hFile);
    return untilDone(hFile, true, [&] { return hostReadAt(fd, pBuffer, cbRead, ibAt); }, [&](ssize_t cb) -> APIRET {
        *pcbActual = ULONG(cb);
        return NO_ERROR;
    });
}

APIRET APIENTRY __os2_write_at(HFILE hFile, PVOID pBuffer, ULONG cbWrite, LONGLONG ibAt, PULONG pcbActual)
{
    if (APIRET rc = checkAt(hFile, ibAt, pcbActual))
        return rc;
    fpuKnob();
    if (knobs().uShortWrite && cbWrite > knobs().uShortWrite)
        cbWrite = knobs().uShortWrite;
    int fd = int(hFile);
    return untilDone(hFile, false, [&] { return hostWriteAt(fd, pBuffer, cbWrite, ibAt); }, [&](ssize_t cb) -> APIRET {
        *pcbActual = ULONG(cb);
        traceWrite(hFile, ULONG(cb));
        return NO_ERROR;
    });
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
