// Access checks by the OS/2 attributes, and the predecessor runtime's
// attribute call.
#include "desc.h"

#include <string.h>
#include <sys/stat.h>

using namespace fh;

extern "C" {

// An existing object can always be read and run; writing needs it not to
// be read-only.  The Unix mode is not consulted.
int eaccess(const char *pszPath, int fMode)
{
    struct stat st;
    if (stat(pszPath, &st) != 0)
        return -1;
    size_t cch = strlen(pszPath);
    if (cch && (pszPath[cch - 1] == '/' || pszPath[cch - 1] == '\\') && !S_ISDIR(st.st_mode))
        return setErrno(ENOTDIR);
    if (st.st_attr & 0x08)
        return setErrno(ENOENT);
    if ((fMode & 2) && (st.st_attr & FILE_READONLY))
        return setErrno(EACCES);
    return 0;
}

int _std_access(const char *pszPath, int fMode)
{
    return eaccess(pszPath, fMode);
}

int __chmod(const char *pszPath, int fSet, int fAttr)
{
    char szRewritten[260];
    int cb = __libc_PathRewrite(pszPath, szRewritten, sizeof(szRewritten));
    if (cb < 0)
        return setErrno(EAGAIN);
    if (cb > 0)
        pszPath = szRewritten;
    if (fSet != 0 && fSet != 1)
        return setErrno(EINVAL);
    auto isSep = [](char ch) { return ch == '/' || ch == '\\'; };
    if (isSep(pszPath[0]) && (pszPath[1] | 0x20) == 'p' && (pszPath[2] | 0x20) == 'i' && (pszPath[3] | 0x20) == 'p'
        && (pszPath[4] | 0x20) == 'e' && isSep(pszPath[5]))
        return setErrno(ENOENT);
    FILESTATUS3 fs;
    if (APIRET rc = DosQueryPathInfo(pszPath, FIL_STANDARD, &fs, sizeof(fs)))
        return setErrno(int(__libc_native2errno(rc)));
    if (!fSet)
        return int(fs.attrFile);
    fs.attrFile = ULONG(fAttr);
    if (APIRET rc = DosSetPathInfo(pszPath, FIL_STANDARD, &fs, sizeof(fs), 0))
        return setErrno(int(__libc_native2errno(rc)));
    return 0;
}

}  // extern "C"
