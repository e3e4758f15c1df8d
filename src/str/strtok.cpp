// strtok, strtok_r and strsep.
#include "str.h"
#include "thread.h"

extern "C" {

size_t _std_strspn(const char *psz, const char *pszSet);
char  *_std_strpbrk(const char *psz, const char *pszSet);

char *_std_strtok_r(char *psz, const char *pszDelims, char **ppszPos)
{
    if (!psz)
        psz = *ppszPos;
    if (!psz)
        return nullptr;
    psz += _std_strspn(psz, pszDelims);
    // Only delimiters were left: the null position makes later calls with a null psz return null
    // at once.
    if (!*psz) {
        *ppszPos = nullptr;
        return nullptr;
    }
    char *pszEnd = _std_strpbrk(psz, pszDelims);
    // Without a closing delimiter pszEnd stays null, so this token is the last one.
    if (pszEnd)
        *pszEnd++ = '\0';
    *ppszPos = pszEnd;
    return psz;
}

// The position lives in the calling thread's record.
char *_std_strtok(char *psz, const char *pszDelims)
{
    return _std_strtok_r(psz, pszDelims, &__libc_threadCurrent()->pszStrTokPos);
}

char *strsep(char **ppsz, const char *pszDelims)
{
    char *psz = *ppsz;
    if (!psz)
        return nullptr;
    // Leading delimiters are not skipped, so neighbouring ones enclose empty tokens: "a,,b" split
    // at "," gives "a", "" and "b".
    char *pszEnd = _std_strpbrk(psz, pszDelims);
    if (pszEnd)
        *pszEnd++ = '\0';
    *ppsz = pszEnd;
    return psz;
}

}  // extern "C"
