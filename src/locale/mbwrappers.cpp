// The standard multibyte conversions, through the current locale's table
// of conversion functions.  Each function called without a state keeps a
// private one of its own.
#include <HalvornLIBC/locale.h>
#include <wchar.h>

namespace {

inline const __libc_localeCTypeFuncs &funcs()
{
    return __libc_GLocaleCtype.CtypeFuncs;
}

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

size_t _std_wcrtomb(char *s, wchar_t wc, mbstate_t *ps)
{
    static constinit mbstate_t s_state = {};
    return funcs().pfnwcrtomb(s, wc, ps ? ps : &s_state);
}

size_t _std_wcsrtombs(char *dst, const wchar_t **src, size_t len, mbstate_t *ps)
{
    static constinit mbstate_t s_state = {};
    return funcs().pfnwcsnrtombs(dst, src, 0xffffffffu, len, ps ? ps : &s_state);
}

wint_t _std_btowc(int c)
{
    if (c == -1)
        return WEOF;
    mbstate_t state = {};
    char ch = (char)c;
    wchar_t wc = 0;
    size_t cb = funcs().pfnmbrtowc(&wc, &ch, 1, &state);
    if (cb > 1 || wc >= 0xfff8)
        return WEOF;
    return wc;
}

}  // extern "C"
