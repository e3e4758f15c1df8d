// The scanf family: the input engine on a stream locked for the whole
// call, or on a read-only string stream over the caller's string.
#include "format_impl.h"
#include <limits.h>

using namespace stdio;

extern "C" {

int _std_vfscanf(FILE *pStream, const char *pszFormat, __builtin_va_list va)
{
    Lock lock(pStream);
    return _input(pStream, pszFormat, va);
}

int _std_fscanf(FILE *pStream, const char *pszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    int iResult = _std_vfscanf(pStream, pszFormat, va);
    __builtin_va_end(va);
    return iResult;
}

int _std_vscanf(const char *pszFormat, __builtin_va_list va)
{
    return _std_vfscanf(__stdinp, pszFormat, va);
}

int _std_scanf(const char *pszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    int iResult = _std_vfscanf(__stdinp, pszFormat, va);
    __builtin_va_end(va);
    return iResult;
}

int _std_vsscanf(const char *pszInput, const char *pszFormat, __builtin_va_list va)
{
    FILE f;
    makeStringStream(f, pszInput, int(strlen(pszInput)), INT_MAX, kfStringIn, true);
    return _input(&f, pszFormat, va);
}

int _std_sscanf(const char *pszInput, const char *pszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    int iResult = _std_vsscanf(pszInput, pszFormat, va);
    __builtin_va_end(va);
    return iResult;
}

}  // extern "C"
