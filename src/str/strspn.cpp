// strspn, strcspn and strpbrk: the set is a 256-bit map.
#include "str.h"

namespace {

struct ByteSet {
    uint32_t au[8] = {};
    explicit ByteSet(const char *pszSet)
    {
        for (const uint8_t *p = (const uint8_t *)pszSet; *p; p++)
            au[*p >> 5] |= 1u << (*p & 31);
    }
    bool has(uint8_t b) const { return (au[b >> 5] >> (b & 31)) & 1; }
};

// Length of the prefix of psz whose bytes are (fIn) or are not (!fIn) in the set.
size_t span(const char *psz, const char *pszSet, bool fIn)
{
    if (!fIn && !pszSet[0])
        return _std_strlen(psz);
    if (!fIn && !pszSet[1])
        return (size_t)(__strchrnul(psz, pszSet[0]) - psz);
    ByteSet set(pszSet);
    const uint8_t *p = (const uint8_t *)psz;
    if (fIn)
        while (*p && set.has(*p))
            p++;
    else
        while (*p && !set.has(*p))
            p++;
    return (size_t)((const char *)p - psz);
}

}  // namespace

extern "C" {

size_t _std_strspn(const char *psz, const char *pszSet)
{
    return span(psz, pszSet, true);
}

size_t _std_strcspn(const char *psz, const char *pszSet)
{
    return span(psz, pszSet, false);
}

char *_std_strpbrk(const char *psz, const char *pszSet)
{
    psz += span(psz, pszSet, false);
    return *psz ? (char *)psz : nullptr;
}

}  // extern "C"
