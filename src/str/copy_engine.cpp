// The word loops behind memcpy and memmove on processors without SSE2.
#include "copy_engine.h"

namespace str {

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
