// Case-insensitive comparison and case mapping by the current locale:
// stricmp, strnicmp, memicmp, strcasestr, strlwr and strupr.
//
// In a single-byte code page every byte goes through the locale's case
// maps; the comparisons return the difference of the lower-cased bytes.
// A multibyte code page takes the branches of case_mb.cpp.
#include "mbcs.h"

namespace {

inline int lowerDiff(const unsigned char *pauchLower, uint8_t b1, uint8_t b2)
{
    return (int)pauchLower[b1] - (int)pauchLower[b2];
}

inline void mapInPlace(char *psz, const unsigned char *pauchMap)
{
    for (uint8_t *p = (uint8_t *)psz; *p; p++)
        *p = pauchMap[*p];
}

}  // namespace

extern "C" {

int _std_stricmp(const char *psz1, const char *psz2)
{
    if (__libc_GLocaleCtype.mbcs)
        return str::mb::compare((const uint8_t *)psz1, (const uint8_t *)psz2, (size_t)-1, str::mb::Bound::String);
    const unsigned char *pauchLower = __libc_GLocaleCtype.auchLower;
    const uint8_t *pb1 = (const uint8_t *)psz1, *pb2 = (const uint8_t *)psz2;
    for (;; pb1++, pb2++) {
        int iDiff = lowerDiff(pauchLower, *pb1, *pb2);
        if (iDiff || !*pb1 || !*pb2)
            return iDiff;
    }
}

int _std_strnicmp(const char *psz1, const char *psz2, size_t cch)
{
    if (__libc_GLocaleCtype.mbcs)
        return str::mb::compare((const uint8_t *)psz1, (const uint8_t *)psz2, cch, str::mb::Bound::CountedString);
    const unsigned char *pauchLower = __libc_GLocaleCtype.auchLower;
    const uint8_t *pb1 = (const uint8_t *)psz1, *pb2 = (const uint8_t *)psz2;
    for (; cch; cch--, pb1++, pb2++) {
        int iDiff = lowerDiff(pauchLower, *pb1, *pb2);
        if (iDiff || !*pb1 || !*pb2)
            return iDiff;
    }
    return 0;
}

int _std_memicmp(const void *pv1, const void *pv2, size_t cb)
{
    if (__libc_GLocaleCtype.mbcs)
        return str::mb::compare((const uint8_t *)pv1, (const uint8_t *)pv2, cb, str::mb::Bound::Memory);
    const unsigned char *pauchLower = __libc_GLocaleCtype.auchLower;
    const uint8_t *pb1 = (const uint8_t *)pv1, *pb2 = (const uint8_t *)pv2;
    for (; cb; cb--, pb1++, pb2++) {
        int iDiff = lowerDiff(pauchLower, *pb1, *pb2);
        if (iDiff)
            return iDiff;
    }
    return 0;
}

// Both the candidate byte and find's first byte are lowered before they
// are compared, so "ABC" is found in "xabc" and "abc" in "XABC".
char *strcasestr(const char *psz, const char *pszFind)
{
    if (!*pszFind)
        return (char *)psz;
    const unsigned char *pauchLower = __libc_GLocaleCtype.auchLower;
    unsigned char uchFirst = pauchLower[(uint8_t)*pszFind];
    size_t cchRest = _std_strlen(pszFind + 1);
    for (; *psz; psz++)
        if (pauchLower[(uint8_t)*psz] == uchFirst && !_std_strnicmp(psz + 1, pszFind + 1, cchRest))
            return (char *)psz;
    return nullptr;
}

char *_std_strlwr(char *psz)
{
    if (__libc_GLocaleCtype.mbcs)
        str::mb::mapCase(psz, false);
    else
        mapInPlace(psz, __libc_GLocaleCtype.auchLower);
    return psz;
}

char *_std_strupr(char *psz)
{
    if (__libc_GLocaleCtype.mbcs)
        str::mb::mapCase(psz, true);
    else
        mapInPlace(psz, __libc_GLocaleCtype.auchUpper);
    return psz;
}

}  // extern "C"
