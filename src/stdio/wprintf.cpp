// The wprintf family: the wide output engine on a locked stream (each wide
// character in its multibyte form) or on a wide string stream over the
// caller's array.
#include "format_impl.h"
#include <limits.h>

namespace {

using namespace stdio;

int engine(FILE *pStream, const wchar_t *pwszFormat, __builtin_va_list va)
{
    return _woutput(pStream, pwszFormat, va);
}

}  // namespace

extern "C" {

int _std_vfwprintf(FILE *pStream, const wchar_t *pwszFormat, __builtin_va_list va)
{
    return streamFormat(pStream, pwszFormat, va, engine);
}

int _std_fwprintf(FILE *pStream, const wchar_t *pwszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pwszFormat);
    int iResult = _std_vfwprintf(pStream, pwszFormat, va);
    __builtin_va_end(va);
    return iResult;
}

int _std_vwprintf(const wchar_t *pwszFormat, __builtin_va_list va)
{
    return _std_vfwprintf(__stdoutp, pwszFormat, va);
}

int _std_wprintf(const wchar_t *pwszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pwszFormat);
    int iResult = _std_vfwprintf(__stdoutp, pwszFormat, va);
    __builtin_va_end(va);
    return iResult;
}

// n - 1 wide characters and the NUL at most.  An output that does not fit
// (or a negative n) is -1 with EOVERFLOW; a failed conversion keeps the
// errno it set (EILSEQ).
int _std_vswprintf(wchar_t *pwszBuf, size_t cwcBuf, const wchar_t *pwszFormat, __builtin_va_list va)
{
    if (int(cwcBuf) < 0) {
        setErrno(EOVERFLOW);
        return -1;
    }
    FILE f;
    makeStringStream(f, pwszBuf, cwcBuf ? int(cwcBuf) - 1 : 0, int(cwcBuf), kfStringOut | _SF_WIDE, false);
    int iResult = _woutput(&f, pwszFormat, va);
    if (cwcBuf)
        *reinterpret_cast<wchar_t *>(f._ptr) = L'\0';
    if (iResult < 0)
        return -1;
    if (size_t(iResult) >= cwcBuf) {
        setErrno(EOVERFLOW);
        return -1;
    }
    return iResult;
}

int _std_swprintf(wchar_t *pwszBuf, size_t cwcBuf, const wchar_t *pwszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pwszFormat);
    int iResult = _std_vswprintf(pwszBuf, cwcBuf, pwszFormat, va);
    __builtin_va_end(va);
    return iResult;
}

}  // extern "C"
