// Opening, closing, positioning and duplicating file handles; creating
// directories and querying a path's standard information.
//
// Handle numbers are host descriptors.  The no-inherit flag is the host's
// close-on-exec flag (DosExecPgm passes on the others); the remaining state
// bits of each handle (access, sharing, cache and error flags) are kept
// here, since the host has no place for them.  A file without the owner's
// write permission is OS/2's read-only file.  Share modes are recorded and
// reported but not enforced between handles.
#include "handle.h"
#include "strict.h"
#include "system.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using namespace layer;

namespace {

constexpr ULONG kfStateSettable = OPEN_FLAGS_NOINHERIT | OPEN_FLAGS_NO_CACHE | OPEN_FLAGS_FAIL_ON_ERROR
                                  | OPEN_FLAGS_WRITE_THROUGH;
constexpr ULONG kfModeKnown = 0x0007 | 0x0070 | OPEN_FLAGS_NOINHERIT | OPEN_FLAGS_RANDOMSEQUENTIAL
                              | OPEN_FLAGS_NO_CACHE | OPEN_FLAGS_FAIL_ON_ERROR | OPEN_FLAGS_WRITE_THROUGH
                              | OPEN_FLAGS_DASD;

// The state of each handle as DosOpen set it, without the no-inherit bit
// (the descriptor's close-on-exec flag holds that); 0 = not known here.
uint16_t g_afsState[kLayerFdBase];

bool validHandle(HFILE hFile)
{
    return int(hFile) >= 0 && int(hFile) < kLayerFdBase && fcntl(int(hFile), F_GETFD) >= 0;
}

APIRET pathError(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case EROFS:        return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:       return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:       return ERROR_DISK_FULL;
    default:           return ERROR_GEN_FAILURE;
    }
}

// The host name of an OS/2 path, or the OS/2 error for one that cannot be.
APIRET mapPath(PCSZ pszName, char *pszHost, size_t cbHost)
{
    if (!pszName)
        return ERROR_INVALID_PARAMETER;
    if (!*pszName)
        return ERROR_PATH_NOT_FOUND;
    if (strlen(pszName) >= 260)
        return ERROR_FILENAME_EXCED_RANGE;
    if (!hostPath(pszName, pszHost, cbHost))
        return ERROR_PATH_NOT_FOUND;
    return NO_ERROR;
}

// The directory holding the name exists (so a missing file is just that).
bool parentExists(const char *pszHost)
{
    char sz[PATH_MAX];
    strncpy(sz, pszHost, sizeof(sz) - 1);
    sz[sizeof(sz) - 1] = '\0';
    char *pch = strrchr(sz, '/');
    if (!pch)
        return true;
    if (pch == sz)
        pch[1] = '\0';
    else
        *pch = '\0';
    struct stat st;
    return stat(sz, &st) == 0 && S_ISDIR(st.st_mode);
}

