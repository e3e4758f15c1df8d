// wcscpy, wcsncpy, wcslcpy, wcscat, wcsncat, wcslcat and wcsdup.
#include "wcs.h"

using wcs::lengthMax;

extern "C" {

wchar_t *_std_wcscpy(wchar_t *pwszDst, const wchar_t *pwszSrc)
{
    _std_wmemcpy(pwszDst, pwszSrc, _std_wcslen(pwszSrc) + 1);
    return pwszDst;
}

// Copies at most cw units and pads with terminators up to cw.
wchar_t *_std_wcsncpy(wchar_t *pwszDst, const wchar_t *pwszSrc, size_t cw)
{
    size_t cwCopy = lengthMax(pwszSrc, cw);
    _std_wmemcpy(pwszDst, pwszSrc, cwCopy);
    _std_wmemset(pwszDst + cwCopy, 0, cw - cwCopy);
    return pwszDst;
}

size_t _std_wcslcpy(wchar_t *pwszDst, const wchar_t *pwszSrc, size_t cw)
{
    size_t cwSrc = _std_wcslen(pwszSrc);
    if (cw) {
        size_t cwCopy = cwSrc < cw ? cwSrc : cw - 1;
        _std_wmemcpy(pwszDst, pwszSrc, cwCopy);
        wcs::setUnit(pwszDst + cwCopy, 0);
    }
    return cwSrc;
}

wchar_t *_std_wcscat(wchar_t *pwszDst, const wchar_t *pwszSrc)
{
    _std_wcscpy(pwszDst + _std_wcslen(pwszDst), pwszSrc);
    return pwszDst;
}

// Appends at most cw units of the source and always a terminator.
wchar_t *_std_wcsncat(wchar_t *pwszDst, const wchar_t *pwszSrc, size_t cw)
{
    wchar_t *pwEnd = pwszDst + _std_wcslen(pwszDst);
    size_t cwCopy = lengthMax(pwszSrc, cw);
    _std_wmemcpy(pwEnd, pwszSrc, cwCopy);
    wcs::setUnit(pwEnd + cwCopy, 0);
    return pwszDst;
}

// cw is the size of the whole destination; a destination without a
// terminator within it is left alone and counts as cw units.
size_t _std_wcslcat(wchar_t *pwszDst, const wchar_t *pwszSrc, size_t cw)
{
    size_t cwDst = lengthMax(pwszDst, cw);
    if (cwDst == cw)
        return cw + _std_wcslen(pwszSrc);
    return cwDst + _std_wcslcpy(pwszDst + cwDst, pwszSrc, cw - cwDst);
}

wchar_t *_std_wcsdup(const wchar_t *pwsz)
{
    size_t cw = _std_wcslen(pwsz) + 1;
    wchar_t *pwszCopy = (wchar_t *)_std_malloc(cw * sizeof(wchar_t));
    if (pwszCopy)
        _std_wmemcpy(pwszCopy, pwsz, cw);
    return pwszCopy;
}

}  // extern "C"
