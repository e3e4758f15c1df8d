// Reference counts of socket handles shared between processes, and the
// system-wide load average.
#include "spm_impl.h"
#include <errno.h>

namespace spm {

namespace {

constexpr unsigned short kcRefMax = 0x7fff;

// Adds iDelta to *pc unless that would cross the bound; false then.
bool countStep(volatile unsigned short *pc, int iDelta, unsigned short *pcNew)
{
    unsigned short c = __atomic_load_n(pc, __ATOMIC_SEQ_CST);
    for (;;) {
        if ((iDelta > 0 && c >= kcRefMax) || (iDelta < 0 && c == 0))
            return false;
        unsigned short cNew = (unsigned short)(c + iDelta);
        if (__atomic_compare_exchange_n(pc, &c, cNew, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
            *pcNew = cNew;
            return true;
        }
    }
}

// The shared and the own count of a socket; the own array is made on
// first use.
int counts(int iSocket, volatile unsigned short **ppcShared, volatile unsigned short **ppcOwn)
{
    Lock lock;
    if (lock.rc)
        return lock.rc;
    __LIBC_PSPMPROCESS pSelf = gpSPMSelf;
    __libc_SPMTcpIp *pTcpip = gpSPMHdr->pTcpip;
    if (!pSelf || !pTcpip || iSocket < 0 || unsigned(iSocket) >= pTcpip->cSockets)
        return -EINVAL;
    if (!pSelf->pacTcpipRefs) {
        PVOID pv = nullptr;
        if (DosAllocMem(&pv, kcbTcpipRefs, PAG_READ | PAG_WRITE | PAG_COMMIT | OBJ_ANY)
            && DosAllocMem(&pv, kcbTcpipRefs, PAG_READ | PAG_WRITE | PAG_COMMIT))
            return -ENOMEM;
        pSelf->pacTcpipRefs = (unsigned short *)pv;
    }
    *ppcShared = &pTcpip->acRefs[iSocket];
    *ppcOwn = &pSelf->pacTcpipRefs[iSocket];
    return 0;
}

}  // namespace

}  // namespace spm

using namespace spm;

extern "C" {

int __libc_spmSocketNew(int iSocket)
{
    volatile unsigned short *pcShared, *pcOwn;
    int rc = counts(iSocket, &pcShared, &pcOwn);
    if (rc)
        return rc;
    xchg(pcShared, (unsigned short)1);
    xchg(pcOwn, (unsigned short)1);
    return 0;
}

int __libc_spmSocketRef(int iSocket)
{
    volatile unsigned short *pcShared, *pcOwn;
    int rc = counts(iSocket, &pcShared, &pcOwn);
    if (rc)
        return rc;
    unsigned short cShared, cOwn;
    if (!countStep(pcShared, 1, &cShared))
        return -EBADF;
    // A full own count refuses the reference rather than losing the ones
    // it holds.
    if (!countStep(pcOwn, 1, &cOwn)) {
        countStep(pcShared, -1, &cShared);
        return -EBADF;
    }
    return int(cShared | (unsigned(cOwn) << 16));
}

int __libc_spmSocketDeref(int iSocket)
{
    volatile unsigned short *pcShared, *pcOwn;
    int rc = counts(iSocket, &pcShared, &pcOwn);
    if (rc)
        return rc;
    unsigned short cShared, cOwn;
    if (!countStep(pcShared, -1, &cShared))
        return -EBADF;
    if (!countStep(pcOwn, -1, &cOwn))
        cOwn = 0;
    return int(cShared | (unsigned(cOwn) << 16));
}

int __libc_spmGetLoadAvg(__LIBC_PSPMLOADAVG pLoadAvg, unsigned *puTimestamp)
{
    Lock lock;
    if (lock.rc)
        return lock.rc;
    *pLoadAvg = gpSPMHdr->LoadAvg;
    *puTimestamp = msNow();
    return 0;
}

int __libc_spmSetLoadAvg(const __LIBC_SPMLOADAVG *pLoadAvg)
{
    Lock lock;
    if (lock.rc) {
        setErrno(-lock.rc);
        return -1;
    }
    // The timestamp dates the samples: a call without samples leaves both,
    // or callers that refresh it often would keep the averages from ever
    // being sampled again.
    if (pLoadAvg) {
        for (unsigned i = 0; i < 3; i++)
            gpSPMHdr->LoadAvg.u32Samples[i] = pLoadAvg->u32Samples[i];
        gpSPMHdr->LoadAvg.uTimestamp = msNow();
    }
    return 0;
}

}  // extern "C"
