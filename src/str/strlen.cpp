// strlen, strnlen, memchr, rawmemchr and memrchr.
//
// The vector loops read only aligned 16-byte blocks that hold at least one
// byte of the area searched, so they never touch a page the caller did not
// hand over, wherever the string or the area ends.
#include "str.h"
#include "simd.h"

using namespace str;
using namespace str::simd;

namespace {

STR_SSE2 size_t lengthSse2(const char *psz)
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

// First byte equal to ch among cb (cb > 0); aligned blocks only.
STR_SSE2 const uint8_t *findSse2(const uint8_t *pb, uint8_t ch, size_t cb)
{
    const V16 vCh = splat((char)ch);
    const uint8_t *p = (const uint8_t *)((uintptr_t)pb & ~(uintptr_t)15);
    size_t off = (size_t)(pb - p);
    unsigned m = maskEq(load(p), vCh) >> off;
    if (cb <= 16 - off) {
        m &= (1u << cb) - 1;
        return m ? pb + __builtin_ctz(m) : nullptr;
    }
    if (m)
        return pb + __builtin_ctz(m);
    cb -= 16 - off;
    p += 16;
    // Up to a 128-byte boundary, so that no round below spans two pages
    // (rawmemchr's count does not bound the reads).
    for (; cb >= 16 && ((uintptr_t)p & 127); p += 16, cb -= 16) {
        m = maskEq(load(p), vCh);
        if (m)
            return p + __builtin_ctz(m);
    }
    while (cb >= 128) {
        V16 a = load(p) == vCh, b = load(p + 16) == vCh, c = load(p + 32) == vCh, d = load(p + 48) == vCh;
        V16 e = load(p + 64) == vCh, f = load(p + 80) == vCh, g = load(p + 96) == vCh, h = load(p + 112) == vCh;
        if (mask((V16)((a | b) | (c | d) | (e | f) | (g | h))))
            break;
        p += 128;
        cb -= 128;
    }
    while (cb >= 64) {
        V16 a = load(p) == vCh, b = load(p + 16) == vCh, c = load(p + 32) == vCh, d = load(p + 48) == vCh;
        if (mask((V16)(a | b | c | d)))
            break;
        p += 64;
        cb -= 64;
    }
    for (; cb >= 16; p += 16, cb -= 16) {
        m = maskEq(load(p), vCh);
        if (m)
            return p + __builtin_ctz(m);
    }
    if (!cb)
        return nullptr;
    m = maskEq(load(p), vCh) & ((1u << cb) - 1);
    return m ? p + __builtin_ctz(m) : nullptr;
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

inline const uint8_t *find(const void *pv, int ch, size_t cb)
{
    if (!cb)
        return nullptr;
    if (cpu() & kCpuSse2)
        return findSse2((const uint8_t *)pv, (uint8_t)ch, cb);
    return findBytes((const uint8_t *)pv, (uint8_t)ch, cb);
}

}  // namespace

extern "C" {

size_t _std_strlen(const char *psz)
{
    return (cpu() & kCpuSse2) ? lengthSse2(psz) : lengthWords(psz);
}

size_t __strnlen(const char *psz, size_t cchMax)
{
    const uint8_t *pb = find(psz, 0, cchMax);
    return pb ? (size_t)((const char *)pb - psz) : cchMax;
}

void *_std_memchr(const void *pv, int ch, size_t cb)
{
    return (void *)find(pv, ch, cb);
}

void *__rawmemchr(const void *pv, int ch)
{
    // Unbounded: every read is an aligned block of at most 128 bytes that
    // starts at or before the match, so it never reaches a page past it.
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
