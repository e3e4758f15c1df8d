/* DosKillProcess, exit lists and their termination codes, inherited and hidden handles. */
#include <os2.h>
#include "harness.h"
#include "proc_util.h"

/* Starts a helper program in a mode given by its first argument, then kills it or lets it end, and
   compares the termination code from DosWaitChild with the lines the helper wrote to the pipe.
   Every helper is launched through start(), which uses the name main() stores here, so main() sets
   it before any test runs. A line "R" from a helper is awaited before it is killed, and all its
   lines are read in order, since leftovers would be taken for the next helper's. */
static const char *g_pszChild;

/* Builds the pre-split command line that util_arg() takes apart: the name and its NUL, the 8
   marker bytes (the last is a NUL), then each argument behind a 0xa0 byte, and a final NUL. With
   "exitlist" and "wait" that is name, marker, a0 "exitlist", a0 "wait", NUL. The list stops at the
   first null argument. */
static APIRET start(ULONG fFlag, const char *pszArg0, const char *pszArg1, PRESULTCODES pRes)
{
    char achCmd[512], szFail[64];
    ULONG off = util_strlen(g_pszChild) + 1;
    util_memcpy(achCmd, g_pszChild, off);
    util_memcpy(achCmd + off, g_achMarker, 8);
    off += 8;
    const char *apsz[2] = {pszArg0, pszArg1};
    for (unsigned i = 0; i < 2 && apsz[i]; i++) {
        /* util_arg() steps over this byte, and being nonzero it keeps even an empty argument from
           looking like the end of the list. */
        achCmd[off++] = (char)0xa0;
        ULONG cch = util_strlen(apsz[i]) + 1;
        util_memcpy(achCmd + off, apsz[i], cch);
        off += cch;
    }
    achCmd[off] = '\0';
    return DosExecPgm(szFail, sizeof(szFail), fFlag, achCmd, 0, pRes, g_pszChild);
}

static void testHandles(void)
{
    /* The layer keeps its descriptors out of the program's range; the
       child has exactly the parent's handles, the pipe at its number. */
    static char s_szMine[600], s_szChild[600];
    util_handles(s_szMine, sizeof(s_szMine));
    CHECK_STR(s_szMine, "F 0 1 2 7");
    RESULTCODES res;
    /* EXEC_SYNC returns after the child has ended, so its line is already in the pipe when read
       below. */
    CHECK_EQ(start(EXEC_SYNC, "fds", 0, &res), NO_ERROR);
    CHECK_EQ(res.codeResult, 0);
    CHECK_STR(util_getline(s_szChild, sizeof(s_szChild)), s_szMine);
}

/* A child that waits to be killed runs its exit list with TC_KILLPROCESS. */
static void testKill(void)
{
    static const char *const s_apszModes[] = {"sleep", "spin"};
    for (unsigned i = 0; i < 2; i++) {
        RESULTCODES res;
        PID pid = 0;
        char sz[32];
        CHECK_EQ(start(EXEC_ASYNCRESULT, s_apszModes[i], 0, &res), NO_ERROR);
        /* After an asynchronous start codeTerminate holds the process id. Save it now, because
           DosWaitChild overwrites res with the real termination code. */
        PID pidChild = res.codeTerminate;
        CHECK_STR(util_getline(sz, sizeof(sz)), "R");
        CHECK_EQ(DosKillProcess(DKP_PROCESS, pidChild), NO_ERROR);
        CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, pidChild), NO_ERROR);
        CHECK_EQ(pid, pidChild);
        CHECK_EQ(res.codeTerminate, TC_KILLPROCESS);
        CHECK_STR(util_getline(sz, sizeof(sz)), "K3");
        /* Ended and collected: unknown now. */
        CHECK_EQ(DosKillProcess(DKP_PROCESS, pidChild), ERROR_INVALID_PROCID);
        CHECK_EQ(DosVerifyPidTid(pidChild, 1), ERROR_INVALID_PROCID);
    }

    /* Another process's threads are known; killing it stops them all. */
    {
        RESULTCODES res;
        PID pid;
        char sz[32];
        CHECK_EQ(start(EXEC_ASYNCRESULT, "thread", 0, &res), NO_ERROR);
        PID pidChild = res.codeTerminate;
        CHECK_STR(util_getline(sz, sizeof(sz)), "R");
        /* The process exists in both calls, so a missing thread gives ERROR_INVALID_THREADID, not
           the ERROR_INVALID_PROCID of an ended process. */
        CHECK_EQ(DosVerifyPidTid(pidChild, 2), NO_ERROR);
        CHECK_EQ(DosVerifyPidTid(pidChild, 3), ERROR_INVALID_THREADID);
        CHECK_EQ(DosKillProcess(DKP_PROCESS, pidChild), NO_ERROR);
        CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, pidChild), NO_ERROR);
        CHECK_EQ(res.codeTerminate, TC_KILLPROCESS);
        CHECK_STR(util_getline(sz, sizeof(sz)), "K3");
    }

    /* A process that kills itself. */
    RESULTCODES res;
    char sz[32];
    CHECK_EQ(start(EXEC_SYNC, "selfkill", 0, &res), NO_ERROR);
    CHECK_EQ(res.codeTerminate, TC_KILLPROCESS);
    CHECK_STR(util_getline(sz, sizeof(sz)), "K3");

    /* A tree: the child and the grandchild it started both end. */
    PID pid;
    CHECK_EQ(start(EXEC_ASYNCRESULT, "tree", 0, &res), NO_ERROR);
    PID pidChild = res.codeTerminate;
    char szA[32], szB[32];
    /* Child and grandchild write to the same pipe, so "R" and the "T" line may come in either
       order. */
    util_getline(szA, sizeof(szA));
    util_getline(szB, sizeof(szB));
    const char *pszT = szA[0] == 'T' ? szA : szB;
    CHECK((szA[0] == 'R' && szB[0] == 'T') || (szA[0] == 'T' && szB[0] == 'R'));
    /* Skips the T and one separator: "T 41" gives 41. A line without digits gives 0, which the
       next check rejects. */
    PID pidGrandchild = util_atoul(pszT + 2);
    CHECK(pidGrandchild != 0 && pidGrandchild != pidChild);
    CHECK_EQ(DosVerifyPidTid(pidGrandchild, 1), NO_ERROR);
    /* The grandchild is alive, as just verified, but only its own parent may wait for it. */
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &res, &pid, pidGrandchild), ERROR_INVALID_PROCID);
    CHECK_EQ(DosKillProcess(DKP_PROCESSTREE, pidChild), NO_ERROR);
    /* Waits for the whole tree, so the grandchild too must be gone at the check below. Both "K3"
       lines are alike, so their order does not matter. */
    CHECK_EQ(DosWaitChild(DCWA_PROCESSTREE, DCWW_WAIT, &res, &pid, pidChild), NO_ERROR);
    CHECK_EQ(res.codeTerminate, TC_KILLPROCESS);
    CHECK_STR(util_getline(szA, sizeof(szA)), "K3");
    CHECK_STR(util_getline(szB, sizeof(szB)), "K3");
    CHECK_EQ(DosVerifyPidTid(pidGrandchild, 1), ERROR_INVALID_PROCID);

    /* Errors. */
    static const struct {
        ULONG ulAction;
        PID pid;
        APIRET rc;
    } s_aBad[] = {
        {DKP_PROCESS, 0, ERROR_INVALID_PROCID},
        {DKP_PROCESS, 0xfff0, ERROR_INVALID_PROCID},
        {DKP_PROCESS, 0x12345, ERROR_INVALID_PROCID},
        {7, 2, ERROR_INVALID_PARAMETER},
    };
    for (unsigned i = 0; i < sizeof(s_aBad) / sizeof(s_aBad[0]); i++)
        CHECK_EQ(DosKillProcess(s_aBad[i].ulAction, s_aBad[i].pid), s_aBad[i].rc);
}

