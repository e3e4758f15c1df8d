// The current directory and drive as the file system shows them: with
// forward slashes in the Unix mode, relative to the Unix root while the
// process is inside it.
#include "fs.h"

#include <errno.h>
#include <string.h>

using namespace fs;

extern "C" {

int __libc_back_fsDirCurrentGet(char *pszPath, unsigned cbPath, char chDrive, int fFlags)
{
    ULONG ulDisk = 0, ulMap = 0;
    APIRET rc = DosQueryCurrentDisk(&ulDisk, &ulMap);
    if (rc != NO_ERROR)
        return -int(__libc_native2errno(rc));
    if (chDrive >= 'A' && chDrive <= 'Z')
        ulDisk = ULONG(chDrive - 'A' + 1);
    else if (chDrive >= 'a' && chDrive <= 'z')
        ulDisk = ULONG(chDrive - 'a' + 1);
    else if (chDrive)
        return -EINVAL;

    char szPath[260];
    szPath[0] = char('A' + ulDisk - 1);
    szPath[1] = ':';
    szPath[2] = '\\';
    ULONG cb = sizeof(szPath) - 3;
    rc = DosQueryCurrentDir(ulDisk, reinterpret_cast<PBYTE>(szPath + 3), &cb);
    if (rc != NO_ERROR)
        return -int(__libc_native2errno(rc));

    const char *pszResult = szPath;
    if (!__libc_gfNoUnix || (!chDrive && __libc_gfInUnixTree))
        for (char *psz = szPath + 2; *psz; psz = nextChar(psz))
            if (*psz == '\\')
                *psz = '/';
    if (!chDrive && __libc_gfInUnixTree) {
        // Shown relative to the root; a root that is a drive's root keeps
        // its slash in front of the rest.
        unsigned cchRoot = __libc_gcchUnixRoot;
        if (cchRoot && __libc_gszUnixRoot[cchRoot - 1] == '/')
            cchRoot--;
        if (!strnicmp(szPath, __libc_gszUnixRoot, cchRoot) && (!szPath[cchRoot] || szPath[cchRoot] == '/'))
            pszResult = szPath[cchRoot] ? szPath + cchRoot : "/";
        else
            __libc_gfInUnixTree = 0;
    }
    if ((fFlags & 0x01) && pszResult[0] && pszResult[1] == ':')
        pszResult += 2;
    if ((fFlags & 0x02) && isSep(pszResult[0]) && pszResult[1])
        pszResult++;

    unsigned cch = strlen(pszResult);
    if (cch + 1 > cbPath)
        return -ERANGE;
    memcpy(pszPath, pszResult, cch + 1);
    return 0;
}

int __libc_Back_fsDirCurrentGet(char *pszPath, unsigned cbPath, char chDrive, int fFlags)
{
    FsMutexGuard guard;
    if (guard.rc)
        return guard.rc;
    return __libc_back_fsDirCurrentGet(pszPath, cbPath, chDrive, fFlags);
}

int __libc_Back_fsDriveDefaultGet(char *pchDrive)
{
    ULONG ulDisk = 0, ulMap = 0;
    APIRET rc = DosQueryCurrentDisk(&ulDisk, &ulMap);
    if (rc != NO_ERROR)
        return -int(__libc_native2errno(rc));
    *pchDrive = char('A' + ulDisk - 1);
    return 0;
}

}  // extern "C"
