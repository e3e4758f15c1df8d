// The string conversions of every set but "C" and UTF-8, one character at
// a time through the set's own functions.
#include "mbstate.h"
#include <errno.h>
#include <string.h>

namespace locale {

size_t mbsnrtowcsOver(FNMBRTOWC *pfnMbrtowc, wchar_t *pwcDst, const char **ppszSrc, size_t cbSrc, size_t cwcDst,
                      mbstate_t *pState)
{
    const char *pch = *ppszSrc;
    size_t cwc = 0;
    if (!pwcDst) {
        // Counting leaves the caller's state as it was.
        mbstate_t state = *pState;
        for (;; cwc++) {
            wchar_t wc;
            size_t cb = pfnMbrtowc(&wc, pch, cbSrc, &state);
            if (cb == (size_t)-1)
                return cb;
            if (cb == (size_t)-2 || !cb)
                return cwc;
            pch += cb;
            cbSrc -= cb;
        }
    }
    for (; cwc < cwcDst; cwc++) {
        size_t cb = pfnMbrtowc(&pwcDst[cwc], pch, cbSrc, pState);
        if (cb == (size_t)-1) {
            *ppszSrc = pch;
            return cb;
        }
        if (cb == (size_t)-2) {
            *ppszSrc = pch + cbSrc;
            return cwc;
        }
        if (!cb) {
            *ppszSrc = nullptr;
            return cwc;
        }
        pch += cb;
        cbSrc -= cb;
    }
    *ppszSrc = pch;
    return cwc;
}

size_t wcsnrtombsOver(FNWCRTOMB *pfnWcrtomb, char *pchDst, const wchar_t **ppwszSrc, size_t cwcSrc, size_t cbDst,
                      mbstate_t *pState)
{
    const wchar_t *pwc = *ppwszSrc;
    char achScratch[kcbCharMax * 2];
    size_t cbTotal = 0;
    if (!pchDst) {
        mbstate_t state = *pState;
        for (; cwcSrc; cwcSrc--, pwc++) {
            size_t cb = pfnWcrtomb(achScratch, *pwc, &state);
            if (cb == (size_t)-1)
                return cb;
            if (!*pwc)
                return cbTotal + cb - 1;
            cbTotal += cb;
        }
        return cbTotal;
    }
    for (; cwcSrc && cbDst; cwcSrc--, pwc++) {
        // With room for any character it goes straight into the output;
        // otherwise it is tried aside and stops the conversion, unwritten,
        // when it does not fit.
        bool fDirect = cbDst > kcbCharMax;
        size_t cb = pfnWcrtomb(fDirect ? pchDst : achScratch, *pwc, pState);
        if (cb == (size_t)-1) {
            *ppwszSrc = pwc;
            return cb;
        }
        if (!fDirect) {
            if (cb > cbDst)
                break;
            memcpy(pchDst, achScratch, cb);
        }
        if (!*pwc) {
            *ppwszSrc = nullptr;
            return cbTotal + cb - 1;
        }
        pchDst += cb;
        cbDst -= cb;
        cbTotal += cb;
    }
    *ppwszSrc = pwc;
    return cbTotal;
}

}  // namespace locale

extern "C" {

// A caller without a state converts from the initial one.
size_t __mbsnrtowcs_std(wchar_t *pwcDst, const char **ppszSrc, size_t cbSrc, size_t cwcDst, mbstate_t *pState)
{
    mbstate_t state = {};
    if (!pState)
        pState = &state;
    return locale::mbsnrtowcsOver(__libc_GLocaleCtype.CtypeFuncs.pfnmbrtowc, pwcDst, ppszSrc, cbSrc, cwcDst, pState);
}

size_t __wcsnrtombs_std(char *pchDst, const wchar_t **ppwszSrc, size_t cwcSrc, size_t cbDst, mbstate_t *pState)
{
    mbstate_t state = {};
    if (!pState)
        pState = &state;
    return locale::wcsnrtombsOver(__libc_GLocaleCtype.CtypeFuncs.pfnwcrtomb, pchDst, ppwszSrc, cwcSrc, cbDst, pState);
}

}  // extern "C"
