/*
 * Runs a blocking call on a thread of its own and pokes that thread
 * (DosKillThread) until the call returns; the thread's handler continues
 * after each poke, so the call sees the interruption.
 */
#ifndef OS2_POKED_H
#define OS2_POKED_H

#include <os2.h>

typedef APIRET (*PFNBLOCKING)(void *pv);

struct PokedCall {
    PFNBLOCKING pfn;
    void *pv;
    volatile APIRET rc;
    volatile int fStarted, fDone;
};

static ULONG poked_handler(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pRec, PCONTEXTRECORD pCtx,
                           PVOID pv)
{
    (void)pRec, (void)pCtx, (void)pv;
    if (!(pRep->fHandlerFlags & (EH_UNWINDING | EH_EXIT_UNWIND)) && pRep->ExceptionNum == XCPT_ASYNC_PROCESS_TERMINATE)
        return XCPT_CONTINUE_EXECUTION;
    return XCPT_CONTINUE_SEARCH;
}

static void poked_thread(ULONG ul)
{
    struct PokedCall *pCall = (struct PokedCall *)ul;
    EXCEPTIONREGISTRATIONRECORD rec = {0, poked_handler};
    DosSetExceptionHandler(&rec);
    pCall->fStarted = 1;
    pCall->rc = pCall->pfn(pCall->pv);
    pCall->fDone = 1;
    DosUnsetExceptionHandler(&rec);
}

/* The call's result, or 0xFFFF when pokes did not end it within 10 s. */
static APIRET poked_call(PFNBLOCKING pfn, void *pv)
{
    static struct PokedCall s_call;
    TID tid;
    s_call.pfn = pfn;
    s_call.pv = pv;
    s_call.rc = 0xffff;
    s_call.fStarted = s_call.fDone = 0;
    if (DosCreateThread(&tid, poked_thread, (ULONG)&s_call, 0, 65536) != NO_ERROR)
        return 0xfffe;
    while (!s_call.fStarted)
        DosSleep(1);
    for (int i = 0; i < 500 && !s_call.fDone; i++) {
        DosSleep(20);
        if (!s_call.fDone)
            DosKillThread(tid);
    }
    if (!s_call.fDone)
        return 0xffff;
    DosWaitThread(&tid, DCWW_WAIT);
    return s_call.rc;
}

#endif
