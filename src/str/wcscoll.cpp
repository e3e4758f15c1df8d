// wcscoll and wcsxfrm: wide collation through the byte collation of the
// current single-byte code page, by code value in a multibyte one.
#include "wcs.h"
#include <HalvornLIBC/locale.h>
#include <errno.h>

using namespace wcs;

namespace {

// A malloc'ed copy of pwsz in the current single-byte code set, or NULL
// (errno set) when a unit has no byte or memory is short.
char *toBytes(const wchar_t *pwsz)
{
    size_t cw = _std_wcslen(pwsz);
    char *psz = (char *)_std_malloc(cw + 1);
    if (!psz) {
        errno = ENOMEM;
        return nullptr;
    }
    const wchar_t *pwSrc = pwsz;
    mbstate_t state{};
    size_t cb = __libc_GLocaleCtype.CtypeFuncs.pfnwcsnrtombs(psz, &pwSrc, cw + 1, cw + 1, &state);
    if (cb == (size_t)-1 || pwSrc) {
        _std_free(psz);
        return nullptr;
    }
    return psz;
}

// The code-value key: the string itself, truncated to cw - 1 units.
size_t copyKey(wchar_t *pwszDst, const wchar_t *pwszSrc, size_t cw)
{
    return _std_wcslcpy(pwszDst, pwszSrc, cw);
}

// Keeps errno across the scope: a comparison that falls back to code
// values still succeeds.
class ErrnoKeeper {
public:
    ErrnoKeeper() : m_iErrno(errno) {}
    ~ErrnoKeeper() { errno = m_iErrno; }

private:
    int m_iErrno;
};

}  // namespace

extern "C" {

int _std_wcscoll(const wchar_t *pwsz1, const wchar_t *pwsz2)
{
    if (__mb_cur_max < 2) {
        ErrnoKeeper keep;
        char *psz1 = toBytes(pwsz1);
        char *psz2 = psz1 ? toBytes(pwsz2) : nullptr;
        int iRet = 0;
        if (psz2)
            iRet = _std_strcoll(psz1, psz2);
        _std_free(psz1);
        _std_free(psz2);
        if (psz2)
            return iRet;
    }
    return _std_wcscmp(pwsz1, pwsz2);
}

// The key is one unit per collation weight byte, so wcscmp of two keys
// orders them as wcscoll orders the strings; the result is the key's full
// length whatever cw is, and a key that does not fit is cut to cw - 1 units
// and a terminator.  Strings that cannot be converted get the code-value
// key, as wcscoll compares them by code value.
size_t _std_wcsxfrm(wchar_t *pwszDst, const wchar_t *pwszSrc, size_t cw)
{
    if (!unit(pwszSrc)) {
        if (cw)
            setUnit(pwszDst, 0);
        return 0;
    }
    if (__mb_cur_max >= 2)
        return copyKey(pwszDst, pwszSrc, cw);

    int iErrno = errno;
    char *psz = toBytes(pwszSrc);
    if (!psz) {
        // Without memory the weights cannot be had: say so.
        if (errno != ENOMEM)
            errno = iErrno;
        return copyKey(pwszDst, pwszSrc, cw);
    }
    size_t cbKey = _std_strxfrm(nullptr, psz, 0);
    if (!cw) {
        _std_free(psz);
        return cbKey;
    }
    size_t cbStore = cbKey < cw ? cbKey : cw - 1;
    char *pszKey = (char *)_std_malloc(cbKey + 1);
    if (!pszKey) {
        _std_free(psz);
        errno = ENOMEM;
        return copyKey(pwszDst, pwszSrc, cw);
    }
    _std_strxfrm(pszKey, psz, cbKey + 1);
    for (size_t i = 0; i < cbStore; i++)
        setUnit(pwszDst + i, (uint8_t)pszKey[i]);
    setUnit(pwszDst + cbStore, 0);
    _std_free(pszKey);
    _std_free(psz);
    return cbKey;
}

}  // extern "C"
