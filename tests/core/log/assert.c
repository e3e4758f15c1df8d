/* Strict assertions: the Asrt lines in the log, the copy on standard error and the breakpoint, and LIBC_STRICT_DISABLED. */
#include "harness.h"
#include "log_test.h"

#include <string.h>

/* Raises two failing assertions on a log instance and checks their traces in three places: the log
   file, standard error, redirected to a file meanwhile, and a breakpoint exception caught by the
   test's own handler. With "strict" as first argument, a copy on standard error and one breakpoint
   per assertion are expected, otherwise neither, while the log lines must be the same either way.
   The argument also goes into the file names, which keeps the files of different modes apart. */
static char g_achFile[65536];
static char g_sz[1024];
static int g_cBreakpoints;
static void *g_pvAddress;

static ULONG APIENTRY onBreakpoint(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pReg,
                                   PCONTEXTRECORD pCtx, PVOID pv)
{
    /* An unwind calls the handler too, and that is no new breakpoint to count. */
    if (pRep->ExceptionNum != XCPT_BREAKPOINT || (pRep->fHandlerFlags & (EH_UNWINDING | EH_EXIT_UNWIND)))
        return XCPT_CONTINUE_SEARCH;
    g_cBreakpoints++;
    g_pvAddress = pRep->ExceptionAddress;
    return XCPT_CONTINUE_EXECUTION;
}

int main(int argc, char **argv)
{
    int fStrict = argc > 1 && !strcmp(argv[1], "strict");
    LOGGROUP aGrp[2] = {{1, "A"}, {0, "OFF"}};
    LOGGROUPS grps = {0, 2, aGrp};
    void *pInst = __libc_LogInitEx(0, LOGINST_NO_HEADER, &grps, 0, "logassert-%s.log", argv[1]);
    CHECK(pInst != 0);

    HFILE hSaved;
    char szErr[64];
    __libc_LogSNPrintf(0, szErr, sizeof(szErr), "logassert-%s-stderr.txt", argv[1]);
    CHECK_EQ(log_redirect(2, szErr, &hSaved), 0);

    EXCEPTIONREGISTRATIONRECORD reg = {0, onBreakpoint};
    DosSetExceptionHandler(&reg);
    /* The group filter does not apply to assertions. */
    __libc_LogAssert(pInst, 1, "func", "file.c", 42, "x == 1", "x is %d", 2);
    int cAfterFirst = g_cBreakpoints;
    /* A null format still gives the sixth line, with nothing behind Asrt. */
    __libc_LogAssert(pInst, 0, "f2", "g.c", 7, "p", 0);
    DosUnsetExceptionHandler(&reg);
    log_restore(2, hSaved);

    CHECK_EQ(cAfterFirst, fStrict);
    CHECK_EQ(g_cBreakpoints, fStrict ? 2 : 0);
    /* The breakpoint is reported at the entry of __libc_LogAssert, not at an address inside it. */
    if (fStrict)
        CHECK(g_pvAddress == (void *)__libc_LogAssert);

    static const char *const apsz[] = {
        "######## 01 ff 0001 Asrt Assertion Failed!!!",
        "######## 01 ff 0001 Asrt Function: func",
        "######## 01 ff 0001 Asrt File:     file.c",
        "######## 01 ff 0001 Asrt Line:     42",
        "######## 01 ff 0001 Asrt Expr:     x == 1",
        "######## 01 ff 0001 Asrt x is 2",
        "######## 01 ff 0000 Asrt Assertion Failed!!!",
        "######## 01 ff 0000 Asrt Function: f2",
        "######## 01 ff 0000 Asrt File:     g.c",
        "######## 01 ff 0000 Asrt Line:     7",
        "######## 01 ff 0000 Asrt Expr:     p",
        "######## 01 ff 0000 Asrt ",
    };
    char szName[64];
    __libc_LogSNPrintf(0, szName, sizeof(szName), "logassert-%s.log", argv[1]);
    CHECK(log_read_file(szName, g_achFile, sizeof(g_achFile)) > 0);
    for (int i = 0; i < 12; i++)
        CHECK(log_line(g_achFile, i, g_sz, sizeof(g_sz)) && log_match(g_sz, apsz[i]));

    /* Strict checks also copy the lines to standard error, with CR LF. */
    int cbErr = log_read_file(szErr, g_achFile, sizeof(g_achFile));
    /* g_achFile now holds the standard error copy, no longer the log. */
    if (fStrict) {
        for (int i = 0; i < 12; i++) {
            char szCr[200];
            __libc_LogSNPrintf(0, szCr, sizeof(szCr), "%s\r", apsz[i]);
            CHECK(log_line(g_achFile, i, g_sz, sizeof(g_sz)) && log_match(g_sz, szCr));
        }
    } else
        CHECK_EQ(cbErr, 0);
    return test_done();
}