// Host seconds since 1970 as OS/2 local date and time.
void toFileTime(time_t tHost, FDATE *pDate, FTIME *pTime)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    int64_t nsOffset = localNs() - (int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec);
    time_t t = tHost + time_t(nsOffset / 1000000000);
    struct tm tm;
    gmtime_r(&t, &tm);
    memset(pDate, 0, sizeof(*pDate));
    memset(pTime, 0, sizeof(*pTime));
    if (tm.tm_year < 80)
        return;
    pDate->year = USHORT(tm.tm_year - 80);
    pDate->month = USHORT(tm.tm_mon + 1);
    pDate->day = USHORT(tm.tm_mday);
    pTime->hours = USHORT(tm.tm_hour);
    pTime->minutes = USHORT(tm.tm_min);
    pTime->twosecs = USHORT(tm.tm_sec / 2);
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
    if (peaop2)
        return ERROR_EAS_NOT_SUPPORTED;
    char szHost[PATH_MAX];
    if (APIRET rc = mapPath(pszFileName, szHost, sizeof(szHost)))
        return rc;

    struct stat64 st;
    bool fFound = stat64(szHost, &st) == 0;
    int fHostFlags = fAccess == OPEN_ACCESS_READONLY ? O_RDONLY
                   : fAccess == OPEN_ACCESS_WRITEONLY ? O_WRONLY : O_RDWR;
    if (fsOpenMode & OPEN_FLAGS_NOINHERIT)
        fHostFlags |= O_CLOEXEC;
    if (fLarge)
        fHostFlags |= O_LARGEFILE;
    ULONG ulAction;
    mode_t mode = 0666;
    if (fFound) {
        if (S_ISDIR(st.st_mode))
            return ERROR_ACCESS_DENIED;
        if (!fExists)
            return ERROR_OPEN_FAILED;
        bool fReadOnly = !(st.st_mode & S_IWUSR);
        if (fReadOnly && (fAccess != OPEN_ACCESS_READONLY || fExists == OPEN_ACTION_REPLACE_IF_EXISTS))
            return ERROR_ACCESS_DENIED;
        if (fExists == OPEN_ACTION_REPLACE_IF_EXISTS) {
            if (fAccess == OPEN_ACCESS_READONLY)
                return ERROR_ACCESS_DENIED;     // replacing needs write access
            fHostFlags |= O_TRUNC;
            ulAction = FILE_TRUNCATED;
        } else
            ulAction = FILE_EXISTED;
    } else {
        if (!fNew)
            return parentExists(szHost) ? ERROR_OPEN_FAILED : ERROR_PATH_NOT_FOUND;
        if (!parentExists(szHost))
            return ERROR_PATH_NOT_FOUND;
        if (fAccess == OPEN_ACCESS_READONLY)
            return ERROR_ACCESS_DENIED;         // creating needs write access
        fHostFlags |= O_CREAT | O_EXCL;
        if (ulAttribute & FILE_READONLY)
            mode = 0444;
        ulAction = FILE_CREATED;
    }

    int fd;
    do
        fd = open(szHost, fHostFlags, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return pathError(errno);
    if (!handleFits(fd)) {
        close(fd);
        if (ulAction == FILE_CREATED)
            unlink(szHost);
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    if (ulAction != FILE_EXISTED && cbFile && ftruncate64(fd, off64_t(cbFile)) != 0) {
        APIRET rc = errno == ENOSPC || errno == EFBIG ? ERROR_DISK_FULL : ERROR_GEN_FAILURE;
        close(fd);
        if (ulAction == FILE_CREATED)
            unlink(szHost);
        return rc;
    }
    g_afsState[fd] = uint16_t(fsOpenMode & ~OPEN_FLAGS_NOINHERIT);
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
    if (!validHandle(hFile))
        return ERROR_INVALID_HANDLE;
    g_afsState[hFile] = 0;
    handleClosing(hFile);
    // The descriptor is released even when close reports an interruption.
    close(int(hFile));
    return NO_ERROR;
}

APIRET APIENTRY DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual)
{
    if (strictHigh(ibActual))
        return ERROR_INVALID_ADDRESS;
    if (!ibActual || method > FILE_END)
        return ERROR_INVALID_PARAMETER;
    if (!validHandle(hFile))
        return ERROR_INVALID_HANDLE;
    // The new position is worked out in 64 bits: a 32-bit sum of the base
    // and the offset could wrap near 2 GB and pass the range check.
    off64_t offCur = lseek64(int(hFile), 0, SEEK_CUR);
    if (offCur < 0)
        return errno == ESPIPE ? ERROR_SEEK_ON_DEVICE : ERROR_INVALID_HANDLE;
    off64_t offBase = method == FILE_BEGIN ? 0 : method == FILE_CURRENT ? offCur : lseek64(int(hFile), 0, SEEK_END);
    int64_t offNew = int64_t(offBase) + ib;
    if (offNew < 0) {
        lseek64(int(hFile), offCur, SEEK_SET);
        return ERROR_NEGATIVE_SEEK;
    }
    if (offNew > 0x7fffffffLL) {
        lseek64(int(hFile), offCur, SEEK_SET);
        return ERROR_INVALID_PARAMETER;
    }
    if (lseek64(int(hFile), offNew, SEEK_SET) < 0) {
        lseek64(int(hFile), offCur, SEEK_SET);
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
        fdNew = dup2(int(hFile), int(*phfNew));
    }
    if (fdNew < 0)
        return errno == EMFILE ? ERROR_TOO_MANY_OPEN_FILES : ERROR_INVALID_HANDLE;
    g_afsState[fdNew] = g_afsState[hFile];
    handleDuplicated(hFile, HFILE(fdNew));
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
    if (!fMode) {
        // Not opened here (inherited or standard): access from the host.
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

APIRET APIENTRY DosCreateDir(PCSZ pszDirName, PVOID peaop2)
{
    if (peaop2)
        return ERROR_EAS_NOT_SUPPORTED;
    char szHost[PATH_MAX];
    if (APIRET rc = mapPath(pszDirName, szHost, sizeof(szHost)))
        return rc;
    if (mkdir(szHost, 0777) == 0)
        return NO_ERROR;
    return pathError(errno);
}

APIRET APIENTRY DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf)
{
    if (strictHigh(pszPathName, pInfoBuf))
        return ERROR_INVALID_ADDRESS;
    if (ulInfoLevel != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    if (!pInfoBuf)
        return ERROR_INVALID_PARAMETER;
    if (cbInfoBuf < sizeof(FILESTATUS3))
        return ERROR_BUFFER_OVERFLOW;
    char szHost[PATH_MAX];
    if (APIRET rc = mapPath(pszPathName, szHost, sizeof(szHost)))
        return rc;
    struct stat64 st;
    if (stat64(szHost, &st) != 0)
        return errno == ENOENT && parentExists(szHost) ? ERROR_FILE_NOT_FOUND : pathError(errno);
    FILESTATUS3 fs;
    memset(&fs, 0, sizeof(fs));
    toFileTime(st.st_ctime, &fs.fdateCreation, &fs.ftimeCreation);
    toFileTime(st.st_atime, &fs.fdateLastAccess, &fs.ftimeLastAccess);
    toFileTime(st.st_mtime, &fs.fdateLastWrite, &fs.ftimeLastWrite);
    if (S_ISDIR(st.st_mode))
        fs.attrFile = FILE_DIRECTORY;
    else {
        fs.cbFile = st.st_size > 0xffffffffLL ? 0xffffffffUL : ULONG(st.st_size);
        fs.cbFileAlloc = ULONG(st.st_blocks * 512 > 0xffffffffLL ? 0xffffffffULL : st.st_blocks * 512ULL);
        if (!(st.st_mode & S_IWUSR))
            fs.attrFile |= FILE_READONLY;
    }
    memcpy(pInfoBuf, &fs, sizeof(fs));
    return NO_ERROR;
}

APIRET APIENTRY DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical)
{
    if (!pdisknum || !plogical)
        return ERROR_INVALID_PARAMETER;
    char szCwd[PATH_MAX], szOs2[PATH_MAX];
    if (!getcwd(szCwd, sizeof(szCwd)) || !os2Path(szCwd, szOs2, sizeof(szOs2)))
        return ERROR_INVALID_DRIVE;
    ULONG fMap = 0;
    for (int i = 0; i < 26; i++)
        if (knobs().aszDrive[i][0])
            fMap |= 1UL << i;
    *pdisknum = ULONG(szOs2[0] - 'A' + 1);
    *plogical = fMap;
    return NO_ERROR;
}

APIRET APIENTRY DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf)
{
    if (!pcbBuf || disknum > 26)
        return disknum > 26 ? ERROR_INVALID_DRIVE : ERROR_INVALID_PARAMETER;
    char szCwd[PATH_MAX], szOs2[PATH_MAX];
    if (!getcwd(szCwd, sizeof(szCwd)) || !os2Path(szCwd, szOs2, sizeof(szOs2)))
        return ERROR_INVALID_DRIVE;
    if (disknum == 0)
        disknum = ULONG(szOs2[0] - 'A' + 1);
    if (!knobs().aszDrive[disknum - 1][0])
        return ERROR_INVALID_DRIVE;
    // Without a current directory of its own, a drive's current one is its root.
    const char *pszDir = ULONG(szOs2[0] - 'A' + 1) == disknum ? szOs2 + 3 : "";
    ULONG cb = ULONG(strlen(pszDir) + 1);
    if (!pBuf || *pcbBuf < cb) {
        *pcbBuf = cb;
        return ERROR_BUFFER_OVERFLOW;
    }
    memcpy(pBuf, pszDir, cb);
    return NO_ERROR;
}

}  // extern "C"
