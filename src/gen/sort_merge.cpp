// mergesort: a stable natural merge sort with galloping merges.
#include "sort_impl.h"

namespace {

using namespace sort;

constexpr size_t kcMinRun = 16;     // shorter runs are extended by insertion
constexpr size_t kcGallop = 6;      // wins in a row before a merge gallops
constexpr unsigned kcMaxRuns = 64;  // run lengths grow at least like Fibonacci numbers

template <Move M>
struct Merger {
    char  *pchBase;
    char  *pchWork;
    size_t cb;
    Cmp    cmp;

    char *at(size_t i) const { return pchBase + i * cb; }
    void copy(char *pDst, const char *pSrc, size_t c) { copyBlock<M == Move::Word ? Move::Words : M>(pDst, pSrc, c * cb); }

    // Stable insertion of [iSorted, iEnd) into the sorted [iStart, iSorted).
    void insertion(size_t iStart, size_t iSorted, size_t iEnd)
    {
        for (size_t i = iSorted; i < iEnd; i++)
            for (size_t j = i; j > iStart && cmp(at(j - 1), at(j)) > 0; j--)
                swapElem<M>(at(j - 1), at(j), cb);
    }

    // The length of the run at i, made ascending and at least kcMinRun long.
    size_t run(size_t i, size_t n)
    {
        size_t j = i + 1;
        if (j < n) {
            if (cmp(at(i), at(j)) > 0) {
                // Strictly descending, so reversing keeps equal keys in order.
                while (j + 1 < n && cmp(at(j), at(j + 1)) > 0)
                    j++;
                for (size_t lo = i, hi = j; lo < hi; lo++, hi--)
                    swapElem<M>(at(lo), at(hi), cb);
            } else
                while (j + 1 < n && cmp(at(j), at(j + 1)) <= 0)
                    j++;
            j++;
        }
        if (j - i < kcMinRun) {
            size_t iEnd = n - i < kcMinRun ? n : i + kcMinRun;
            insertion(i, j, iEnd);
            j = iEnd;
        }
        return j - i;
    }

