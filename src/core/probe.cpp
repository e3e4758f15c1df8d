// Memory probes: can a range be read (and written) without faulting?  An
// exception handler turns the access violation into a jump back here.
#include "log_impl.h"

#include <stdint.h>

namespace {

constexpr uintptr_t kcbPage = 4096;

// Reads the byte (and writes it back with a locked no-op, so that a
// concurrent writer's byte is never overwritten with a stale copy).
inline void touch(volatile unsigned char *pb, bool fWrite)
{
    if (fWrite)
        __asm__ __volatile__("lock orb $0, %0" : "+m"(*pb) : : "memory");
    else
        (void)*pb;
}

// Touches the first byte and one byte in every further page up to and
// including the page of the last byte, so a range that only just reaches
// into an unmapped page is found out.
int probeRange(const void *pv, unsigned cb, bool fWrite)
{
    if (!cb)
        return 1;
    uintptr_t uStart = uintptr_t(pv);
    uintptr_t uLast = uStart + cb - 1;
    if (uLast < uStart)
        return 0;                           // wraps past the address space

    __LIBC_XCPTREGREC XcptRec;
    XcptRec.RegRec.prev_structure = nullptr;
    XcptRec.RegRec.ExceptionHandler = __libc_logXcptHandler;
    DosSetExceptionHandler(&XcptRec.RegRec);
    if (__builtin_setjmp(XcptRec.jmp)) {
        DosUnsetExceptionHandler(&XcptRec.RegRec);
        return 0;
    }
    touch(reinterpret_cast<volatile unsigned char *>(uStart), fWrite);
    for (uintptr_t uPage = (uStart & ~(kcbPage - 1)) + kcbPage;
         uPage && uPage <= uLast; uPage += kcbPage)
        touch(reinterpret_cast<volatile unsigned char *>(uPage), fWrite);
    DosUnsetExceptionHandler(&XcptRec.RegRec);
    return 1;
}

}  // namespace

// Jumps back into the guarded frame on an access violation; everything
// else (and unwinding) goes on to the next handler.
extern "C" ULONG __libc_logXcptHandler(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pRegRec,
                                       PCONTEXTRECORD pCtx, PVOID pv)
{
    if (pRep->fHandlerFlags & (EH_UNWINDING | EH_EXIT_UNWIND))
        return XCPT_CONTINUE_SEARCH;
    if (pRep->ExceptionNum != XCPT_ACCESS_VIOLATION)
        return XCPT_CONTINUE_SEARCH;
    __LIBC_PXCPTREGREC pXcptRec = reinterpret_cast<__LIBC_PXCPTREGREC>(pRegRec);
    __builtin_longjmp(pXcptRec->jmp, 1);
}

extern "C" int __libc_StrictMemoryR(const void *pv, unsigned cb)
{
    return probeRange(pv, cb, false);
}

extern "C" int __libc_StrictMemoryRW(void *pv, unsigned cb)
{
    return probeRange(pv, cb, true);
}

extern "C" int __libc_StrictStringR(const char *psz, unsigned cchMax)
{
    if (!cchMax)
        return 1;
    __LIBC_XCPTREGREC XcptRec;
    XcptRec.RegRec.prev_structure = nullptr;
    XcptRec.RegRec.ExceptionHandler = __libc_logXcptHandler;
    DosSetExceptionHandler(&XcptRec.RegRec);
    if (__builtin_setjmp(XcptRec.jmp)) {
        DosUnsetExceptionHandler(&XcptRec.RegRec);
        return 0;
    }
    const volatile char *pch = psz;
    for (unsigned i = 0; i < cchMax && pch[i]; i++)
        ;
    DosUnsetExceptionHandler(&XcptRec.RegRec);
    return 1;
}
