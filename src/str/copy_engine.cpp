// The block-copy loops behind memcpy, memmove and their relatives.
#include "copy_engine.h"

using namespace str::simd;

namespace str {

STR_SSE2 void copyForwardSse2(uint8_t *pbDst, const uint8_t *pbSrc, size_t cb)
{
    V16 vHead = loadu(pbSrc);
    V16 vTail = loadu(pbSrc + cb - 16);
    if (cb > 32) {
        // Aligned stores from the first 16-byte boundary above pbDst; the
        // head and tail stores cover what the loop leaves at either end.
        size_t off = 16 - ((uintptr_t)pbDst & 15);
        uint8_t *pd = pbDst + off;
        const uint8_t *ps = pbSrc + off;
        uint8_t *pdEnd = pbDst + cb - 16;
        while (pdEnd - pd >= 64) {
            V16 a = loadu(ps), b = loadu(ps + 16), c = loadu(ps + 32), d = loadu(ps + 48);
            store(pd, a);
            store(pd + 16, b);
            store(pd + 32, c);
            store(pd + 48, d);
            pd += 64;
            ps += 64;
        }
        while (pd < pdEnd) {
            store(pd, loadu(ps));
            pd += 16;
            ps += 16;
        }
    }
    storeu(pbDst + cb - 16, vTail);
    storeu(pbDst, vHead);
}

STR_SSE2 void copyBackwardSse2(uint8_t *pbDst, const uint8_t *pbSrc, size_t cb)
{
    V16 vHead = loadu(pbSrc);
    V16 vTail = loadu(pbSrc + cb - 16);
    if (cb > 32) {
        // Aligned stores from the last 16-byte boundary at or below the end.
        uint8_t *pe = (uint8_t *)((uintptr_t)(pbDst + cb) & ~(uintptr_t)15);
        ptrdiff_t delta = pbSrc - pbDst;
        uint8_t *pdStop = pbDst + 16;
        while (pe - pdStop >= 64) {
            const uint8_t *ps = pe - 64 + delta;
            V16 a = loadu(ps), b = loadu(ps + 16), c = loadu(ps + 32), d = loadu(ps + 48);
            store(pe - 16, d);
            store(pe - 32, c);
            store(pe - 48, b);
            store(pe - 64, a);
            pe -= 64;
        }
        while (pe > pdStop) {
            store(pe - 16, loadu(pe - 16 + delta));
            pe -= 16;
        }
    }
    storeu(pbDst, vHead);
    storeu(pbDst + cb - 16, vTail);
}

void copyForwardWords(uint8_t *pbDst, const uint8_t *pbSrc, size_t cb)
{
    if (cb <= 16) {
        copyUpTo16(pbDst, pbSrc, cb);
        return;
    }
    // Align the destination, then whole words; a forward string move is
    // also right for a destination below an overlapping source.
    size_t cbHead = (0u - (uintptr_t)pbDst) & 3;
    size_t cWords = (cb - cbHead) / 4;
    size_t cbTail = (cb - cbHead) & 3;
    __asm__ __volatile__("rep movsb\n\t"
                         "movl %[w], %%ecx\n\t"
                         "rep movsl\n\t"
                         "movl %[t], %%ecx\n\t"
                         "rep movsb"
                         : "+D"(pbDst), "+S"(pbSrc), "+c"(cbHead)
                         : [w] "g"(cWords), [t] "g"(cbTail)
                         : "memory");
}

void copyBackwardWords(uint8_t *pbDst, const uint8_t *pbSrc, size_t cb)
{
    uint8_t *pd = pbDst + cb;
    const uint8_t *ps = pbSrc + cb;
    while (cb && ((uintptr_t)pd & 3)) {
        *--pd = *--ps;
        cb--;
    }
    while (cb >= 4) {
        pd -= 4;
        ps -= 4;
        uint32_t u = unalignedLoad32(ps);
        __builtin_memcpy(pd, &u, 4);
        cb -= 4;
    }
    while (cb--)
        *--pd = *--ps;
}

}  // namespace str
