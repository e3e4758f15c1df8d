// The environment the process was started with.
#include "system.h"
#include "strict.h"

#include <string.h>

using namespace layer;

// The value of a variable of the process's environment block (names
// compare exactly).
extern "C" APIRET APIENTRY DosScanEnv(PCSZ pszName, PCSZ *ppszValue)
{
    if (strictHigh(pszName, ppszValue))
        return ERROR_INVALID_ADDRESS;
    if (!pszName || !ppszValue)
        return ERROR_INVALID_PARAMETER;
    size_t cchName = strlen(pszName);
    if (!cchName || strchr(pszName, '='))
        return ERROR_ENVVAR_NOT_FOUND;
    const char *pchEnd = g_proc.pchEnv + g_proc.cbEnv;
    for (const char *psz = g_proc.pchEnv; psz < pchEnd && *psz; psz += strlen(psz) + 1)
        if (!strncmp(psz, pszName, cchName) && psz[cchName] == '=') {
            *ppszValue = psz + cchName + 1;
            return NO_ERROR;
        }
    return ERROR_ENVVAR_NOT_FOUND;
}
