// Tracked modules.  A module's initialisation may change the x87 control
// word, so loading and freeing keep the caller's.
#include "dosex.h"

namespace dosex {

namespace {

// Keeps the x87 control word for its scope.
class X87ControlWordGuard {
public:
    // The constructor stores the control word and the destructor loads it back on leaving the
    // scope, after the guarded call has produced its result. Copying is disabled because a second
    // object would restore the word a second time.
    X87ControlWordGuard() { __asm__ __volatile__("fnstcw %0" : "=m"(m_usCw)); }
    ~X87ControlWordGuard() { __asm__ __volatile__("fldcw %0" : : "m"(m_usCw)); }
    X87ControlWordGuard(const X87ControlWordGuard &) = delete;
    X87ControlWordGuard &operator=(const X87ControlWordGuard &) = delete;

private:
    unsigned short m_usCw;
};

}  // namespace

APIRET loadModule(PSZ pszFailName, ULONG cbFailName, PCSZ pszModName, PHMODULE phmod)
{
    X87ControlWordGuard cw;
    return DosLoadModule(pszFailName, cbFailName, pszModName, phmod);
}

APIRET freeModule(HMODULE hmod)
{
    X87ControlWordGuard cw;
    return DosFreeModule(hmod);
}

}  // namespace dosex

using namespace dosex;

extern "C" {

// Loads first and records afterwards, so the pool mutex is not held while the module's
// initialisation runs.
APIRET DosLoadModuleEx(PSZ pszFailName, ULONG cbFailName, PCSZ pszModName, PHMODULE phmod)
{
    if (!phmod)
        return ERROR_INVALID_PARAMETER;
    APIRET rc = loadModule(pszFailName, cbFailName, pszModName, phmod);
    if (rc != NO_ERROR)
        return rc;
    if (dosexLock() == NO_ERROR) {
        // One entry serves all loads of a module: a second load raises cLoads to 2.
        PDOSEXENTRY pEntry = dosexLookup(DOSEX_TYPE_LOAD_MODULE, *phmod);
        if (pEntry)
            pEntry->u.LoadModule.cLoads++;
        else if ((pEntry = dosexAllocLocked(DOSEX_TYPE_LOAD_MODULE))) {
            pEntry->u.LoadModule.hmte = *phmod;
            pEntry->u.LoadModule.cLoads = 1;
            // dosexAllocLocked took the mutex a second time, so this path needs two unlocks; a
            // found entry needs only the one below.
            dosexUnlock();
        }
        dosexUnlock();
        if (pEntry)
            return NO_ERROR;
    }
    // A load that could not be recorded is undone.
    freeModule(*phmod);
    return ERROR_NOT_ENOUGH_MEMORY;
}

APIRET DosFreeModuleEx(HMODULE hmod)
{
    if (!hmod)
        return ERROR_INVALID_HANDLE;
    // A result of -1 means that no entry was released, so the module is freed directly; other
    // values are OS/2 results.
    int rc = __libc_dosexFree(DOSEX_TYPE_LOAD_MODULE, hmod);
    if (rc == -1)
        rc = int(freeModule(hmod));
    return APIRET(rc);
}

}  // extern "C"
