// The exception handler of every thread of a program: processor
// exceptions and console signals become signals, and the poke of another
// thread is recognised.
#include "signals.h"

namespace {

// Turns the exceptions OS/2 hands to a thread into signals. A processor exception is looked up in
// a table and raised on the thread that caused it; one without a row goes to a switch for console
// signals and pokes from other threads. The return value tells the system whether to resume the
// thread or ask the next handler.
struct XcptMap {
    ULONG ulXcpt;
    int   iSignalNo;
    int   iCode;
    int   iAddrInfo;        // word of ExceptionInfo holding si_addr, -1: the instruction
};

constexpr XcptMap kaMap[] = {
    {XCPT_ACCESS_VIOLATION, SIGSEGV, SEGV_ACCERR, 1},
    {XCPT_ILLEGAL_INSTRUCTION, SIGILL, ILL_ILLOPC, -1},
    {XCPT_INVALID_LOCK_SEQUENCE, SIGILL, ILL_ILLADR, -1},
    {XCPT_PRIVILEGED_INSTRUCTION, SIGILL, ILL_PRVOPC, -1},
    {XCPT_ARRAY_BOUNDS_EXCEEDED, SIGFPE, FPE_FLTSUB, -1},
    {XCPT_FLOAT_DENORMAL_OPERAND, SIGFPE, FPE_FLTINV, -1},
    {XCPT_FLOAT_DIVIDE_BY_ZERO, SIGFPE, FPE_FLTDIV, -1},
    {XCPT_FLOAT_INEXACT_RESULT, SIGFPE, FPE_FLTRES, -1},
    {XCPT_FLOAT_INVALID_OPERATION, SIGFPE, FPE_FLTINV, -1},
    {XCPT_FLOAT_OVERFLOW, SIGFPE, FPE_FLTOVF, -1},
    {XCPT_FLOAT_STACK_CHECK, SIGFPE, FPE_FLTINV, -1},
    {XCPT_FLOAT_UNDERFLOW, SIGFPE, FPE_FLTUND, -1},
    {XCPT_INTEGER_DIVIDE_BY_ZERO, SIGFPE, FPE_INTDIV, -1},
    {XCPT_INTEGER_OVERFLOW, SIGFPE, FPE_INTOVF, -1},
    {XCPT_DATATYPE_MISALIGNMENT, SIGBUS, BUS_ADRALN, 2},
    {XCPT_BREAKPOINT, SIGTRAP, TRAP_BRKPT, -1},
    {XCPT_SINGLE_STEP, SIGTRAP, TRAP_TRACE, -1},
};

}  // namespace

extern "C" ULONG __libc_Back_exceptionHandler(PEXCEPTIONREPORTRECORD pXcptRepRec,
                                              PEXCEPTIONREGISTRATIONRECORD pXcptRegRec, PCONTEXTRECORD pCtxRec,
                                              PVOID pvWhatEver)
{
    // During an unwind the handler is called only because its frame is being removed, so nothing
    // may be raised.
    if (pXcptRepRec->fHandlerFlags & (EH_UNWINDING | EH_EXIT_UNWIND))
        return XCPT_CONTINUE_SEARCH;
    // The address of the first parameter gives access to all four, which lie next to each other on
    // the stack.
    void *pvXcptParams = &pXcptRepRec;
    siginfo_t SigInfo;
    __builtin_memset(&SigInfo, 0, sizeof(SigInfo));
    SigInfo.si_addr = (void *)pCtxRec->ctx_RegEip;
    int rc = __LIBC_BSRR_PASSITON;
    const ULONG ulXcpt = pXcptRepRec->ExceptionNum;
    for (const XcptMap &m : kaMap) {
        if (m.ulXcpt != ulXcpt)
            continue;
        SigInfo.si_signo = m.iSignalNo;
        SigInfo.si_code = m.iCode;
        // An access violation takes its address from word 1, a misalignment from word 2; rows with
        // -1 keep the instruction address set above.
        if (m.iAddrInfo >= 0)
            SigInfo.si_addr = (void *)pXcptRepRec->ExceptionInfo[m.iAddrInfo];
        rc = __libc_Back_signalRaise(m.iSignalNo, &SigInfo, pvXcptParams,
                                     __LIBC_BSRF_THREAD | __LIBC_BSRF_HARDWARE);
        // The sign is tested first because a negative errno can contain the flag bit: -22 & 0x20
        // is not zero. Negative results therefore resume execution.
        return rc > 0 && (rc & __LIBC_BSRR_PASSITON) ? XCPT_CONTINUE_SEARCH : XCPT_CONTINUE_EXECUTION;
    }
    switch (ulXcpt) {
    case XCPT_SIGNAL: {
        if (!pXcptRepRec->cParameters)
            return XCPT_CONTINUE_SEARCH;
        const ULONG ulKind = pXcptRepRec->ExceptionInfo[0];
        int iSignalNo = ulKind == XCPT_SIGNAL_INTR ? SIGINT
                        : ulKind == XCPT_SIGNAL_KILLPROC ? SIGTERM
                        : ulKind == XCPT_SIGNAL_BREAK ? SIGBREAK : 0;
        // Checked before the acknowledgement, so a signal passed on is still unacknowledged.
        if (!iSignalNo || !__libc_threadCurrentNoAuto())
            return XCPT_CONTINUE_SEARCH;
        // Until this call the system holds back further signals of this kind, and a signal handler
        // run by the raise might never return here.
        DosAcknowledgeSignalException(ulKind);
        rc = __libc_Back_signalRaise(iSignalNo, nullptr, pvXcptParams, __LIBC_BSRF_EXTERNAL);
        break;
    }
    case XCPT_ASYNC_PROCESS_TERMINATE: {
        __LIBC_PTHREAD pThrd = __libc_threadCurrentNoAuto();
        if (!pThrd)
            return XCPT_CONTINUE_SEARCH;
        // With no poke under way, this is either a late poke, which is swallowed, or a real
        // request to end the thread, which must go on.
        if (!pThrd->fSigBeingPoked)
            return sig::stalePoke(pThrd) ? XCPT_CONTINUE_EXECUTION : XCPT_CONTINUE_SEARCH;
        if (__libc_back_signalRaisePoked(pvXcptParams, (int)pXcptRepRec->ExceptionInfo[0]) < 0)
            return XCPT_CONTINUE_SEARCH;
        return XCPT_CONTINUE_EXECUTION;
    }
    default:
        return XCPT_CONTINUE_SEARCH;
    }
    return rc > 0 && (rc & __LIBC_BSRR_PASSITON) ? XCPT_CONTINUE_SEARCH : XCPT_CONTINUE_EXECUTION;
}
