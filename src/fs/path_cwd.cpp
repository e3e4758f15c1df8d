// The current directory and drive for programs: getcwd and its relatives.
// A block allocated for the caller is shrunk to the result with its NUL.
#include "fs.h"

#include <errno.h>
#include <string.h>

using namespace fs;

namespace {

char *failWith(int iErr)
{
    errno = iErr;
    return nullptr;
}

// The current directory into a caller's buffer or a block of cbAlloc
// bytes; a block is shrunk to the result when fShrink.
char *currentDir(char *pszBuf, unsigned cbBuf, unsigned cbAlloc, bool fShrink, char chDrive, int fFlags)
{
    char *pszBlock = nullptr;
    if (!pszBuf) {
        pszBlock = pszBuf = static_cast<char *>(_std_malloc(cbAlloc));
        if (!pszBuf)
            return failWith(ENOMEM);
        cbBuf = cbAlloc;
    }
    int rc = __libc_Back_fsDirCurrentGet(pszBuf, cbBuf, chDrive, fFlags);
    if (rc) {
        _std_free(pszBlock);
        return failWith(-rc);
    }
    if (pszBlock && fShrink) {
        if (char *psz = static_cast<char *>(_std_realloc(pszBlock, strlen(pszBlock) + 1)))
            pszBuf = psz;
    }
    return pszBuf;
}

void slashify(char *psz)
{
    for (; *psz; psz = nextChar(psz))
        if (*psz == '\\')
            *psz = '/';
}

}  // namespace

extern "C" {

char *_std_getcwd(char *pszBuf, size_t cbBuf)
{
    if (pszBuf && !cbBuf)
        return failWith(EINVAL);
    return currentDir(pszBuf, cbBuf, cbBuf ? cbBuf : 260, cbBuf == 0, 0, 0);
}

char *_getcwd2(char *pszBuf, int cbBuf)
{
    return _std_getcwd(pszBuf, cbBuf < 0 ? 0 : size_t(cbBuf));
}

char *_std_getwd(char *pszBuf)
{
    if (!pszBuf)
        return failWith(EINVAL);
    int rc = __libc_Back_fsDirCurrentGet(pszBuf, 260, 0, 0);
    if (rc) {
        _strncpy(pszBuf, strerror(-rc), 260);
        return failWith(-rc);
    }
    return pszBuf;
}

int _getcwd1(char *pszBuf, char chDrive)
{
    if (!pszBuf) {
        errno = EINVAL;
        return -1;
    }
    int rc = __libc_Back_fsDirCurrentGet(pszBuf, 260, chDrive, 0x01);
    if (rc) {
        errno = -rc;
        return -1;
    }
    return 0;
}

char *_getcwdux(char *pszBuf, size_t cbBuf)
{
    if (pszBuf && !cbBuf)
        return failWith(EINVAL);
    char *psz = currentDir(pszBuf, cbBuf, cbBuf ? cbBuf : 260, cbBuf == 0, 0, pszBuf ? 0 : 0x01);
    if (psz)
        slashify(psz);
    return psz;
}

char *_getdcwd(int iDrive, char *pszBuf, int cbBuf)
{
    if (iDrive < 0 || iDrive > 26 || (pszBuf && cbBuf <= 0))
        return failWith(EINVAL);
    char chDrive = iDrive ? char('@' + iDrive) : '\0';
    unsigned cbGiven = cbBuf < 0 ? 0 : unsigned(cbBuf);
    if (pszBuf)
        return currentDir(pszBuf, cbGiven, 0, false, chDrive, 0);
    unsigned cbBlock = cbGiven > 261 ? cbGiven : 261;
    char *psz = currentDir(nullptr, 0, cbBlock, false, chDrive, 0);
    if (!psz)
        return nullptr;
    // A block much larger than needed is given back, keeping at least the
    // size the caller asked for.
    unsigned cbResult = strlen(psz) + 1;
    if (cbBlock >= cbResult + 64 && cbGiven < cbBlock) {
        unsigned cbNew = cbGiven >= cbResult ? cbGiven + 1 : cbResult;
        if (char *pszNew = static_cast<char *>(_std_realloc(psz, cbNew)))
            psz = pszNew;
    }
    return psz;
}

int _getdrive(void)
{
    char ch;
    int rc = __libc_Back_fsDriveDefaultGet(&ch);
    if (rc) {
        errno = -rc;
        return -1;
    }
    return ch;
}

}  // extern "C"
