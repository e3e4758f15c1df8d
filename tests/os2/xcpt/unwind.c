/* DosRaiseException, nested exceptions and DosUnwindException through nested handlers. */
#include <os2.h>
#include "harness.h"

#define XCPT_TEST_SOFT 0xe0000001UL

struct Reg {
    EXCEPTIONREGISTRATIONRECORD rec;
    char chName;
    ULONG ulAction;     /* what it does with a first call for an exception */
};
enum { kSearch, kContinue, kUnwindReturn, kUnwindTarget, kRaiseNested, kLongjmp };

static char g_achLog[64];
static unsigned g_cLog;
/* No C library here: the compiler's own non-local jump. */
static void *g_jb[5];
static volatile int g_iJmp;
#define JUMP(n) (g_iJmp = (n), __builtin_longjmp(g_jb, 1))
static PEXCEPTIONREPORTRECORD g_pRepNested;
static volatile ULONG g_fNestedFlagInner, g_fTargetRan;

static void logc(char ch)
{
    if (g_cLog < sizeof(g_achLog) - 1)
        g_achLog[g_cLog++] = ch;
    g_achLog[g_cLog] = 0;
}

static void resumeHere(void)
{
    g_fTargetRan = 1;
    JUMP(2);
}

static ULONG handler(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pRec, PCONTEXTRECORD pCtx, PVOID pv)
{
    struct Reg *p = (struct Reg *)pRec;
    if (pRep->fHandlerFlags & EH_UNWINDING) {
        logc(p->chName);
        logc(pRep->fHandlerFlags & EH_EXIT_UNWIND ? 'X' : 'u');
        return XCPT_CONTINUE_SEARCH;
    }
    logc(p->chName);
    if (pRep->fHandlerFlags & EH_NESTED_CALL) {
        logc('n');
        if (pRep->ExceptionNum == XCPT_TEST_SOFT && p->chName == 'A') {
            g_pRepNested = pRep->NestedExceptionReportRecord;
            return XCPT_CONTINUE_EXECUTION;
        }
        return XCPT_CONTINUE_SEARCH;
    }
    switch (p->ulAction) {
    case kContinue:
        if (pRep->ExceptionNum == XCPT_ACCESS_VIOLATION)
            pCtx->ctx_RegEip += 2;
        return XCPT_CONTINUE_EXECUTION;
    case kUnwindReturn:
        CHECK_EQ(DosUnwindException(pRec, 0, pRep), NO_ERROR);
        logc('r');
        JUMP(1);
    case kUnwindTarget:
        DosUnwindException(pRec, (PVOID)resumeHere, pRep);
        logc('?');                  /* never reached */
        return XCPT_CONTINUE_SEARCH;
    case kRaiseNested: {
        EXCEPTIONREPORTRECORD rep = {XCPT_TEST_SOFT, 0, 0, 0, 0, {0}};
        CHECK_EQ(DosRaiseException(&rep), NO_ERROR);
        pCtx->ctx_RegEip += 2;
        return XCPT_CONTINUE_EXECUTION;
    }
    case kLongjmp:
        JUMP(3);
    }
    return XCPT_CONTINUE_SEARCH;
}

static void fault(void)
{
    __asm__ __volatile__("xorl %%eax, %%eax\n\tmovl (%%eax), %%ecx" : : : "eax", "ecx", "memory");
}

static PEXCEPTIONREGISTRATIONRECORD chainHead(void)
{
    PTIB ptib;
    DosGetInfoBlocks(&ptib, 0);
    return ptib->tib_pexchain;
}

/* A (outer, in main) and B (inner) with their actions; the fault or raise
 * happens with both registered.  Returns the setjmp value. */
