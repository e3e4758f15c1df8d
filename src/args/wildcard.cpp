// Wildcard arguments, and lists of the names matching a mask.
#include "args.h"
#include "find.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace {

constexpr char kszNoMemory[] = "Out of memory while expanding wildcards\n";

bool isDotName(const char *pszName)
{
    return pszName[0] == '.' && (!pszName[1] || (pszName[1] == '.' && !pszName[2]));
}

// The pattern with its last component replaced by a found name, lowered
// when the volume stores names in upper case; flag byte fFlags when not 0.
// NULL when there is no memory.
char *substitute(const char *pszPattern, size_t cchDir, const char *pszName, unsigned char fFlags)
{
    size_t cchName = strlen(pszName);
    char *psz;
    if (fFlags) {
        psz = args::flaggedCopy(pszPattern, cchDir + cchName, fFlags);
    } else {
        psz = (char *)malloc(cchDir + cchName + 1);
        if (psz)
            psz[cchDir + cchName] = '\0';
    }
    if (!psz)
        return nullptr;
    memcpy(psz, pszPattern, cchDir);
    memcpy(psz + cchDir, pszName, cchName);
    _fnlwr2(psz + cchDir, pszPattern);
    return psz;
}

bool expandable(const char *pszArg)
{
    return pszArg
        && !(args::flagsOf(pszArg) & (args::kfQuoted | args::kfResponse | args::kfUser | args::kfPreSplit))
        && strpbrk(pszArg, "?*");
}

void add(args::Vector &vec, char *psz)
{
    if (!psz || !vec.add(psz))
        args::fatal(kszNoMemory);
}

// Adds the names matching the pattern in the order the file system gives
// them; false when none does.
bool addMatches(args::Vector &vec, const char *pszPattern)
{
    struct _find find;
    if (__findfirst(pszPattern, 0x10, &find))
        return false;
    size_t cchDir = size_t(_getname(pszPattern) - pszPattern);
    bool fAny = false;
    do {
        if (isDotName(find.szName))
            continue;
        add(vec, substitute(pszPattern, cchDir, find.szName, args::kfArgument | args::kfWildcard));
        fAny = true;
    } while (!__findnext(&find));
    return fAny;
}

}  // namespace

extern "C" {

void _wildcard(int *pcArgs, char ***ppapszArgs)
{
    _rfnlwr();
    args::expandArgs(pcArgs, ppapszArgs, expandable, addMatches, kszNoMemory);
    _rfnlwr();
}

void _fnexplodefree(char **papsz)
{
    if (!papsz)
        return;
    for (char **ppsz = papsz; *ppsz; ppsz++)
        free(*ppsz);
    free(papsz);
}

// NULL for a mask naming a directory or matching nothing (but "." and
// ".."), and with ENOMEM when memory runs out.
char **_fnexplode(const char *pszMask)
{
    struct stat st;
    if (stat(pszMask, &st) == 0 && S_ISDIR(st.st_mode))
        return nullptr;
    char szMask[257];
    size_t cchMask = strlen(pszMask);
    if (cchMask > 256)
        cchMask = 256;
    memcpy(szMask, pszMask, cchMask);
    szMask[cchMask] = '\0';
    size_t cchDir = size_t(_getname(szMask) - szMask);
    struct _find find;
    if (__findfirst(szMask, 0x10, &find))
        return nullptr;
    args::Vector vec(32);
    do {
        if (isDotName(find.szName))
            continue;
        char *psz = substitute(szMask, cchDir, find.szName, 0);
        if (!psz || !vec.add(psz)) {
            free(psz);
            vec.finish();
            _fnexplodefree(vec.papsz());
            errno = ENOMEM;
            return nullptr;
        }
    } while (!__findnext(&find));
    if (!vec.count())
        return nullptr;
    char **papsz = vec.finish();
    if (!papsz) {
        _fnexplodefree(vec.papsz());
        errno = ENOMEM;
    }
    return papsz;
}

}  // extern "C"
