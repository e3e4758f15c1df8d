// memset and bzero.
//
// The SSE2 versions of memset are those of fill_sse2.S; the word loops
// here serve processors without SSE2.
#include "str.h"

using namespace str;

namespace {

inline void fillUpTo16(uint8_t *pb, uint32_t u, size_t cb)
{
    if (cb >= 8) {
        __builtin_memcpy(pb, &u, 4);
        __builtin_memcpy(pb + 4, &u, 4);
        __builtin_memcpy(pb + cb - 8, &u, 4);
        __builtin_memcpy(pb + cb - 4, &u, 4);
    } else if (cb >= 4) {
        __builtin_memcpy(pb, &u, 4);
        __builtin_memcpy(pb + cb - 4, &u, 4);
    } else if (cb) {
        pb[0] = (uint8_t)u;
        pb[cb / 2] = (uint8_t)u;
        pb[cb - 1] = (uint8_t)u;
    }
}

void *memsetGeneric(void *pvDst, int ch, size_t cb)
{
    uint8_t *pb = (uint8_t *)pvDst;
    uint32_t u = (uint8_t)ch * kOnes;
    if (cb <= 16) {
        fillUpTo16(pb, u, cb);
        return pvDst;
    }
    // The first and the last word, then whole words from the first word
    // boundary.
    size_t cbHead = (0u - (uintptr_t)pb) & 3;
    fillUpTo16(pb, u, 4);
    fillUpTo16(pb + cb - 4, u, 4);
    pb += cbHead;
    size_t cWords = (cb - cbHead) / 4;
    __asm__ __volatile__("rep stosl" : "+D"(pb), "+c"(cWords) : "a"(u) : "memory");
    return pvDst;
}

}  // namespace

STR_RESOLVE_ERMS(_std_memset, __libc_str_memsetErms, __libc_str_memsetSse2, memsetGeneric)

extern "C" {

void *_std_memset(void *pvDst, int ch, size_t cb) STR_BOUND(_std_memset);

void _std_bzero(void *pvDst, size_t cb)
{
    _std_memset(pvDst, 0, cb);
}

}  // extern "C"

// gcc emits calls of memset by its plain name: the library's own, never exported.
__asm__(".globl memset\n\t.hidden memset\n\t.set memset, _std_memset");
