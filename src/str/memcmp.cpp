// memcmp and bcmp.
#include "str.h"
#include "simd.h"

using namespace str;
using namespace str::simd;

namespace {

inline int byteDiff(const uint8_t *pb1, const uint8_t *pb2, size_t i)
{
    return (int)pb1[i] - (int)pb2[i];
}

// Loads stay inside both areas, so no page check is needed.
STR_SSE2 __attribute__((noinline)) int compareSse2(const uint8_t *pb1, const uint8_t *pb2, size_t cb)   // cb >= 16
{
    size_t i = 0;
    while (cb - i >= 64) {
        V16 e0 = loadu(pb1 + i) == loadu(pb2 + i);
        V16 e1 = loadu(pb1 + i + 16) == loadu(pb2 + i + 16);
        V16 e2 = loadu(pb1 + i + 32) == loadu(pb2 + i + 32);
        V16 e3 = loadu(pb1 + i + 48) == loadu(pb2 + i + 48);
        if (mask(e0 & e1 & e2 & e3) != 0xffff)
            break;
        i += 64;
    }
    for (; cb - i >= 16; i += 16) {
        unsigned m = maskEq(loadu(pb1 + i), loadu(pb2 + i));
        if (m != 0xffff)
            return byteDiff(pb1, pb2, i + __builtin_ctz(~m));
    }
    if (i == cb)
        return 0;
    i = cb - 16;
    unsigned m = maskEq(loadu(pb1 + i), loadu(pb2 + i));
    return m == 0xffff ? 0 : byteDiff(pb1, pb2, i + __builtin_ctz(~m));
}

// Words from the start, the last one ending at the end; a differing word
// names its first differing byte by its lowest differing bit.
inline int compareWords(const uint8_t *pb1, const uint8_t *pb2, size_t cb)
{
    if (cb < 4) {
        for (size_t i = 0; i < cb; i++)
            if (pb1[i] != pb2[i])
                return byteDiff(pb1, pb2, i);
        return 0;
    }
    size_t i = 0;
    for (;; i += 4) {
        if (i > cb - 4)
            i = cb - 4;
        uint32_t u = unalignedLoad32(pb1 + i) ^ unalignedLoad32(pb2 + i);
        if (u)
            return byteDiff(pb1, pb2, i + __builtin_ctz(u) / 8);
        if (i == cb - 4)
            return 0;
    }
}

// Up to 32 bytes with loads from both ends, the rest in the loop.
STR_SSE2 int memcmpSse2(const void *pv1, const void *pv2, size_t cb)
{
    const uint8_t *pb1 = (const uint8_t *)pv1, *pb2 = (const uint8_t *)pv2;
    if (cb < 16)
        return compareWords(pb1, pb2, cb);
    if (cb > 32)
        return compareSse2(pb1, pb2, cb);
    unsigned m = maskEq(loadu(pb1), loadu(pb2));
    if (m != 0xffff)
        return byteDiff(pb1, pb2, __builtin_ctz(~m));
    size_t i = cb - 16;
    m = maskEq(loadu(pb1 + i), loadu(pb2 + i));
    return m == 0xffff ? 0 : byteDiff(pb1, pb2, i + __builtin_ctz(~m));
}

inline int compare(const void *pv1, const void *pv2, size_t cb)
{
    const uint8_t *pb1 = (const uint8_t *)pv1, *pb2 = (const uint8_t *)pv2;
    if (cb >= 16 && (cpu() & kCpuSse2))
        return compareSse2(pb1, pb2, cb);
    return compareWords(pb1, pb2, cb);
}

int memcmpGeneric(const void *pv1, const void *pv2, size_t cb)
{
    return compareWords((const uint8_t *)pv1, (const uint8_t *)pv2, cb);
}

}  // namespace

STR_RESOLVE(_std_memcmp, memcmpSse2, memcmpGeneric)

extern "C" {

int _std_memcmp(const void *pv1, const void *pv2, size_t cb) STR_BOUND(_std_memcmp);

int _std_bcmp(const void *pv1, const void *pv2, size_t cb)
{
    return compare(pv1, pv2, cb) != 0;
}

}  // extern "C"

// gcc emits calls of memcmp by its plain name: the library's own, never exported.
__asm__(".globl memcmp\n\t.hidden memcmp\n\t.set memcmp, _std_memcmp");
