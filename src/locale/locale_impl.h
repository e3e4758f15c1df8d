// Private header of the locale records and the character classification.
#pragma once

#include <stddef.h>
#include <HalvornLIBC/locale.h>

// The other records of the "C" locale, which setlocale copies for "C" and
// "POSIX" (the character record's is public).
extern "C" {
extern const __libc_localeWCType __libc_GLocaleWCtypeDefault;
extern const __libc_LocaleCollate __libc_gLocaleCollateDefault;
extern const __libc_localeLconv __libc_gLocaleLconvDefault;
extern const __libc_LocaleTime __libc_gLocaleTimeDefault;
extern const __libc_localeMsg __libc_gLocaleMsgDefault;
}

// uMask of a "C" or "POSIX" character locale: only ASCII is answered from
// the wide tables, and nothing above it has a class or a case.
inline constexpr unsigned kWCMaskC = 0xffffff80u;

// The conversion set of the "C" locale, where a byte is the character of
// the same number.
extern "C" {
int __libc_localeNone_mbsinit(const mbstate_t *pState);
size_t __libc_localeNone_mbrtowc(wchar_t *pwc, const char *pch, size_t cb, mbstate_t *pState);
size_t __libc_localeNone_mbsnrtowcs(wchar_t *pwcDst, const char **ppszSrc, size_t cbSrc, size_t cwcDst,
                                    mbstate_t *pState);
size_t __libc_localeNone_wcrtomb(char *pch, wchar_t wc, mbstate_t *pState);
size_t __libc_localeNone_wcsnrtombs(char *pchDst, const wchar_t **ppwszSrc, size_t cwcSrc, size_t cbDst,
                                    mbstate_t *pState);
}
