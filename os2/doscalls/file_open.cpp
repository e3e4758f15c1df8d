// Opening, closing, positioning and duplicating file handles.
//
// Handle numbers are host descriptors.  The no-inherit flag is the host's
// close-on-exec flag (DosExecPgm passes on the others); the remaining state
// bits of each handle (access, sharing, cache and error flags) are kept
// here, since the host has no place for them, and in the system's table of
// open files, where the share modes of all processes meet.  A file without
// the owner's write permission is OS/2's read-only file: the layer refuses
// to open it for writing.  EAs passed with a creation are written before
// the call returns, or the file is not created.
#include "file_pos.h"
#include "fs.h"
#include "handle.h"
#include "strict.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace layer;
using namespace layer::fs;

namespace {

constexpr ULONG kfStateSettable = OPEN_FLAGS_NOINHERIT | OPEN_FLAGS_NO_CACHE | OPEN_FLAGS_FAIL_ON_ERROR
                                  | OPEN_FLAGS_WRITE_THROUGH;
constexpr ULONG kfModeKnown = 0x0007 | 0x0070 | OPEN_FLAGS_NOINHERIT | OPEN_FLAGS_RANDOMSEQUENTIAL
                              | OPEN_FLAGS_NO_CACHE | OPEN_FLAGS_FAIL_ON_ERROR | OPEN_FLAGS_WRITE_THROUGH
                              | OPEN_FLAGS_DASD;

// The state of each handle as DosOpen set it, without the no-inherit bit
// (the descriptor's close-on-exec flag holds that); 0 = not known here.
// And the drive of its file, 0 = not known, else the drive number.
uint16_t g_afsState[kLayerFdBase];
uint8_t g_abDrive[kLayerFdBase];
// Which handles DosOpen opened on a regular file (or are duplicates of one).
bool g_afRegular[kLayerFdBase];

bool validHandle(HFILE hFile)
{
    return int(hFile) >= 0 && int(hFile) < kLayerFdBase && fcntl(int(hFile), F_GETFD) >= 0;
}

// The EA list an open or a directory creation passes, or NULL.
const FEA2LIST *eaListOf(PVOID peaop2)
{
    const EAOP2 *pOp = static_cast<const EAOP2 *>(peaop2);
    return pOp ? pOp->fpFEA2List : nullptr;
}

}  // namespace

namespace layer::fs {

bool handleValid(HFILE hFile)
{
    return validHandle(hFile);
}

bool handleIsFile(HFILE hFile)
{
    return hFile < HFILE(kLayerFdBase) && g_afRegular[hFile];
}

bool handleDrive(HFILE hFile, Drive &drv)
{
    if (!validHandle(hFile))
        return false;
    unsigned iDrive = g_abDrive[hFile];
    if (!iDrive) {
        ULONG fsMode;
        unsigned i;
        if (shareHandleMode(hFile, &fsMode, &i))
            iDrive = i + 1;
        else {
            // Opened without the layer's DosOpen: the drive that holds it.
            char szLink[64], szHost[PATH_MAX];
            snprintf(szLink, sizeof(szLink), "/proc/self/fd/%lu", hFile);
            ssize_t cch = readlink(szLink, szHost, sizeof(szHost) - 1);
            const char *pszRest;
            if (cch <= 0 || szHost[0] != '/')
                return false;
            szHost[cch] = '\0';
            if (!driveOfHost(szHost, &i, &pszRest))
                return false;
            iDrive = i + 1;
        }
        g_abDrive[hFile] = uint8_t(iDrive);
    }
    return driveGet(iDrive - 1, drv);
}

ULONG handleAccess(HFILE hFile)
{
    ULONG fMode = g_afsState[hFile];
    if (fMode)
        return fMode & 7;
    int fl = fcntl(int(hFile), F_GETFL);
    return (fl & O_ACCMODE) == O_RDONLY ? OPEN_ACCESS_READONLY
         : (fl & O_ACCMODE) == O_WRONLY ? OPEN_ACCESS_WRITEONLY : OPEN_ACCESS_READWRITE;
}

}  // namespace layer::fs

