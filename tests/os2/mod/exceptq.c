/* The exception-report module: installing its handler, and what the handler answers and reports. */
#include <stddef.h>
#include <os2.h>
#include "harness.h"

/* Installs the handler through the imported entry and checks how its record is linked into the
   thread's chain. It then fetches the run-time entries by name and calls the handler directly with
   hand-made report and context records, so no exception is ever raised. Each answer is compared
   with a table, and the record is unlinked at the end. */
APIRET APIENTRY InstallExceptq(PEXCEPTIONREGISTRATIONRECORD pRegRec, PCSZ pszOptions, PCSZ pszTitle);

struct xcpt_case {
    ULONG ulNum;
    ULONG fFlags;
    ULONG ulWant;               /* the handler's answer */
};

/* Each case that writes a report is found in the report by the script. */
static const struct xcpt_case s_aCases[] = {
    {0x71785158, 0, XCPT_CONTINUE_EXECUTION},
    {XCPT_ACCESS_VIOLATION, 0, XCPT_CONTINUE_SEARCH},
    {XCPT_INTEGER_DIVIDE_BY_ZERO, EH_NONCONTINUABLE, XCPT_CONTINUE_SEARCH},
    {XCPT_GUARD_PAGE_VIOLATION, 0, XCPT_CONTINUE_SEARCH},
    {XCPT_SIGNAL, 0, XCPT_CONTINUE_SEARCH},
    {XCPT_PROCESS_TERMINATE, 0, XCPT_CONTINUE_SEARCH},
    {XCPT_ACCESS_VIOLATION, EH_UNWINDING, XCPT_CONTINUE_SEARCH},
};

int main(void)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);

    /* The load-time entry links the handler at the head of the chain. */
    EXCEPTIONREGISTRATIONRECORD rec = {0, 0};
    /* Read before the install, since the old head is needed twice: as rec's successor now and as
       the restored head at the end. */
    PEXCEPTIONREGISTRATIONRECORD pOld = ptib->tib_pexchain;
    CHECK_EQ(InstallExceptq(&rec, "DI", "exceptq test report"), NO_ERROR);
    CHECK(ptib->tib_pexchain == &rec);
    CHECK(rec.prev_structure == pOld);
    CHECK_EQ(InstallExceptq(NULL, "DI", "x"), ERROR_INVALID_PARAMETER);

    /* The run-time entries, by name, are the ones installed. */
    HMODULE hmod = 0;
    PFN pfnHandler = 0, pfnOptions = 0;
    CHECK_EQ(DosLoadModule(NULL, 0, "EXCEPTQ", &hmod), NO_ERROR);
    CHECK_EQ(DosQueryProcAddr(hmod, 0, "MYHANDLER", &pfnHandler), NO_ERROR);
    CHECK_EQ(DosQueryProcAddr(hmod, 0, "SetExceptqOptions", &pfnOptions), NO_ERROR);
    CHECK((ULONG)pfnHandler == (ULONG)rec.ExceptionHandler);

    CONTEXTRECORD ctx;
    char *pb = (char *)&ctx;
    for (unsigned i = 0; i < sizeof(ctx); i++)
        pb[i] = 0;
    ctx.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS;
    ctx.ctx_RegEip = (ULONG)main;
    ctx.ctx_RegEax = 0xa1a2a3a4;
    ctx.ctx_RegEsi = 0x51525354;
    ctx.ctx_SegCs = 0x5b;

    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        EXCEPTIONREPORTRECORD rep;
        pb = (char *)&rep;
        for (unsigned j = 0; j < sizeof(rep); j++)
            pb[j] = 0;
        rep.ExceptionNum = s_aCases[i].ulNum;
        rep.fHandlerFlags = s_aCases[i].fFlags;
        rep.ExceptionAddress = (PVOID)main;
        rep.cParameters = 2;
        rep.ExceptionInfo[0] = XCPT_WRITE_ACCESS;
        /* The address differs per case, 0xbad1 for case 1 and 0xbad6 for case 6, which tells their
           parameters apart. */
        rep.ExceptionInfo[1] = 0xbad0 + i;
        /* Case 0 runs with the options and title given at installation; the new ones are set just
           before case 1 and precede all later cases. */
        if (i == 1)
            ((APIRET (*)(PCSZ, PCSZ))pfnOptions)("D", "LIBC PANIC!! a title from the panic");
        /* As a plain call this only returns the answer: XCPT_CONTINUE_EXECUTION resumes nothing
           here. */
        CHECK_EQ(rec.ExceptionHandler(&rep, &rec, &ctx, NULL), s_aCases[i].ulWant);
    }
    CHECK_EQ(rec.ExceptionHandler(NULL, &rec, &ctx, NULL), XCPT_CONTINUE_SEARCH);
    CHECK_EQ(DosUnsetExceptionHandler(&rec), NO_ERROR);
    /* Removing rec alone must bring back the old head, so the refused NULL install left nothing
       linked. */
    CHECK(ptib->tib_pexchain == pOld);
    return test_done();
}
