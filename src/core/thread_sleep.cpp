// Sleeping, the primitive under nanosleep.
//
// OS/2 rounds short sleeps up to its timer tick unless the thread runs at
// time-critical priority, so short sleeps are done there.  A signal
// delivered meanwhile stamps ulSigLastTS; that, not DosSleep's result,
// says that the sleep was interrupted.
#include <errno.h>
#include "thread.h"

namespace {

constexpr unsigned long long kNanosPerMs = 1000000;
constexpr unsigned long long kMaxPieceMs = 0xfffffff0;

ULONG msNow()
{
    const GINFOSEG *pGis = (const GINFOSEG *)OS2_SEL2FLAT(DosGlobalSeg);
    return *(const volatile ULONG *)&pGis->msecs;
}

// Sleeps; true when a signal was delivered meanwhile.  A sleep cut short
// by a poke that delivered nothing (its signals were taken already) goes
// on for the rest of the time.
bool sleepOnce(__LIBC_PTHREAD pThrd, ULONG cMs)
{
    pThrd->ulSigLastTS = 0;
    const ULONG msStart = msNow();
    ULONG cMsLeft = cMs;
    while (DosSleep(cMsLeft) == ERROR_INTERRUPT && !pThrd->ulSigLastTS && cMs) {
        if (cMs != SEM_INDEFINITE_WAIT) {
            const ULONG cMsPassed = msNow() - msStart;
            if (cMsPassed >= cMs)
                break;
            cMsLeft = cMs - cMsPassed;
        }
    }
    return pThrd->ulSigLastTS != 0;
}

bool sleepShort(__LIBC_PTHREAD pThrd, ULONG cMs)
{
    unsigned long ulTib2;
    __asm__("movl %%fs:0x0c, %0" : "=r"(ulTib2));
    const ULONG ulPri = ((PTIB2)ulTib2)->tib2_ulpri;
    const bool fRaise = ulPri <= 0x2ff;
    if (fRaise)
        DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, 0);
    bool fInterrupted = sleepOnce(pThrd, cMs);
    if (fRaise && DosSetPriority(PRTYS_THREAD, ulPri >> 8, LONG(ulPri & 0xff), 0) != NO_ERROR)
        DosSetPriority(PRTYS_PROCESS, PRTYC_REGULAR, 0, 0);
    return fInterrupted;
}

}  // namespace

extern "C" int __libc_Back_threadSleep(unsigned long long cNanos, unsigned long long *pcNanosLeft)
{
    const ULONG msStart = msNow();
    __LIBC_PTHREAD pThrd = __libc_threadCurrent();
    bool fInterrupted;
    unsigned long long cMsTotal;            // what the sleeps were asked for
    if (cNanos == 0) {
        cMsTotal = 0;
        fInterrupted = sleepOnce(pThrd, 0);
    } else if (cNanos == ~0ull) {
        cMsTotal = SEM_INDEFINITE_WAIT;
        fInterrupted = sleepOnce(pThrd, SEM_INDEFINITE_WAIT);
    } else {
        unsigned long long cMs = cNanos / kNanosPerMs + (cNanos % kNanosPerMs != 0);
        // 0xffffffff ms would be SEM_INDEFINITE_WAIT: that finite request
        // goes in pieces.
        if (cMs >= 65 && cMs < SEM_INDEFINITE_WAIT) {
            cMsTotal = cMs;
            fInterrupted = sleepOnce(pThrd, ULONG(cMs));
        } else if (cMs < 65) {
            if (cMs >= 30 && cMs <= 32)
                cMs = 33;
            cMsTotal = cMs;
            fInterrupted = sleepShort(pThrd, ULONG(cMs));
        } else {
            cMsTotal = cMs;
            fInterrupted = false;
            while (cMs && !fInterrupted) {
                ULONG cMsPiece = ULONG(cMs < kMaxPieceMs ? cMs : kMaxPieceMs);
                fInterrupted = sleepOnce(pThrd, cMsPiece);
                cMs -= cMsPiece;
            }
        }
    }
    if (!fInterrupted)
        return 0;
    if (pcNanosLeft) {
        // Measured against everything asked for, so that the pieces of a
        // long sleep not yet begun count as left too.
        const unsigned long long cMsElapsed = ULONG(msNow() - msStart);
        unsigned long long cLeft = 0;
        if (cMsElapsed < cMsTotal) {
            cLeft = (cMsTotal - cMsElapsed) * kNanosPerMs;
            if (cNanos && cLeft > cNanos - 1)
                cLeft = cNanos - 1;
        }
        *pcNanosLeft = cLeft;
    }
    return -EINTR;
}
