// wcsftime: strftime on the multibyte form of the format, the result
// brought back to wide characters.
#include "locale_impl.h"
#include "libc.h"
#include <errno.h>
#include <time.h>
#include <wchar.h>

extern "C" size_t _std_wcsftime(wchar_t *pwcs, size_t cwcMax, const wchar_t *pwszFormat, const struct tm *ptm)
{
    size_t cbChar = (size_t)__mb_cur_max;
    if (cwcMax >= 0xffffffffu / cbChar) {
        errno = EINVAL;
        return 0;
    }
    mbstate_t state = {};
    const wchar_t *pwc = pwszFormat;
    size_t cbFormat = wcsrtombs(nullptr, &pwc, 0, &state);
    if (cbFormat == (size_t)-1)
        return 0;
    char *pszFormat = (char *)_std_malloc(cbFormat + 1);
    // The result may take the longest character for every one of its
    // characters.
    size_t cbBuf = cwcMax * cbChar;
    char *pszBuf = pszFormat ? (char *)_std_malloc(cbBuf + 1) : nullptr;
    size_t cwc = 0;
    if (pszBuf) {
        pwc = pwszFormat;
        state = mbstate_t{};
        wcsrtombs(pszFormat, &pwc, cbFormat + 1, &state);
        size_t cb = strftime(pszBuf, cbBuf, pszFormat, ptm);
        if (cb || !*pszFormat) {
            pszBuf[cb] = '\0';
            const char *pch = pszBuf;
            state = mbstate_t{};
            cwc = mbsrtowcs(pwcs, &pch, cwcMax, &state);
            // Not brought back whole: it did not fit.
            if (cwc == (size_t)-1 || pch)
                cwc = 0;
        }
    }
    _std_free(pszBuf);
    _std_free(pszFormat);
    return cwc;
}
