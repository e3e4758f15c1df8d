// memcmp and bcmp.
//
// The SSE2 version of memcmp is that of compare_sse2.S; the word loop
// here serves processors without SSE2.
#include "str.h"

using namespace str;

namespace {

inline int byteDiff(const uint8_t *pb1, const uint8_t *pb2, size_t i)
{
    return (int)pb1[i] - (int)pb2[i];
}

// Words from the start, the last one ending at the end; a differing word
// names its first differing byte by its lowest differing bit.
int memcmpGeneric(const void *pv1, const void *pv2, size_t cb)
{
    const uint8_t *pb1 = (const uint8_t *)pv1, *pb2 = (const uint8_t *)pv2;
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

}  // namespace

STR_RESOLVE(_std_memcmp, __libc_str_memcmpSse2, memcmpGeneric)

extern "C" {

int _std_memcmp(const void *pv1, const void *pv2, size_t cb) STR_BOUND(_std_memcmp);

int _std_bcmp(const void *pv1, const void *pv2, size_t cb)
{
    return _std_memcmp(pv1, pv2, cb) != 0;
}

}  // extern "C"

// gcc emits calls of memcmp by its plain name: the library's own, never exported.
__asm__(".globl memcmp\n\t.hidden memcmp\n\t.set memcmp, _std_memcmp");
