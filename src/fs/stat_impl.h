// What the stat and attribute-changing files share.
#pragma once

#include "fs.h"
#include "unixattr.h"

#include <sys/stat.h>

namespace fs {

// The resolution of stat, chmod, chown and utimes, and of their forms that
// act on a link itself.
constexpr unsigned kfResolveFollow = __LIBC_RESOLVE_FOLLOW_LAST | __LIBC_RESOLVE_DIRECTORY
                                     | __LIBC_RESOLVE_DIRECTORY_IF_SLASH;
constexpr unsigned kfResolveNoFollow = __LIBC_RESOLVE_NOFOLLOW_LAST | __LIBC_RESOLVE_DIRECTORY
                                       | __LIBC_RESOLVE_DIRECTORY_IF_SLASH;
constexpr unsigned kcbStatBlock = 0xc000;

// A file's OS/2 information at any of the four levels.
struct FileInfo {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    unsigned long long cbFile;
    unsigned long long cbFileAlloc;
    ULONG attrFile;
    ULONG cbList;           // the attributes' size; 16 from the standard levels
};

// The fields every information level and search entry shares.
template <typename Record>
void takeInfo(FileInfo &fi, const Record &r, ULONG cbList)
{
    fi.fdateCreation = r.fdateCreation;
    fi.ftimeCreation = r.ftimeCreation;
    fi.fdateLastAccess = r.fdateLastAccess;
    fi.ftimeLastAccess = r.ftimeLastAccess;
    fi.fdateLastWrite = r.fdateLastWrite;
    fi.ftimeLastWrite = r.ftimeLastWrite;
    fi.cbFile = r.cbFile;
    fi.cbFileAlloc = r.cbFileAlloc;
    fi.attrFile = r.attrFile;
    fi.cbList = cbList;
}

// attrFile of a FileInfo that holds nothing.
constexpr ULONG kInfoNone = 0xffffffff;

// The answer to the query of all Unix attributes (__libc_gFsUnixAttribsGEA2List)
// that came with a file's information.
struct UnixAnswer {
    unsigned cbList = 0;        // 0: none came
    unsigned char ab[kcbUnixAnswer];
};

// A reference to a volume record held across a call: the record is read
// from the kernel again each time its first reference is taken, so a call
// that asks for it several times (resolution, stat, open) holds one.
struct VolumeHold {
    __LIBC_PFILESYSTEMINFO p = nullptr;
    VolumeHold() = default;
    VolumeHold(const VolumeHold &) = delete;
    VolumeHold &operator=(const VolumeHold &) = delete;
    ~VolumeHold() { __libc_back_fsInfoObjRelease(p); }
};

// Resolution that also hands out the last component's information when it
// was looked up (pInfo->attrFile kInfoNone otherwise), which spares stat a
// query of its own; with pHold, the walk's volume record stays held there;
// with pUnix, the Unix attributes come with the information where the
// volume keeps them (and the link's text is asked for only of a link).
int resolveWithInfo(const char *pszPath, unsigned fFlags, char *pszNativePath, int *pfInUnixTree, FileInfo *pInfo,
                    VolumeHold *pHold = nullptr, UnixAnswer *pUnix = nullptr);

// "/pipe/..." and "/dev/..." in any case, either separator.
bool isPipePath(const char *psz);
bool isDevicePath(const char *psz);
// A name of cch characters that the kernel knows as a character device
// ("NUL", "CON", "CLOCK$" in any case), as OS/2 finds it in any directory:
// its name as the kernel gives it into pszDevice (at least 9 bytes).
bool isDeviceName(const char *pch, unsigned cch, char *pszDevice);
// The last component ends in .exe, .com, .bat, .btm or .cmd, any case.
bool hasExecExtension(const char *pszPath);
// The information by handle (hFile not -1) or path, with the attributes'
// size or at the standard level, in the large-file form when the kernel has it.
APIRET queryInfo(HFILE hFile, const char *pszNative, bool fWithEaSize, FileInfo &fi);
// The same of a path, with its full name (in its stored case) into pszFull.
APIRET queryInfoAndName(const char *pszNative, bool fWithEaSize, FileInfo &fi, char *pszFull, unsigned cbFull);
// Times (local), attributes, size and blocks into the record.
void fillFromInfo(const FileInfo &fi, struct stat *pStat);

// What the information gives of the native stat, into a cleared record:
// the times, size and attributes, and the type and mode they imply.  The
// Unix attributes, or the path's inode and device numbers, come on top.
void statOfInfo(const char *pszNativePath, const FileInfo &fi, struct stat *pStat);
// The native stat, from information (and the Unix attributes) already at
// hand when pInfo (pUnix) holds some.  *pfPathNumbers: the inode and device
// numbers are the path's (__libc_back_fsPathCalcInodeAndDev of it).
int nativeFileStat(const char *pszNativePath, struct stat *pStat, const FileInfo *pInfo,
                   const UnixAnswer *pUnix = nullptr, bool *pfPathNumbers = nullptr);
// stat's back end (local times), with the native path the name resolved
// to (260 bytes).
int fileStatNative(const char *pszPath, struct stat *pStat, char *pszNative);

}  // namespace fs

extern "C" {
int __libc_back_fsNativeFileStat(const char *pszNativePath, struct stat *pStat);
}
