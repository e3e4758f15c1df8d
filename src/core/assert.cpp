// The target of the assert macro.
#include "startup.h"

extern "C" void _assert(const char *pszExpr, const char *pszFile, unsigned uLine)
{
    _std_fprintf(__stderrp, "Assertion failed: %s, file %s, line %u\n", pszExpr, pszFile, uLine);
    _std_fflush(__stderrp);
    _std_abort();
}
