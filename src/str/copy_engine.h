// The word loops behind memcpy and memmove on processors without SSE2.
//
// Every loop loads what it is about to store before storing it: a forward
// copy is therefore also right when the destination lies below an
// overlapping source, and a backward copy when it lies above.
#pragma once

#include "str.h"

namespace str {

// At most 16 bytes, in either direction.
static inline void copyUpTo16(uint8_t *pbDst, const uint8_t *pbSrc, size_t cb)
{
    if (cb >= 8) {
        uint32_t a, b, c, d;
        __builtin_memcpy(&a, pbSrc, 4);
        __builtin_memcpy(&b, pbSrc + 4, 4);
        __builtin_memcpy(&c, pbSrc + cb - 8, 4);
        __builtin_memcpy(&d, pbSrc + cb - 4, 4);
        __builtin_memcpy(pbDst, &a, 4);
        __builtin_memcpy(pbDst + 4, &b, 4);
        __builtin_memcpy(pbDst + cb - 8, &c, 4);
        __builtin_memcpy(pbDst + cb - 4, &d, 4);
    } else if (cb >= 4) {
        uint32_t a, b;
        __builtin_memcpy(&a, pbSrc, 4);
        __builtin_memcpy(&b, pbSrc + cb - 4, 4);
        __builtin_memcpy(pbDst, &a, 4);
        __builtin_memcpy(pbDst + cb - 4, &b, 4);
    } else if (cb) {
        uint8_t a = pbSrc[0], b = pbSrc[cb / 2], c = pbSrc[cb - 1];
        pbDst[0] = a;
        pbDst[cb / 2] = b;
        pbDst[cb - 1] = c;
    }
}

void copyForwardWords(uint8_t *pbDst, const uint8_t *pbSrc, size_t cb);
void copyBackwardWords(uint8_t *pbDst, const uint8_t *pbSrc, size_t cb);

}  // namespace str
