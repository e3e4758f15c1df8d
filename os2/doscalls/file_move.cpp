// Moving, copying and deleting files by name.
#include "system.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace layer;

namespace {

APIRET nameError(int err)
{
    switch (err) {
    case ENOENT:       return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:    return ERROR_ACCESS_DENIED;
    case EXDEV:        return ERROR_NOT_SAME_DEVICE;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:       return ERROR_DISK_FULL;
    case EROFS:        return ERROR_WRITE_PROTECT;
    default:           return ERROR_GEN_FAILURE;
    }
}

// Both names mapped to host paths; an OS/2 error when either cannot be.
APIRET mapTwo(PCSZ psz1, char *pszHost1, PCSZ psz2, char *pszHost2, size_t cb)
{
    if (!psz1 || !psz2)
        return ERROR_INVALID_PARAMETER;
    if (!hostPath(psz1, pszHost1, cb) || !hostPath(psz2, pszHost2, cb))
        return ERROR_PATH_NOT_FOUND;
    return NO_ERROR;
}

// Closes a descriptor when the scope ends.
struct Fd {
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
};

}  // namespace

extern "C" {

APIRET APIENTRY DosMove(PCSZ pszOld, PCSZ pszNew)
{
    char szOld[1024], szNew[1024];
    if (APIRET rc = mapTwo(pszOld, szOld, pszNew, szNew, sizeof(szOld)))
        return rc;
    struct stat st;
    if (lstat(szOld, &st))
        return nameError(errno);
    // OS/2 never replaces an existing target.
    if (!lstat(szNew, &st))
        return ERROR_ACCESS_DENIED;
    if (rename(szOld, szNew))
        return nameError(errno);
    return NO_ERROR;
}

APIRET APIENTRY DosCopy(PCSZ pszSource, PCSZ pszTarget, ULONG ulOption)
{
    char szSrc[1024], szDst[1024];
    if (ulOption & ~ULONG(DCPY_EXISTING))
        return ERROR_INVALID_PARAMETER;
    if (APIRET rc = mapTwo(pszSource, szSrc, pszTarget, szDst, sizeof(szSrc)))
        return rc;
    Fd src{open(szSrc, O_RDONLY | O_CLOEXEC)};
    if (src.fd < 0)
        return nameError(errno);
    struct stat st;
    if (fstat(src.fd, &st))
        return nameError(errno);
    if (S_ISDIR(st.st_mode))
        return ERROR_ACCESS_DENIED;
    int fFlags = O_WRONLY | O_CREAT | O_CLOEXEC | ((ulOption & DCPY_EXISTING) ? O_TRUNC : O_EXCL);
    Fd dst{open(szDst, fFlags, st.st_mode & 0777)};
    if (dst.fd < 0)
        return nameError(errno);
    char ach[16384];
    for (;;) {
        ssize_t cb = read(src.fd, ach, sizeof(ach));
        if (cb < 0 && errno == EINTR)
            continue;
        if (cb < 0)
            return ERROR_READ_FAULT;
        if (cb == 0)
            break;
        for (ssize_t off = 0; off < cb;) {
            ssize_t cbDone = write(dst.fd, ach + off, size_t(cb - off));
            if (cbDone < 0 && errno == EINTR)
                continue;
            if (cbDone <= 0)
                return errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
            off += cbDone;
        }
    }
    return NO_ERROR;
}

APIRET APIENTRY DosDelete(PCSZ pszFile)
{
    char szHost[1024];
    if (!pszFile)
        return ERROR_INVALID_PARAMETER;
    if (!hostPath(pszFile, szHost, sizeof(szHost)))
        return ERROR_PATH_NOT_FOUND;
    struct stat st;
    if (lstat(szHost, &st))
        return nameError(errno);
    if (S_ISDIR(st.st_mode))
        return ERROR_ACCESS_DENIED;
    if (unlink(szHost))
        return nameError(errno);
    return NO_ERROR;
}

}  // extern "C"
