// Changing the current directory, the current drive and the Unix root.
#include "fs.h"
#include "fh.h"

#include <errno.h>
#include <string.h>

using namespace fs;

namespace {

// Makes a native path the current directory (the file-system mutex held).
int setCurrentNative(const char *pszNative, int fInUnixTree, int fChangeDrive)
{
    // The directory goes first: when this fails, the default drive and the in-tree flag are still
    // as they were.
    APIRET rcOS2 = DosSetCurrentDir(pszNative);
    if (rcOS2)
        return -int(__libc_native2errno(rcOS2));
    // DosSetCurrentDir sets the directory of the drive named in the path but leaves the default
    // drive alone. The drive therefore follows on request, or when a Unix root is set and the move
    // enters or leaves its tree. Otherwise the flag stays too, since it describes the directory of
    // the default drive.
    if (fChangeDrive || (__libc_gcchUnixRoot && fInUnixTree != __libc_gfInUnixTree)) {
        // Drives count from 1, so "d:/src" selects 'D' - 'A' + 1 = 4.
        if (isLetter(pszNative[0]) && pszNative[1] == ':')
            DosSetDefaultDisk(ULONG(upper(pszNative[0]) - 'A' + 1));
        __libc_gfInUnixTree = fInUnixTree;
    }
    return 0;
}

}  // namespace

extern "C" {

int __libc_Back_fsDirCurrentSet(const char *pszPath, int fChangeDrive)
{
    FsMutexGuard guard;
    if (guard.rc)
        return guard.rc;
    char szNative[260];
    int fInUnixTree = 0;
    int rc = __libc_back_fsResolve(pszPath, __LIBC_RESOLVE_FOLLOW_LAST | __LIBC_RESOLVE_DIRECTORY, szNative,
                                   &fInUnixTree);
    if (rc)
        return rc;
    return setCurrentNative(szNative, fInUnixTree, fChangeDrive);
}

// A directory descriptor's directory becomes the current one.
int __libc_Back_fsDirCurrentSetFH(int fh, int fChangeDrive)
{
    // A descriptor that is no directory, or that has no path stored, ends in ENOTDIR before the
    // mutex is requested.
    fh::Use use(fh);
    if (use.rc)
        return use.rc;
    if (fh::kind(use.pFH) != __LIBC_FH_TYPE_DIRECTORY || !use->pszNativePath)
        return -ENOTDIR;
    FsMutexGuard guard;
    if (guard.rc)
        return guard.rc;
    return setCurrentNative(use->pszNativePath, __libc_back_dirInUnixTree(use.pFH), fChangeDrive);
}

int __libc_Back_fsDirChangeRoot(const char *pszPath)
{
    FsMutexGuard guard;
    if (guard.rc)
        return guard.rc;
    char szNative[260];
    int rc = __libc_back_fsResolve(pszPath, __LIBC_RESOLVE_FOLLOW_LAST | __LIBC_RESOLVE_DIRECTORY, szNative,
                                   nullptr);
    if (rc)
        return rc;
    // The new root is resolved in full before the old one is overwritten, so a failed call leaves
    // the root in force. The length taken here stays right, because each backslash is replaced by
    // one slash.
    unsigned cch = strlen(szNative);
    memcpy(__libc_gszUnixRoot, szNative, cch + 1);
    for (char *psz = __libc_gszUnixRoot; *psz; psz = nextChar(psz))
        if (*psz == '\\')
            *psz = '/';
    __libc_gcchUnixRoot = cch;
    // Setting a root also turns the Unix mode on. The current directory does not move, so the
    // in-tree flag is cleared and the directory is shown with its drive until a later change
    // enters the tree.
    __libc_gfNoUnix = 0;
    __libc_gfInUnixTree = 0;
    return 0;
}

int __libc_Back_fsDriveDefaultSet(char chDrive)
{
    if (!isLetter(chDrive))
        return -EINVAL;
    FsMutexGuard guard;
    if (guard.rc)
        return guard.rc;
    APIRET rc = DosSetDefaultDisk(ULONG(upper(chDrive) - 'A' + 1));
    if (rc)
        return -int(__libc_native2errno(rc));
    // The new drive has a current directory of its own, which must not be shown relative to the
    // Unix root on the strength of the old flag.
    __libc_gfInUnixTree = 0;
    return 0;
}

}  // extern "C"
