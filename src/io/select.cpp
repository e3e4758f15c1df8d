// select: the descriptors of one kind with an operations table (the
// sockets of one TCP/IP stack) through that kind's select, with the bytes
// held back by text reading counted as readable; without descriptors, an
// interruptible sleep.
#include "desc.h"

#include <string.h>
#include <sys/select.h>

extern "C" HEV __libc_back_ghevWait;

namespace {

using namespace fh;

constexpr int kcMaxFHs = 2048;

bool isSet(const fd_set *pSet, int fh)
{
    return pSet && FD_ISSET(fh, pSet);
}

// Sleeps for the time-out (none: until a signal); 0, or -1 with errno.
int sleepFor(const struct timeval *pTimeout)
{
    unsigned long long cMs = ~0ull;
    if (pTimeout) {
        if (pTimeout->tv_sec < 0 || pTimeout->tv_usec < 0)
            return setErrno(EINVAL);
        // Whole milliseconds, rounded down: 2 s and 500999 us give 2500. A time-out below 1 ms,
        // such as 500 us, becomes 1 so that it still sleeps instead of polling.
        cMs = (unsigned long long)pTimeout->tv_sec * 1000 + (unsigned long long)pTimeout->tv_usec / 1000;
        if (cMs == 0 && pTimeout->tv_usec)
            cMs = 1;
    }
    do {
        // One wait lasts at most 0x7fffffff ms and longer time-outs take several: 3000000000 ms is
        // 2147483647 and then 852516353. A zero time-out still makes one wait of 0.
        ULONG cMsWait = !pTimeout ? SEM_INDEFINITE_WAIT : cMs > 0x7fffffff ? 0x7fffffff : ULONG(cMs);
        APIRET rc = DosWaitEventSem(__libc_back_ghevWait, cMsWait);
        if (rc == NO_ERROR)
            return 0;
        if (rc != ERROR_TIMEOUT && rc != ERROR_SEM_TIMEOUT)
            return setErrno(int(__libc_native2errno(rc)));
        if (pTimeout)
            cMs -= cMsWait;
    } while (!pTimeout || cMs);
    return 0;
}

// A nonzero rc only sets errno; the count goes back as the operation stored it.
int failed(int rc, int cReady)
{
    if (rc)
        *_errno() = -negErrno(rc);
    return cReady;
}

}  // namespace

extern "C" {

int __select(int cFHs, fd_set *pRead, fd_set *pWrite, fd_set *pExcept, struct timeval *pTimeout)
{
    if (cFHs < 0 || cFHs > kcMaxFHs)
        return setErrno(EINVAL);
    if (cFHs == 0 || (!pRead && !pWrite && !pExcept))
        return sleepFor(pTimeout);

    decltype(__libc_FileHandleOperations::pfnSelect) pfnSelect = nullptr;
    unsigned char abMarked[(kcMaxFHs + 7) / 8];
    // Only the bytes that cover cFHs are cleared, as no others are read later: 10 descriptors need
    // 2.
    memset(abMarked, 0, (unsigned(cFHs) + 7) / 8);
    int cMarked = 0;
    for (int fh = 0; fh < cFHs; fh++) {
        if (!isSet(pRead, fh) && !isSet(pWrite, fh) && !isSet(pExcept, fh))
            continue;
        __LIBC_PFILEHANDLE pFH;
        if (int rc = __libc_FHEx(fh, &pFH))
            return setErrno(-rc);
        // A single pfnSelect call serves the whole set, so the descriptors must share one; a plain
        // handle, without pOps, gives EINVAL.
        if (!pFH->pOps || !pFH->pOps->pfnSelect || (pfnSelect && pFH->pOps->pfnSelect != pfnSelect))
            return setErrno(EINVAL);
        pfnSelect = pFH->pOps->pfnSelect;
        if (pRead && pFH->iLookAhead != -1) {
            abMarked[fh / 8] |= (unsigned char)(1 << (fh % 8));
            cMarked++;
        }
    }

    int cReady = 0;
    if (!cMarked) {
        int rc = pfnSelect(cFHs, pRead, pWrite, pExcept, pTimeout, &cReady);
        return failed(rc, cReady);
    }

    // A held-back byte is ready now: only a look without waiting.
    struct timeval tvPoll = {0, 0};
    int rc = pfnSelect(cFHs, pRead, pWrite, pExcept, &tvPoll, &cReady);
    if (rc)
        return failed(rc, cReady);
    if (cReady > 0) {
        // The sets now hold what the operation found ready. A marked descriptor left in none of
        // them is not in cReady yet and adds one; the others are not counted again.
        for (int fh = 0; fh < cFHs; fh++)
            if (abMarked[fh / 8] & (1 << (fh % 8))) {
                if (!isSet(pRead, fh) && !isSet(pWrite, fh) && !isSet(pExcept, fh))
                    cReady++;
                FD_SET(fh, pRead);
            }
        return cReady;
    }
    // The poll found nothing, so the marks alone become the read set. The byte copy relies on
    // abMarked having the bit layout of fd_set: descriptor 10 is bit 2 of byte 1.
    memcpy(pRead, abMarked, (unsigned(cFHs) + 7) / 8);
    return cMarked;
}

int _std_select(int cFHs, fd_set *pRead, fd_set *pWrite, fd_set *pExcept, struct timeval *pTimeout)
{
    return __select(cFHs, pRead, pWrite, pExcept, pTimeout);
}

}  // extern "C"
