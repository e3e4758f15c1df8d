// The printf family: the output engine on a locked stream, on the caller's
// array, or on a heap block grown until the output fits.
#include "format_impl.h"
#include <limits.h>

namespace {

using namespace stdio;

constexpr size_t kcbFirstBlock = 4096;
constexpr int kcPasses = 5;
constexpr size_t kcbSlack = 128;        // more than this spare is given back

int engine(FILE *pStream, const char *pszFormat, __builtin_va_list va)
{
    return _output(pStream, pszFormat, va);
}

}  // namespace

extern "C" {

int _std_vfprintf(FILE *pStream, const char *pszFormat, __builtin_va_list va)
{
    return streamFormat(pStream, pszFormat, va, engine);
}

int _std_fprintf(FILE *pStream, const char *pszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    int iResult = _std_vfprintf(pStream, pszFormat, va);
    __builtin_va_end(va);
    return iResult;
}

int _std_vprintf(const char *pszFormat, __builtin_va_list va)
{
    return _std_vfprintf(__stdoutp, pszFormat, va);
}

int _std_printf(const char *pszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    int iResult = _std_vfprintf(__stdoutp, pszFormat, va);
    __builtin_va_end(va);
    return iResult;
}

// No limit: the caller's array is trusted to hold the output and its NUL.
// Its room is the count's range: an output of INT_MAX bytes fills it and
// leaves no NUL.
int _std_vsprintf(char *pszBuf, const char *pszFormat, __builtin_va_list va)
{
    char *pchEnd;
    int iResult = outputArray(pszBuf, INT_MAX, pszFormat, va, pchEnd);
    if (pchEnd - pszBuf < INT_MAX)
        *pchEnd = '\0';
    return iResult;
}

int _std_sprintf(char *pszBuf, const char *pszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    int iResult = _std_vsprintf(pszBuf, pszFormat, va);
    __builtin_va_end(va);
    return iResult;
}

// n - 1 bytes and the NUL are stored; the result is the length of the whole
// output.  A size that is negative as an int is refused.
int _std_vsnprintf(char *pszBuf, size_t cbBuf, const char *pszFormat, __builtin_va_list va)
{
    if (int(cbBuf) < 0)
        return -1;
    char *pchEnd;
    int iResult = outputArray(pszBuf, cbBuf ? int(cbBuf) - 1 : 0, pszFormat, va, pchEnd);
    if (cbBuf)
        *pchEnd = '\0';
    return iResult;
}

int _std_snprintf(char *pszBuf, size_t cbBuf, const char *pszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    int iResult = _std_vsnprintf(pszBuf, cbBuf, pszFormat, va);
    __builtin_va_end(va);
    return iResult;
}

// Each pass formats the argument list from its start into a block grown
// from what the last pass needed; the block is freed on every failure.
int _std_vasprintf(char **ppszOut, const char *pszFormat, __builtin_va_list va)
{
    *ppszOut = nullptr;
    size_t cbBlock = kcbFirstBlock;
    char *pszBlock = static_cast<char *>(_std_malloc(cbBlock));
    if (!pszBlock)
        return -1;
    for (int iPass = 0; iPass < kcPasses; iPass++) {
        __builtin_va_list vaPass;
        __builtin_va_copy(vaPass, va);
        int cch = _std_vsnprintf(pszBlock, cbBlock, pszFormat, vaPass);
        __builtin_va_end(vaPass);
        if (cch < 0)
            break;
        if (size_t(cch) < cbBlock) {
            if (cbBlock - size_t(cch) > kcbSlack) {
                char *pszSmaller = static_cast<char *>(_std_realloc(pszBlock, size_t(cch) + 1));
                if (pszSmaller)
                    pszBlock = pszSmaller;
            }
            *ppszOut = pszBlock;
            return cch;
        }
        unsigned long long cbNew = ((unsigned long long)cch + (unsigned long long)iPass * cbBlock + 18) & ~15ull;
        if (cbNew > INT_MAX)
            break;              // beyond what a string stream can hold
        char *pszBigger = static_cast<char *>(_std_realloc(pszBlock, size_t(cbNew)));
        if (!pszBigger)
            break;
        pszBlock = pszBigger;
        cbBlock = size_t(cbNew);
    }
    _std_free(pszBlock);
    return -1;
}

int _std_asprintf(char **ppszOut, const char *pszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    int iResult = _std_vasprintf(ppszOut, pszFormat, va);
    __builtin_va_end(va);
    return iResult;
}

}  // extern "C"
