// Ending the process in order: exit, _exit and __exit.
#include "startup.h"

namespace {

// The exception number that makes the report module write its report:
// the letters "XQxq" as a little-endian word.
constexpr ULONG kXcptExceptqReport = 0x71785158;

// Runs the registered handlers newest first, each at most once, also when
// a handler calls exit again.
void runExitList(int iStatus)
{
    for (__LIBC_PATEXITCHUNK pChunk = __atomic_load_n(&__libc_gAtExitHead, __ATOMIC_ACQUIRE); pChunk;
         pChunk = pChunk->pNext) {
        unsigned c = __atomic_load_n(&pChunk->c, __ATOMIC_ACQUIRE);
        while (c != 0) {
            if (!__atomic_compare_exchange_n(&pChunk->c, &c, c - 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
                continue;
            __LIBC_PATEXIT pEntry = &pChunk->a[c - 1];
            // Consumed entries become free, so that a slot claimed again
            // never shows its former handler.
            switch (__atomic_exchange_n(&pEntry->enmType, __LIBC_ATEXITTYPE_FREE, __ATOMIC_ACQ_REL)) {
            case __LIBC_ATEXITTYPE_ATEXIT:
                pEntry->u.AtExit.pfnCallback();
                break;
            case __LIBC_ATEXITTYPE_ONEXIT:
                pEntry->u.OnExit.pfnCallback(iStatus, pEntry->u.OnExit.pvUser);
                break;
            default:
                break;
            }
            c = __atomic_load_n(&pChunk->c, __ATOMIC_ACQUIRE);
        }
    }
}

void exceptqReport()
{
    EXCEPTIONREGISTRATIONRECORD RegRec = {nullptr, nullptr};
    if (InstallExceptq(&RegRec, "DI", "exceptq loaded _exit") != NO_ERROR)
        return;
    EXCEPTIONREPORTRECORD Report = {};
    Report.ExceptionNum = kXcptExceptqReport;
    Report.fHandlerFlags = 0;
    Report.cParameters = 1;
    Report.ExceptionInfo[0] = 0;
    DosRaiseException(&Report);
    DosUnsetExceptionHandler(&RegRec);
}

}  // namespace

extern "C" {

void _std_exit(int iStatus)
{
    runExitList(iStatus);
    _CRT_term();
    _exit(iStatus);
}

void _exit(int iStatus)
{
    if (_std_getenv("EXCEPTQ"))
        exceptqReport();
    __exit(iStatus);
}

void __exit(int iStatus)
{
    // The parent learns the status unchanged; OS/2 takes 0 to 255 only.
    __libc_spmTerm(__LIBC_EXIT_REASON_EXIT, iStatus);
    ULONG ulCode = iStatus < 0 || iStatus > 255 ? 255 : (ULONG)iStatus;
    for (;;)
        DosExit(EXIT_PROCESS, ulCode);
}

}  // extern "C"
