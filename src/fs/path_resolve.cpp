// The resolving path functions: realpath and its relatives, the
// directory-changing forms of the predecessor runtime.
#include "fs.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fs;

extern "C" {

// Resolves paths and changes the current directory or drive, leaving the work to the __libc_Back
// functions and translating their answers. Those give 0 or a negated errno; the resolving
// functions turn the latter into errno with a null pointer or -1. Where the caller passes no
// buffer, the result is in an allocated block that the caller then owns.
int __libc_Back_fsDirCurrentSet(const char *pszPath, int fChangeDrive);
int __libc_Back_fsDriveDefaultSet(char chDrive);

char *_std_realpath(const char *pszPath, char *pszBuf)
{
    if (!pszPath) {
        errno = EINVAL;
        return nullptr;
    }
    if (pszBuf) {
        // No size comes with pszBuf, so the caller's buffer must hold 260 bytes.
        int rc = __libc_Back_fsPathResolve(pszPath, pszBuf, 260, 0);
        if (rc) {
            errno = -rc;
            return nullptr;
        }
        return pszBuf;
    }
    char *pszBlock = static_cast<char *>(_std_malloc(260));
    if (!pszBlock) {
        errno = ENOMEM;
        return nullptr;
    }
    int rc = __libc_Back_fsPathResolve(pszPath, pszBlock, 260, 0);
    if (rc) {
        _std_free(pszBlock);
        errno = -rc;
        return nullptr;
    }
    // If the shrinking fails, the old block is still valid and is returned at its full size.
    if (char *psz = static_cast<char *>(_std_realloc(pszBlock, strlen(pszBlock) + 1)))
        pszBlock = psz;
    return pszBlock;
}

char *_std_canonicalize_file_name(const char *pszPath)
{
    return _std_realpath(pszPath, nullptr);
}

char *_realrealpath(const char *pszPath, char *pszBuf, int cbBuf)
{
    if (!pszPath || (pszBuf && cbBuf <= 0)) {
        errno = EINVAL;
        return nullptr;
    }
    char *pszBlock = nullptr;
    unsigned cb = unsigned(cbBuf);
    if (!pszBuf) {
        pszBlock = pszBuf = static_cast<char *>(_std_malloc(260));
        if (!pszBuf) {
            errno = ENOMEM;
            return nullptr;
        }
        cb = 260;
    }
    // 0x10 keeps the Unix root in the result, where _std_realpath cuts it off.
    int rc = __libc_Back_fsPathResolve(pszPath, pszBuf, cb, 0x10);
    if (rc) {
        // pszBlock is null when the caller gave the buffer, so that one is not freed.
        _std_free(pszBlock);
        errno = -rc;
        return nullptr;
    }
    if (pszBlock) {
        unsigned cbKeep = strlen(pszBlock) + 1;
        // A positive cbBuf is the least size of the block: a 20-byte result with cbBuf 100 keeps
        // 100 bytes.
        if (cbBuf > 0 && unsigned(cbBuf) > cbKeep)
            cbKeep = unsigned(cbBuf);
        if (char *psz = static_cast<char *>(_std_realloc(pszBlock, cbKeep)))
            pszBuf = psz;
    }
    return pszBuf;
}

int _fullpath(char *pszBuf, const char *pszPath, int cbBuf)
{
    if (!pszBuf || cbBuf <= 0) {
        errno = EINVAL;
        return -1;
    }
    int rc = __libc_Back_fsPathResolve(pszPath, pszBuf, unsigned(cbBuf), 0x01);
    if (rc) {
        pszBuf[0] = '\0';
        errno = -rc;
        return -1;
    }
    for (char *psz = pszBuf; *psz; psz = nextChar(psz))
        if (*psz == '/')
            *psz = '\\';
    return 0;
}

char *_std_get_current_dir_name(void)
{
    const char *pszPwd = _std_getenv("PWD");
    struct stat stPwd, stDot;
    int iErrSaved = errno;
    // PWD may be stale, so it counts only when it is the same directory as "." by device and
    // inode.
    if (pszPwd && stat(pszPwd, &stPwd) == 0 && stat(".", &stDot) == 0 && stPwd.st_dev == stDot.st_dev
        && stPwd.st_ino == stDot.st_ino) {
        char *psz = strdup(pszPwd);
        if (!psz)
            errno = ENOMEM;
        return psz;
    }
    // A failed stat may have changed errno.
    errno = iErrSaved;
    return getcwd(nullptr, 0);
}

int _chdir2(const char *pszPath)
{
    return chdir(pszPath);
}

int _chdir_os2(const char *pszPath)
{
    return frontEnd(__libc_Back_fsDirCurrentSet(pszPath, 0));
}

int _chdrive(int chDrive)
{
    return frontEnd(__libc_Back_fsDriveDefaultSet(char(chDrive)));
}

}  // extern "C"
