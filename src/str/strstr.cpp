// strstr and strnstr.
#include "str.h"

extern "C" {

char *_std_strstr(const char *psz, const char *pszFind)
{
    char chFirst = *pszFind;
    if (!chFirst)
        return (char *)psz;
    size_t cchRest = _std_strlen(pszFind + 1);
    for (;; psz++) {
        psz = _std_strchr(psz, chFirst);
        if (!psz)
            return nullptr;
        if (!_std_strncmp(psz + 1, pszFind + 1, cchRest))
            return (char *)psz;
    }
}

// Only the first cch bytes of psz, up to its NUL, are searched.
char *strnstr(const char *psz, const char *pszFind, size_t cch)
{
    size_t cchFind = _std_strlen(pszFind);
    if (!cchFind)
        return (char *)psz;
    size_t cchHay = __strnlen(psz, cch);
    for (const char *p = psz; cchHay - (size_t)(p - psz) >= cchFind; p++) {
        p = (const char *)_std_memchr(p, *pszFind, cchHay - (size_t)(p - psz) - cchFind + 1);
        if (!p)
            return nullptr;
        if (!_std_memcmp(p + 1, pszFind + 1, cchFind - 1))
            return (char *)p;
    }
    return nullptr;
}

}  // extern "C"
