/* Guard pages: the first touch raises the guard-page warning once, then the page is ordinary. */
#include <os2.h>
#include "harness.h"

static volatile ULONG s_cGuard, s_ulAddr, s_ulAccess;

static ULONG guardHandler(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pReg, PCONTEXTRECORD pCtx,
                          PVOID pv)
{
    if (pRep->ExceptionNum == XCPT_GUARD_PAGE_VIOLATION) {
        s_cGuard++;
        s_ulAccess = pRep->ExceptionInfo[0];
        s_ulAddr = pRep->ExceptionInfo[1];
        return XCPT_CONTINUE_EXECUTION;
    }
    return XCPT_CONTINUE_SEARCH;
}

int main(void)
{
    char *pb;
    ULONG cb, fl;
    CHECK_EQ(DosAllocMem((PPVOID)&pb, 3 * 4096, PAG_READ | PAG_WRITE | PAG_COMMIT), NO_ERROR);
    CHECK_EQ(DosSetMem(pb + 4096, 4096, PAG_READ | PAG_WRITE | PAG_GUARD), NO_ERROR);
    CHECK_EQ(DosSetMem(pb + 8192, 4096, PAG_READ | PAG_WRITE | PAG_GUARD), NO_ERROR);
    cb = 4096;
    CHECK_EQ(DosQueryMem(pb + 4096, &cb, &fl), NO_ERROR);
    CHECK(fl & PAG_GUARD);

    /* With a handler: one warning for the first write, naming the address. */
    EXCEPTIONREGISTRATIONRECORD reg = {0, guardHandler};
    CHECK_EQ(DosSetExceptionHandler(&reg), NO_ERROR);
    pb[4096 + 10] = 'x';
    CHECK_EQ(s_cGuard, 1);
    CHECK_EQ(s_ulAddr, (ULONG)(pb + 4096 + 10));
    CHECK_EQ(s_ulAccess, XCPT_WRITE_ACCESS);
    pb[4096 + 11] = 'y';
    CHECK_EQ(s_cGuard, 1);
    CHECK_EQ(pb[4096 + 10], 'x');
    cb = 4096;
    CHECK_EQ(DosQueryMem(pb + 4096, &cb, &fl), NO_ERROR);
    CHECK(!(fl & PAG_GUARD));
    CHECK_EQ(DosUnsetExceptionHandler(&reg), NO_ERROR);

    /* Without a handler the warning goes on unhandled: the access completes. */
    pb[8192] = 'z';
    CHECK_EQ(pb[8192], 'z');
    CHECK_EQ(s_cGuard, 1);
    return test_done();
}