    // How many leading elements of pa[0..n) satisfy f, which holds for a
    // prefix: probes at 1, 3, 7, ... then halves the last interval.
    template <typename F>
    size_t gallop(const char *pa, size_t n, F f)
    {
        if (!n || !f(pa))
            return 0;
        size_t iTrue = 0, iProbe = 1;
        while (iProbe < n && f(pa + iProbe * cb)) {
            iTrue = iProbe;
            iProbe = iProbe * 2 + 1;
        }
        size_t lo = iTrue + 1, hi = iProbe < n ? iProbe : n;
        while (lo < hi) {
            size_t mid = lo + (hi - lo) / 2;
            if (f(pa + mid * cb))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    // Merges the adjacent runs [lo, mid) and [mid, hi); the left run moves
    // to the work array, equal keys take the left run's element first.
    void merge(size_t lo, size_t mid, size_t hi)
    {
        // Left elements that precede the whole right run stay where they are.
        const char *pR0 = at(mid);
        size_t cSkip = gallop(at(lo), mid - lo, [&](const char *p) { return cmp(p, pR0) <= 0; });
        lo += cSkip;
        if (lo == mid)
            return;
        size_t nL = mid - lo, nR = hi - mid;
        copy(pchWork, at(lo), nL);
        const char *pL = pchWork;
        char *pR = at(mid), *pOut = at(lo);
        size_t cWinsL = 0, cWinsR = 0;
        while (nL && nR) {
            if (cmp(pR, pL) < 0) {
                copy(pOut, pR, 1), pOut += cb, pR += cb, nR--;
                cWinsR++, cWinsL = 0;
            } else {
                copy(pOut, pL, 1), pOut += cb, pL += cb, nL--;
                cWinsL++, cWinsR = 0;
            }
            if (cWinsL < kcGallop && cWinsR < kcGallop)
                continue;
            while (nL && nR) {
                size_t c1 = gallop(pL, nL, [&](const char *p) { return cmp(p, pR) <= 0; });
                copy(pOut, pL, c1), pOut += c1 * cb, pL += c1 * cb, nL -= c1;
                if (!nL)
                    break;
                copy(pOut, pR, 1), pOut += cb, pR += cb, nR--;
                if (!nR)
                    break;
                size_t c2 = gallop(pR, nR, [&](const char *p) { return cmp(p, pL) < 0; });
                copy(pOut, pR, c2), pOut += c2 * cb, pR += c2 * cb, nR -= c2;
                if (!nR)
                    break;
                copy(pOut, pL, 1), pOut += cb, pL += cb, nL--;
                if (c1 == 0 || c2 == 0)
                    break;
            }
            cWinsL = cWinsR = 0;
        }
        // What is left of the right run is in place already.
        if (nL)
            copy(pOut, pL, nL);
    }

    void sortAll(size_t n)
    {
        size_t aiStart[kcMaxRuns], acRun[kcMaxRuns];
        unsigned cRuns = 0;
        auto mergeAt = [&](unsigned i) {
            merge(aiStart[i], aiStart[i + 1], aiStart[i + 1] + acRun[i + 1]);
            acRun[i] += acRun[i + 1];
            for (unsigned k = i + 1; k + 1 < cRuns; k++)
                aiStart[k] = aiStart[k + 1], acRun[k] = acRun[k + 1];
            cRuns--;
        };
        for (size_t i = 0; i < n;) {
            size_t c = run(i, n);
            aiStart[cRuns] = i;
            acRun[cRuns++] = c;
            i += c;
            // Keep the run lengths decreasing faster than Fibonacci numbers
            // from the bottom, which bounds the list and balances merges.
            while (cRuns > 1) {
                unsigned t = cRuns;
                if ((t >= 3 && acRun[t - 3] <= acRun[t - 2] + acRun[t - 1])
                    || (t >= 4 && acRun[t - 4] <= acRun[t - 3] + acRun[t - 2]))
                    mergeAt(acRun[t - 3] < acRun[t - 1] ? t - 3 : t - 2);
                else if (acRun[t - 2] <= acRun[t - 1])
                    mergeAt(t - 2);
                else
                    break;
            }
        }
        while (cRuns > 1)
            mergeAt(cRuns - 2);
    }
};

template <Move M>
void mergeAll(char *pchBase, char *pchWork, size_t n, size_t cb, FNCMP *pfnCmp)
{
    Merger<M> m{pchBase, pchWork, cb, Cmp{pfnCmp}};
    if (n <= 5)
        m.insertion(0, 1, n);
    else
        m.sortAll(n);
}

}  // namespace

extern "C" int mergesort(void *pvBase, size_t cElems, size_t cbElem, FNCMP *pfnCmp)
{
    if (cbElem < 2) {
        errno = EINVAL;
        return -1;
    }
    if (cElems == 0)
        return 0;
    size_t cbWork;
    if (__builtin_mul_overflow(cElems, cbElem, &cbWork) || __builtin_add_overflow(cbWork, 4, &cbWork)) {
        errno = ENOMEM;
        return -1;
    }
    char *pchWork = (char *)_std_malloc(cbWork);
    if (!pchWork)
        return -1;
    char *pchBase = (char *)pvBase;
    switch (moveFor(pvBase, cbElem)) {
    case Move::Word: mergeAll<Move::Word>(pchBase, pchWork, cElems, cbElem, pfnCmp); break;
    case Move::Words: mergeAll<Move::Words>(pchBase, pchWork, cElems, cbElem, pfnCmp); break;
    case Move::Bytes: mergeAll<Move::Bytes>(pchBase, pchWork, cElems, cbElem, pfnCmp); break;
    }
    _std_free(pchWork);
    return 0;
}
