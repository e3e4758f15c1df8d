// The library's own extensions: _strncpy, strrev, _memcount, _memdif and
// _memswap.
#include "str.h"

extern "C" {

// The result points at the stored NUL, not at the start: with cb 4, "abcdef" is cut to "abc" and
// pszDst + 3 returned. With cb 0 nothing is written.
char *_strncpy(char *pszDst, const char *pszSrc, size_t cb)
{
    if (!cb)
        return pszDst;
    size_t cch = __strnlen(pszSrc, cb - 1);
    _std_memcpy(pszDst, pszSrc, cch);
    pszDst[cch] = '\0';
    return pszDst + cch;
}

char *_std_strrev(char *psz)
{
    size_t cch = _std_strlen(psz);
    // An empty string must leave here, since cch - 1 would wrap around.
    if (cch < 2)
        return psz;
    for (char *p = psz, *q = psz + cch - 1; p < q; p++, q--) {
        char ch = *p;
        *p = *q;
        *q = ch;
    }
    return psz;
}

size_t _memcount(const void *pv, int ch, size_t cb)
{
    size_t c = 0;
    const uint8_t *pb = (const uint8_t *)pv;
    for (; cb; cb--)
        c += *pb++ == (uint8_t)ch;
    return c;
}

// Gives the index of the first differing byte, or (size_t)-1 when the areas agree, as they do for
// cb 0.
size_t _memdif(const void *pv1, const void *pv2, size_t cb)
{
    const uint8_t *pb1 = (const uint8_t *)pv1, *pb2 = (const uint8_t *)pv2;
    for (size_t i = 0; i < cb; i++)
        if (pb1[i] != pb2[i])
            return i;
    return (size_t)-1;
}

void _memswap(void *pv1, void *pv2, size_t cb)
{
    uint8_t *pb1 = (uint8_t *)pv1, *pb2 = (uint8_t *)pv2;
    for (; cb >= 4; cb -= 4, pb1 += 4, pb2 += 4) {
        // Both words are loaded before either is stored, or one value would be lost.
        uint32_t u1 = str::unalignedLoad32(pb1), u2 = str::unalignedLoad32(pb2);
        __builtin_memcpy(pb1, &u2, 4);
        __builtin_memcpy(pb2, &u1, 4);
    }
    for (; cb; cb--, pb1++, pb2++) {
        uint8_t b = *pb1;
        *pb1 = *pb2;
        *pb2 = b;
    }
}

}  // extern "C"
