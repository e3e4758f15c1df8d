// wmemcpy, wmemmove and wmemset.  The copies are the byte copies over twice
// the count; the fill stores 16 or 4 bytes of the repeated unit at a time.
#include "wcs.h"

using namespace str;
using namespace wcs;

namespace {

STR_SSE2 void fillSse2(wchar_t *pw, uint16_t u, size_t cw)
{
    // Aligned stores once the destination is on a 16-byte boundary; an odd
    // destination stays unaligned throughout.
    if (!((uintptr_t)pw & 1))
        for (; cw && ((uintptr_t)pw & 15); cw--)
            *pw++ = u;
    const V16 v = (V16)splat16(u);
    if ((uintptr_t)pw & 15)
        for (; cw >= 8; cw -= 8, pw += 8)
            storeu(pw, v);
    else
        for (; cw >= 8; cw -= 8, pw += 8)
            store(pw, v);
    for (; cw; cw--)
        setUnit(pw++, u);
}

void fillWords(wchar_t *pw, uint16_t u, size_t cw)
{
    if (!((uintptr_t)pw & 1) && ((uintptr_t)pw & 2) && cw) {
        *pw++ = u;
        cw--;
    }
    const uint32_t uPair = u * kUnitOnes;
    for (; cw >= 2; cw -= 2, pw += 2)
        __builtin_memcpy(pw, &uPair, 4);
    if (cw)
        setUnit(pw, u);
}

}  // namespace

extern "C" {

wchar_t *_std_wmemcpy(wchar_t *pwDst, const wchar_t *pwSrc, size_t cw)
{
    if (cw)
        _std_memcpy(pwDst, pwSrc, cw * sizeof(wchar_t));
    return pwDst;
}

wchar_t *_std_wmemmove(wchar_t *pwDst, const wchar_t *pwSrc, size_t cw)
{
    if (cw)
        _std_memmove(pwDst, pwSrc, cw * sizeof(wchar_t));
    return pwDst;
}

wchar_t *_std_wmemset(wchar_t *pwDst, wchar_t wc, size_t cw)
{
    if (cpu() & kCpuSse2)
        fillSse2(pwDst, (uint16_t)wc, cw);
    else
        fillWords(pwDst, (uint16_t)wc, cw);
    return pwDst;
}

}  // extern "C"
