// strlen, strnlen, memchr, rawmemchr and memrchr.
//
// The vector loops read 16-byte blocks that hold at least one byte of the
// string or area, or that lie in the page of its first byte, so they never
// touch a page the caller did not hand over, wherever the string or the
// area ends.  Short strings and areas are done with one load from their
// first byte; longer ones go on with aligned blocks.
#include "str.h"
#include "simd.h"

using namespace str;
using namespace str::simd;

// The length of a string read in aligned blocks (the loop behind
// __libc_str_strlenSse2 of scan_sse2.S).
extern "C" STR_SSE2 size_t __libc_str_strlenAligned(const char *psz)
{
    const V16 vZero{};
    const char *p = (const char *)((uintptr_t)psz & ~(uintptr_t)15);
    unsigned m = maskEq(load(p), vZero) >> (psz - p);
    if (m)
        return __builtin_ctz(m);
    p += 16;
    while ((uintptr_t)p & 63) {
        m = maskEq(load(p), vZero);
        if (m)
            return (size_t)(p - psz) + __builtin_ctz(m);
        p += 16;
    }
    for (;; p += 64) {
        V16 a = load(p), b = load(p + 16), c = load(p + 32), d = load(p + 48);
        if (maskEq(minu(minu(a, b), minu(c, d)), vZero))
            break;
    }
    for (;; p += 16) {
        m = maskEq(load(p), vZero);
        if (m)
            return (size_t)(p - psz) + __builtin_ctz(m);
    }
}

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

}  // namespace

// First byte equal to ch among cb (cb > 0), read in aligned blocks (the
// loop behind __libc_str_memchrSse2 of scan_sse2.S).
extern "C" STR_SSE2 void *__libc_str_memchrAligned(const void *pv, int ch, size_t cb)
{
    const uint8_t *pb = (const uint8_t *)pv;
    const V16 vCh = splat((char)ch);
    const uint8_t *p = (const uint8_t *)((uintptr_t)pb & ~(uintptr_t)15);
    size_t off = (size_t)(pb - p);
    unsigned m = maskEq(load(p), vCh) >> off;
    if (cb <= 16 - off) {
        m &= (1u << cb) - 1;
        return m ? (void *)(pb + __builtin_ctz(m)) : nullptr;
    }
    if (m)
        return (void *)(pb + __builtin_ctz(m));
    cb -= 16 - off;
    p += 16;
    // Up to a 64-byte boundary, so that no group of four blocks below spans
    // two pages (rawmemchr's count does not bound the reads).
    for (; cb >= 16 && ((uintptr_t)p & 63); p += 16, cb -= 16) {
        m = maskEq(load(p), vCh);
        if (m)
            return (void *)(p + __builtin_ctz(m));
    }
    for (; cb >= 64; p += 64, cb -= 64) {
        V16 a = load(p) == vCh, b = load(p + 16) == vCh, c = load(p + 32) == vCh, d = load(p + 48) == vCh;
        if (mask((V16)((a | b) | (c | d))))
            break;
    }
    for (; cb >= 16; p += 16, cb -= 16) {
        m = maskEq(load(p), vCh);
        if (m)
            return (void *)(p + __builtin_ctz(m));
    }
    if (!cb)
        return nullptr;
    m = maskEq(load(p), vCh) & ((1u << cb) - 1);
    return m ? (void *)(p + __builtin_ctz(m)) : nullptr;
}

namespace {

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
