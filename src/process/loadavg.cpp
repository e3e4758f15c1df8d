// The load average: runnable threads of the whole system, sampled at most
// every five seconds by whichever process asks, folded into three decaying
// averages (fixed point, 2048 = one thread) kept in the shared process
// manager's header.
#include "libc.h"
#include "spm.h"
#include <errno.h>

extern "C" double _std_exp(double x);

namespace {

constexpr unsigned kScale = 2048;
constexpr unsigned kSampleMs = 5000;
constexpr unsigned kaPeriods[3] = {60000, 300000, 900000};

// Runnable threads of the system: 0 or more, else a negated errno.
int countRunnable()
{
    ULONG cb = 256 * 1024;
    char *pb = (char *)_hmalloc(cb);
    if (!pb)
        return -EPERM;
    APIRET rc = DosQuerySysState(QS_PROCESS, 0, 0, 0, pb, cb);
    for (int iTry = 0; rc != NO_ERROR && iTry < 3; iTry++) {
        _std_free(pb);
        cb *= 2;
        if (!(pb = (char *)_hmalloc(cb)))
            return -ENOMEM;
        rc = DosQuerySysState(QS_PROCESS, 0, 0, 0, pb, cb);
    }
    if (rc != NO_ERROR) {
        _std_free(pb);
        return -(int)__libc_native2errno(rc);
    }
    int c = 0;
    const char *pch = pb;
    for (;;) {
        const QSPREC *pProc = (const QSPREC *)pch;
        if (pch + sizeof(ULONG) > pb + cb || pProc->RecType != QS_PROCESS)
            break;
        const QSTREC *pThrd = (const QSTREC *)(pProc + 1);
        for (unsigned i = 0; i < pProc->cTCB; i++)
            if (pThrd[i].state == 1 || pThrd[i].state == 5 || pThrd[i].state == 6)
                c++;
        pch = (const char *)(pThrd + pProc->cTCB);
    }
    _std_free(pb);
    return c;
}

// Folds a new count into the averages.  The products need 64 bits: a
// sample of n threads times the factor is about n * 2^22.
int update(__LIBC_SPMLOADAVG *pAvg, unsigned uNow)
{
    int cRunnable = countRunnable();
    if (cRunnable < 0)
        return cRunnable;
    const unsigned cElapsed = pAvg->uTimestamp ? uNow - pAvg->uTimestamp : 0xffffffffu;
    for (unsigned i = 0; i < 3; i++) {
        if (cElapsed >= kaPeriods[i]) {
            pAvg->u32Samples[i] = unsigned(cRunnable) * kScale;
            continue;
        }
        const unsigned long long f = (unsigned long long)(_std_exp(-double(cElapsed) / kaPeriods[i]) * kScale);
        pAvg->u32Samples[i] = unsigned((pAvg->u32Samples[i] * f + unsigned(cRunnable) * (kScale - f) * kScale) >> 11);
    }
    return __libc_spmSetLoadAvg(pAvg) == 0 ? 0 : -*_errno();
}

}  // namespace

extern "C" {

int __libc_Back_miscLoadAvg(double *padAvg, int cAvg)
{
    if (!padAvg)
        return -EFAULT;
    __LIBC_SPMLOADAVG Avg;
    unsigned uNow;
    if (int rc = __libc_spmGetLoadAvg(&Avg, &uNow))
        return rc < 0 ? rc : -EPERM;
    // A history that never had a sample takes one at once.
    if (!Avg.uTimestamp || uNow - Avg.uTimestamp > kSampleMs)
        if (int rc = update(&Avg, uNow))
            return rc;
    const int c = cAvg < 3 ? cAvg : 3;
    for (int i = 0; i < c; i++)
        padAvg[i] = Avg.u32Samples[i] / double(kScale);
    return c < 0 ? 0 : c;
}

// The number of averages stored, as callers of getloadavg expect.
int _std_getloadavg(double *padAvg, int cAvg)
{
    int rc = __libc_Back_miscLoadAvg(padAvg, cAvg);
    if (rc >= 0)
        return rc;
    *_errno() = -rc;
    return -1;
}

}  // extern "C"
