// lfind and lsearch: linear search, lsearch appending what it misses.
#include "search_impl.h"

namespace {

// Both searches scan from the front through find, so the first match wins. On a miss lsearch
// copies the key behind the last element and raises the caller's count; the array must have room
// for it.
char *find(const void *pvKey, const char *pchBase, size_t cElems, size_t cbElem, search::FNCMP *pfnCmp)
{
    for (size_t i = 0; i < cElems; i++, pchBase += cbElem)
        if (pfnCmp(pvKey, pchBase) == 0)
            return (char *)pchBase;
    return nullptr;
}

}  // namespace

extern "C" {

void *_std_lfind(const void *pvKey, const void *pvBase, size_t *pcElems, size_t cbElem, search::FNCMP *pfnCmp)
{
    return find(pvKey, (const char *)pvBase, *pcElems, cbElem, pfnCmp);
}

void *_std_lsearch(const void *pvKey, void *pvBase, size_t *pcElems, size_t cbElem, search::FNCMP *pfnCmp)
{
    char *pch = find(pvKey, (const char *)pvBase, *pcElems, cbElem, pfnCmp);
    if (pch)
        return pch;
    pch = (char *)pvBase + *pcElems * cbElem;
    const char *pchKey = (const char *)pvKey;
    // cbElem bytes are read from pvKey, so the key must be a whole element.
    for (size_t i = 0; i < cbElem; i++)
        pch[i] = pchKey[i];
    ++*pcElems;
    return pch;
}

}  // extern "C"
