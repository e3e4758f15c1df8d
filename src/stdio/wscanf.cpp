// The wscanf family: the wide input engine on a stream locked for the
// whole call (its multibyte text read as wide characters), or on a wide
// string stream over the caller's string.
#include "format_impl.h"
#include <limits.h>

using namespace stdio;

extern "C" {

int _std_vfwscanf(FILE *pStream, const wchar_t *pwszFormat, __builtin_va_list va)
{
    Lock lock(pStream);
    return _winput(pStream, pwszFormat, va);
}

int _std_fwscanf(FILE *pStream, const wchar_t *pwszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pwszFormat);
    int iResult = _std_vfwscanf(pStream, pwszFormat, va);
    __builtin_va_end(va);
    return iResult;
}

int _std_vwscanf(const wchar_t *pwszFormat, __builtin_va_list va)
{
    return _std_vfwscanf(__stdinp, pwszFormat, va);
}

int _std_wscanf(const wchar_t *pwszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pwszFormat);
    int iResult = _std_vfwscanf(__stdinp, pwszFormat, va);
    __builtin_va_end(va);
    return iResult;
}

int _std_vswscanf(const wchar_t *pwszInput, const wchar_t *pwszFormat, __builtin_va_list va)
{
    FILE f;
    makeStringStream(f, pwszInput, int(wcslen(pwszInput)), INT_MAX, kfStringIn | _SF_WIDE, true);
    return _winput(&f, pwszFormat, va);
}

int _std_swscanf(const wchar_t *pwszInput, const wchar_t *pwszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pwszFormat);
    int iResult = _std_vswscanf(pwszInput, pwszFormat, va);
    __builtin_va_end(va);
    return iResult;
}

}  // extern "C"
