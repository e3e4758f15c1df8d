// Moving, copying and deleting files by name.
//
// A move never replaces what exists at the target; only a change of case
// of the same name succeeds over "itself".  It stays on its drive, and a
// directory is not moved into itself, nor while it is (or holds) some
// process's current directory.  Files open anywhere are neither moved nor
// deleted; read-only files are not deleted.  A copy takes the source's
// EAs, attributes and last-write time along.
#include "fs.h"
#include "strict.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace layer;
using namespace layer::fs;

namespace {

// Closes a descriptor when the scope ends.
struct Fd {
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
};

bool sameFile(const struct statx &a, const struct statx &b)
{
    return a.stx_ino == b.stx_ino && devOf(a) == devOf(b);
}

// The source, which must exist, and the target of a move or copy.
APIRET resolveBoth(PCSZ pszFrom, Name &nFrom, PCSZ pszTo, Name &nTo)
{
    if (APIRET rc = resolve(pszFrom, nFrom))
        return rc;
    if (APIRET rc = resolve(pszTo, nTo))
        return rc;
    return nFrom.fExists ? NO_ERROR : notFound(nFrom);
}

// Renames without replacing anything (EEXIST when the target exists).
int renameNoReplace(const char *pszOld, const char *pszNew)
{
    if (renameat2(AT_FDCWD, pszOld, AT_FDCWD, pszNew, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A host file system without the flag: look, then rename.
    struct statx stx;
    if (hostStat(pszNew, stx) == 0)
        return EEXIST;
    return rename(pszOld, pszNew) == 0 ? 0 : errno;
}

// The last component of a name as given (behind its last separator).
const char *lastGiven(const char *psz)
{
    const char *pszLast = psz;
    for (const char *p = psz; *p; p++)
        if ((*p == '/' || *p == '\\' || *p == ':') && p[1] && p[1] != '/' && p[1] != '\\')
            pszLast = p + 1;
    return pszLast;
}

APIRET copyData(int fdFrom, int fdTo)
{
    char ach[16384];
    for (;;) {
        ssize_t cb = read(fdFrom, ach, sizeof(ach));
        if (cb < 0 && errno == EINTR)
            continue;
        if (cb < 0)
            return ERROR_READ_FAULT;
        if (cb == 0)
            return NO_ERROR;
        for (ssize_t off = 0; off < cb;) {
            ssize_t cbDone = write(fdTo, ach + off, size_t(cb - off));
            if (cbDone < 0 && errno == EINTR)
                continue;
            if (cbDone <= 0)
                return errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
            off += cbDone;
        }
    }
}

}  // namespace

namespace layer::fs {

APIRET fileDelete(PCSZ pszFile)
{
    Name n;
    if (APIRET rc = resolve(pszFile, n))
        return rc;
    if (!n.fExists)
        return notFound(n);
    if (isDir(n.stx) || !(n.stx.stx_mode & S_IWUSR))
        return ERROR_ACCESS_DENIED;
    if (shareIsOpen(n.stx))
        return ERROR_SHARING_VIOLATION;
    if (unlink(n.szHost) != 0)
        return errno == ENOENT ? ERROR_FILE_NOT_FOUND : hostError(errno);
    char szDir[kCbHost];
    hostDir(n, szDir, sizeof(szDir));
    dirChanged(szDir, nullptr, nullptr, n.szHost + n.offHostName);
    metaForget(n.stx);
    return NO_ERROR;
}

}  // namespace layer::fs

extern "C" {

APIRET APIENTRY DosMove(PCSZ pszOld, PCSZ pszNew)
{
    if (strictHigh(pszOld, pszNew))
        return ERROR_INVALID_ADDRESS;
    Name nOld, nNew;
    if (APIRET rc = resolveBoth(pszOld, nOld, pszNew, nNew))
        return rc;
    if (nOld.drv.iDrive != nNew.drv.iDrive)
        return ERROR_NOT_SAME_DEVICE;
    if (nOld.fRoot || nNew.fRoot)
        return ERROR_ACCESS_DENIED;
    char szOldDir[kCbHost], szNewDir[kCbHost];
    hostDir(nOld, szOldDir, sizeof(szOldDir));
    hostDir(nNew, szNewDir, sizeof(szNewDir));
    const char *pszOldName = nOld.szHost + nOld.offHostName, *pszNewName = nNew.szHost + nNew.offHostName;
    bool fSameDir = !strcmp(szOldDir, szNewDir);
    if (nNew.fExists) {
        // Only the same name in another case.
        if (!fSameDir || !sameFile(nOld.stx, nNew.stx) || strcasecmp(pszOldName, nNew.szOs2 + nNew.offName))
            return ERROR_ACCESS_DENIED;
        // The name as the caller gave it, not as it is stored.
        const char *pszGiven = lastGiven(pszNew);
        size_t cchGiven = strcspn(pszGiven, "/\\");
        if (nOld.drv.fShortNames || cchGiven != strlen(pszNewName) || !strncmp(pszOldName, pszGiven, cchGiven))
            return NO_ERROR;
        memcpy(nNew.szHost + nNew.offHostName, pszGiven, cchGiven);
        if (int err = renameNoReplace(nOld.szHost, nNew.szHost))
            return hostError(err);
        dirChanged(szOldDir, nullptr, pszNewName, pszOldName);
        return NO_ERROR;
    }
    if (isDir(nOld.stx)) {
        size_t cchOld = strlen(nOld.szHost);
        if (!strncmp(nNew.szHost, nOld.szHost, cchOld) && nNew.szHost[cchOld] == '/')
            return ERROR_CIRCULARITY_REQUESTED;
        if (curDirInUse(nOld.szHost))
            return ERROR_DIRECTORY_IN_CDS;
    } else if (shareIsOpen(nOld.stx))
        return ERROR_SHARING_VIOLATION;
    if (int err = renameNoReplace(nOld.szHost, nNew.szHost))
        return err == EINVAL ? ERROR_CIRCULARITY_REQUESTED : hostError(err);
    if (fSameDir)
        dirChanged(szOldDir, nNew.fDirKnown ? &nNew.stxDir : nullptr, pszNewName, pszOldName);
    else {
        dirChanged(szOldDir, nullptr, nullptr, pszOldName);
        dirChanged(szNewDir, nNew.fDirKnown ? &nNew.stxDir : nullptr, pszNewName, nullptr);
    }
    return NO_ERROR;
}

APIRET APIENTRY DosCopy(PCSZ pszSource, PCSZ pszTarget, ULONG ulOption)
{
    if (strictHigh(pszSource, pszTarget))
        return ERROR_INVALID_ADDRESS;
    if (ulOption & ~ULONG(DCPY_EXISTING))
        return ERROR_INVALID_PARAMETER;
    Name nFrom, nTo;
    if (APIRET rc = resolveBoth(pszSource, nFrom, pszTarget, nTo))
        return rc;
    if (isDir(nFrom.stx) || nTo.fRoot)
        return ERROR_ACCESS_DENIED;
    if (nTo.fExists) {
        if (!(ulOption & DCPY_EXISTING) || isDir(nTo.stx) || !(nTo.stx.stx_mode & S_IWUSR)
            || sameFile(nFrom.stx, nTo.stx))
            return ERROR_ACCESS_DENIED;
        if (shareIsOpen(nTo.stx))
            return ERROR_SHARING_VIOLATION;
    }
    Fd from{open(nFrom.szHost, O_RDONLY | O_CLOEXEC)};
    if (from.fd < 0)
        return hostError(errno);
    int fFlags = O_WRONLY | O_CREAT | O_CLOEXEC | (nTo.fExists ? O_TRUNC : O_EXCL);
    Fd to{open(nTo.szHost, fFlags, nFrom.stx.stx_mode & 0777)};
    if (to.fd < 0)
        return hostError(errno);
    if (!nTo.fExists) {
        char szDir[kCbHost];
        hostDir(nTo, szDir, sizeof(szDir));
        dirChanged(szDir, nTo.fDirKnown ? &nTo.stxDir : nullptr, nTo.szHost + nTo.offHostName, nullptr);
    }
    if (APIRET rc = copyData(from.fd, to.fd))
        return rc;
    if (APIRET rc = eaCopyAll(Target{from.fd, nullptr}, Target{to.fd, nullptr}, nTo.drv.fEAs))
        return rc;
    hostSetTimes(Target{to.fd, nullptr}, kTimeOmit, nFrom.stx.stx_mtime.tv_sec, nFrom.stx.stx_mtime.tv_nsec);
    struct statx stx;
    if (hostStatFd(to.fd, stx) == 0)
        metaForget(stx);
    return NO_ERROR;
}

APIRET APIENTRY DosDelete(PCSZ pszFile)
{
    if (strictHigh(pszFile))
        return ERROR_INVALID_ADDRESS;
    return fileDelete(pszFile);
}

}  // extern "C"
