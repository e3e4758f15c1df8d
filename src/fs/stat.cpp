// The native stat of a path or a descriptor: the OS/2 information, with
// the Unix attributes merged in where the volume keeps them.  Times are
// local, as OS/2 keeps them.
#include "unixattr.h"
#include "fh.h"
#include "stat_impl.h"

#include <errno.h>
#include <string.h>

using namespace fs;

namespace fs {

bool isPipePath(const char *psz)
{
    // The tests run left to right, so a short string ends the check before psz[5] is read. The
    // separator after the word is required: "/pipe" alone and "/pipes/x" are not pipe paths.
    return isSep(psz[0]) && !strnicmp(psz + 1, "pipe", 4) && isSep(psz[5]);
}

bool isDevicePath(const char *psz)
{
    return isSep(psz[0]) && !strnicmp(psz + 1, "dev", 3) && isSep(psz[4]);
}

bool isDeviceName(const char *pch, unsigned cch, char *pszDevice)
{
    // (the kernel's device names have at most 8 characters and no dot, so
    // that most file names need not be asked about)
    char szName[9];
    // Eight characters and the terminator fill szName, so a ninth character is refused before the
    // copy.
    if (!cch || cch >= sizeof(szName) || memchr(pch, '.', cch))
        return false;
    memcpy(szName, pch, cch);
    szName[cch] = '\0';
    union {
        FSQBUFFER2 fsq;
        char       ach[64];
    } u;
    ULONG cb = sizeof(u);
    // Besides being a character device, the returned name must fit the caller's 9 bytes: cbName
    // may be at most 8, since the copy below takes one byte more for the terminator.
    if (DosQueryFSAttach(szName, 0, FSAIL_QUERYNAME, &u.fsq, &cb) != NO_ERROR || u.fsq.iType != FSAT_CHARDEV
        || u.fsq.cbName >= sizeof(szName))
        return false;
    memcpy(pszDevice, u.fsq.szName, u.fsq.cbName + 1u);
    return true;
}

bool hasExecExtension(const char *pszPath)
{
    const char *pszDot = extensionDot(pszPath);
    // The length includes the dot: ".exe" gives 4, while ".c" and ".html" are turned away without
    // a comparison.
    if (!pszDot || strlen(pszDot) != 4)
        return false;
    static const char *const s_apsz[] = {".exe", ".com", ".bat", ".btm", ".cmd"};
    for (const char *psz : s_apsz)
        if (!stricmp(pszDot, psz))
            return true;
    return false;
}

namespace {

// pszFull: the path's full name wanted too (by path only).
APIRET queryInfoOf(HFILE hFile, const char *pszNative, bool fWithEaSize, FileInfo &fi, char *pszFull,
                   unsigned cbFull)
{
    // The level chosen here decides which member of the union the service fills, so the switch
    // below must pair each level with the same record type.
    ULONG ulLevel;
    if (fWithEaSize)
        ulLevel = __libc_gfHaveLFS ? FIL_QUERYEASIZEL : FIL_QUERYEASIZE;
    else
        ulLevel = __libc_gfHaveLFS ? FIL_STANDARDL : FIL_STANDARD;
    union {
        FILESTATUS3  fs3;
        FILESTATUS4  fs4;
        FILESTATUS3L fs3l;
        FILESTATUS4L fs4l;
    } u;
    APIRET rc = hFile != HFILE(-1) ? DosQueryFileInfo(hFile, ulLevel, &u, sizeof(u))
              : pszFull            ? __os2_path_info(pszNative, ulLevel, &u, sizeof(u), pszFull, cbFull)
                                   : DosQueryPathInfo(pszNative, ulLevel, &u, sizeof(u));
    if (rc != NO_ERROR)
        return rc;
    switch (ulLevel) {
    // The standard levels report no attribute size. The 16 stands for "not known" and passes the
    // callers' test for more than 15, so they still ask for the Unix attributes.
    case FIL_STANDARD:      takeInfo(fi, u.fs3, 16); break;
    case FIL_QUERYEASIZE:   takeInfo(fi, u.fs4, u.fs4.cbList); break;
    case FIL_STANDARDL:     takeInfo(fi, u.fs3l, 16); break;
    default:                takeInfo(fi, u.fs4l, u.fs4l.cbList); break;
    }
    return NO_ERROR;
}

}  // namespace

APIRET queryInfo(HFILE hFile, const char *pszNative, bool fWithEaSize, FileInfo &fi)
{
    return queryInfoOf(hFile, pszNative, fWithEaSize, fi, nullptr, 0);
}

APIRET queryInfoAndName(const char *pszNative, bool fWithEaSize, FileInfo &fi, char *pszFull, unsigned cbFull)
{
    return queryInfoOf(HFILE(-1), pszNative, fWithEaSize, fi, pszFull, cbFull);
}

void fillFromInfo(const FileInfo &fi, struct stat *pStat)
{
    long tWrite = _sys_p2t(fi.ftimeLastWrite, fi.fdateLastWrite);
    pStat->st_mtim.tv_sec = tWrite;
    // The information holds no time of status change, so the last write stands in for it.
    pStat->st_ctim.tv_sec = tWrite;
    auto isZero = [](FDATE d, FTIME t) {
        USHORT usD, usT;
        memcpy(&usD, &d, 2);
        memcpy(&usT, &t, 2);
        return !usD && !usT;
    };
    // (the times of a file are often the same to the two seconds: those
    // are not converted again)
    auto timeOf = [&](FDATE d, FTIME t) {
        // A zero date and time means that none was recorded, and the write time is used. The
        // bit-field structures are compared as raw two-byte values. Note the order: timeOf takes
        // the date first, _sys_p2t the time first.
        return isZero(d, t) || (!memcmp(&d, &fi.fdateLastWrite, 2) && !memcmp(&t, &fi.ftimeLastWrite, 2))
                   ? tWrite
                   : _sys_p2t(t, d);
    };
    pStat->st_birthtim.tv_sec = timeOf(fi.fdateCreation, fi.ftimeCreation);
    pStat->st_atim.tv_sec = timeOf(fi.fdateLastAccess, fi.ftimeLastAccess);
    pStat->st_attr = fi.attrFile;
    pStat->st_size = fi.cbFile;
    // Counted in units of 512 bytes from the allocated size, not the file's length: 4096 allocated
    // bytes give 8 blocks, even for a file of 10 bytes.
    pStat->st_blocks = fi.cbFileAlloc / 512;
    pStat->st_nlink = 1;
    pStat->st_blksize = kcbStatBlock;
}

void statOfInfo(const char *pszNativePath, const FileInfo &fi, struct stat *pStat)
{
    fillFromInfo(fi, pStat);
    if (fi.attrFile & FILE_DIRECTORY)
        pStat->st_mode = S_IFDIR | 0777;
    else
        pStat->st_mode = S_IFREG | ((fi.attrFile & FILE_READONLY) ? 0444 : 0666)
                         | (hasExecExtension(pszNativePath) ? 0111 : 0);
}

int nativeFileStat(const char *pszNativePath, struct stat *pStat, const FileInfo *pInfo, const UnixAnswer *pUnix,
                   bool *pfPathNumbers)
{
    memset(pStat, 0, sizeof(*pStat));
    if (isPipePath(pszNativePath))
        return -ENOENT;
    if (isDevicePath(pszNativePath)) {
        union {
            FSQBUFFER2 fsq;
            char       ach[64];
        } u;
        ULONG cb = sizeof(u);
        // When the kernel does not know the device, control falls through and the path is looked
        // up like any other.
        if (DosQueryFSAttach(pszNativePath, 0, FSAIL_QUERYNAME, &u.fsq, &cb) == NO_ERROR) {
            unsigned long long ullIno;
            pStat->st_dev = __libc_back_fsPathCalcInodeAndDev(pszNativePath, &ullIno);
            pStat->st_ino = ullIno;
            pStat->st_mode = S_IFCHR | 0777;
            pStat->st_nlink = 1;
            pStat->st_blksize = kcbStatBlock;
            return 0;
        }
    }

    bool fUnixEAs = __libc_back_fsInfoSupportUnixEAs(pszNativePath);
    FileInfo fi;
    if (pInfo && pInfo->attrFile != kInfoNone)
        fi = *pInfo;
    else {
        // A Unix answer belongs to the information it came with; since that is queried anew here,
        // the answer is dropped and the attributes are asked for below.
        pUnix = nullptr;
        // The starting value makes the second query run when the volume has no Unix attributes.
        // Where it has them, the same test retries without the attributes' size if the first query
        // met a sharing violation; other errors are kept.
        APIRET rc = ERROR_SHARING_VIOLATION;
        if (fUnixEAs)
            rc = queryInfo(HFILE(-1), pszNativePath, true, fi);
        if (rc == ERROR_SHARING_VIOLATION)
            rc = queryInfo(HFILE(-1), pszNativePath, false, fi);
        if (rc == ERROR_FILE_NOT_FOUND) {
            // A device's name in a directory that exists (a path resolved
            // without lookups, in the no-Unix mode): the device.
            const char *pszLast = pszNativePath;
            for (const char *psz = pszNativePath; *psz; psz = nextChar(psz))
                if (isSep(*psz) || *psz == ':')
                    pszLast = psz + 1;
            char szDevice[9], szDevPath[16] = "/dev/";
            // The name after the last separator or colon is tried, so "C:/tmp/nul" asks about
            // "nul". The stat then starts over with the "/dev/" path and no information; 5 + 8
            // characters and the terminator fit the 16 bytes.
            if (isDeviceName(pszLast, unsigned(strlen(pszLast)), szDevice))
                return nativeFileStat(strcat(szDevPath, szDevice), pStat, nullptr);
        }
        if (rc != NO_ERROR)
            return -int(__libc_native2errno(rc));
    }

    statOfInfo(pszNativePath, fi, pStat);
    bool fUnix;
    // Attributes already at hand spare a second read. Without them they are fetched, unless the
    // reported size is 15 or less.
    if (pUnix && pUnix->cbList)
        fUnix = fUnixEAs && __libc_back_fsUnixAttribsTake(pUnix->ab, pUnix->cbList, pszNativePath, pStat) == 0;
    else
        fUnix = fUnixEAs && fi.cbList > 15 && __libc_back_fsUnixAttribsGet(HFILE(-1), pszNativePath, pStat) == 0;
    if (!fUnix) {
        unsigned long long ullIno;
        pStat->st_dev = __libc_back_fsPathCalcInodeAndDev(pszNativePath, &ullIno);
        pStat->st_ino = ullIno;
        // Set only to true and never cleared, so the caller must initialise it to false.
        if (pfPathNumbers)
            *pfPathNumbers = true;
    }
    return 0;
}

int fileStatNative(const char *pszPath, struct stat *pStat, char *pszNative)
{
    FileInfo fi;
    UnixAnswer answer;
    // The hold outlives both steps, so the volume record taken during resolution is still
    // referenced while nativeFileStat asks about the same volume.
    VolumeHold hold;
    int rc = resolveWithInfo(pszPath, kfResolveFollow, pszNative, nullptr, &fi, &hold, &answer);
    return rc ? rc : nativeFileStat(pszNative, pStat, &fi, &answer);
}

}  // namespace fs

