// The standard multibyte conversions, through the current locale's table
// of conversion functions.  Each function called without a state keeps a
// private one of its own; the functions without a state parameter keep one
// each, or start from a fresh one where the call converts whole strings.
#include "locale_impl.h"
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <wchar.h>

namespace {

inline const __libc_localeCTypeFuncs &funcs()
{
    return __libc_GLocaleCtype.CtypeFuncs;
}

constexpr size_t kcchAll = 0xffffffffu;
constexpr int kEOF = -1;

}  // namespace

extern "C" {

int _std_mbsinit(const mbstate_t *ps)
{
    return funcs().pfnmbsinit(ps);
}

size_t _std_mbrtowc(wchar_t *pwc, const char *s, size_t n, mbstate_t *ps)
{
    static constinit mbstate_t s_state = {};
    return funcs().pfnmbrtowc(pwc, s, n, ps ? ps : &s_state);
}

size_t _std_mbrlen(const char *s, size_t n, mbstate_t *ps)
{
    static constinit mbstate_t s_state = {};
    return funcs().pfnmbrtowc(nullptr, s, n, ps ? ps : &s_state);
}

size_t _std_mbsrtowcs(wchar_t *dst, const char **src, size_t len, mbstate_t *ps)
{
    static constinit mbstate_t s_state = {};
    return funcs().pfnmbsnrtowcs(dst, src, kcchAll, len, ps ? ps : &s_state);
}

size_t _std_mbsnrtowcs(wchar_t *dst, const char **src, size_t nms, size_t len, mbstate_t *ps)
{
    static constinit mbstate_t s_state = {};
    return funcs().pfnmbsnrtowcs(dst, src, nms, len, ps ? ps : &s_state);
}

size_t _std_wcrtomb(char *s, wchar_t wc, mbstate_t *ps)
{
    static constinit mbstate_t s_state = {};
    return funcs().pfnwcrtomb(s, wc, ps ? ps : &s_state);
}

size_t _std_wcsrtombs(char *dst, const wchar_t **src, size_t len, mbstate_t *ps)
{
    static constinit mbstate_t s_state = {};
    return funcs().pfnwcsnrtombs(dst, src, kcchAll, len, ps ? ps : &s_state);
}

size_t _std_wcsnrtombs(char *dst, const wchar_t **src, size_t nwc, size_t len, mbstate_t *ps)
{
    static constinit mbstate_t s_state = {};
    return funcs().pfnwcsnrtombs(dst, src, nwc, len, ps ? ps : &s_state);
}

// mblen and mbtowc fold an incomplete character into -1.
int _std_mblen(const char *s, size_t n)
{
    static constinit mbstate_t s_state = {};
    if (!s) {
        s_state = mbstate_t{};
        return 0;
    }
    size_t cb = funcs().pfnmbrtowc(nullptr, s, n, &s_state);
    return cb >= (size_t)-2 ? -1 : (int)cb;
}

int _std_mbtowc(wchar_t *pwc, const char *s, size_t n)
{
    static constinit mbstate_t s_state = {};
    if (!s) {
        s_state = mbstate_t{};
        return 0;
    }
    size_t cb = funcs().pfnmbrtowc(pwc, s, n, &s_state);
    return cb >= (size_t)-2 ? -1 : (int)cb;
}

int _std_wctomb(char *s, wchar_t wc)
{
    static constinit mbstate_t s_state = {};
    if (!s) {
        s_state = mbstate_t{};
        return 0;
    }
    return (int)funcs().pfnwcrtomb(s, wc, &s_state);
}

size_t _std_mbstowcs(wchar_t *dst, const char *s, size_t n)
{
    mbstate_t state = {};
    return funcs().pfnmbsnrtowcs(dst, &s, kcchAll, n, &state);
}

size_t _std_wcstombs(char *dst, const wchar_t *src, size_t n)
{
    mbstate_t state = {};
    return funcs().pfnwcsnrtombs(dst, &src, kcchAll, n, &state);
}

wint_t _std_btowc(int c)
{
    if (c == kEOF)
        return WEOF;
    mbstate_t state = {};
    char ch = (char)c;
    wchar_t wc = 0;
    size_t cb = funcs().pfnmbrtowc(&wc, &ch, 1, &state);
    if (cb > 1 || (unsigned short)wc >= 0xfff8)
        return WEOF;
    return (unsigned short)wc;
}

int _std_wctob(wint_t wc)
{
    // WEOF and the values above 0xffff are no UCS-2 character.
    if (wc > 0xffff)
        return kEOF;
    mbstate_t state = {};
    char ach[MB_LEN_MAX];
    size_t cb = funcs().pfnwcrtomb(ach, (wchar_t)wc, &state);
    return cb == 1 ? (unsigned char)ach[0] : kEOF;
}

}  // extern "C"
