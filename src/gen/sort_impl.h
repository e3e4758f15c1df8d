// Private header of the sorting functions: element moves and the
// comparison adapters that let one engine serve qsort and qsort_r.
#pragma once

#include "libc.h"
#include <errno.h>
#include <stdlib.h>

namespace sort {

// How elements are moved: 32-bit words when the base and the element size
// are multiples of 4 (one word when the size is 4), else byte by byte.
enum class Move { Word, Words, Bytes };

static inline Move moveFor(const void *pvBase, size_t cb)
{
    if (((unsigned long)pvBase | cb) & 3)
        return Move::Bytes;
    return cb == 4 ? Move::Word : Move::Words;
}

template <Move M>
static inline void swapBlock(char *pa, char *pb, size_t cb)
{
    if constexpr (M == Move::Bytes) {
        for (; cb; cb--, pa++, pb++) {
            char ch = *pa;
            *pa = *pb;
            *pb = ch;
        }
    } else {
        unsigned *pua = (unsigned *)(void *)pa, *pub = (unsigned *)(void *)pb;
        for (cb /= 4; cb; cb--, pua++, pub++) {
            unsigned u = *pua;
            *pua = *pub;
            *pub = u;
        }
    }
}

template <Move M>
static inline void swapElem(char *pa, char *pb, size_t cb)
{
    if constexpr (M == Move::Word) {
        unsigned u = *(unsigned *)(void *)pa;
        *(unsigned *)(void *)pa = *(unsigned *)(void *)pb;
        *(unsigned *)(void *)pb = u;
    } else
        swapBlock<M>(pa, pb, cb);
}

template <Move M>
static inline void copyBlock(char *pDst, const char *pSrc, size_t cb)
{
    if constexpr (M == Move::Bytes) {
        for (; cb; cb--)
            *pDst++ = *pSrc++;
    } else {
        unsigned *pu = (unsigned *)(void *)pDst;
        const unsigned *puSrc = (const unsigned *)(const void *)pSrc;
        for (cb /= 4; cb; cb--)
            *pu++ = *puSrc++;
    }
}

typedef int FNCMP(const void *, const void *);
typedef int FNCMPR(void *, const void *, const void *);

struct Cmp {
    FNCMP *pfn;
    int operator()(const void *pv1, const void *pv2) const { return pfn(pv1, pv2); }
};
struct CmpThunk {
    void   *pvThunk;
    FNCMPR *pfn;
    int operator()(const void *pv1, const void *pv2) const { return pfn(pvThunk, pv1, pv2); }
};

}  // namespace sort

extern "C" {
void _std_qsort(void *pvBase, size_t cElems, size_t cbElem, sort::FNCMP *pfnCmp);
void _std_qsort_r(void *pvBase, size_t cElems, size_t cbElem, void *pvThunk, sort::FNCMPR *pfnCmp);
}
