// strlen, strnlen, memchr, rawmemchr and memrchr.
//
// The SSE2 versions of strlen and memchr are those of scan_sse2.S; the
// word loops here serve processors without SSE2.
#include "str.h"

using namespace str;

namespace {

size_t lengthWords(const char *psz)
{
    const char *p = psz;
    for (; (uintptr_t)p & 3; p++)
        if (!*p)
            return (size_t)(p - psz);
    while (!hasZeroByte(*(const AliasU32 *)p))
        p += 4;
    while (*p)
        p++;
    return (size_t)(p - psz);
}

const uint8_t *findBytes(const uint8_t *pb, uint8_t ch, size_t cb)
{
    for (; cb && ((uintptr_t)pb & 3); cb--, pb++)
        if (*pb == ch)
            return pb;
    uint32_t uPattern = ch * kOnes;
    for (; cb >= 4; cb -= 4, pb += 4)
        if (hasZeroByte(*(const AliasU32 *)pb ^ uPattern))
            break;
    for (; cb; cb--, pb++)
        if (*pb == ch)
            return pb;
    return nullptr;
}

void *memchrGeneric(const void *pv, int ch, size_t cb)
{
    return (void *)findBytes((const uint8_t *)pv, (uint8_t)ch, cb);
}

inline const uint8_t *find(const void *pv, int ch, size_t cb)
{
    return (const uint8_t *)((cpu() & kCpuSse2) ? __libc_str_memchrSse2(pv, ch, cb) : memchrGeneric(pv, ch, cb));
}

}  // namespace

STR_RESOLVE(_std_strlen, __libc_str_strlenSse2, lengthWords)
STR_RESOLVE(_std_memchr, __libc_str_memchrSse2, memchrGeneric)

extern "C" {

size_t _std_strlen(const char *psz) STR_BOUND(_std_strlen);
void *_std_memchr(const void *pv, int ch, size_t cb) STR_BOUND(_std_memchr);

size_t __strnlen(const char *psz, size_t cchMax)
{
    const uint8_t *pb = find(psz, 0, cchMax);
    return pb ? (size_t)((const char *)pb - psz) : cchMax;
}

void *__rawmemchr(const void *pv, int ch)
{
    // Unbounded: every read is an aligned block, or one in the page of the
    // first byte, and a group of four blocks starts at or before the match
    // on a 64-byte boundary, so no read reaches a page past the match.
    return (void *)find(pv, ch, ~(size_t)0 - (uintptr_t)pv);
}

void *_memrchr(const void *pv, int ch, size_t cb)
{
    const uint8_t *pb = (const uint8_t *)pv + cb;
    while (cb--)
        if (*--pb == (uint8_t)ch)
            return (void *)pb;
    return nullptr;
}

}  // extern "C"

// gcc emits calls of strlen by its plain name: the library's own, never exported.
__asm__(".globl strlen\n\t.hidden strlen\n\t.set strlen, _std_strlen");
