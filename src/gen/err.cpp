// The err and warn families: "progname: message: error text\n" on the
// error stream; the err forms then run the exit hook and exit.
#include "diag.h"
#include <errno.h>
#include <string.h>

namespace {

// Prints one diagnostic line and, for the err forms, ends the process. The variadic functions
// gather their arguments and pass them on until they meet in message. The warn forms reach it
// through warning, which puts errno back, and the err forms go on to leave afterwards. The stream
// and the exit hook are settings for the whole process and stay until they are set again.
constinit void *g_pErrFile = nullptr;
using ExitHook = void (*)(int);
constinit ExitHook g_pfnErrExit = nullptr;

enum class Text { None, Code };

void message(Text text, int iCode, const char *pszFormat, __builtin_va_list va)
{
    // Null stands for standard error, which is looked up at the first message and then kept.
    // Passing null to err_set_file brings the lookup back.
    if (!g_pErrFile)
        g_pErrFile = __stderrp;
    void *pFile = g_pErrFile;
    _std_fprintf(pFile, "%s: ", _getprogname());
    if (pszFormat)
        _std_vfprintf(pFile, pszFormat, va);
    // Code 2 with the format "open" ends the line in "open: No such file or directory". Without a
    // format the error text directly follows the program name, so no second colon is printed.
    if (text == Text::None)
        _std_fprintf(pFile, "\n");
    else
        _std_fprintf(pFile, pszFormat ? ": %s\n" : "%s\n", strerror(iCode));
}

// A warning leaves errno as the caller had it.
void warning(Text text, int iCode, const char *pszFormat, __builtin_va_list va)
{
    const int iSaved = errno;
    message(text, iCode, pszFormat, va);
    errno = iSaved;
}

[[noreturn]] void leave(int iStatus)
{
    // A hook that returns does not stop the exit below, which keeps the noreturn promise.
    if (g_pfnErrExit)
        g_pfnErrExit(iStatus);
    _std_exit(iStatus);
}

}  // namespace

extern "C" {

void err_set_file(void *pFile)
{
    g_pErrFile = pFile;
}

void err_set_exit(void (*pfnExit)(int))
{
    g_pfnErrExit = pfnExit;
}

[[noreturn]] void verrc(int iStatus, int iCode, const char *pszFormat, __builtin_va_list va)
{
    message(Text::Code, iCode, pszFormat, va);
    leave(iStatus);
}

[[noreturn]] void verr(int iStatus, const char *pszFormat, __builtin_va_list va)
{
    verrc(iStatus, errno, pszFormat, va);
}

[[noreturn]] void verrx(int iStatus, const char *pszFormat, __builtin_va_list va)
{
    // The code 0 is not looked at, since Text::None prints no error text.
    message(Text::None, 0, pszFormat, va);
    leave(iStatus);
}

[[noreturn]] void _err(int iStatus, const char *pszFormat, ...)
{
    // errno is read before anything is printed, as the printing may change it.
    const int iCode = errno;
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    // verrc does not come back, so no va_end follows.
    verrc(iStatus, iCode, pszFormat, va);
}

[[noreturn]] void errc(int iStatus, int iCode, const char *pszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    verrc(iStatus, iCode, pszFormat, va);
}

[[noreturn]] void errx(int iStatus, const char *pszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    verrx(iStatus, pszFormat, va);
}

void vwarnc(int iCode, const char *pszFormat, __builtin_va_list va)
{
    warning(Text::Code, iCode, pszFormat, va);
}

void vwarn(const char *pszFormat, __builtin_va_list va)
{
    warning(Text::Code, errno, pszFormat, va);
}

void vwarnx(const char *pszFormat, __builtin_va_list va)
{
    warning(Text::None, 0, pszFormat, va);
}

void _warn(const char *pszFormat, ...)
{
    const int iCode = errno;
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    warning(Text::Code, iCode, pszFormat, va);
    __builtin_va_end(va);
}

void warnc(int iCode, const char *pszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    warning(Text::Code, iCode, pszFormat, va);
    __builtin_va_end(va);
}

void warnx(const char *pszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    warning(Text::None, 0, pszFormat, va);
    __builtin_va_end(va);
}

}  // extern "C"
