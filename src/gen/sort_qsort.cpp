// qsort and qsort_r: quicksort with a three-way partition and pivots from
// medians of three (of medians of three on large ranges).
#include "sort_impl.h"

namespace {

using namespace sort;

template <typename C>
inline char *med3(char *pa, char *pb, char *pc, C &cmp)
{
    return cmp(pa, pb) < 0 ? (cmp(pb, pc) < 0 ? pb : (cmp(pa, pc) < 0 ? pc : pa))
                           : (cmp(pb, pc) > 0 ? pb : (cmp(pa, pc) < 0 ? pa : pc));
}

template <Move M, typename C>
void insertionSort(char *pa, size_t n, size_t cb, C &cmp)
{
    char *pEnd = pa + n * cb;
    for (char *pi = pa + cb; pi < pEnd; pi += cb)
        for (char *pj = pi; pj > pa && cmp(pj - cb, pj) > 0; pj -= cb)
            swapElem<M>(pj, pj - cb, cb);
}

template <typename C>
bool isSorted(char *pa, size_t n, size_t cb, C &cmp)
{
    char *pLast = pa + (n - 1) * cb;
    for (char *pi = pa; pi < pLast; pi += cb)
        if (cmp(pi, pi + cb) > 0)
            return false;
    return true;
}

template <Move M, typename C>
void quicksort(char *pa, size_t n, size_t cb, C &cmp)
{
    for (;;) {
        if (n < 7) {
            insertionSort<M>(pa, n, cb, cmp);
            return;
        }
        char *pm = pa + (n / 2) * cb;
        if (n > 7) {
            char *pl = pa, *pn = pa + (n - 1) * cb;
            if (n > 40) {
                size_t d = (n / 8) * cb;
                pl = med3(pl, pl + d, pl + 2 * d, cmp);
                pm = med3(pm - d, pm, pm + d, cmp);
                pn = med3(pn - 2 * d, pn - d, pn, cmp);
            }
            pm = med3(pl, pm, pn, cmp);
        }
        swapElem<M>(pa, pm, cb);

        // pa holds the pivot; [pa+cb, pA) and (pD, pEnd) collect its equals,
        // [pA, pB) the smaller and (pC, pD] the greater elements.
        char *pA = pa + cb, *pB = pA, *pC = pa + (n - 1) * cb, *pD = pC;
        bool fSwapped = false;
        for (;;) {
            int r;
            while (pB <= pC && (r = cmp(pB, pa)) <= 0) {
                if (r == 0) {
                    fSwapped = true;
                    swapElem<M>(pA, pB, cb);
                    pA += cb;
                }
                pB += cb;
            }
            while (pB <= pC && (r = cmp(pC, pa)) >= 0) {
                if (r == 0) {
                    fSwapped = true;
                    swapElem<M>(pC, pD, cb);
                    pD -= cb;
                }
                pC -= cb;
            }
            if (pB > pC)
                break;
            swapElem<M>(pB, pC, cb);
            fSwapped = true;
            pB += cb;
            pC -= cb;
        }

        // A partition without swaps only says the range is split around the
        // pivot, not that it is in order: with the pivot put back the range
        // is as it came, and a single pass tells whether it is sorted.
        if (!fSwapped) {
            swapElem<M>(pa, pm, cb);
            if (isSorted(pa, n, cb, cmp))
                return;
            swapElem<M>(pa, pm, cb);
        }

        char *pEnd = pa + n * cb;
        size_t cbMove = (size_t)(pA - pa) < (size_t)(pB - pA) ? (size_t)(pA - pa) : (size_t)(pB - pA);
        if (cbMove)
            swapBlock<M == Move::Word ? Move::Words : M>(pa, pB - cbMove, cbMove);
        cbMove = (size_t)(pD - pC) < (size_t)(pEnd - pD - cb) ? (size_t)(pD - pC) : (size_t)(pEnd - pD - cb);
        if (cbMove)
            swapBlock<M == Move::Word ? Move::Words : M>(pB, pEnd - cbMove, cbMove);

        // Recurse into the smaller side and loop on the larger, so the
        // stack stays logarithmic whatever the input.
        size_t nLow = (size_t)(pB - pA) / cb, nHigh = (size_t)(pD - pC) / cb;
        char *pHigh = pEnd - nHigh * cb;
        if (nLow <= nHigh) {
            if (nLow > 1)
                quicksort<M>(pa, nLow, cb, cmp);
            pa = pHigh;
            n = nHigh;
        } else {
            if (nHigh > 1)
                quicksort<M>(pHigh, nHigh, cb, cmp);
            n = nLow;
        }
        if (n <= 1)
            return;
    }
}

template <typename C>
void sortAny(void *pvBase, size_t n, size_t cb, C &cmp)
{
    if (n < 2 || cb == 0)
        return;
    char *pa = (char *)pvBase;
    switch (moveFor(pvBase, cb)) {
    case Move::Word: quicksort<Move::Word>(pa, n, cb, cmp); break;
    case Move::Words: quicksort<Move::Words>(pa, n, cb, cmp); break;
    case Move::Bytes: quicksort<Move::Bytes>(pa, n, cb, cmp); break;
    }
}

}  // namespace

extern "C" {

void _std_qsort(void *pvBase, size_t cElems, size_t cbElem, FNCMP *pfnCmp)
{
    Cmp cmp{pfnCmp};
    sortAny(pvBase, cElems, cbElem, cmp);
}

void _std_qsort_r(void *pvBase, size_t cElems, size_t cbElem, void *pvThunk, FNCMPR *pfnCmp)
{
    CmpThunk cmp{pvThunk, pfnCmp};
    sortAny(pvBase, cElems, cbElem, cmp);
}

}  // extern "C"
