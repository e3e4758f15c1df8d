// The standard calls over a file's status: stat and lstat with UTC times,
// mode, owner and time changes.
#include "fs.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <utime.h>

using namespace fs;

extern "C" {

// These have C linkage and link by name alone, so a parameter changed in a definition but not here
// would still link. Negative results are negated errno values, which frontEnd turns into -1 and
// errno.
int __libc_Back_fsFileStat(const char *pszPath, struct stat *pStat);
int __libc_Back_fsSymlinkStat(const char *pszPath, struct stat *pStat);
int __libc_Back_fsFileModeSet(const char *pszPath, unsigned fMode);
int __libc_Back_fsSymlinkModeSet(const char *pszPath, unsigned fMode);
int __libc_Back_fsFileOwnerSet(const char *pszPath, unsigned uid, unsigned gid);
int __libc_Back_fsSymlinkOwnerSet(const char *pszPath, unsigned uid, unsigned gid);
int __libc_Back_fsFileTimesSet(const char *pszPath, const struct __libc_timeval *paTimes);
int __libc_Back_fsSymlinkTimesSet(const char *pszPath, const struct __libc_timeval *paTimes);

}  // extern "C"

namespace {

// The back ends fill local times; programs get UTC.
int statToUtc(int rc, struct stat *pStat)
{
    // On failure the structure may not be filled, so its times are not touched.
    if (rc)
        return frontEnd(rc);
    // The conversions below depend on the time zone, which is set up here if nothing has done so
    // yet.
    if (!_tzset_flag)
        _std_tzset();
    // Each time is converted in place and just its seconds change. Running this twice on one
    // structure would shift the times twice.
    _loc2gmt(&pStat->st_atim.tv_sec, -1);
    _loc2gmt(&pStat->st_mtim.tv_sec, -1);
    _loc2gmt(&pStat->st_ctim.tv_sec, -1);
    _loc2gmt(&pStat->st_birthtim.tv_sec, -1);
    return 0;
}

// Reinterprets the caller's array without copying it; a null pointer stays null and reaches the
// back end as such. Unlike in statToUtc, no zone conversion happens here: the values go on as
// given.
const struct __libc_timeval *timesOf(const struct timeval *patv)
{
    // Equal sizes keep the second element of the array at the same offset in both types.
    static_assert(sizeof(struct timeval) == sizeof(struct __libc_timeval));
    return reinterpret_cast<const struct __libc_timeval *>(patv);
}

}  // namespace

extern "C" {

int _std_stat(const char *pszPath, struct stat *pStat)
{
    // Checked before the back end runs, because both it and statToUtc work through this pointer.
    if (!pStat)
        return frontEnd(-EFAULT);
    return statToUtc(__libc_Back_fsFileStat(pszPath, pStat), pStat);
}

int _std_lstat(const char *pszPath, struct stat *pStat)
{
    if (!pStat)
        return frontEnd(-EFAULT);
    return statToUtc(__libc_Back_fsSymlinkStat(pszPath, pStat), pStat);
}

// The mode is passed on unchanged; the umask is not applied at this level.
int _std_chmod(const char *pszPath, mode_t fMode)
{
    return frontEnd(__libc_Back_fsFileModeSet(pszPath, fMode));
}

int _std_lchmod(const char *pszPath, mode_t fMode)
{
    return frontEnd(__libc_Back_fsSymlinkModeSet(pszPath, fMode));
}

int _std_chown(const char *pszPath, uid_t uid, gid_t gid)
{
    return frontEnd(__libc_Back_fsFileOwnerSet(pszPath, uid, gid));
}

int _std_lchown(const char *pszPath, uid_t uid, gid_t gid)
{
    return frontEnd(__libc_Back_fsSymlinkOwnerSet(pszPath, uid, gid));
}

int _std_utimes(const char *pszPath, const struct timeval *patv)
{
    return frontEnd(__libc_Back_fsFileTimesSet(pszPath, timesOf(patv)));
}

int _std_lutimes(const char *pszPath, const struct timeval *patv)
{
    return frontEnd(__libc_Back_fsSymlinkTimesSet(pszPath, timesOf(patv)));
}

int _std_utime(const char *pszPath, const struct utimbuf *pTimes)
{
    // Null is passed on, not replaced by a time read here.
    if (!pTimes)
        return _std_utimes(pszPath, nullptr);
    // The access time comes first, then the modification time, both in whole seconds: actime 1000
    // and modtime 2000 give {1000, 0} and {2000, 0}.
    struct timeval atv[2] = {{pTimes->actime, 0}, {pTimes->modtime, 0}};
    return _std_utimes(pszPath, atv);
}

}  // extern "C"

// The same over an open descriptor.
extern "C" {

int __libc_Back_fsFileStatFH(int fh, struct stat *pStat);
int __libc_Back_fsFileModeSetFH(int fh, unsigned fMode);
int __libc_Back_fsFileOwnerSetFH(int fh, unsigned uid, unsigned gid);
int __libc_Back_fsFileTimesSetFH(int fh, const struct __libc_timeval *paTimes);

int _std_fstat(int fh, struct stat *pStat)
{
    // The same null check and conversion as for a path, so stat and fstat report times in the same
    // zone.
    if (!pStat)
        return frontEnd(-EFAULT);
    return statToUtc(__libc_Back_fsFileStatFH(fh, pStat), pStat);
}

int _std_fchmod(int fh, mode_t fMode)
{
    return frontEnd(__libc_Back_fsFileModeSetFH(fh, fMode));
}

int _std_fchown(int fh, uid_t uid, gid_t gid)
{
    return frontEnd(__libc_Back_fsFileOwnerSetFH(fh, uid, gid));
}

int _std_futimes(int fh, const struct timeval *patv)
{
    return frontEnd(__libc_Back_fsFileTimesSetFH(fh, timesOf(patv)));
}

}  // extern "C"
