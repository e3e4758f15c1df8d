// Changing a file's mode, times and owner, by path and by descriptor.
//
// Owners and modes live in the Unix attributes, which OS/2 itself never
// checks.  The library checks them the way a Unix system would, so that
// pathconf's _PC_CHOWN_RESTRICTED tells the truth: a process whose
// effective user is not 0 changes the mode only of files it owns, never
// gives a file away, and hands it only to a group it belongs to.
#include "unixattr.h"
#include "fh.h"
#include "spm.h"
#include "stat_impl.h"

#include <errno.h>
#include <string.h>

using namespace fs;

namespace {

bool isSuperUser()
{
    return __libc_spmIsSuperUser() == 0;
}

// A file's OS/2 information at the standard level, in the large-file form
// when the kernel has it.
struct Standard {
    ULONG ulLevel;
    union {
        FILESTATUS3  fs3;
        FILESTATUS3L fs3l;
    } u;
    ULONG &attrFile() { return ulLevel == FIL_STANDARDL ? u.fs3l.attrFile : u.fs3.attrFile; }
    ULONG cb() const { return ulLevel == FIL_STANDARDL ? sizeof(u.fs3l) : sizeof(u.fs3); }
};

APIRET queryStandard(HFILE hFile, const char *pszNative, Standard &st)
{
    st.ulLevel = __libc_gfHaveLFS ? FIL_STANDARDL : FIL_STANDARD;
    return hFile != HFILE(-1) ? DosQueryFileInfo(hFile, st.ulLevel, &st.u, st.cb())
                              : DosQueryPathInfo(pszNative, st.ulLevel, &st.u, st.cb());
}

APIRET setStandard(HFILE hFile, const char *pszNative, Standard &st)
{
    // The directory bit is the object's kind, never set.
    st.attrFile() &= ~ULONG(FILE_DIRECTORY);
    return hFile != HFILE(-1) ? DosSetFileInfo(hFile, st.ulLevel, &st.u, st.cb())
                              : DosSetPathInfo(pszNative, st.ulLevel, &st.u, st.cb(), 0);
}

// The read-only attribute follows the owner's write permission.
void applyReadOnly(ULONG &attrFile, unsigned fMode)
{
    if (fMode & S_IWUSR)
        attrFile &= ~ULONG(FILE_READONLY);
    else
        attrFile |= FILE_READONLY;
}

// A non-root caller may change the mode of its own files only.
int checkOwner(HFILE hFile, const char *pszNative)
{
    if (isSuperUser())
        return 0;
    struct stat st;
    memset(&st, 0, sizeof(st));
    int rc = __libc_back_fsUnixAttribsGet(hFile, pszNative, &st);
    if (rc && rc != -EOPNOTSUPP)
        return rc;
    return st.st_uid == unsigned(__libc_spmGetId(__LIBC_SPMID_EUID)) ? 0 : -EPERM;
}

// Writes "MODE": the new permission bits over the old type (or the
// object's kind); critical unless a plain file or directory.
APIRET writeMode(HFILE hFile, const char *pszNative, unsigned fMode, unsigned fOldMode, bool fDir)
{
    unsigned fType = fOldMode & S_IFMT;
    if (!fType)
        fType = fDir ? S_IFDIR : S_IFREG;
    __LIBC_FSUNIXATTRIBSSETMODE l;
    l.cbList = sizeof(l);
    l.Mode = __libc_gFsUnixAttribsCreateFEA2List.Mode;
    l.Mode.oNextEntryOffset = 0;
    l.Mode.fEA = fType == S_IFREG || fType == S_IFDIR ? 0 : FEA_NEEDEA;
    l.Mode.u32 = (fMode & 07777) | fType;
    EAOP2 eaop;
    return __libc_back_fsNativeSetEAs(hFile, pszNative, reinterpret_cast<PFEA2LIST>(&l), &eaop);
}

// Times from UTC (NULL: now) into the record's access and write dates.
void setTimes(FILESTATUS3 &fs3, const struct __libc_timeval *paTimes)
{
    long tAccess, tWrite;
    if (paTimes) {
        if (!_tzset_flag)
            _std_tzset();
        tAccess = paTimes[0].tv_sec;
        tWrite = paTimes[1].tv_sec;
        _gmt2loc(&tAccess);
        _gmt2loc(&tWrite);
    } else {
        __libc_timeb tb;
        __ftime(&tb);
        tAccess = tWrite = tb.time;
    }
    __libc_back_timeUnix2FileTime(tAccess, &fs3.ftimeLastAccess, &fs3.fdateLastAccess);
    __libc_back_timeUnix2FileTime(tWrite, &fs3.ftimeLastWrite, &fs3.fdateLastWrite);
}

// What a descriptor's kind allows of a change: 1 to go on with the plain
// file, 0 for a device (nothing to do), or a negated errno; *ppszDir is a
// directory's path to change by path instead.
int descriptorKind(const __LIBC_FILEHANDLE *pFH, const char **ppszDir)
{
    *ppszDir = nullptr;
    switch (pFH->fFlags & __LIBC_FH_TYPEMASK) {
    case __LIBC_FH_TYPE_PIPE:
    case __LIBC_FH_TYPE_SOCKET:
        return -EINVAL;
    case __LIBC_FH_TYPE_DEV:
        return 0;
    case __LIBC_FH_TYPE_DIRECTORY:
        if (!pFH->pszNativePath)
            return -EINVAL;
        *ppszDir = pFH->pszNativePath;
        return 1;
    default:
        return pFH->pOps ? -EOPNOTSUPP : 1;
    }
}

int mapped(APIRET rc)
{
    return rc ? -int(__libc_native2errno(rc)) : 0;
}

// A change by descriptor: a directory by its path (fnPath), a plain file by
// its record (fnFile), the other kinds as descriptorKind says.
template <typename FnPath, typename FnFile>
int byDescriptor(int fh, FnPath &&fnPath, FnFile &&fnFile)
{
    fh::Use use(fh);
    if (use.rc)
        return use.rc;
    __LIBC_PFILEHANDLE pFH = use.pFH;
    int rc;
    const char *pszDir;
    if ((rc = descriptorKind(pFH, &pszDir)) <= 0)
        return rc;
    return pszDir ? fnPath(pszDir) : fnFile(pFH);
}

}  // namespace

