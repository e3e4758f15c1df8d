// memset and bzero.
#include "str.h"
#include "simd.h"

using namespace str;
using namespace str::simd;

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

STR_SSE2 void fillSse2(uint8_t *pb, uint8_t ch, size_t cb)   // cb > 16
{
    V16 v = splat((char)ch);
    storeu(pb, v);
    storeu(pb + cb - 16, v);
    if (cb <= 32)
        return;
    uint8_t *p = (uint8_t *)(((uintptr_t)pb + 16) & ~(uintptr_t)15);
    uint8_t *pEnd = pb + cb - 16;
    while (pEnd - p >= 64) {
        store(p, v);
        store(p + 16, v);
        store(p + 32, v);
        store(p + 48, v);
        p += 64;
    }
    while (p < pEnd) {
        store(p, v);
        p += 16;
    }
}

inline void fillRep(uint8_t *pb, uint8_t ch, size_t cb)
{
    __asm__ __volatile__("rep stosb" : "+D"(pb), "+c"(cb) : "a"(ch) : "memory");
}

// Kept out of memsetSse2, whose short fills then need no set-up.
STR_SSE2 __attribute__((noinline)) void fillLargeSse2(uint8_t *pb, uint8_t ch, size_t cb)
{
    if (cb >= kcbRepThreshold && (cpu() & kCpuErms))
        fillRep(pb, ch, cb);
    else
        fillSse2(pb, ch, cb);
}

void fillWords(uint8_t *pb, uint32_t u, size_t cb)   // cb > 16
{
    size_t cbHead = (0u - (uintptr_t)pb) & 3;
    fillUpTo16(pb, u, 4);
    pb += cbHead;
    cb -= cbHead;
    size_t cWords = cb / 4;
    fillUpTo16(pb + cb - 4, u, 4);
    __asm__ __volatile__("rep stosl" : "+D"(pb), "+c"(cWords) : "a"(u) : "memory");
}

inline void fill(void *pv, int ch, size_t cb)
{
    uint8_t *pb = (uint8_t *)pv;
    uint8_t b = (uint8_t)ch;
    if (cb <= 16) {
        fillUpTo16(pb, b * kOnes, cb);
        return;
    }
    unsigned f = cpu();
    if (cb >= kcbRepThreshold && (f & kCpuErms))
        fillRep(pb, b, cb);
    else if (f & kCpuSse2)
        fillSse2(pb, b, cb);
    else
        fillWords(pb, b * kOnes, cb);
}

// Up to 64 bytes with stores from both ends, the rest in the loops.
STR_SSE2 void *memsetSse2(void *pvDst, int ch, size_t cb)
{
    uint8_t *pb = (uint8_t *)pvDst;
    if (cb <= 16) {
        fillUpTo16(pb, (uint8_t)ch * kOnes, cb);
        return pvDst;
    }
    if (cb <= 64) {
        V16 v = splat((char)ch);
        storeu(pb, v);
        storeu(pb + cb - 16, v);
        if (cb > 32) {
            storeu(pb + 16, v);
            storeu(pb + cb - 32, v);
        }
        return pvDst;
    }
    fillLargeSse2(pb, (uint8_t)ch, cb);
    return pvDst;
}

void *memsetGeneric(void *pvDst, int ch, size_t cb)
{
    fill(pvDst, ch, cb);
    return pvDst;
}

}  // namespace

STR_RESOLVE(_std_memset, memsetSse2, memsetGeneric)

extern "C" {

void *_std_memset(void *pvDst, int ch, size_t cb) STR_BOUND(_std_memset);

void _std_bzero(void *pvDst, size_t cb)
{
    fill(pvDst, 0, cb);
}

}  // extern "C"

// gcc emits calls of memset by its plain name: the library's own, never exported.
__asm__(".globl memset\n\t.hidden memset\n\t.set memset, _std_memset");
