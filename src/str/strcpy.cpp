// strcpy, stpcpy, strncpy, stpncpy, strlcpy, strcat, strncat, strlcat,
// memccpy and swab.
#include "str.h"

extern "C" {

char *stpcpy(char *pszDst, const char *pszSrc)
{
    size_t cch = _std_strlen(pszSrc);
    _std_memcpy(pszDst, pszSrc, cch + 1);
    return pszDst + cch;
}

char *_std_strcpy(char *pszDst, const char *pszSrc)
{
    stpcpy(pszDst, pszSrc);
    return pszDst;
}

// Without a NUL in the first cch source bytes, the result is unterminated and the return value is
// pszDst + cch. For "ab" and cch 5, two bytes are copied, three zeroed, and pszDst + 2 returned.
char *__stpncpy(char *pszDst, const char *pszSrc, size_t cch)
{
    size_t cchSrc = __strnlen(pszSrc, cch);
    _std_memcpy(pszDst, pszSrc, cchSrc);
    _std_memset(pszDst + cchSrc, 0, cch - cchSrc);
    return pszDst + cchSrc;
}

char *_std_strncpy(char *pszDst, const char *pszSrc, size_t cch)
{
    __stpncpy(pszDst, pszSrc, cch);
    return pszDst;
}

size_t strlcpy(char *pszDst, const char *pszSrc, size_t cbDst)
{
    size_t cchSrc = _std_strlen(pszSrc);
    // A zero size writes nothing and must not reach cbDst - 1, which would wrap.
    if (cbDst) {
        // "hello" into 4 bytes copies 3 and a NUL but returns 5; a result of cbDst or more means
        // truncation.
        size_t cch = cchSrc < cbDst ? cchSrc : cbDst - 1;
        _std_memcpy(pszDst, pszSrc, cch);
        pszDst[cch] = '\0';
    }
    return cchSrc;
}

char *_std_strcat(char *pszDst, const char *pszSrc)
{
    stpcpy(pszDst + _std_strlen(pszDst), pszSrc);
    return pszDst;
}

char *_std_strncat(char *pszDst, const char *pszSrc, size_t cch)
{
    char *pszEnd = pszDst + _std_strlen(pszDst);
    size_t cchSrc = __strnlen(pszSrc, cch);
    _std_memcpy(pszEnd, pszSrc, cchSrc);
    // This NUL comes on top of the cch bytes, so the destination needs room for its old length
    // plus cch + 1.
    pszEnd[cchSrc] = '\0';
    return pszDst;
}

size_t strlcat(char *pszDst, const char *pszSrc, size_t cbDst)
{
    // A destination without a NUL within cbDst counts as cbDst long and is
    // left alone.
    size_t cchDst = __strnlen(pszDst, cbDst);
    size_t cchSrc = _std_strlen(pszSrc);
    if (cchDst == cbDst)
        return cbDst + cchSrc;
    // cchDst is below cbDst here, so the differences cannot wrap and the NUL always fits.
    size_t cch = cchSrc < cbDst - cchDst ? cchSrc : cbDst - cchDst - 1;
    _std_memcpy(pszDst + cchDst, pszSrc, cch);
    pszDst[cchDst + cch] = '\0';
    return cchDst + cchSrc;
}

void *_std_memccpy(void *pvDst, const void *pvSrc, int ch, size_t cb)
{
    const uint8_t *pbHit = (const uint8_t *)_std_memchr(pvSrc, ch, cb);
    if (pbHit) {
        // The matching byte is copied too, and the result points just behind its copy.
        size_t cbCopy = (size_t)(pbHit - (const uint8_t *)pvSrc) + 1;
        _std_memcpy(pvDst, pvSrc, cbCopy);
        return (uint8_t *)pvDst + cbCopy;
    }
    _std_memcpy(pvDst, pvSrc, cb);
    return nullptr;
}

void _std_swab(const void *pvSrc, void *pvDst, int cb)
{
    const uint8_t *pbSrc = (const uint8_t *)pvSrc;
    uint8_t *pbDst = (uint8_t *)pvDst;
    for (; cb > 1; cb -= 2, pbSrc += 2, pbDst += 2) {
        // Both bytes are read before either is written, so swapping in place works. An odd last
        // byte is left uncopied.
        uint8_t b0 = pbSrc[0], b1 = pbSrc[1];
        pbDst[0] = b1;
        pbDst[1] = b0;
    }
}

}  // extern "C"