extern "C" {

int __libc_back_fsNativeFileModeSet(const char *pszNativePath, unsigned fMode)
{
    if (isPipePath(pszNativePath))
        return -ENOENT;
    Standard info;
    APIRET rc = queryStandard(HFILE(-1), pszNativePath, info);
    if (rc)
        return mapped(rc);
    bool fDir = info.attrFile() & FILE_DIRECTORY;
    bool fUnixEAs = __libc_back_fsInfoSupportUnixEAs(pszNativePath);
    unsigned fOldMode = 0;
    if (fUnixEAs) {
        if (int rcOwner = checkOwner(HFILE(-1), pszNativePath))
            return rcOwner;
        int rcMode = __libc_back_fsUnixAttribsGetMode(HFILE(-1), pszNativePath, &fOldMode);
        if (rcMode && rcMode != -EOPNOTSUPP)
            return rcMode;
    }
    applyReadOnly(info.attrFile(), fMode);
    if ((rc = setStandard(HFILE(-1), pszNativePath, info)) != NO_ERROR)
        return mapped(rc);
    if (fUnixEAs) {
        rc = writeMode(HFILE(-1), pszNativePath, fMode, fOldMode, fDir);
        if (rc && rc != ERROR_EAS_NOT_SUPPORTED)
            return mapped(rc);
    }
    return 0;
}

int __libc_Back_fsFileModeSet(const char *pszPath, unsigned fMode)
{
    char szNative[260];
    int rc = __libc_back_fsResolve(pszPath, kfResolveFollow, szNative, nullptr);
    return rc ? rc : __libc_back_fsNativeFileModeSet(szNative, fMode);
}

int __libc_Back_fsSymlinkModeSet(const char *pszPath, unsigned fMode)
{
    char szNative[260];
    int rc = __libc_back_fsResolve(pszPath, kfResolveNoFollow, szNative, nullptr);
    return rc ? rc : __libc_back_fsNativeFileModeSet(szNative, fMode);
}

int __libc_Back_fsFileModeSetFH(int fh, unsigned fMode)
{
    return byDescriptor(
        fh, [&](const char *pszDir) { return __libc_back_fsNativeFileModeSet(pszDir, fMode); },
        [&](__LIBC_PFILEHANDLE pFH) {
            Standard info;
            APIRET rcOS2 = queryStandard(HFILE(fh), nullptr, info);
            if (rcOS2)
                return mapped(rcOS2);
            if (!__libc_gfNoUnix && pFH->pFsInfo && pFH->pFsInfo->fUnixEAs) {
                if (int rc = checkOwner(HFILE(fh), pFH->pszNativePath))
                    return rc;
                unsigned fOldMode = 0;
                __libc_back_fsUnixAttribsGetMode(HFILE(fh), pFH->pszNativePath, &fOldMode);
                rcOS2 = writeMode(HFILE(fh), nullptr, fMode, fOldMode, false);
                if (rcOS2 && rcOS2 != ERROR_EAS_NOT_SUPPORTED && pFH->pszNativePath)
                    rcOS2 = writeMode(HFILE(-1), pFH->pszNativePath, fMode, fOldMode, false);
                if (rcOS2 && rcOS2 != ERROR_EAS_NOT_SUPPORTED)
                    return mapped(rcOS2);
            }
            // The attribute as the times: a descriptor that only reads
            // cannot set it, its path can.
            applyReadOnly(info.attrFile(), fMode);
            rcOS2 = setStandard(HFILE(fh), nullptr, info);
            if (rcOS2 && pFH->pszNativePath)
                rcOS2 = setStandard(HFILE(-1), pFH->pszNativePath, info);
            return mapped(rcOS2);
        });
}

int __libc_back_fsNativeFileTimesSet(const char *pszNativePath, const struct __libc_timeval *paTimes)
{
    if (isPipePath(pszNativePath))
        return -ENOENT;
    FILESTATUS3 fs3;
    APIRET rc = DosQueryPathInfo(pszNativePath, FIL_STANDARD, &fs3, sizeof(fs3));
    if (rc)
        return mapped(rc);
    setTimes(fs3, paTimes);
    fs3.attrFile &= ~ULONG(FILE_DIRECTORY);
    return mapped(DosSetPathInfo(pszNativePath, FIL_STANDARD, &fs3, sizeof(fs3), 0));
}

int __libc_Back_fsFileTimesSet(const char *pszPath, const struct __libc_timeval *paTimes)
{
    char szNative[260];
    int rc = __libc_back_fsResolve(pszPath, kfResolveFollow, szNative, nullptr);
    return rc ? rc : __libc_back_fsNativeFileTimesSet(szNative, paTimes);
}

int __libc_Back_fsSymlinkTimesSet(const char *pszPath, const struct __libc_timeval *paTimes)
{
    char szNative[260];
    int rc = __libc_back_fsResolve(pszPath, kfResolveNoFollow, szNative, nullptr);
    return rc ? rc : __libc_back_fsNativeFileTimesSet(szNative, paTimes);
}

int __libc_Back_fsFileTimesSetFH(int fh, const struct __libc_timeval *paTimes)
{
    return byDescriptor(
        fh, [&](const char *pszDir) { return __libc_back_fsNativeFileTimesSet(pszDir, paTimes); },
        [&](__LIBC_PFILEHANDLE pFH) {
            FILESTATUS3 fs3;
            APIRET rcOS2 = DosQueryFileInfo(HFILE(fh), FIL_STANDARD, &fs3, sizeof(fs3));
            if (rcOS2)
                return mapped(rcOS2);
            setTimes(fs3, paTimes);
            fs3.attrFile &= ~ULONG(FILE_DIRECTORY);
            rcOS2 = DosSetFileInfo(HFILE(fh), FIL_STANDARD, &fs3, sizeof(fs3));
            if (rcOS2 && pFH->pszNativePath)
                rcOS2 = DosSetPathInfo(pFH->pszNativePath, FIL_STANDARD, &fs3, sizeof(fs3), 0);
            return mapped(rcOS2);
        });
}

int __libc_back_fsNativeFileOwnerSetCommon(HFILE hFile, const char *pszNativePath, int fUnixEAs, unsigned uid,
                                           unsigned gid)
{
    if (!fUnixEAs) {
        // Nothing can be recorded: only the file's existence counts.
        FILESTATUS3 fs3;
        APIRET rc = hFile != HFILE(-1) ? DosQueryFileInfo(hFile, FIL_STANDARD, &fs3, sizeof(fs3))
                                       : DosQueryPathInfo(pszNativePath, FIL_STANDARD, &fs3, sizeof(fs3));
        return mapped(rc);
    }
    struct stat st;
    memset(&st, 0, sizeof(st));
    int rc = __libc_back_fsUnixAttribsGet(hFile, pszNativePath, &st);
    if (rc && rc != -EOPNOTSUPP)
        return rc;
    if (uid == unsigned(-1) && gid == unsigned(-1))
        return 0;
    if (!isSuperUser()) {
        if (st.st_uid != unsigned(__libc_spmGetId(__LIBC_SPMID_EUID)) || (uid != unsigned(-1) && uid != st.st_uid)
            || (gid != unsigned(-1) && gid != st.st_gid && __libc_spmIsGroupMember(gid) != 0))
            return -EPERM;
    }
    __LIBC_FSUNIXATTRIBSSETOWNER l;
    l.cbList = sizeof(l);
    l.Uid = __libc_gFsUnixAttribsCreateFEA2List.Uid;
    l.Gid = __libc_gFsUnixAttribsCreateFEA2List.Gid;
    memset(l.achUidAlign, 0, sizeof(l.achUidAlign));
    memset(l.achGidAlign, 0, sizeof(l.achGidAlign));
    l.Gid.oNextEntryOffset = 0;
    l.Uid.u32 = uid == unsigned(-1) ? st.st_uid : uid;
    l.Gid.u32 = gid == unsigned(-1) ? st.st_gid : gid;
    l.Uid.fEA = uid != unsigned(-1) && uid != 0 ? FEA_NEEDEA : 0;
    l.Gid.fEA = gid != unsigned(-1) && gid != 0 ? FEA_NEEDEA : 0;
    EAOP2 eaop;
    APIRET rcOS2 = __libc_back_fsNativeSetEAs(hFile, pszNativePath, reinterpret_cast<PFEA2LIST>(&l), &eaop);
    if (rcOS2 == ERROR_EAS_NOT_SUPPORTED && (uid == unsigned(-1) || uid == 0) && (gid == unsigned(-1) || gid == 0))
        return 0;
    return mapped(rcOS2);
}

int __libc_back_fsNativeFileOwnerSet(const char *pszNativePath, unsigned uid, unsigned gid)
{
    if (isPipePath(pszNativePath))
        return -ENOENT;
    return __libc_back_fsNativeFileOwnerSetCommon(HFILE(-1), pszNativePath,
                                                  __libc_back_fsInfoSupportUnixEAs(pszNativePath), uid, gid);
}

int __libc_Back_fsFileOwnerSet(const char *pszPath, unsigned uid, unsigned gid)
{
    char szNative[260];
    int rc = __libc_back_fsResolve(pszPath, kfResolveFollow, szNative, nullptr);
    return rc ? rc : __libc_back_fsNativeFileOwnerSet(szNative, uid, gid);
}

int __libc_Back_fsSymlinkOwnerSet(const char *pszPath, unsigned uid, unsigned gid)
{
    char szNative[260];
    int rc = __libc_back_fsResolve(pszPath, kfResolveNoFollow, szNative, nullptr);
    return rc ? rc : __libc_back_fsNativeFileOwnerSet(szNative, uid, gid);
}

int __libc_Back_fsFileOwnerSetFH(int fh, unsigned uid, unsigned gid)
{
    return byDescriptor(
        fh, [&](const char *pszDir) { return __libc_back_fsNativeFileOwnerSet(pszDir, uid, gid); },
        [&](__LIBC_PFILEHANDLE pFH) {
            bool fUnixEAs = !__libc_gfNoUnix && pFH->pFsInfo && pFH->pFsInfo->fUnixEAs;
            return __libc_back_fsNativeFileOwnerSetCommon(HFILE(fh), pFH->pszNativePath, fUnixEAs, uid, gid);
        });
}

}  // extern "C"
