// The conversion set of the "C" locale: a byte is the wide character of
// the same number, and only characters up to 0xff have a byte.  No state
// is kept.
#include <errno.h>
#include "locale_impl.h"

extern "C" {

int __libc_localeNone_mbsinit(const mbstate_t *pState)
{
    return 1;
}

size_t __libc_localeNone_mbrtowc(wchar_t *pwc, const char *pch, size_t cb, mbstate_t *pState)
{
    if (!pch)
        return 0;
    if (!cb)
        return (size_t)-2;
    unsigned char uch = (unsigned char)*pch;
    if (pwc)
        *pwc = uch;
    return uch ? 1 : 0;
}

size_t __libc_localeNone_wcrtomb(char *pch, wchar_t wc, mbstate_t *pState)
{
    if (!pch)
        return 1;
    if ((unsigned)wc > 0xff) {
        errno = EILSEQ;
        return (size_t)-1;
    }
    *pch = (char)wc;
    return 1;
}

// Without pwcDst: the length of the string within cbSrc bytes.  With it:
// up to cwcDst characters; reaching the NUL clears *ppszSrc, otherwise it
// is left after the last byte converted.  The NUL is never counted.
size_t __libc_localeNone_mbsnrtowcs(wchar_t *pwcDst, const char **ppszSrc, size_t cbSrc, size_t cwcDst,
                                    mbstate_t *pState)
{
    const unsigned char *pb = (const unsigned char *)*ppszSrc;
    size_t cwc = 0;
    if (!pwcDst) {
        while (cwc < cbSrc && pb[cwc])
            cwc++;
        return cwc;
    }
    for (; cwc < cbSrc && cwc < cwcDst; cwc++) {
        pwcDst[cwc] = pb[cwc];
        if (!pb[cwc]) {
            *ppszSrc = nullptr;
            return cwc;
        }
    }
    *ppszSrc = (const char *)(pb + cwc);
    return cwc;
}

// The mirror image; a character above 0xff fails with EILSEQ and leaves
// *ppwszSrc where it was.
size_t __libc_localeNone_wcsnrtombs(char *pchDst, const wchar_t **ppwszSrc, size_t cwcSrc, size_t cbDst,
                                    mbstate_t *pState)
{
    const wchar_t *pwc = *ppwszSrc;
    size_t cb = 0;
    for (; cb < cwcSrc && (!pchDst || cb < cbDst); cb++) {
        unsigned wc = (unsigned)pwc[cb];
        if (wc > 0xff) {
            errno = EILSEQ;
            return (size_t)-1;
        }
        if (pchDst)
            pchDst[cb] = (char)wc;
        if (!wc) {
            if (pchDst)
                *ppwszSrc = nullptr;
            return cb;
        }
    }
    if (pchDst)
        *ppwszSrc = pwc + cb;
    return cb;
}

}  // extern "C"
