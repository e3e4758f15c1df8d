// Private header of the locale records, the character classification,
// setlocale and its category builders, and the multibyte conversion sets.
#pragma once

#include <stddef.h>
#include <sys/smutex.h>
#include <HalvornLIBC/locale.h>
#include "uni.h"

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
// uMask of every other character locale: the tables hold U+0000-U+00FF.
inline constexpr unsigned kWCMaskOther = 0xffffff00u;

// The class of byte b in a lead-byte table (two bits per byte, the first
// byte of each group of four in the top bits): 0 starts no character, 1 a
// one-byte character, 2 and 3 lead bytes.
inline unsigned localeByteClass(const unsigned char *pau2Prefixes, unsigned char b)
{
    return (pau2Prefixes[b >> 2] >> (2 * (3 - (b & 3)))) & 3;
}

inline void localeSetByteClass(unsigned char *pau2Prefixes, unsigned char b, unsigned uClass)
{
    unsigned uShift = 2 * (3 - (b & 3));
    pau2Prefixes[b >> 2] = (unsigned char)((pau2Prefixes[b >> 2] & ~(3u << uShift)) | (uClass << uShift));
}

// Holds a spin mutex for a scope.
class SpinLockGuard {
public:
    explicit SpinLockGuard(_smutex &smtx) : m_smtx(smtx) { _smutex_request(&m_smtx); }
    ~SpinLockGuard() { _smutex_release(&m_smtx); }
    SpinLockGuard(const SpinLockGuard &) = delete;
    SpinLockGuard &operator=(const SpinLockGuard &) = delete;

private:
    _smutex &m_smtx;
};

extern "C" {

// ---- The conversion sets ----------------------------------------------------
// The "C" locale's, where a byte is the character of the same number.
int __libc_localeNone_mbsinit(const mbstate_t *pState);
size_t __libc_localeNone_mbrtowc(wchar_t *pwc, const char *pch, size_t cb, mbstate_t *pState);
size_t __libc_localeNone_mbsnrtowcs(wchar_t *pwcDst, const char **ppszSrc, size_t cbSrc, size_t cwcDst,
                                    mbstate_t *pState);
size_t __libc_localeNone_wcrtomb(char *pch, wchar_t wc, mbstate_t *pState);
size_t __libc_localeNone_wcsnrtombs(char *pchDst, const wchar_t **ppwszSrc, size_t cwcSrc, size_t cbDst,
                                    mbstate_t *pState);

// The installers: each fills a table with its set.  UTF-8 has a set of its
// own; every other code set converts through the character record's
// conversion object (the single-, double- and multibyte and UCS-2 ones all
// install that set).
void __libc_localeFuncsUTF8(__libc_localeCTypeFuncs *pFuncs);
void __libc_localeFuncsDefault(__libc_localeCTypeFuncs *pFuncs);
void __libc_localeFuncsSBCS(__libc_localeCTypeFuncs *pFuncs);
void __libc_localeFuncsDBCS(__libc_localeCTypeFuncs *pFuncs);
void __libc_localeFuncsMBCS(__libc_localeCTypeFuncs *pFuncs);
void __libc_localeFuncsUCS2(__libc_localeCTypeFuncs *pFuncs);

// The string conversions over the current table's one-character functions.
size_t __mbsnrtowcs_std(wchar_t *pwcDst, const char **ppszSrc, size_t cbSrc, size_t cwcDst, mbstate_t *pState);
size_t __wcsnrtombs_std(char *pchDst, const wchar_t **ppwszSrc, size_t cwcSrc, size_t cbDst, mbstate_t *pState);

// ---- Wide classification -----------------------------------------------------
// The type word of the Unicode services' record for wc.
unsigned __wctype_uni(const UNICTYPE *pRec, UniChar wc);

// ---- setlocale -----------------------------------------------------------------
// Writes the UCS-2 code-page name of a character-set name (the alias table,
// "cp..." and "ISO-..." spellings) into pucsOut, at most cucOut units with
// the terminator; -EINVAL (nothing usable written) when it does not fit.
int __libc_TranslateCodepageN(const char *pszName, UniChar *pucsOut, size_t cucOut);

// Bytes of the code-page name __libc_localeCreateObjects returns.
#define LOCALE_CB_CPNAME 64
// Makes the locale object of base and the conversion object of codeset
// (NULL or empty: the base's own code page); pszCpNameOut (NULL or
// LOCALE_CB_CPNAME bytes) receives the code page's name, "UTF-8" and
// "UCS-2" for the spellings of those.  0 or a negated errno value.
int __libc_localeCreateObjects(const char *pszBase, const char *pszCodeset, char *pszCpNameOut,
                               LocaleObject *plobj, UconvObject *puobj);

// Counts the commits of setlocale, so that cached message translations
// are looked up again in the new language.
extern int _nl_msg_cat_cntr;

}  // extern "C"

// ---- The category builders (0 or a negated errno value) ---------------------
namespace locale {

// The staging record's parts and the Unicode services' conventions.
bool isCBase(const char *pszBase);
int uniErrno(int rc);
// Fills mbcs and the lead-byte table from a conversion object.
int queryMbcs(UconvObject uobj, unsigned char &mbcs, unsigned char *pau2Prefixes);

int localeCollateDo(__libc_LocaleCollate &collate, UconvObject uobj, LocaleObject lobj, const char *pszBase);
int localeCtypeDo(__libc_LocaleCtype &ctype, UconvObject uobj, LocaleObject lobj, const char *pszBase,
                  const char *pszCpName);
int localeNumericDo(__libc_localeLconv &lconv, UconvObject uobj, const UniLconv *pUniLconv, const char *pszBase);
int localeMonetaryDo(__libc_localeLconv &lconv, UconvObject uobj, LocaleObject lobj, const UniLconv *pUniLconv,
                     const char *pszBase, const char *pszModifier);
int localeTimeDo(__libc_LocaleTime &time, UconvObject uobj, LocaleObject lobj, const char *pszBase);
int localeMessagesDo(__libc_localeMsg &msg, UconvObject uobj, LocaleObject lobj, const char *pszBase);

// The addresses of the time record's strings, in one list.
inline constexpr size_t kcTimeStrings = 52;
size_t timeStrings(__libc_LocaleTime &t, const char **appsz[kcTimeStrings]);

// Release what a record holds (strings unless built-in, objects).
void freeTimeStrings(__libc_LocaleTime &time);
void freeNumericStrings(__libc_localeLconv &lconv);
void freeMonetaryStrings(__libc_localeLconv &lconv);
void freeMsgStrings(__libc_localeMsg &msg);
void freeObjects(void *&uobj, void *&lobj);

}  // namespace locale
