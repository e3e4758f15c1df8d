// Splitting a path into a canonical directory and a mask.
#include "args.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Finds the canonical directory of a path by changing to it and asking the system where it is. If
// the whole path can be entered, the mask stays "*.*"; otherwise the last component becomes the
// mask and the rest is tried. The drive's old directory is saved first and put back before the
// results are written.
inline bool isSep(char ch)
{
    return ch == '/' || ch == '\\';
}

}  // namespace

extern "C" {

// The drive's current directory changes for the length of the call.
int _dt_split(const char *pszSrc, char *pszDir, char *pszMask)
{
    char chDrive = _fngetdrive(pszSrc);
    if (chDrive) {
        // A bare "c:" becomes ".", the current directory of that drive.
        pszSrc += 2;
        if (!*pszSrc)
            pszSrc = ".";
    } else {
        int iDrive = _getdrive();
        if (iDrive < 0)
            return -1;
        chDrive = char(iDrive);
    }
    size_t cchSrc = strlen(pszSrc);
    // 258 characters, the drive prefix and the terminator take 261 of the 262 bytes of szPath.
    if (cchSrc > 258) {
        errno = ENAMETOOLONG;
        return -1;
    }
    char szMask[256] = "*.*";
    char szSaved[260];
    if (_getcwd1(szSaved, chDrive))
        return -1;
    char szPath[262] = {chDrive, ':'};
    memcpy(szPath + 2, pszSrc, cchSrc + 1);
    int iErrNo = errno;
    if (_chdir_os2(szPath)) {
        // This failure is expected for a path with a mask, so errno goes back to its earlier
        // value. The returns below need no restoring, as the directory has not changed yet.
        errno = iErrNo;
        const char *pszName = _getname(pszSrc);
        if (pszName == pszSrc) {
            if (cchSrc >= sizeof(szMask)) {
                errno = ENAMETOOLONG;
                return -1;
            }
            memcpy(szMask, pszSrc, cchSrc + 1);
            memcpy(szPath + 2, ".", 2);
        } else if (*pszName) {
            size_t cchName = strlen(pszName);
            if (cchName >= sizeof(szMask)) {
                errno = ENAMETOOLONG;
                return -1;
            }
            memcpy(szMask, pszName, cchName + 1);
            // For "\src\*.c" cchDir is 5 and drops to 4, giving "\src"; for "\*.c" it stays 1.
            size_t cchDir = size_t(pszName - pszSrc);
            // The separator stays when the directory is the root.
            if (cchDir > 1 && isSep(pszSrc[cchDir - 1]) && pszSrc[cchDir - 2] != ':')
                cchDir--;
            szPath[2 + cchDir] = '\0';
        }
        if (_chdir_os2(szPath))
            return -1;
    }
    char szCanonical[260];
    int rc = 0;
    if (!strcmp(szMask, "..")) {
        errno = EINVAL;
        rc = -1;
    } else if (_getcwd1(szCanonical, chDrive))
        rc = -1;
    // Changing back may set errno, so the value from the steps above is kept across it.
    iErrNo = errno;
    char szBack[263] = {chDrive, ':'};
    memcpy(szBack + 2, szSaved, strlen(szSaved) + 1);
    _chdir_os2(szBack);
    errno = iErrNo;
    if (rc)
        return rc;
    size_t cch = strlen(szCanonical);
    if (cch > 1 && isSep(szCanonical[cch - 1]))
        szCanonical[--cch] = '\0';
    // Either result may be skipped with a null pointer. No sizes are passed: the buffers must hold
    // up to 262 bytes for the directory and 256 for the mask.
    if (pszDir) {
        pszDir[0] = chDrive;
        pszDir[1] = ':';
        memcpy(pszDir + 2, szCanonical, cch + 1);
    }
    if (pszMask)
        strcpy(pszMask, szMask);
    return 0;
}

}  // extern "C"
