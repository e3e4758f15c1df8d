// dlopen, dlsym, dlclose and dlerror over the loader's back end.  The
// record of the last operation is process-wide and unlocked: a thread may
// be told another thread's failure.
#include "libc.h"
#include "ldr.h"
#include <dlfcn.h>
#include <string.h>

extern "C" {

int _std_sprintf(char *pszBuf, const char *pszFormat, ...);

enum __libc_dlfcn_op { dlfcn_none, dlfcn_dlopen, dlfcn_dlsym, dlfcn_dlclose, dlfcn_dlerror };

// The operation, its OS/2 code (0: success) and first the extra text of a
// failure, later the message dlerror made of it.
constinit enum __libc_dlfcn_op __libc_dlfcn_enmLastOp = dlfcn_none;
constinit unsigned __libc_dlfcn_uLastError = 0;
constinit char __libc_dlfcn_szLastError[352] = {};

}  // extern "C"

namespace {

constexpr size_t kcchExtraMax = 324;    // extra text kept of a failure
constexpr size_t kcchSavedMax = 259;    // of it in the message

void record(__libc_dlfcn_op enmOp, int rc, const char *pszExtra)
{
    __libc_dlfcn_enmLastOp = enmOp;
    __libc_dlfcn_uLastError = unsigned(rc);
    __libc_dlfcn_szLastError[0] = '\0';
    if (rc && pszExtra) {
        size_t cch = strnlen(pszExtra, kcchExtraMax);
        memcpy(__libc_dlfcn_szLastError, pszExtra, cch);
        __libc_dlfcn_szLastError[cch] = '\0';
    }
}

}  // namespace

extern "C" {

void *_std_dlopen(const char *pszName, int iMode)
{
    char szErr[260];
    szErr[0] = '\0';
    void *pvHandle = nullptr;
    int rc = __libc_Back_ldrOpen(pszName, unsigned(iMode), &pvHandle, szErr, sizeof(szErr));
    szErr[sizeof(szErr) - 1] = '\0';
    record(dlfcn_dlopen, rc, szErr);
    return rc ? nullptr : pvHandle;
}

void *_std_dlsym(void *pvHandle, const char *pszName)
{
    void *pv = nullptr;
    int rc = __libc_Back_ldrSymbol(pvHandle, pszName, &pv);
    record(dlfcn_dlsym, rc, __libc_ldrIsOrdinal(pszName) ? nullptr : pszName);
    return rc ? nullptr : pv;
}

dlfunc_t dlfunc(void *pvHandle, const char *pszName) __attribute__((alias("_std_dlsym")));

int _std_dlclose(void *pvHandle)
{
    int rc = __libc_Back_ldrClose(pvHandle);
    record(dlfcn_dlclose, rc, nullptr);
    return rc ? -1 : 0;
}

char *_std_dlerror(void)
{
    static const char *const s_apszOps[] = {nullptr, "dlopen", "dlsym", "dlclose"};
    unsigned uError = __libc_dlfcn_uLastError;
    __libc_dlfcn_op enmOp = __libc_dlfcn_enmLastOp;
    char szSaved[kcchSavedMax + 1];
    size_t cch = strnlen(__libc_dlfcn_szLastError, kcchSavedMax);
    memcpy(szSaved, __libc_dlfcn_szLastError, cch);
    szSaved[cch] = '\0';
    record(dlfcn_dlerror, 0, nullptr);
    if (!uError)
        return nullptr;
    const char *pszOp = enmOp >= dlfcn_dlopen && enmOp <= dlfcn_dlclose ? s_apszOps[enmOp] : "!internal error!";
    if (szSaved[0])
        _std_sprintf(__libc_dlfcn_szLastError, "%s rc=%d extra=%s", pszOp, int(uError), szSaved);
    else
        _std_sprintf(__libc_dlfcn_szLastError, "%s rc=%d", pszOp, int(uError));
    return __libc_dlfcn_szLastError;
}

}  // extern "C"