namespace {

// An open's first part: the name resolved, the open checked against what
// exists, the host file opened.  The caller has decoded and checked the
// open flags and the access.
struct Opening {
    ULONG           fExists, fNew, fAccess;
    Name            n;
    ULONG           ulAction;
    const FEA2LIST *pEAs;
    int             fd = -1;
    unsigned        uPosGeneration;     // posGeneration() before the host opened it
};

APIRET openHost(PCSZ pszFileName, unsigned fResolve, bool fLarge, ULONG fsOpenMode, PVOID peaop2, Opening &o)
{
    Name &n = o.n;
    o.fd = -1;
    if (APIRET rc = resolve(pszFileName, n, fResolve))
        return rc;
    if (n.fRoot)
        return ERROR_ACCESS_DENIED;

    const ULONG fExists = o.fExists, fNew = o.fNew, fAccess = o.fAccess;
    o.pEAs = eaListOf(peaop2);
    int fHostFlags = fAccess == OPEN_ACCESS_READONLY ? O_RDONLY
                   : fAccess == OPEN_ACCESS_WRITEONLY ? O_WRONLY : O_RDWR;
    if (fsOpenMode & OPEN_FLAGS_NOINHERIT)
        fHostFlags |= O_CLOEXEC;
    if (fLarge)
        fHostFlags |= O_LARGEFILE;
    ULONG &ulAction = o.ulAction;
    if (n.fExists) {
        if (isDir(n.stx))
            return ERROR_ACCESS_DENIED;
        if (!fExists)
            return ERROR_OPEN_FAILED;
        bool fReadOnly = !(n.stx.stx_mode & S_IWUSR);
        if (fReadOnly && (fAccess != OPEN_ACCESS_READONLY || fExists == OPEN_ACTION_REPLACE_IF_EXISTS))
            return ERROR_ACCESS_DENIED;
        if (fExists == OPEN_ACTION_REPLACE_IF_EXISTS) {
            if (fAccess == OPEN_ACCESS_READONLY)
                return ERROR_ACCESS_DENIED;     // replacing needs write access
            ulAction = FILE_TRUNCATED;
        } else
            ulAction = FILE_EXISTED;
    } else {
        if (!fNew)
            return ERROR_OPEN_FAILED;
        fHostFlags |= O_CREAT | O_EXCL;         // (whatever access the handle gets)
        ulAction = FILE_CREATED;
    }
    // EAs go with a creation or a replacement only, and only where kept.
    if (ulAction == FILE_EXISTED)
        o.pEAs = nullptr;
    if (o.pEAs && !n.drv.fEAs)
        return ERROR_EAS_NOT_SUPPORTED;
    if (o.pEAs)
        if (ULONG oError; APIRET rc = eaCheckList(o.pEAs, &oError)) {
            const_cast<EAOP2 *>(static_cast<const EAOP2 *>(peaop2))->oError = oError;
            return rc;
        }

    int fd;
    o.uPosGeneration = posGeneration();
    do
        fd = open(n.szHost, fHostFlags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == EEXIST ? ERROR_OPEN_FAILED : hostError(errno);
    o.fd = fd;
    return NO_ERROR;
}

}  // namespace

extern "C" {

// DosOpen and DosOpenL; fLarge: the handle may reach beyond 2 GB.
static APIRET openFile(PCSZ pszFileName, PHFILE phf, PULONG pulAction, uint64_t cbFile, bool fLarge,
                       ULONG ulAttribute, ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2)
{
    if (strictHigh(pszFileName, phf, pulAction, peaop2))
        return ERROR_INVALID_ADDRESS;
    if (!phf || !pulAction)
        return ERROR_INVALID_PARAMETER;
    if (APIRET rc; openByName(pszFileName, phf, pulAction, fsOpenFlags, fsOpenMode, &rc))
        return rc;
    ULONG fExists = fsOpenFlags & 0x0f, fNew = fsOpenFlags & 0xf0;
    ULONG fAccess = fsOpenMode & 0x07, fShare = fsOpenMode & 0x70;
    if ((fsOpenFlags & ~0xffUL) || fExists > OPEN_ACTION_REPLACE_IF_EXISTS
        || (fNew != 0 && fNew != OPEN_ACTION_CREATE_IF_NEW) || (!fExists && !fNew)
        || fAccess > OPEN_ACCESS_READWRITE || fShare < OPEN_SHARE_DENYREADWRITE
        || fShare > OPEN_SHARE_DENYNONE || (fsOpenMode & ~kfModeKnown)
        || (fsOpenMode & OPEN_FLAGS_DASD) || (ulAttribute & ~0x37UL) || (ulAttribute & FILE_DIRECTORY))
        return ERROR_INVALID_PARAMETER;
    // The name's kept answer is taken without a look at the host's reports
    // first: the one look after the open tells whether it held all along,
    // for the open and for its refusals alike; if not, all is done afresh.
    Opening o;
    o.fExists = fExists, o.fNew = fNew, o.fAccess = fAccess;
    APIRET rcOpen = openHost(pszFileName, kResolveUnchecked, fLarge, fsOpenMode, peaop2, o);
    bool fKnown = false;                        // o.n.stx is the opened file's status
    if (o.n.fUnchecked) {
        fKnown = notifyCurrent(o.n.stamp);
        if (!fKnown) {
            if (o.fd >= 0)
                close(o.fd);
            rcOpen = openHost(pszFileName, 0, fLarge, fsOpenMode, peaop2, o);
        }
    }
    if (rcOpen)
        return rcOpen;
    Name &n = o.n;
    int fd = o.fd;
    ULONG ulAction = o.ulAction;
    const FEA2LIST *pEAs = o.pEAs;
    ULONG oError;
    auto fail = [&](APIRET rc) {
        shareOpenFailed(HFILE(fd));
        close(fd);
        if (ulAction == FILE_CREATED) {
            unlink(n.szHost);
            char szDir[kCbHost];
            hostDir(n, szDir, sizeof(szDir));
            dirChanged(szDir, nullptr, nullptr, n.szHost + n.offHostName);
        }
        return rc;
    };
    if (!handleFits(fd))
        return fail(ERROR_TOO_MANY_OPEN_FILES);
    // The share table needs the identity of the file opened.  The status
    // resolve kept is that file's when no report of a change came in from
    // before the status was taken until after the open: the name named
    // that file all along.
    struct statx stxFd;
    const struct statx &stx = fKnown || (n.fExists && notifyCurrent(n.stamp)) ? n.stx : stxFd;
    if (&stx == &stxFd && hostStatFd(fd, stxFd) != 0)
        return fail(ERROR_GEN_FAILURE);
    if (APIRET rc = shareOpen(stx, fsOpenMode & 0x77, HFILE(fd), n.drv.iDrive))
        return fail(rc);
    if (ulAction == FILE_CREATED) {
        char szDir[kCbHost];
        hostDir(n, szDir, sizeof(szDir));
        dirChanged(szDir, n.fDirKnown ? &n.stxDir : nullptr, n.szHost + n.offHostName, nullptr);
    }
    if (ulAction == FILE_TRUNCATED && ftruncate64(fd, 0) != 0)
        return fail(ERROR_GEN_FAILURE);
    Target t = {fd, nullptr};
    if (pEAs)
        if (APIRET rc = eaSetList(t, stx, pEAs, &oError)) {
            const_cast<EAOP2 *>(static_cast<const EAOP2 *>(peaop2))->oError = oError;
            return fail(rc);
        }
    if (ulAction != FILE_EXISTED) {
        // (grown space shows as the drive's kind leaves it; a new file's
        // handle that only reads still gets the size asked for)
        if (cbFile) {
            int fdSize = fd;
            if (fAccess == OPEN_ACCESS_READONLY) {
                char szSelf[32];
                snprintf(szSelf, sizeof(szSelf), "/proc/self/fd/%d", fd);
                fdSize = ::open(szSelf, O_WRONLY | O_CLOEXEC);
                if (fdSize < 0)
                    return fail(hostError(errno));
            }
            APIRET rc = hostSetSize(fdSize, 0, int64_t(cbFile), n.drv.fZeroFill);   // (empty now)
            if (fdSize != fd)
                close(fdSize);
            if (rc)
                return fail(rc);
        }
        if (ulAction == FILE_CREATED) {
            if (APIRET rc = attrSetNew(t, ulAttribute))
                return fail(rc);
            if ((ulAttribute & FILE_READONLY) && fchmod(fd, (stx.stx_mode & 07777) & ~mode_t(0222)) != 0)
                return fail(hostError(errno));
        }
        metaForget(stx);
    }
    g_afsState[fd] = uint16_t(fsOpenMode & ~OPEN_FLAGS_NOINHERIT);
    g_abDrive[fd] = uint8_t(n.drv.iDrive + 1);
    g_afRegular[fd] = S_ISREG(stx.stx_mode);
    if (g_afRegular[fd])
        posOpened(HFILE(fd), o.uPosGeneration);
    *phf = HFILE(fd);
    *pulAction = ulAction;
    return NO_ERROR;
}

APIRET APIENTRY DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
                        ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2)
{
    return openFile(pszFileName, phf, pulAction, cbFile, false, ulAttribute, fsOpenFlags, fsOpenMode, peaop2);
}

APIRET APIENTRY DosOpenL(PCSZ pszFileName, PHFILE phf, PULONG pulAction, LONGLONG cbFile, ULONG ulAttribute,
                         ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2)
{
    if (cbFile < 0)
        return ERROR_INVALID_PARAMETER;
    return openFile(pszFileName, phf, pulAction, uint64_t(cbFile), true, ulAttribute, fsOpenFlags, fsOpenMode,
                    peaop2);
}

APIRET APIENTRY DosClose(HFILE hFile)
{
    // (what is kept of a handle that is not open is nothing: forgetting
    // it first spares a look at the host)
    if (hFile >= HFILE(kLayerFdBase))
        return ERROR_INVALID_HANDLE;
    g_afsState[hFile] = 0;
    g_afRegular[hFile] = false;
    handleClosing(hFile);
    g_abDrive[hFile] = 0;
    shareClose(hFile);
    // The descriptor is released even when close reports an interruption.
    return close(int(hFile)) != 0 && errno == EBADF ? ERROR_INVALID_HANDLE : NO_ERROR;
}

APIRET APIENTRY DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual)
{
    if (strictHigh(ibActual))
        return ERROR_INVALID_ADDRESS;
    if (!ibActual || method > FILE_END)
        return ERROR_INVALID_PARAMETER;
    FilePos pos(hFile);
    if (!pos.kept() && !validHandle(hFile))
        return ERROR_INVALID_HANDLE;
    // The new position is worked out in 64 bits: a 32-bit sum of the base
    // and the offset could wrap near 2 GB and pass the range check.
    off64_t offCur = pos.current();
    if (offCur < 0)
        return errno == ESPIPE ? ERROR_SEEK_ON_DEVICE : ERROR_INVALID_HANDLE;
    if (hasNoPosition(hFile))
        return ERROR_SEEK_ON_DEVICE;
    off64_t offBase = method == FILE_BEGIN ? 0 : method == FILE_CURRENT ? offCur : pos.end();
    int64_t offNew = int64_t(offBase) + ib;
    if (offNew < 0) {
        pos.putBack(offCur);
        return ERROR_NEGATIVE_SEEK;
    }
    if (offNew > 0x7fffffffLL) {
        pos.putBack(offCur);
        return ERROR_INVALID_PARAMETER;
    }
    if (!pos.moveTo(offNew)) {
        pos.putBack(offCur);
        return ERROR_NEGATIVE_SEEK;
    }
    *ibActual = ULONG(offNew);
    return NO_ERROR;
}