static int runPair(struct Reg *pA, struct Reg *pB, int fRaise)
{
    int iJmp = 0;
    g_iJmp = 0;
    DosSetExceptionHandler(&pA->rec);
    if (__builtin_setjmp(g_jb) == 0) {
        DosSetExceptionHandler(&pB->rec);
        if (fRaise) {
            EXCEPTIONREPORTRECORD rep = {XCPT_TEST_SOFT, 0, 0, 0, 1, {42}};
            CHECK_EQ(DosRaiseException(&rep), NO_ERROR);
        } else
            fault();
        DosUnsetExceptionHandler(&pB->rec);
    } else
        iJmp = g_iJmp;
    if (chainHead() == &pB->rec)
        DosUnsetExceptionHandler(&pB->rec);
    CHECK(chainHead() == &pA->rec);
    DosUnsetExceptionHandler(&pA->rec);
    return iJmp;
}

int main(void)
{
    PEXCEPTIONREGISTRATIONRECORD pHead0 = chainHead();
    static const struct { const char *pszName; ULONG ulA, ulB; int fRaise; int iJmp; const char *pszLog; } s_a[] = {
        /* B searches on, A continues. */
        {"fault, outer continues", kContinue, kSearch, 0, 0, "BA"},
        {"raise, outer continues", kContinue, kSearch, 1, 0, "BA"},
        /* A unwinds to itself: B is called unwinding, then A longjmps. */
        {"unwind and return", kUnwindReturn, kSearch, 0, 1, "BABur"},
        {"unwind to a target", kUnwindTarget, kSearch, 0, 2, "BABu"},
        /* B raises inside its handling: B sees its own nested call, A the
         * nested exception; then B continues the fault. */
        {"nested raise", kSearch, kRaiseNested, 0, 0, "BBnAn"},
        /* Leaving a handler by longjmp leaves no dispatch behind. */
        {"longjmp out", kSearch, kLongjmp, 0, 3, "B"},
        {"after longjmp", kContinue, kSearch, 0, 0, "BA"},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        struct Reg a = {{0, handler}, 'A', s_a[i].ulA}, b = {{0, handler}, 'B', s_a[i].ulB};
        g_cLog = 0;
        g_achLog[0] = 0;
        g_fTargetRan = 0;
        g_pRepNested = 0;
        test_write(s_a[i].pszName);
        test_write("\n");
        CHECK_EQ(runPair(&a, &b, s_a[i].fRaise), s_a[i].iJmp);
        CHECK_STR(g_achLog, s_a[i].pszLog);
        if (s_a[i].iJmp == 2)
            CHECK_EQ(g_fTargetRan, 1);
        if (s_a[i].ulB == kRaiseNested)
            CHECK(g_pRepNested && g_pRepNested->ExceptionNum == XCPT_ACCESS_VIOLATION);
        CHECK(chainHead() == pHead0);
    }

    /* Unwinding the whole chain, and targets that are not in it. */
    struct Reg a = {{0, handler}, 'A', kSearch}, b = {{0, handler}, 'B', kSearch}, c = {{0, handler}, 'C', kSearch};
    DosSetExceptionHandler(&a.rec);
    DosSetExceptionHandler(&b.rec);
    g_cLog = 0;
    g_achLog[0] = 0;
    CHECK_EQ(DosUnwindException(&c.rec, 0, 0), ERROR_INVALID_PARAMETER);
    CHECK_STR(g_achLog, "");
    CHECK(chainHead() == &b.rec);
    CHECK_EQ(DosUnwindException(END_OF_CHAIN, 0, 0), NO_ERROR);
    CHECK_STR(g_achLog, "BXAX");
    CHECK(chainHead() == END_OF_CHAIN);

    /* Bad reports. */
    EXCEPTIONREPORTRECORD rep = {XCPT_TEST_SOFT, 0, 0, 0, EXCEPTION_MAXIMUM_PARAMETERS + 1, {0}};
    CHECK_EQ(DosRaiseException(&rep), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosRaiseException(0), ERROR_INVALID_PARAMETER);
    return test_done();
}
