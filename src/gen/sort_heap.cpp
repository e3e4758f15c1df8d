// heapsort: in-place sort on a binary max-heap.
#include "sort_impl.h"

namespace {

using namespace sort;

template <Move M>
void heapAll(char *pchBase, size_t n, size_t cb, FNCMP *pfnCmp, char *pchSaved)
{
    constexpr Move MC = M == Move::Word ? Move::Words : M;
    auto at = [=](size_t i) { return pchBase + (i - 1) * cb; };   // 1-based
    auto copy = [=](char *pDst, const char *pSrc) { copyBlock<MC>(pDst, pSrc, cb); };

    // Build: each parent sinks while its larger child is greater.
    for (size_t l = n / 2; l >= 1; l--) {
        copy(pchSaved, at(l));
        size_t i = l, c;
        while ((c = i * 2) <= n) {
            if (c < n && pfnCmp(at(c), at(c + 1)) < 0)
                c++;
            if (pfnCmp(at(c), pchSaved) <= 0)
                break;
            copy(at(i), at(c));
            i = c;
        }
        copy(at(i), pchSaved);
    }

    // Extract: the root goes to the end, the hole it leaves runs down to a
    // leaf along the larger children, and the former last element climbs
    // back from there.
    while (n > 1) {
        copy(pchSaved, at(n));
        copy(at(n), at(1));
        n--;
        size_t i = 1, c;
        while ((c = i * 2) <= n) {
            if (c < n && pfnCmp(at(c), at(c + 1)) < 0)
                c++;
            copy(at(i), at(c));
            i = c;
        }
        while (i > 1 && pfnCmp(at(i / 2), pchSaved) < 0) {
            copy(at(i), at(i / 2));
            i /= 2;
        }
        copy(at(i), pchSaved);
    }
}

}  // namespace

extern "C" int heapsort(void *pvBase, size_t cElems, size_t cbElem, FNCMP *pfnCmp)
{
    if (cElems < 2)
        return 0;
    if (cbElem == 0) {
        errno = EINVAL;
        return -1;
    }
    char *pchSaved = (char *)_std_malloc(cbElem);
    if (!pchSaved)
        return -1;
    char *pchBase = (char *)pvBase;
    switch (moveFor(pvBase, cbElem)) {
    case Move::Word: heapAll<Move::Word>(pchBase, cElems, cbElem, pfnCmp, pchSaved); break;
    case Move::Words: heapAll<Move::Words>(pchBase, cElems, cbElem, pfnCmp, pchSaved); break;
    case Move::Bytes: heapAll<Move::Bytes>(pchBase, cElems, cbElem, pfnCmp, pchSaved); break;
    }
    _std_free(pchSaved);
    return 0;
}
