// strdup and strndup.
#include "str.h"

extern "C" {

char *_std_strdup(const char *psz)
{
    size_t cb = _std_strlen(psz) + 1;
    char *pszCopy = (char *)_std_malloc(cb);
    // A failed allocation skips the copy and returns null.
    if (pszCopy)
        _std_memcpy(pszCopy, psz, cb);
    return pszCopy;
}

char *__strndup(const char *psz, size_t cchMax)
{
    // The bounded scan lets psz lack a terminator, provided cchMax bytes are readable; the copy is
    // terminated below.
    size_t cch = __strnlen(psz, cchMax);
    char *pszCopy = (char *)_std_malloc(cch + 1);
    if (pszCopy) {
        _std_memcpy(pszCopy, psz, cch);
        pszCopy[cch] = '\0';
    }
    return pszCopy;
}

}  // extern "C"
