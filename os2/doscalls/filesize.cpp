// File sizes: DosSetFileSize and DosSetFileSizeL.
//
// The host zero-fills the space a file grows by.  A drive whose file system
// does not (RAMFS) shows what was there before; the layer writes a fill
// pattern into it, so that a caller that forgets to clear grown space
// sees the fault.  The file pointer stays where it was.
#include "fs.h"
#include "handle.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace layer {

namespace {

constexpr unsigned char kbFill = 0xcc;
constexpr size_t kcbFillChunk = 65536;

// Does the drive of the file read grown space as zeros?
bool growthZeroed(HFILE hFile)
{
    fs::Drive drv;
    return !fs::handleDrive(hFile, drv) || drv.fZeroFill;
}

APIRET fillGrowth(int fd, int64_t offFrom, int64_t offTo)
{
    static unsigned char s_abFill[kcbFillChunk];
    if (!s_abFill[0])
        memset(s_abFill, kbFill, sizeof(s_abFill));
    for (int64_t off = offFrom; off < offTo;) {
        size_t cb = offTo - off < int64_t(sizeof(s_abFill)) ? size_t(offTo - off) : sizeof(s_abFill);
        ssize_t cbDone = pwrite64(fd, s_abFill, cb, off);
        if (cbDone < 0 && errno == EINTR)
            continue;
        if (cbDone <= 0)
            return ERROR_DISK_FULL;
        off += cbDone;
    }
    return NO_ERROR;
}

APIRET setSize(HFILE hFile, int64_t cbSize)
{
    int fd = handleFd(hFile);
    struct stat64 st;
    if (fd < 0 || fstat64(fd, &st) != 0)
        return ERROR_INVALID_HANDLE;
    if (!S_ISREG(st.st_mode))
        return ERROR_INVALID_HANDLE;        // devices and pipes have no size
    if ((fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY)
        return ERROR_ACCESS_DENIED;
    return fs::hostSetSize(fd, st.st_size, cbSize, growthZeroed(hFile));
}

}  // namespace

APIRET fs::hostSetSize(int fd, int64_t cbOld, int64_t cbSize, bool fZeroed)
{
    int rc;
    do
        rc = ftruncate64(fd, cbSize);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return errno == EFBIG || errno == ENOSPC ? ERROR_DISK_FULL
             : errno == EINVAL                   ? ERROR_INVALID_PARAMETER
             : errno == EPERM || errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_GEN_FAILURE;
    if (cbSize > cbOld && !fZeroed)
        if (APIRET rcFill = fillGrowth(fd, cbOld, cbSize)) {
            ftruncate64(fd, cbOld);
            return rcFill;
        }
    return NO_ERROR;
}

}  // namespace layer

using namespace layer;

extern "C" {

APIRET APIENTRY DosSetFileSize(HFILE hFile, ULONG cbSize)
{
    // Sizes of the 32-bit call end below 2 GB.
    if (cbSize > 0x7fffffffUL)
        return ERROR_INVALID_PARAMETER;
    return setSize(hFile, int64_t(cbSize));
}

APIRET APIENTRY DosSetFileSizeL(HFILE hFile, LONGLONG cbSize)
{
    if (cbSize < 0)
        return ERROR_INVALID_PARAMETER;
    return setSize(hFile, cbSize);
}

}  // extern "C"