APIRET APIENTRY DosResetBuffer(HFILE hFile)
{
    if (hFile == 0xffff) {
        sync();
        return NO_ERROR;
    }
    if (!validHandle(hFile))
        return ERROR_INVALID_HANDLE;
    // Devices and pipes have nothing to write back.
    if (fsync(int(hFile)) != 0 && errno != EINVAL && errno != EROFS)
        return errno == ENOSPC ? ERROR_DISK_FULL : ERROR_GEN_FAILURE;
    return NO_ERROR;
}

APIRET APIENTRY DosDupHandle(HFILE hFile, PHFILE phfNew)
{
    if (strictHigh(phfNew))
        return ERROR_INVALID_ADDRESS;
    if (!phfNew)
        return ERROR_INVALID_PARAMETER;
    if (!validHandle(hFile))
        return ERROR_INVALID_HANDLE;
    int fdNew;
    if (*phfNew == 0xffffffffUL) {
        fdNew = fcntl(int(hFile), F_DUPFD, 0);
        if (fdNew >= 0 && !handleFits(fdNew)) {
            close(fdNew);
            return ERROR_TOO_MANY_OPEN_FILES;
        }
    } else {
        if (*phfNew >= HFILE(kLayerFdBase))
            return ERROR_INVALID_TARGET_HANDLE;
        if (!handleFits(int(*phfNew)))
            return ERROR_TOO_MANY_OPEN_FILES;
        if (*phfNew == hFile)
            return NO_ERROR;
        posDuplicating(hFile, *phfNew);
        fdNew = dup2(int(hFile), int(*phfNew));
    }
    if (fdNew < 0)
        return errno == EMFILE ? ERROR_TOO_MANY_OPEN_FILES : ERROR_INVALID_HANDLE;
    g_afsState[fdNew] = g_afsState[hFile];
    g_afRegular[fdNew] = g_afRegular[hFile];
    handleDuplicated(hFile, HFILE(fdNew));
    g_abDrive[fdNew] = g_abDrive[hFile];
    shareDup(hFile, HFILE(fdNew));
    *phfNew = HFILE(fdNew);
    return NO_ERROR;
}

