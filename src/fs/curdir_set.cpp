// Changing the current directory, the current drive and the Unix root.
#include "fs.h"

#include <errno.h>
#include <string.h>

using namespace fs;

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
    APIRET rcOS2 = DosSetCurrentDir(szNative);
    if (rcOS2)
        return -int(__libc_native2errno(rcOS2));
    if (fChangeDrive || (__libc_gcchUnixRoot && fInUnixTree != __libc_gfInUnixTree)) {
        if (isLetter(szNative[0]) && szNative[1] == ':')
            DosSetDefaultDisk(ULONG(upper(szNative[0]) - 'A' + 1));
        __libc_gfInUnixTree = fInUnixTree;
    }
    return 0;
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
    unsigned cch = strlen(szNative);
    memcpy(__libc_gszUnixRoot, szNative, cch + 1);
    for (char *psz = __libc_gszUnixRoot; *psz; psz = nextChar(psz))
        if (*psz == '\\')
            *psz = '/';
    __libc_gcchUnixRoot = cch;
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
    __libc_gfInUnixTree = 0;
    return 0;
}

}  // extern "C"