/* Order bytes decide the order (later registration first among equals),
   a removed handler does not run, a DosExit inside a handler ends only
   that handler, and each gets the termination code. */
static void testExitLists(void)
{
    /* Each expected word is a handler's letter and the termination code it was given. A null
       pszWait leaves the child to end by itself. */
    static const struct {
        const char *pszWait;
        ULONG ulTermCode;
        const char *pszExpected;
    } s_aCases[] = {
        {0, TC_EXIT, "a0 d0 c0 b0 e0"},
        {"wait", TC_KILLPROCESS, "a3 d3 c3 b3 e3"},
    };
    for (unsigned i = 0; i < 2; i++) {
        RESULTCODES res;
        PID pid;
        char sz[64], szLine[8];
        CHECK_EQ(start(EXEC_ASYNCRESULT, "exitlist", s_aCases[i].pszWait, &res), NO_ERROR);
        PID pidChild = res.codeTerminate;
        if (s_aCases[i].pszWait) {
            CHECK_STR(util_getline(szLine, sizeof(szLine)), "R");
            CHECK_EQ(DosKillProcess(DKP_PROCESS, pidChild), NO_ERROR);
        }
        CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, pidChild), NO_ERROR);
        CHECK_EQ(res.codeTerminate, s_aCases[i].ulTermCode);
        /* The child's own exit code 5 comes through only on a normal end; a killed one reports 0. */
        CHECK_EQ(res.codeResult, s_aCases[i].ulTermCode == TC_EXIT ? 5 : 0);
        char *psz = sz;
        /* Joins five lines with spaces, as in "a0 d0 c0 b0 e0". At most 7 characters each plus 4
           spaces make 39, which fits sz. */
        for (unsigned j = 0; j < 5; j++) {
            util_getline(szLine, sizeof(szLine));
            if (j)
                *psz++ = ' ';
            for (char *pch = szLine; *pch; pch++)
                *psz++ = *pch;
        }
        *psz = '\0';
        CHECK_STR(sz, s_aCases[i].pszExpected);
    }
    /* Outside the exit list processing. */
    CHECK_EQ(DosExitList(EXLST_EXIT, 0), ERROR_INVALID_FUNCTION);
    CHECK_EQ(DosExitList(EXLST_ADD, 0), ERROR_INVALID_PARAMETER);
    /* The function's address serves only as a non-null handler that was never registered; it is
       not called. */
    CHECK_EQ(DosExitList(EXLST_REMOVE, (PFNEXITLIST)testExitLists), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosExitList(9, (PFNEXITLIST)testExitLists), ERROR_INVALID_DATA);
}

int main(void)
{
    g_pszChild = util_arg(0);
    /* Without a helper name start() would read through a null pointer, so stop here with the
       failure recorded. */
    if (!CHECK(g_pszChild != 0))
        return test_done();
    testHandles();
    testKill();
    testExitLists();
    return test_done();
}
