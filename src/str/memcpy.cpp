// memcpy, mempcpy, memmove and bcopy.
//
// The vector versions of memcpy and memmove are those of copy_sse2.S; the
// word loops here serve processors without SSE2.
#include "copy_engine.h"

using namespace str;

namespace {

void *memcpyGeneric(void *pvDst, const void *pvSrc, size_t cb)
{
    copyForwardWords((uint8_t *)pvDst, (const uint8_t *)pvSrc, cb);
    return pvDst;
}

void *memmoveGeneric(void *pvDst, const void *pvSrc, size_t cb)
{
    uint8_t *pbDst = (uint8_t *)pvDst;
    const uint8_t *pbSrc = (const uint8_t *)pvSrc;
    if ((uintptr_t)pbDst - (uintptr_t)pbSrc >= cb)
        copyForwardWords(pbDst, pbSrc, cb);   // no overlap, or the destination is below
    else if (cb <= 16)
        copyUpTo16(pbDst, pbSrc, cb);
    else
        copyBackwardWords(pbDst, pbSrc, cb);
    return pvDst;
}

}  // namespace

STR_RESOLVE_ERMS(_std_memcpy, __libc_str_memcpyErms, __libc_str_memcpySse2, memcpyGeneric)
extern "C" {
static __typeof__(_std_memmove) *_std_memmove_resolve()
{
    unsigned f = cpu();
    if (!(f & kCpuSse2))
        return memmoveGeneric;
    if (f & kCpuSsse3)
        return (f & kCpuErms) ? __libc_str_memmoveSsse3Erms : __libc_str_memmoveSsse3;
    return (f & kCpuErms) ? __libc_str_memmoveErms : __libc_str_memmoveSse2;
}
}

extern "C" {

void *_std_memcpy(void *pvDst, const void *pvSrc, size_t cb) STR_BOUND(_std_memcpy);
void *_std_memmove(void *pvDst, const void *pvSrc, size_t cb) STR_BOUND(_std_memmove);

void *__mempcpy(void *pvDst, const void *pvSrc, size_t cb)
{
    return (uint8_t *)_std_memcpy(pvDst, pvSrc, cb) + cb;
}

void _std_bcopy(const void *pvSrc, void *pvDst, size_t cb)
{
    _std_memmove(pvDst, pvSrc, cb);
}

}  // extern "C"

// gcc emits calls of memcpy and memmove by their plain names: give the
// library private ones, never exported.
__asm__(".globl memcpy\n\t.hidden memcpy\n\t.set memcpy, _std_memcpy\n\t"
        ".globl memmove\n\t.hidden memmove\n\t.set memmove, _std_memmove");