extern "C" {

int __libc_back_fsNativeFileStat(const char *pszNativePath, struct stat *pStat)
{
    // With no information passed in, the path is always queried afresh.
    return nativeFileStat(pszNativePath, pStat, nullptr);
}

int __libc_Back_fsFileStat(const char *pszPath, struct stat *pStat)
{
    char szNative[260];
    return fileStatNative(pszPath, pStat, szNative);
}

int __libc_Back_fsSymlinkStat(const char *pszPath, struct stat *pStat)
{
    char szNative[260];
    FileInfo fi;
    UnixAnswer answer;
    VolumeHold hold;
    // Differs from __libc_Back_fsFileStat just in the flags: a link as the last component is
    // reported itself, not its target.
    int rc = resolveWithInfo(pszPath, kfResolveNoFollow, szNative, nullptr, &fi, &hold, &answer);
    return rc ? rc : nativeFileStat(szNative, pStat, &fi, &answer);
}

int __libc_Back_fsFileStatFH(int fh, struct stat *pStat)
{
    fh::Use use(fh);
    if (use.rc)
        return use.rc;
    __LIBC_PFILEHANDLE pFH = use.pFH;
    bool fUnixEAs = !__libc_gfNoUnix && pFH->pFsInfo && pFH->pFsInfo->fUnixEAs;
    memset(pStat, 0, sizeof(*pStat));
    // The numbers kept with the handle go in first; the Unix attributes or the stat by path may
    // replace them further down.
    pStat->st_ino = pFH->Inode;
    pStat->st_dev = pFH->Dev;
    pStat->st_nlink = 1;
    pStat->st_blksize = kcbStatBlock;

    unsigned fKind = pFH->fFlags & __LIBC_FH_TYPEMASK;
    if (fKind == __LIBC_FH_TYPE_FILE) {
        FileInfo fi;
        // Any value but NO_ERROR would do: it sends a volume without Unix attributes straight to
        // the standard query. Unlike the query by path, every failure of the first query is
        // retried here.
        APIRET rcInfo = ERROR_INVALID_LEVEL;
        if (fUnixEAs)
            rcInfo = queryInfo(HFILE(fh), nullptr, true, fi);
        if (rcInfo != NO_ERROR)
            rcInfo = queryInfo(HFILE(fh), nullptr, false, fi);
        if (rcInfo != NO_ERROR)
            return -int(__libc_native2errno(rcInfo));
        fillFromInfo(fi, pStat);
        pStat->st_mode = S_IFREG | ((fi.attrFile & FILE_READONLY) ? 0444 : 0666);
        // The result is not checked, because the record already holds a full answer from the OS/2
        // information.
        if (fUnixEAs && fi.cbList > 15)
            __libc_back_fsUnixAttribsGet(HFILE(fh), pFH->pszNativePath, pStat);
        return 0;
    }

    if (pFH->pszNativePath && __libc_back_fsNativeFileStat(pFH->pszNativePath, pStat) == 0)
        return 0;
    // The attempt by path may have cleared or partly filled the record, so it is built again from
    // the handle alone.
    memset(pStat, 0, sizeof(*pStat));
    pStat->st_ino = pFH->Inode;
    pStat->st_dev = pFH->Dev;
    pStat->st_nlink = 1;
    pStat->st_blksize = kcbStatBlock;
    // Permissions follow how the handle was opened: 0444 when read-only, else 0666. The switch
    // adds the type, and a directory opened read-only ends at 0555.
    pStat->st_mode = (pFH->fFlags & __LIBC_FH_ACCMODE) == __LIBC_FH_RDONLY ? 0444 : 0666;
    switch (fKind) {
    case __LIBC_FH_TYPE_DIRECTORY:  pStat->st_mode |= S_IFDIR | 0111; break;
    case __LIBC_FH_TYPE_SOCKET:     pStat->st_mode |= S_IFSOCK | 0111; break;
    case __LIBC_FH_TYPE_DEV:
        pStat->st_mode |= S_IFCHR;
        pStat->st_rdev = unsigned(pFH->Inode);
        break;
    // A pipe keeps only the owner's bits: 0666 becomes 0600 and 0444 becomes 0400.
    case __LIBC_FH_TYPE_PIPE:       pStat->st_mode = (pStat->st_mode & ~077) | S_IFIFO; break;
    default:                        pStat->st_mode |= S_IFREG; break;
    }
    return 0;
}

}  // extern "C"
