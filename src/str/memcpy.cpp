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

}  // namespace

extern "C" {

void *_std_memcpy(void *pvDst, const void *pvSrc, size_t cb)
{
    copyForward((uint8_t *)pvDst, (const uint8_t *)pvSrc, cb);
    return pvDst;
}

void *__mempcpy(void *pvDst, const void *pvSrc, size_t cb)
{
    copyForward((uint8_t *)pvDst, (const uint8_t *)pvSrc, cb);
    return (uint8_t *)pvDst + cb;
}

void *_std_memmove(void *pvDst, const void *pvSrc, size_t cb)
{
    move((uint8_t *)pvDst, (const uint8_t *)pvSrc, cb);
    return pvDst;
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
