// What the files of the diagnostic log share: the fault guard of the
// formatter and probes, the unguarded formatter, and the log's internals.
#pragma once

#include "../internal/libc.h"
#include "../internal/log.h"

extern "C" {

// An exception registration that a fault leaves by jumping back into the
// frame that registered it: the jump buffer follows the record, so the
// handler finds it from the record it was called with.
typedef struct __libc_XCPTRegistrationRec {
    EXCEPTIONREGISTRATIONRECORD RegRec;
    void                       *jmp[5];
} __LIBC_XCPTREGREC, *__LIBC_PXCPTREGREC;

ULONG __libc_logXcptHandler(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pRegRec,
                            PCONTEXTRECORD pCtx, PVOID pv);

int __libc_logVSNPrintfInt(void *pvInstance, char *pszBuffer, unsigned cchBuffer, const char *pszFormat,
                           va_list args);
int __libc_logSNPrintfInt(void *pvInstance, char *pszBuffer, unsigned cchBuffer, const char *pszFormat, ...);

// The open default instance, or NULL when it cannot be had.
__LIBC_PLOGINST __libc_logDefault(void);
// The default instance when it is open already, else NULL (never opens it).
__LIBC_PLOGINST __libc_logDefaultIfOpen(void);
// Opens an instance (see __libc_LogInitEx): 0 or a negated errno.
int __libc_logInit(__LIBC_PLOGINST pInst, const char *pszEnvVar, const char *pszFilename);
// Writes one line; with fStdErr also to handle 2 unless the instance
// already writes to the console.
void __libc_logWrite(__LIBC_PLOGINST pInst, unsigned fGroupAndFlags, const char *pch, unsigned cch,
                     int fStdErr);

}  // extern "C"

namespace zlog {

constexpr unsigned kcchLine = 512;          // every line is built in this much stack
constexpr unsigned kcchPath = 260;

inline bool toConsole(const __LIBC_LOGINST *pInst)
{
    unsigned f = pInst->fFlags & __LIBC_LOGINST_OUTPUT_MASK;
    return f == __LIBC_LOGINST_TO_STDOUT || f == __LIBC_LOGINST_TO_STDERR;
}

// Milliseconds since boot, from the global information segment.
inline unsigned msNow()
{
    const GINFOSEG *pGis = (const GINFOSEG *)OS2_SEL2FLAT(DosGlobalSeg);
    return *(const volatile ULONG *)&pGis->msecs;
}

}  // namespace zlog
