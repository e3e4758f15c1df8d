// memcpy, mempcpy, memmove and bcopy.
#include "copy_engine.h"

using namespace str;

namespace {

// The areas do not overlap at all.
inline bool apart(const uint8_t *pb1, const uint8_t *pb2, size_t cb)
{
    return (uintptr_t)pb1 - (uintptr_t)pb2 >= cb && (uintptr_t)pb2 - (uintptr_t)pb1 >= cb;
}

inline void copyForward(uint8_t *pbDst, const uint8_t *pbSrc, size_t cb)
{
    if (cb <= 16) {
        copyUpTo16(pbDst, pbSrc, cb);
        return;
    }
    unsigned f = cpu();
    if (f & kCpuSse2) {
        // The string move is the faster engine for long copies, but only
        // when the areas are apart (it slows down on a close overlap).
        if (cb >= kcbRepThreshold && (f & kCpuErms) && apart(pbDst, pbSrc, cb))
            copyRepMovsb(pbDst, pbSrc, cb);
        else
            copyForwardSse2(pbDst, pbSrc, cb);
    } else
        copyForwardWords(pbDst, pbSrc, cb);
}

inline void move(uint8_t *pbDst, const uint8_t *pbSrc, size_t cb)
{
    if ((uintptr_t)pbDst - (uintptr_t)pbSrc >= cb) {
        copyForward(pbDst, pbSrc, cb);   // no overlap, or the destination is below
        return;
    }
    if (cb <= 16)
        copyUpTo16(pbDst, pbSrc, cb);
    else if (cpu() & kCpuSse2)
        copyBackwardSse2(pbDst, pbSrc, cb);
    else
        copyBackwardWords(pbDst, pbSrc, cb);
}

// Up to 64 bytes: everything is loaded before anything is stored, so the
// copy is right for overlapping areas too.  False when cb is larger.
STR_SSE2 inline bool copySmallSse2(uint8_t *pbDst, const uint8_t *pbSrc, size_t cb)
{
    if (cb <= 16) {
        copyUpTo16(pbDst, pbSrc, cb);
        return true;
    }
    if (cb > 64)
        return false;
    simd::V16 vHead = simd::loadu(pbSrc), vTail = simd::loadu(pbSrc + cb - 16);
    if (cb > 32) {
        simd::V16 vHead2 = simd::loadu(pbSrc + 16), vTail2 = simd::loadu(pbSrc + cb - 32);
        simd::storeu(pbDst + 16, vHead2);
        simd::storeu(pbDst + cb - 32, vTail2);
    }
    simd::storeu(pbDst, vHead);
    simd::storeu(pbDst + cb - 16, vTail);
    return true;
}

// The long copies, kept out of the entry points, whose short copies then
// need no set-up.
__attribute__((noinline)) void copyForwardLarge(uint8_t *pbDst, const uint8_t *pbSrc, size_t cb)
{
    copyForward(pbDst, pbSrc, cb);
}

__attribute__((noinline)) void moveLarge(uint8_t *pbDst, const uint8_t *pbSrc, size_t cb)
{
    move(pbDst, pbSrc, cb);
}

// Below the string-move threshold the vector loops are called directly.
STR_SSE2 void *memcpySse2(void *pvDst, const void *pvSrc, size_t cb)
{
    uint8_t *pbDst = (uint8_t *)pvDst;
    const uint8_t *pbSrc = (const uint8_t *)pvSrc;
    if (copySmallSse2(pbDst, pbSrc, cb))
        return pvDst;
    if (cb < kcbRepThreshold)
        copyForwardSse2(pbDst, pbSrc, cb);
    else
        copyForwardLarge(pbDst, pbSrc, cb);
    return pvDst;
}

STR_SSE2 void *memmoveSse2(void *pvDst, const void *pvSrc, size_t cb)
{
    uint8_t *pbDst = (uint8_t *)pvDst;
    const uint8_t *pbSrc = (const uint8_t *)pvSrc;
    if (copySmallSse2(pbDst, pbSrc, cb))
        return pvDst;
    if (cb >= kcbRepThreshold)
        moveLarge(pbDst, pbSrc, cb);
    else if ((uintptr_t)pbDst - (uintptr_t)pbSrc >= cb)
        copyForwardSse2(pbDst, pbSrc, cb);     // no overlap, or the destination is below
    else
        copyBackwardSse2(pbDst, pbSrc, cb);
    return pvDst;
}

void *memcpyGeneric(void *pvDst, const void *pvSrc, size_t cb)
{
    copyForward((uint8_t *)pvDst, (const uint8_t *)pvSrc, cb);
    return pvDst;
}

void *memmoveGeneric(void *pvDst, const void *pvSrc, size_t cb)
{
    move((uint8_t *)pvDst, (const uint8_t *)pvSrc, cb);
    return pvDst;
}

}  // namespace

STR_RESOLVE(_std_memcpy, memcpySse2, memcpyGeneric)
STR_RESOLVE(_std_memmove, memmoveSse2, memmoveGeneric)

extern "C" {

void *_std_memcpy(void *pvDst, const void *pvSrc, size_t cb) STR_BOUND(_std_memcpy);
void *_std_memmove(void *pvDst, const void *pvSrc, size_t cb) STR_BOUND(_std_memmove);

void *__mempcpy(void *pvDst, const void *pvSrc, size_t cb)
{
    copyForward((uint8_t *)pvDst, (const uint8_t *)pvSrc, cb);
    return (uint8_t *)pvDst + cb;
}

void _std_bcopy(const void *pvSrc, void *pvDst, size_t cb)
{
    move((uint8_t *)pvDst, (const uint8_t *)pvSrc, cb);
}

}  // extern "C"

// gcc emits calls of memcpy and memmove by their plain names: give the
// library private ones, never exported.
__asm__(".globl memcpy\n\t.hidden memcpy\n\t.set memcpy, _std_memcpy\n\t"
        ".globl memmove\n\t.hidden memmove\n\t.set memmove, _std_memmove");
