// wcstod, wcstof, wcstold: wide text through the narrow parsers.
//
// Only the characters a number can occupy are handed over: after the
// blanks, the run of ASCII letters, digits, signs, points, underscores and
// parentheses (with the blanks inside a parenthesis, where NaN payloads
// may have them) and the locale's radix character.  The narrow parsers
// accept nothing else, so a character after that run, converted or not,
// never changes the result; the run is ended by a byte that no parser
// accepts in any position.
#include "d2a.h"
#include <wchar.h>
#include <wctype.h>

extern "C" {
double _std_strtod(const char *s, char **endp);
float _std_strtof(const char *s, char **endp);
long double _std_strtold(const char *s, char **endp);
}

namespace {

constexpr char kStop = 0x7f;

bool numberChar(wchar_t wc)
{
    return (wc >= '0' && wc <= '9') || (wc >= 'a' && wc <= 'z') || (wc >= 'A' && wc <= 'Z') || wc == '+' ||
           wc == '-' || wc == '.' || wc == '_' || wc == '(' || wc == ')';
}

template <typename T, T (*Parse)(const char *, char **)>
T wideToFloat(const wchar_t *pwsz, wchar_t **ppwszEnd)
{
    const wchar_t *p = pwsz;
    while (__iswtype(*p, __CT_SPACE))
        p++;
    // The locale's radix character as a wide character.
    const char chRadix = d2a::radixChar();
    wchar_t wcRadix = (unsigned char)chRadix;
    if ((unsigned char)chRadix >= 0x80) {
        mbstate_t st = {};
        wchar_t wc;
        if (__libc_GLocaleCtype.CtypeFuncs.pfnmbrtowc(&wc, &chRadix, 1, &st) == 1)
            wcRadix = wc;
    }

    size_t cwc = 0;
    bool fParen = false;
    for (;; cwc++) {
        wchar_t wc = p[cwc];
        if (wc == wcRadix || numberChar(wc)) {
            if (wc == '(')
                fParen = true;
            else if (wc == ')')
                fParen = false;
        } else if (!(fParen && wc && wc <= ' '))
            break;
    }
    const bool fStopped = p[cwc] != 0;

    char achStack[128];
    char *psz = achStack;
    if (cwc + 2 > sizeof(achStack) && !(psz = static_cast<char *>(_std_malloc(cwc + 2)))) {
        errno = ENOMEM;
        if (ppwszEnd)
            *ppwszEnd = const_cast<wchar_t *>(pwsz);
        return 0;
    }
    for (size_t i = 0; i < cwc; i++)
        psz[i] = p[i] == wcRadix ? chRadix : (char)p[i];
    size_t cch = cwc;
    if (fStopped)
        psz[cch++] = kStop;
    psz[cch] = '\0';

    char *pszEnd;
    T value = Parse(psz, &pszEnd);
    if (ppwszEnd)
        *ppwszEnd = const_cast<wchar_t *>(pszEnd == psz ? pwsz : p + (pszEnd - psz));
    if (psz != achStack)
        _std_free(psz);
    return value;
}

}  // namespace

extern "C" {

double _std_wcstod(const wchar_t *pwsz, wchar_t **ppwszEnd)
{
    return wideToFloat<double, _std_strtod>(pwsz, ppwszEnd);
}

float _std_wcstof(const wchar_t *pwsz, wchar_t **ppwszEnd)
{
    return wideToFloat<float, _std_strtof>(pwsz, ppwszEnd);
}

long double _std_wcstold(const wchar_t *pwsz, wchar_t **ppwszEnd)
{
    return wideToFloat<long double, _std_strtold>(pwsz, ppwszEnd);
}

}  // extern "C"
