// argz_append, argz_add, argz_add_sep, argz_insert, argz_delete and
// argz_replace: the vector changes in place or is reallocated; on failure
// it is left as it was.  The text added may be part of the vector itself
// (an entry added again).
#include "argz.h"

using namespace argz;

namespace {

// The offset of pch in the vector, or kOutside.  Taken before a realloc,
// so that text of the vector itself is read from the new block.
constexpr size_t kOutside = ~(size_t)0;

size_t offsetIn(const char *pchArgz, size_t cbArgz, const char *pch)
{
    return inside(pchArgz, cbArgz, pch) ? (size_t)(pch - pchArgz) : kOutside;
}

// Occurrences of pszFind (cbFind bytes, not 0) in psz, left to right
// without overlap.
size_t occurrences(const char *psz, const char *pszFind, size_t cbFind)
{
    size_t c = 0;
    for (const char *pch = _std_strstr(psz, pszFind); pch; pch = _std_strstr(pch + cbFind, pszFind))
        c++;
    return c;
}

}  // namespace

extern "C" {

int __argz_append(char **ppchArgz, size_t *pcbArgz, const char *pchBuf, size_t cbBuf)
{
    if (!cbBuf)
        return 0;
    if (!pchBuf)
        return kEINVAL;
    size_t cbArgz = *pcbArgz;
    if (cbBuf > ~(size_t)0 - cbArgz)
        return kENOMEM;
    size_t offBuf = offsetIn(*ppchArgz, cbArgz, pchBuf);
    char *pchNew = (char *)_std_realloc(*ppchArgz, cbArgz + cbBuf);
    if (!pchNew)
        return kENOMEM;
    if (offBuf != kOutside)
        pchBuf = pchNew + offBuf;
    _std_memcpy(pchNew + cbArgz, pchBuf, cbBuf);
    *ppchArgz = pchNew;
    *pcbArgz = cbArgz + cbBuf;
    return 0;
}

int __argz_add(char **ppchArgz, size_t *pcbArgz, const char *psz)
{
    if (!psz)
        return kEINVAL;
    return __argz_append(ppchArgz, pcbArgz, psz, _std_strlen(psz) + 1);
}

int __argz_add_sep(char **ppchArgz, size_t *pcbArgz, const char *psz, int chSep)
{
    if (!psz)
        return kEINVAL;
    size_t cbMax = _std_strlen(psz) + 1;
    if (cbMax == 1)
        return 0;
    size_t cbArgz = *pcbArgz;
    size_t offSrc = offsetIn(*ppchArgz, cbArgz, psz);
    char *pchNew = (char *)_std_realloc(*ppchArgz, cbArgz + cbMax);
    if (!pchNew)
        return kENOMEM;
    if (offSrc != kOutside)
        psz = pchNew + offSrc;
    size_t cbAdded = splitInto(pchNew + cbArgz, psz, (char)chSep);
    if (!cbArgz && !cbAdded) {
        // Separators only: the vector stays empty, which is NULL.
        _std_free(pchNew);
        pchNew = nullptr;
    }
    *ppchArgz = pchNew;
    *pcbArgz = cbArgz + cbAdded;
    return 0;
}

int __argz_insert(char **ppchArgz, size_t *pcbArgz, char *pszBefore, const char *psz)
{
    if (!psz)
        return kEINVAL;
    if (!pszBefore)
        return __argz_add(ppchArgz, pcbArgz, psz);
    char *pchArgz = *ppchArgz;
    size_t cbArgz = *pcbArgz;
    if (!inside(pchArgz, cbArgz, pszBefore))
        return kEINVAL;
    while (pszBefore > pchArgz && pszBefore[-1])
        pszBefore--;
    size_t offBefore = (size_t)(pszBefore - pchArgz);
    size_t cbEntry = _std_strlen(psz) + 1;
    size_t offSrc = offsetIn(pchArgz, cbArgz, psz);
    char *pchNew = (char *)_std_realloc(pchArgz, cbArgz + cbEntry);
    if (!pchNew)
        return kENOMEM;
    _std_memmove(pchNew + offBefore + cbEntry, pchNew + offBefore, cbArgz - offBefore);
    // A string of the vector at or behind the insertion point has moved up
    // with the entries from there; one in front of it ends before it.
    if (offSrc != kOutside)
        psz = pchNew + offSrc + (offSrc >= offBefore ? cbEntry : 0);
    _std_memcpy(pchNew + offBefore, psz, cbEntry);
    *ppchArgz = pchNew;
    *pcbArgz = cbArgz + cbEntry;
    return 0;
}

void argz_delete(char **ppchArgz, size_t *pcbArgz, char *pszEntry)
{
    char *pchArgz = *ppchArgz;
    size_t cbArgz = *pcbArgz;
    if (!pszEntry || !inside(pchArgz, cbArgz, pszEntry))
        return;
    char *pchEnd = pchArgz + cbArgz;
    char *pchNul = (char *)_std_memchr(pszEntry, 0, (size_t)(pchEnd - pszEntry));
    char *pchNext = pchNul ? pchNul + 1 : pchEnd;
    _std_memmove(pszEntry, pchNext, (size_t)(pchEnd - pchNext));
    cbArgz -= (size_t)(pchNext - pszEntry);
    if (!cbArgz) {
        _std_free(pchArgz);
        *ppchArgz = nullptr;
    }
    *pcbArgz = cbArgz;
}

// The new vector is measured first, so that a vector in which nothing
// changes stays as it is (same buffer), and a failed allocation leaves it
// alone.  pcCount grows by one for every entry that changed.
int __argz_replace(char **ppchArgz, size_t *pcbArgz, const char *pszFind, const char *pszWith, unsigned *pcCount)
{
    if (!pszFind || !*pszFind)
        return 0;
    if (!pszWith)
        pszWith = "";
    const char *pchArgz = *ppchArgz;
    const size_t cbArgz = *pcbArgz;
    const char *pchEnd = pchArgz + cbArgz;
    const size_t cbFind = _std_strlen(pszFind), cbWith = _std_strlen(pszWith);

    // Measure: the first entry that changes and the new length.
    const char *pchFirst = nullptr;
    size_t cbNew = 0;
    unsigned cChanged = 0;
    for (const char *pch = pchArgz; pch && pch < pchEnd; pch += _std_strlen(pch) + 1) {
        size_t cbEntry = _std_strlen(pch) + 1;
        size_t c = occurrences(pch, pszFind, cbFind);
        if (c) {
            if (!pchFirst)
                pchFirst = pch;
            cChanged++;
        }
        cbNew += cbEntry - c * cbFind + c * cbWith;
    }
    if (!pchFirst)
        return 0;

    char *pchNew = (char *)_std_malloc(cbNew);
    if (!pchNew)
        return kENOMEM;
    size_t cbKeep = (size_t)(pchFirst - pchArgz);
    _std_memcpy(pchNew, pchArgz, cbKeep);
    char *pchOut = pchNew + cbKeep;
    for (const char *pch = pchFirst; pch < pchEnd;) {
        for (const char *pchHit; (pchHit = _std_strstr(pch, pszFind)) != nullptr; pch = pchHit + cbFind) {
            _std_memcpy(pchOut, pch, (size_t)(pchHit - pch));
            pchOut += pchHit - pch;
            _std_memcpy(pchOut, pszWith, cbWith);
            pchOut += cbWith;
        }
        size_t cbRest = _std_strlen(pch) + 1;
        _std_memcpy(pchOut, pch, cbRest);
        pchOut += cbRest;
        pch += cbRest;
    }
    _std_free(*ppchArgz);
    *ppchArgz = pchNew;
    *pcbArgz = cbNew;
    if (pcCount)
        *pcCount += cChanged;
    return 0;
}

}  // extern "C"
