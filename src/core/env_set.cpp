// Changing the environment: setenv, putenv and unsetenv.  Nothing here is
// locked; every change clears _tzset_flag so that TZ is read again.
//
// Strings are never freed: they came from the OS/2 environment block, from
// putenv callers (used in place) or from setenv.  Only strings of the block
// and of setenv are rewritten in place; only an array this file allocated
// is reallocated (the start-up array and arrays a program set itself are
// copied).
#include "startup.h"
#include <errno.h>

namespace {

// The environ array this file allocated, the one it may realloc.
constinit char **g_papszOwned = nullptr;

// The strings setenv allocated, the only heap strings it rewrites.
constinit char **g_papszMine = nullptr;
constinit unsigned g_cMine = 0, g_cMineMax = 0;

bool validName(const char *pszName)
{
    if (!pszName || !*pszName)
        return false;
    for (const char *pch = pszName; *pch; pch++)
        if (*pch == '=')
            return false;
    return true;
}

// The entry "NAME=..." or just "NAME" for a name of cch characters.
bool matches(const char *pszEntry, const char *pszName, unsigned cch)
{
    for (unsigned i = 0; i < cch; i++)
        if (pszEntry[i] != pszName[i])
            return false;
    return pszEntry[cch] == '=' || pszEntry[cch] == '\0';
}

// Index of the first entry of the name, or the entry count when none.
unsigned findName(const char *pszName, unsigned cch, bool *pfFound)
{
    unsigned i = 0;
    *pfFound = false;
    if (_std_environ)
        for (; _std_environ[i]; i++)
            if (matches(_std_environ[i], pszName, cch)) {
                *pfFound = true;
                break;
            }
    return i;
}

// Makes room for one more entry at index c (the current count), with NULL
// behind it.  False when out of memory; the array is then unchanged.
bool grow(unsigned c)
{
    char **papsz;
    if (_std_environ && _std_environ == g_papszOwned)
        papsz = (char **)_std_realloc(_std_environ, (c + 2) * sizeof(char *));
    else {
        papsz = (char **)_std_malloc((c + 2) * sizeof(char *));
        if (papsz)
            for (unsigned i = 0; i < c; i++)
                papsz[i] = _std_environ[i];
    }
    if (!papsz)
        return false;
    papsz[c] = nullptr;
    papsz[c + 1] = nullptr;
    _std_environ = g_papszOwned = papsz;
    return true;
}

bool fromBlock(const char *psz)
{
    const char *pchEnv = __libc_GpFIBPIB ? __libc_GpFIBPIB->pib_pchenv : nullptr;
    if (!pchEnv || psz < pchEnv)
        return false;
    // The block ends with an empty string.
    const char *pch = pchEnv;
    while (*pch)
        pch += __libc_startup_strlen(pch) + 1;
    return psz < pch;
}

bool isMine(const char *psz)
{
    for (unsigned i = 0; i < g_cMine; i++)
        if (g_papszMine[i] == psz)
            return true;
    return false;
}

bool remember(char *psz)
{
    if (g_cMine == g_cMineMax) {
        unsigned cMax = g_cMineMax ? g_cMineMax * 2 : 16;
        char **papsz = (char **)_std_realloc(g_papszMine, cMax * sizeof(char *));
        if (!papsz)
            return false;
        g_papszMine = papsz;
        g_cMineMax = cMax;
    }
    g_papszMine[g_cMine++] = psz;
    return true;
}

void copyTo(char *pchDst, const char *pszSrc)
{
    while ((*pchDst++ = *pszSrc++) != '\0')
        ;
}

}  // namespace

extern "C" {

int _std_setenv(const char *pszName, const char *pszValue, int fOverwrite)
{
    if (!validName(pszName) || !pszValue) {
        errno = EINVAL;
        return -1;
    }
    _tzset_flag = 0;
    if (*pszValue == '=')
        pszValue++;

    unsigned cchName = __libc_startup_strlen(pszName);
    unsigned cchValue = __libc_startup_strlen(pszValue);
    bool fFound;
    unsigned i = findName(pszName, cchName, &fFound);
    if (fFound) {
        if (!fOverwrite)
            return 0;
        char *pszOld = _std_environ[i];
        if (pszOld[cchName] == '=' && (fromBlock(pszOld) || isMine(pszOld))
            && __libc_startup_strlen(pszOld + cchName + 1) >= cchValue) {
            copyTo(pszOld + cchName + 1, pszValue);
            return 0;
        }
    }

    char *pszNew = (char *)_std_malloc(cchName + cchValue + 2);
    if (!pszNew)
        return -1;
    copyTo(pszNew, pszName);
    pszNew[cchName] = '=';
    copyTo(pszNew + cchName + 1, pszValue);
    if (!remember(pszNew) || (!fFound && !grow(i))) {
        if (g_cMine && g_papszMine[g_cMine - 1] == pszNew)
            g_cMine--;
        _std_free(pszNew);
        return -1;
    }
    _std_environ[i] = pszNew;
    return 0;
}

int _std_putenv(char *pszString)
{
    if (!pszString) {
        errno = EINVAL;
        return -1;
    }
    const char *pchEq = pszString;
    while (*pchEq && *pchEq != '=')
        pchEq++;
    if (!*pchEq)
        return _std_unsetenv(pszString);

    bool fFound;
    unsigned i = findName(pszString, (unsigned)(pchEq - pszString), &fFound);
    if (!fFound && !grow(i))
        return -1;
    _std_environ[i] = pszString;
    _tzset_flag = 0;
    return 0;
}

int _std_unsetenv(const char *pszName)
{
    if (!validName(pszName)) {
        errno = EINVAL;
        return -1;
    }
    if (!_std_environ)
        return 0;
    unsigned cch = __libc_startup_strlen(pszName);
    for (unsigned i = 0; _std_environ[i];) {
        if (!matches(_std_environ[i], pszName, cch)) {
            i++;
            continue;
        }
        for (unsigned j = i; (_std_environ[j] = _std_environ[j + 1]) != nullptr; j++)
            ;
        _tzset_flag = 0;
    }
    return 0;
}

}  // extern "C"
