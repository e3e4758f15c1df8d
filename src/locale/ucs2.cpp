// Conversions between the code set of a conversion object and UCS-2 for
// the string functions: one character each way, and a whole string handed
// to a worker in UCS-2 and brought back.
#include "uni.h"
#include "libc.h"
#include <string.h>

namespace {

// Strings up to this many bytes (terminator included) are converted on the
// stack; longer ones in an allocated block.
constexpr size_t kcbStackString = 2048;

size_t ucsLength(const UniChar *pucs)
{
    size_t cuc = 0;
    while (pucs[cuc])
        cuc++;
    return cuc;
}

// Converts cb bytes at pch to UCS-2 at pucs (room for cb units: a
// character never takes fewer bytes than units) and ends the text with a 0
// unit; false when any byte is left unconverted or had to be substituted.
bool toUcsWhole(UconvObject uobj, const char *pch, size_t cb, UniChar *pucs)
{
    const void *pvIn = pch;
    size_t cbIn = cb, cucOut = cb, cSubst = 0;
    UniChar *pucsOut = pucs;
    if (cb && (UniUconvToUcs(uobj, &pvIn, &cbIn, &pucsOut, &cucOut, &cSubst) != UNI_SUCCESS || cbIn || cSubst))
        return false;
    *pucsOut = 0;
    return true;
}

}  // namespace

extern "C" {

size_t __libc_ucs2To(UconvObject uobj, const char *pch, size_t cb, UniChar *puc)
{
    const void *pvIn = pch;
    size_t cbIn = cb, cucOut = 1, cSubst = 0;
    UniChar *pucOut = puc;
    int rc = UniUconvToUcs(uobj, &pvIn, &cbIn, &pucOut, &cucOut, &cSubst);
    if ((rc != UNI_SUCCESS && rc != UNI_BUFFER_FULL) || cSubst || cucOut)
        return 0;
    return cb - cbIn;
}

size_t __libc_ucs2From(UconvObject uobj, UniChar uc, char *pch, size_t cb)
{
    const UniChar *pucIn = &uc;
    size_t cucIn = 1, cbOut = cb, cSubst = 0;
    void *pvOut = pch;
    if (UniUconvFromUcs(uobj, &pucIn, &cucIn, &pvOut, &cbOut, &cSubst) != UNI_SUCCESS || cSubst || cucIn)
        return 0;
    return cb - cbOut;
}

// The text comes back over psz only when all of it fits in the string's
// own bytes: a case change whose bytes grow leaves the string as it was
// rather than half converted.
void __libc_ucs2Do(UconvObject uobj, char *psz, void *pvUser, __libc_FNUCS2DO *pfn)
{
    size_t cb = strlen(psz) + 1;
    // One block: the UCS-2 text, then the bytes coming back.
    UniChar aucStack[kcbStackString];
    char achStack[kcbStackString];
    UniChar *pucs = aucStack;
    char *pchBack = achStack;
    void *pvHeap = nullptr;
    if (cb > kcbStackString) {
        pvHeap = _std_malloc(cb * sizeof(UniChar) + cb);
        if (!pvHeap)
            return;
        pucs = (UniChar *)pvHeap;
        pchBack = (char *)(pucs + cb);
    }

    if (toUcsWhole(uobj, psz, cb - 1, pucs) && pfn(pucs, pvUser)) {
        const UniChar *pucIn = pucs;
        size_t cucIn = ucsLength(pucs) + 1, cbOut = cb, cSubst = 0;
        void *pvOut = pchBack;
        if (UniUconvFromUcs(uobj, &pucIn, &cucIn, &pvOut, &cbOut, &cSubst) == UNI_SUCCESS && !cucIn && !cSubst)
            memcpy(psz, pchBack, cb - cbOut);
    }
    _std_free(pvHeap);
}

}  // extern "C"
