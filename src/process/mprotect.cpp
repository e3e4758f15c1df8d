// Page protection over the memory objects.
//
// A range within one object changes in one call; a range over several, or
// over pages whose commit state differs from the wanted one, is walked
// object run by object run.
#include "libc.h"
#include <errno.h>
#include <sys/mman.h>

namespace {

constexpr unsigned long kPage = 4096;

int toErrno(APIRET rc)
{
    return -(int)__libc_native2errno(rc);
}

// DosQueryMem, tried once more when it fails.
APIRET queryRun(unsigned long uAddr, unsigned long cbLeft, ULONG *pcb, ULONG *pfl)
{
    APIRET rc = NO_ERROR;
    for (int iTry = 0; iTry < 2; iTry++) {
        *pcb = cbLeft;
        if ((rc = DosQueryMem((PVOID)uAddr, pcb, pfl)) == NO_ERROR && *pcb)
            return NO_ERROR;
    }
    return rc != NO_ERROR ? rc : ERROR_INVALID_ADDRESS;
}

int protectWalk(unsigned long uStart, unsigned long uEnd, ULONG fWanted, APIRET rcWhole)
{
    ULONG cb, fl;
    // First pass: nothing of the range may be free.
    for (unsigned long u = uStart; u < uEnd; u += cb) {
        if (APIRET rc = queryRun(u, uEnd - u, &cb, &fl))
            return toErrno(rc);
        if (fl & PAG_FREE)
            return toErrno(rcWhole);
    }
    for (unsigned long u = uStart; u < uEnd; u += cb) {
        if (APIRET rc = queryRun(u, uEnd - u, &cb, &fl))
            return toErrno(rc);
        APIRET rc = NO_ERROR;
        if (!fWanted) {
            if (fl & PAG_COMMIT)
                rc = DosSetMem((PVOID)u, cb, PAG_DECOMMIT);
        } else if ((fl & (fPERM | PAG_COMMIT)) != (fWanted | PAG_COMMIT))
            rc = DosSetMem((PVOID)u, cb, fWanted | (fl & PAG_COMMIT ? 0 : PAG_COMMIT));
        if (rc != NO_ERROR)
            return toErrno(rc);
    }
    return 0;
}

}  // namespace

extern "C" {

int __libc_Back_mmanProtect(void *pv, size_t cb, unsigned fProt)
{
    if (fProt & ~unsigned(PROT_READ | PROT_WRITE | PROT_EXEC))
        return -EINVAL;
    if (!cb)
        return 0;
    const unsigned long uStart = (unsigned long)pv & ~(kPage - 1);
    const unsigned long uLast = (unsigned long)pv + cb;
    if (uLast < (unsigned long)pv)
        return -ENOMEM;
    const unsigned long uEnd = (uLast + kPage - 1) & ~(kPage - 1);
    if (uEnd <= uStart)
        return 0;
    // The protection bits are the OS/2 access bits.
    const ULONG fWanted = fProt;
    APIRET rc = DosSetMem((PVOID)uStart, uEnd - uStart, fWanted ? fWanted | PAG_COMMIT : PAG_DECOMMIT);
    if (rc == NO_ERROR)
        return 0;
    // Also for one page: a page already committed refuses "commit".
    return protectWalk(uStart, uEnd, fWanted, rc);
}

int _std_mprotect(void *pv, size_t cb, int fProt)
{
    int rc = __libc_Back_mmanProtect(pv, cb, unsigned(fProt));
    if (!rc)
        return 0;
    *_errno() = -rc;
    return -1;
}

}  // extern "C"
