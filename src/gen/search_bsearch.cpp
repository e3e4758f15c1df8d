// bsearch: binary search of a sorted array.
#include "search_impl.h"

// Halves a range of 1-based positions until pfnCmp returns 0 or the range is empty. Of several
// equal elements, whichever is probed first is returned.
extern "C" void *_std_bsearch(const void *pvKey, const void *pvBase, size_t cElems, size_t cbElem,
                              search::FNCMP *pfnCmp)
{
    if (cbElem == 0)
        return nullptr;
    const char *pchBase = (const char *)pvBase;
    // Counting from 1 lets hi drop to 0 without wrapping.
    size_t lo = 1, hi = cElems;
    while (lo <= hi) {
        size_t mid = lo + (hi - lo) / 2;
        const char *pch = pchBase + (mid - 1) * cbElem;
        int r = pfnCmp(pvKey, pch);
        if (r == 0)
            return (void *)pch;
        if (r < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}
