// Private header of the conversion sets: what each keeps in a conversion
// state, and the string conversions built over a set's one-character
// functions.
#pragma once

#include "locale_impl.h"

namespace locale {

// UTF-8: the character decoded so far, the bytes still expected and the
// smallest value the sequence may encode.
struct __attribute__((may_alias)) Utf8State {
    unsigned ch;
    unsigned want;
    unsigned lbound;
};

// The service-based set: the conversion object's shift state, and the
// bytes of a character that an earlier call left incomplete.
struct __attribute__((may_alias)) UconvState {
    unsigned char chState;
    unsigned char cbPending;
    unsigned char abPending[6];
};

static_assert(sizeof(Utf8State) <= sizeof(mbstate_t) && sizeof(UconvState) <= sizeof(mbstate_t));

template <typename T> inline T &stateOf(mbstate_t *pState)
{
    return *reinterpret_cast<T *>(pState);
}

template <typename T> inline const T &stateOf(const mbstate_t *pState)
{
    return *reinterpret_cast<const T *>(pState);
}

typedef size_t FNMBRTOWC(wchar_t *pwc, const char *pch, size_t cb, mbstate_t *pState);
typedef size_t FNWCRTOMB(char *pch, wchar_t wc, mbstate_t *pState);

// The string conversions over one set's one-character functions: up to
// cwcDst characters (cbDst bytes) from at most cbSrc bytes (cwcSrc
// characters); without a destination they count, on a copy of the state.
size_t mbsnrtowcsOver(FNMBRTOWC *pfnMbrtowc, wchar_t *pwcDst, const char **ppszSrc, size_t cbSrc, size_t cwcDst,
                      mbstate_t *pState);
size_t wcsnrtombsOver(FNWCRTOMB *pfnWcrtomb, char *pchDst, const wchar_t **ppwszSrc, size_t cwcSrc, size_t cbDst,
                      mbstate_t *pState);

// The most bytes one UCS-2 character takes in any code set the services
// offer.
inline constexpr size_t kcbCharMax = 4;

}  // namespace locale
