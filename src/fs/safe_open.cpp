// The high-memory-safe calls that take a file or pipe name.
#include "safe.h"

using namespace safe;

extern "C" {

APIRET SafeDosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
                   ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2)
{
    // The name comes first, so that a full low heap returns before the caller's handle and action
    // are touched.
    Bounce name;
    if (!name.takeString(pszFileName))
        return ERROR_NOT_ENOUGH_MEMORY;
    Local<HFILE> hf(phf);
    // Both outputs are stored on return even when the open fails, with their old values if DosOpen
    // wrote none.
    Local<ULONG> action(pulAction);
    return DosOpen(name.get<const char>(), hf.get(), action.get(), cbFile, ulAttribute, fsOpenFlags, fsOpenMode,
                   peaop2);
}

APIRET SafeDosOpenL(PCSZ pszFileName, PHFILE phf, PULONG pulAction, LONGLONG cbFile, ULONG ulAttribute,
                    ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2)
{
    Bounce name;
    if (!name.takeString(pszFileName))
        return ERROR_NOT_ENOUGH_MEMORY;
    // Only the two result pointers need locals; the 64-bit size travels by value.
    Local<HFILE> hf(phf);
    Local<ULONG> action(pulAction);
    return DosOpenL(name.get<const char>(), hf.get(), action.get(), cbFile, ulAttribute, fsOpenFlags, fsOpenMode,
                    peaop2);
}

APIRET SafeDosForceDelete(PCSZ pszFile)
{
    // The name is input only, so there is no copyBack.
    Bounce name;
    if (!name.takeString(pszFile))
        return ERROR_NOT_ENOUGH_MEMORY;
    return DosForceDelete(name.get<const char>());
}

APIRET SafeDosWaitNPipe(PCSZ pszName, ULONG ulTimeout)
{
    // The low copy must last through the whole wait; the destructor frees it after DosWaitNPipe
    // returns.
    Bounce name;
    if (!name.takeString(pszName))
        return ERROR_NOT_ENOUGH_MEMORY;
    return DosWaitNPipe(name.get<const char>(), ulTimeout);
}

}  // extern "C"