APIRET APIENTRY DosQueryFHState(HFILE hFile, PULONG pMode)
{
    if (strictHigh(pMode))
        return ERROR_INVALID_ADDRESS;
    if (!pMode)
        return ERROR_INVALID_PARAMETER;
    if (!validHandle(hFile))
        return ERROR_INVALID_HANDLE;
    ULONG fMode = g_afsState[hFile];
    unsigned iDrive;
    if (!fMode && shareHandleMode(hFile, &fMode, &iDrive))
        g_afsState[hFile] = uint16_t(fMode);        // inherited: opened so by the parent
    if (!fMode) {
        // Not opened through the layer (standard handles): access from the host.
        int fl = fcntl(int(hFile), F_GETFL);
        fMode = (fl & O_ACCMODE) == O_RDONLY ? OPEN_ACCESS_READONLY
              : (fl & O_ACCMODE) == O_WRONLY ? OPEN_ACCESS_WRITEONLY : OPEN_ACCESS_READWRITE;
        fMode |= OPEN_SHARE_DENYNONE;
    }
    if (fcntl(int(hFile), F_GETFD) & FD_CLOEXEC)
        fMode |= OPEN_FLAGS_NOINHERIT;
    *pMode = fMode;
    return NO_ERROR;
}

APIRET APIENTRY DosSetFHState(HFILE hFile, ULONG mode)
{
    if (mode & ~kfStateSettable)
        return ERROR_INVALID_PARAMETER;
    if (!validHandle(hFile))
        return ERROR_INVALID_HANDLE;
    ULONG fCur;
    DosQueryFHState(hFile, &fCur);
    fCur = (fCur & ~kfStateSettable) | (mode & ~OPEN_FLAGS_NOINHERIT);
    g_afsState[hFile] = uint16_t(fCur & ~OPEN_FLAGS_NOINHERIT);
    int fdFlags = fcntl(int(hFile), F_GETFD);
    fcntl(int(hFile), F_SETFD, (mode & OPEN_FLAGS_NOINHERIT) ? fdFlags | FD_CLOEXEC : fdFlags & ~FD_CLOEXEC);
    return NO_ERROR;
}

}  // extern "C"
