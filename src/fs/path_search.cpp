// Searching files along the directories of an environment variable: the
// predecessor runtime's _path, _path2, _searchenv and _searchenv2.
//
// As on OS/2, a bare name is tried in the current directory before the
// directories of the variable (unless the caller asks otherwise), so a
// program in the current directory is found first.
#include "fs.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fs;

extern "C" int eaccess(const char *pszPath, int fMode);

namespace {

constexpr int kfExec = 0x01;            // the file must be runnable
constexpr int kfSkipCurrent = 0x02;     // the bare name is not tried first

int fail(char *pszBuf, unsigned cbBuf, int iErr)
{
    if (pszBuf && cbBuf)
        pszBuf[0] = '\0';
    errno = iErr;
    return -1;
}

// Calls fn(pch, cch) for each extension of a ';'-separated list, skipping
// empty ones, until it returns true.
template <typename Fn>
bool forEachExtension(const char *pszExts, Fn &&fn)
{
    while (pszExts && *pszExts) {
        const char *pszEnd = strchr(pszExts, ';');
        unsigned cch = pszEnd ? unsigned(pszEnd - pszExts) : strlen(pszExts);
        if (cch && fn(pszExts, cch))
            return true;
        pszExts += cch + (pszEnd ? 1 : 0);
    }
    return false;
}

// One candidate: 0 when it is a regular file that may be run (or read),
// else the errno it gives.
int tryCandidate(const char *pszPath, int fFlags)
{
    int iErrSaved = errno;
    int iResult = ENOENT;
    if (eaccess(pszPath, (fFlags & kfExec) ? 1 : 4) == 0) {
        struct stat st;
        iResult = stat(pszPath, &st) == 0 && S_ISREG(st.st_mode) ? 0 : EISDIR;
    }
    errno = iErrSaved;
    return iResult;
}

}  // namespace

extern "C" {

int _searchenv2_has_suffix(const char *pszName, size_t cchName, const char *pszExts)
{
    return forEachExtension(pszExts, [&](const char *pch, unsigned cch) {
        return cch <= cchName && !strnicmp(pszName + cchName - cch, pch, cch);
    });
}

int _searchenv2_one_file(char *pszBuf, size_t cbBuf, size_t cchPath, int fFlags, const char *pszExts)
{
    if (!pszBuf || !cchPath || cchPath >= cbBuf)
        return fail(pszBuf, unsigned(cbBuf), ENOENT);
    pszBuf[cchPath] = '\0';
    int iErr = tryCandidate(pszBuf, fFlags);
    if (!iErr)
        return 0;
    bool fFound = forEachExtension(pszExts, [&](const char *pch, unsigned cch) {
        if (cchPath + cch >= cbBuf) {
            if (iErr == ENOENT)
                iErr = EOVERFLOW;
            return false;
        }
        memcpy(pszBuf + cchPath, pch, cch);
        pszBuf[cchPath + cch] = '\0';
        int iErrExt = tryCandidate(pszBuf, fFlags);
        if (!iErrExt)
            return true;
        if (iErrExt == EISDIR)
            iErr = EISDIR;
        return false;
    });
    if (fFound)
        return 0;
    return fail(pszBuf, unsigned(cbBuf), iErr);
}

int _searchenv2_value(const char *pszValue, const char *pszName, int fFlags, const char *pszExts, char *pszBuf,
                      size_t cbBuf)
{
    if (!pszName || (pszExts && !*pszExts) || !pszBuf || !cbBuf)
        return fail(pszBuf, unsigned(cbBuf), EINVAL);
    if (!*pszName)
        return fail(pszBuf, unsigned(cbBuf), ENOENT);
    size_t cchName = strlen(pszName);
    if (cchName >= cbBuf)
        return fail(pszBuf, unsigned(cbBuf), EOVERFLOW);
    if (_searchenv2_has_suffix(pszName, cchName, pszExts))
        pszExts = nullptr;

    int iErr = ENOENT;
    if (!(fFlags & kfSkipCurrent)) {
        memcpy(pszBuf, pszName, cchName + 1);
        if (_searchenv2_one_file(pszBuf, cbBuf, cchName, fFlags, pszExts) == 0)
            return 0;
        iErr = errno == EOVERFLOW ? EOVERFLOW : ENOENT;
    }
    if (pszValue && iErr != EOVERFLOW) {
        // Directories separated by ';', ':' and blanks; a ':' behind a
        // single letter belongs to a drive.
        const char *psz = pszValue;
        while (*psz) {
            const char *pszDir = psz;
            while (*psz && *psz != ';' && !isblank((unsigned char)*psz)
                   && !(*psz == ':' && !(psz - pszDir == 1 && isalpha((unsigned char)pszDir[0]))))
                psz = nextChar(psz);
            size_t cchDir = size_t(psz - pszDir);
            if (*psz)
                psz++;
            if (!cchDir)
                continue;
            bool fSep = !_trslash(pszDir, cchDir, 0);
            if (cchDir + fSep + cchName >= cbBuf)
                continue;
            memcpy(pszBuf, pszDir, cchDir);
            if (fSep)
                pszBuf[cchDir] = '\\';
            memcpy(pszBuf + cchDir + fSep, pszName, cchName + 1);
            if (_searchenv2_one_file(pszBuf, cbBuf, cchDir + fSep + cchName, fFlags, pszExts) == 0)
                return 0;
        }
    }
    return fail(pszBuf, unsigned(cbBuf), ENOENT);
}

int _searchenv2(const char *pszVar, const char *pszName, int fFlags, const char *pszExts, char *pszBuf, size_t cbBuf)
{
    return _searchenv2_value(pszVar ? _std_getenv(pszVar) : nullptr, pszName, fFlags, pszExts, pszBuf, cbBuf);
}

int _searchenv(const char *pszName, const char *pszVar, char *pszBuf)
{
    return _searchenv2(pszVar, pszName, kfExec, nullptr, pszBuf, 260);
}

int _path2(const char *pszName, const char *pszExts, char *pszBuf, size_t cbBuf)
{
    if (cbBuf < 2 || !pszBuf || !pszName || (pszExts && !*pszExts))
        return fail(pszBuf, unsigned(cbBuf), EINVAL);
    bool fHasDir = (pszName[0] && pszName[1] == ':') || strpbrk(pszName, "/\\");
    if (fHasDir) {
        size_t cch = strlen(pszName);
        if (cch >= cbBuf)
            return fail(pszBuf, unsigned(cbBuf), EOVERFLOW);
        memcpy(pszBuf, pszName, cch + 1);
        return _searchenv2_one_file(pszBuf, cbBuf, cch, kfExec,
                                    _searchenv2_has_suffix(pszName, cch, pszExts) ? nullptr : pszExts);
    }
    if (_searchenv2("VAQPATH", pszName, kfExec, pszExts, pszBuf, cbBuf) == 0)
        return 0;
    if (errno != ENOENT)
        return -1;
    return _searchenv2("PATH", pszName, kfExec | kfSkipCurrent, pszExts, pszBuf, cbBuf);
}

int _path(char *pszBuf, const char *pszName)
{
    return _path2(pszName, nullptr, pszBuf, 260);
}

}  // extern "C"
