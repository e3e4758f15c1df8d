/* An exception no handler takes ends the process: run by unhandled.sh, which checks how. */
#include <os2.h>

static void say(const char *psz)
{
    ULONG cb, cch = 0;
    while (psz[cch])
        cch++;
    DosWrite(1, (PVOID)psz, cch, &cb);
}

static void exitList(ULONG ulCode)
{
    char sz[] = "exit list ?\n";
    sz[10] = (char)('0' + ulCode);
    say(sz);
    DosExitList(EXLST_EXIT, 0);
}

static ULONG continues(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pRec, PCONTEXTRECORD pCtx, PVOID pv)
{
    return XCPT_CONTINUE_EXECUTION;
}

static ULONG searches(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pRec, PCONTEXTRECORD pCtx, PVOID pv)
{
    return XCPT_CONTINUE_SEARCH;
}

static void faultThread(ULONG ul)
{
    *(volatile ULONG *)ul = 1;
}

int main(int argc, char **argv)
{
    /* The argument block of the start-up code is not needed: the case is
     * the first letter of the command line's argument string. */
    PPIB ppib;
    PTIB ptib;
    DosGetInfoBlocks(&ptib, &ppib);
    /* The system's own ending is under test: the runtime's handler, which
     * turns faults into signals, leaves the chain. */
    ptib->tib_pexchain = END_OF_CHAIN;
    const char *psz = ppib->pib_pchcmd;
    while (*psz)
        psz++;
    psz++;
    while (*psz == ' ')
        psz++;
    DosExitList(EXLST_ADD, exitList);
    EXCEPTIONREGISTRATIONRECORD rec = {0, searches};
    DosSetExceptionHandler(&rec);
    TID tid;
    switch (*psz) {
    case 'a':                               /* access violation */
        *(volatile ULONG *)0x20 = 1;
        break;
    case 'd': {                             /* divide by zero */
        volatile ULONG ul = 0;
        ul = 5 / ul;
        break;
    }
    case 'r': {                             /* software exception */
        EXCEPTIONREPORTRECORD rep = {0xe0000042, 0, 0, 0, 0, {0}};
        DosRaiseException(&rep);
        break;
    }
    case 'n': {                             /* a non-continuable one continued */
        EXCEPTIONREGISTRATIONRECORD rec2 = {0, continues};
        EXCEPTIONREPORTRECORD rep = {0xe0000043, EH_NONCONTINUABLE, 0, 0, 0, {0}};
        DosSetExceptionHandler(&rec2);
        DosRaiseException(&rep);
        break;
    }
    case 't':                               /* a fault on another thread */
        DosCreateThread(&tid, faultThread, 0x30, 0, 65536);
        DosSleep(5000);
        break;
    case 'q':                               /* no report with exceptions disabled */
        DosError(FERR_DISABLEEXCEPTION);
        *(volatile ULONG *)0x20 = 1;
        break;
    }
    say("still running\n");
    return 0;
}
