// The loader's back end: modules loaded through the tracked loader (so a
// fork child loads them again), entry points by name or ordinal.  The
// handle -2 stands for the program itself, which finds no entry points.
#include "libc.h"
#include "backfs.h"
#include "thread.h"
#include "ldr.h"

extern "C" {

int __libc_Back_ldrOpen(const char *pszName, unsigned fFlags, void **ppvHandle, char *pszErr, unsigned cbErr)
{
    if (!pszName) {
        *ppvHandle = __LIBC_LDR_SELF;
        return NO_ERROR;
    }
    char szNative[260];
    const char *pszLoad = pszName;
    for (const char *psz = pszName; *psz; psz++)
        if (*psz == ':' || *psz == '/' || *psz == '\\') {
            int rc = __libc_back_fsResolve(pszName, __LIBC_RESOLVE_FOLLOW_LAST | __LIBC_RESOLVE_MAY_CREATE,
                                           szNative, nullptr);
            if (rc < 0)
                return __libc_back_errno2native(-rc);
            pszLoad = szNative;
            break;
        }
    HMODULE hmod = 0;
    APIRET rc = DosLoadModuleEx(pszErr, cbErr, pszLoad, &hmod);
    if (rc == NO_ERROR)
        *ppvHandle = (void *)hmod;
    return int(rc);
}

int __libc_Back_ldrSymbol(void *pvHandle, const char *pszSymbol, void **ppvSymbol)
{
    if (pvHandle == __LIBC_LDR_SELF)
        return ERROR_PROC_NOT_FOUND;
    PFN pfn = nullptr;
    APIRET rc = __libc_ldrIsOrdinal(pszSymbol)
                    ? DosQueryProcAddr(HMODULE(pvHandle), ULONG((__UINTPTR_TYPE__)pszSymbol), nullptr, &pfn)
                    : DosQueryProcAddr(HMODULE(pvHandle), 0, pszSymbol, &pfn);
    if (rc == NO_ERROR)
        *ppvSymbol = (void *)pfn;
    return int(rc);
}

int __libc_Back_ldrClose(void *pvHandle)
{
    if (pvHandle == __LIBC_LDR_SELF)
        return NO_ERROR;
    return int(DosFreeModuleEx(HMODULE(pvHandle)));
}

}  // extern "C"
