/* DosExecPgm, DosWaitChild and DosVerifyPidTid: byte-exact blocks, results, waiting, errors. */
#include <os2.h>
#include "harness.h"
#include "proc_util.h"

/* Starts a helper program with DosExecPgm and compares what the helper sends back, its end codes
   and the error returns with fixed expectations. makeCmd and makeCmd1 build the argument block,
   execChild starts the helper with it, and get32 with util_get reads the helper's report in the
   order it was written. The tests share the process's list of uncollected children: checks that
   expect ERROR_WAIT_NO_CHILDREN hold only if each earlier result was collected, so a new
   asynchronous child needs its own DosWaitChild. main must set g_pszChild before a test runs. */
static const char *g_pszChild;

#define SEM_EXIT "\\SEM32\\PROC_EXEC\\EXIT"    /* ends the "waitexit" children */

/* "name\0" + the pre-split area of the arguments (cArgs texts of given lengths). */
static ULONG makeCmd(char *pch, const char *pszName, const char *const *papszArgs, const ULONG *pacch, unsigned cArgs)
{
    ULONG off = util_strlen(pszName) + 1;
    util_memcpy(pch, pszName, off);
    util_memcpy(pch + off, g_achMarker, 8);
    off += 8;
    for (unsigned i = 0; i < cArgs; i++) {
        pch[off++] = (char)0xa0;
        util_memcpy(pch + off, papszArgs[i], pacch[i]);
        off += pacch[i];
        pch[off++] = '\0';
    }
    pch[off++] = '\0';
    return off;
}

/* A null pszArg1 gives a block with one argument, while an empty string gives a second, empty one. */
static ULONG makeCmd1(char *pch, const char *pszName, const char *pszArg0, const char *pszArg1)
{
    const char *apsz[2] = {pszArg0, pszArg1};
    ULONG acch[2] = {util_strlen(pszArg0), pszArg1 ? util_strlen(pszArg1) : 0};
    return makeCmd(pch, pszName, apsz, acch, pszArg1 ? 2 : 1);
}

/* Passes a null environment, so the child gets the caller's. For the asynchronous flags
   pRes->codeTerminate is the child's pid, for EXEC_SYNC it is the way the child ended. */
static APIRET execChild(ULONG fFlag, const char *pszArg0, const char *pszArg1, PRESULTCODES pRes)
{
    char achCmd[512], szFail[64];
    makeCmd1(achCmd, g_pszChild, pszArg0, pszArg1);
    return DosExecPgm(szFail, sizeof(szFail), fFlag, achCmd, 0, pRes, g_pszChild);
}

static ULONG get32(void)
{
    /* If the read stores nothing, this value stays and fails the comparison in the caller. */
    ULONG ul = 0xdeadbeef;
    util_get(&ul, 4);
    return ul;
}

/* Runs "echo" with the blocks given and checks the child got them exactly. */
static void checkEcho(const char *pchCmd, ULONG cbCmd, const char *pchEnv, ULONG cbEnv)
{
    static char s_ach[4096];
    RESULTCODES res;
    char szFail[64];
    CHECK_EQ(DosExecPgm(szFail, sizeof(szFail), EXEC_ASYNCRESULT, pchCmd, pchEnv, &res, g_pszChild), NO_ERROR);
    /* The pid must be saved now, because DosWaitChild below writes the termination code into the
       same field. */
    PID pidChild = res.codeTerminate;
    /* The child reports the size and bytes of the arguments, the size and bytes of the
       environment, its pid and its parent's pid twice. The reads must keep this order, and each
       block must fit into s_ach. */
    CHECK_EQ(get32(), cbCmd);
    CHECK(util_get(s_ach, cbCmd));
    CHECK_MEM(s_ach, pchCmd, cbCmd);
    CHECK_EQ(get32(), cbEnv);
    CHECK(util_get(s_ach, cbEnv));
    CHECK_MEM(s_ach, pchEnv, cbEnv);
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    CHECK_EQ(get32(), pidChild);
    CHECK_EQ(get32(), ppib->pib_ulpid);     /* PIB parent */
    CHECK_EQ(get32(), ppib->pib_ulpid);     /* LIS parent */
    PID pid = 0;
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, pidChild), NO_ERROR);
    CHECK_EQ(pid, pidChild);
    CHECK_EQ(res.codeTerminate, TC_EXIT);
    CHECK_EQ(res.codeResult, 0);
}

static void testBlocks(void)
{
    /* Arguments with 0x7F bytes, empty ones, blanks and high bytes. */
    static const char *const s_apszArgs[] = {"echo", "", "a\x7f" "b", "\x7f", "x  y", "\xff\x01\x80", "", "end"};
    /* Byte lengths, entry by entry. They add up to 18, so the area after the name is 8 + 18 + 8 *
       2 + 1 = 43 bytes. */
    static const ULONG s_acch[] = {4, 0, 3, 1, 4, 3, 0, 3};
    static char s_achCmd[512];
    ULONG cbCmd = makeCmd(s_achCmd, g_pszChild, s_apszArgs, s_acch, 8);
    /* The literal's own NUL is the empty string that ends the block, so sizeof gives exactly the
       block's size. */
    static const char s_achEnv[] = "A=1\0DEL=\x7f\x7f\0EMPTY=\0NOEQUALS\0Z=\xfe\0";
    checkEcho(s_achCmd, cbCmd, s_achEnv, sizeof(s_achEnv));

    /* A plain argument string, and an empty environment. */
    static char s_achRaw[256];
    ULONG off = util_strlen(g_pszChild) + 1;
    util_memcpy(s_achRaw, g_pszChild, off);
    static const char s_szLine[] = "echo \"quoted arg\" \x7f tail";
    /* sizeof copies the string's NUL too; the one added below ends the block. There is no marker
       here, so this is the plain form of the arguments. */
    util_memcpy(s_achRaw + off, s_szLine, sizeof(s_szLine));
    off += sizeof(s_szLine);
    s_achRaw[off++] = '\0';
    checkEcho(s_achRaw, off, "", 1);

    /* No environment given: the caller's block as it is now, after a change in place. */
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    char *pchEnv = ppib->pib_pchenv;
    ULONG cbEnv = 0;
    /* Steps from string to string until an empty one. For "A=1\0B=2\0\0" cbEnv goes 4, 8, and the
       increment after the loop counts the last NUL, giving 9. */
    while (pchEnv[cbEnv])
        cbEnv += util_strlen(pchEnv + cbEnv) + 1;
    cbEnv++;
    /* In an empty block the first byte is the terminator and must stay. Otherwise the change keeps
       the length, so cbEnv remains right. It is not undone, so it is still there in the later
       tests. */
    if (cbEnv > 1)
        pchEnv[0] = '\x7f';
    RESULTCODES res;
    char szFail[64];
    /* The child has ended before the first read, so its whole report has to wait in the channel
       until then. */
    CHECK_EQ(DosExecPgm(szFail, sizeof(szFail), EXEC_SYNC, s_achCmd, 0, &res, g_pszChild), NO_ERROR);
    static char s_ach[8192];
    CHECK_EQ(get32(), cbCmd);
    CHECK(util_get(s_ach, cbCmd));
    CHECK_EQ(get32(), cbEnv);
    CHECK(cbEnv <= sizeof(s_ach) && util_get(s_ach, cbEnv));
    CHECK_MEM(s_ach, pchEnv, cbEnv);
    /* Takes the pid and the two parent pids off the channel, so that a later read does not get
       them. */
    get32(), get32(), get32();
}

static void testResults(void)
{
    /* Codes above 255 are expected as 255, not cut to their low byte: 256 would then give 0 and
       70000 would give 112. */
    static const struct {
        const char *pszCode;
        ULONG ulExpected;
    } s_aCases[] = {{"0", 0}, {"1", 1}, {"255", 255}, {"256", 255}, {"70000", 255}};
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        /* 99 is no expected value in either field, so a result that was not written is noticed. */
        RESULTCODES res = {99, 99};
        CHECK_EQ(execChild(EXEC_SYNC, "exit", s_aCases[i].pszCode, &res), NO_ERROR);
        CHECK_EQ(res.codeTerminate, TC_EXIT);
        CHECK_EQ(res.codeResult, s_aCases[i].ulExpected);
    }
    /* A sync child is collected by DosExecPgm itself. */
    RESULTCODES res;
    PID pid;
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &res, &pid, 0), ERROR_WAIT_NO_CHILDREN);
}

/* Polls until the ended process pid is no process any more (unreaped or
   not); a loaded machine may take long to end it, a real fault longer. */
static void awaitGone(PID pid)
{
    for (unsigned i = 0; i < 3000 && DosVerifyPidTid(pid, 1) == NO_ERROR; i++)
        DosSleep(10);
    /* Asked once more, so that running out of the 3000 rounds (at least 30 s of sleep) fails, as
       does a loop that ended on a different error. */
    CHECK_EQ(DosVerifyPidTid(pid, 1), ERROR_INVALID_PROCID);
}

static void testWaiting(void)
{
    RESULTCODES res, resA, resB;
    PID pid = 0;
    CHECK_EQ(execChild(EXEC_ASYNCRESULT, "exit", "3", &resA), NO_ERROR);
    CHECK_EQ(execChild(EXEC_ASYNCRESULT, "exit", "4", &resB), NO_ERROR);
    CHECK(resA.codeTerminate != 0 && resB.codeTerminate != 0 && resA.codeTerminate != resB.codeTerminate);
    /* A given child, then any child. */
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, resB.codeTerminate), NO_ERROR);
    CHECK_EQ(pid, resB.codeTerminate);
    CHECK_EQ(res.codeResult, 4);
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, 0), NO_ERROR);
    CHECK_EQ(pid, resA.codeTerminate);
    CHECK_EQ(res.codeTerminate, TC_EXIT);
    CHECK_EQ(res.codeResult, 3);
    /* Each end is reported once. */
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, 0), ERROR_WAIT_NO_CHILDREN);
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, resA.codeTerminate), ERROR_WAIT_NO_CHILDREN);

    /* No waiting while it runs; alive until it ends, gone once ended even
       unreaped.  The children run until the event is posted. */
    HEV hevExit;
    ULONG cPosts;
    CHECK_EQ(DosCreateEventSem(SEM_EXIT, &hevExit, 0, FALSE), NO_ERROR);
    /* The child gets the semaphore's name as its argument, so the event must exist, unposted,
       before the start. */
    CHECK_EQ(execChild(EXEC_ASYNCRESULT, "waitexit", SEM_EXIT, &resA), NO_ERROR);
    CHECK_EQ(execChild(EXEC_ASYNCRESULT, "waitexit", SEM_EXIT, &resB), NO_ERROR);
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &res, &pid, resA.codeTerminate), ERROR_CHILD_NOT_COMPLETE);
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &res, &pid, 0), ERROR_CHILD_NOT_COMPLETE);
    CHECK_EQ(DosWaitChild(DCWA_PROCESSTREE, DCWW_NOWAIT, &res, &pid, 0), ERROR_CHILD_NOT_COMPLETE);
    CHECK_EQ(DosVerifyPidTid(resA.codeTerminate, 1), NO_ERROR);
    CHECK_EQ(DosVerifyPidTid(resA.codeTerminate, 2), ERROR_INVALID_THREADID);
    CHECK_EQ(DosPostEventSem(hevExit), NO_ERROR);
    /* Only waits for the end and collects nothing; the DosWaitChild after it must still deliver
       the result although the pid no longer verifies. */
    awaitGone(resA.codeTerminate);
    CHECK_EQ(DosWaitChild(DCWA_PROCESSTREE, DCWW_WAIT, &res, &pid, resA.codeTerminate), NO_ERROR);
    CHECK_EQ(res.codeResult, 0);
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, 0), NO_ERROR);
    CHECK_EQ(pid, resB.codeTerminate);

    /* EXEC_ASYNC: the pid is returned, the result is not kept. */
    CHECK_EQ(DosResetEventSem(hevExit, &cPosts), NO_ERROR);
    CHECK_EQ(execChild(EXEC_ASYNC, "waitexit", SEM_EXIT, &res), NO_ERROR);
    PID pidAsync = res.codeTerminate;
    CHECK(pidAsync != 0);
    CHECK_EQ(DosVerifyPidTid(pidAsync, 1), NO_ERROR);
    /* The error depends on whether the caller has any child to collect: with none it is
       ERROR_WAIT_NO_CHILDREN, and once the "exit" child below exists the same pid gives
       ERROR_INVALID_PROCID. The order of these calls matters. */
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, pidAsync), ERROR_WAIT_NO_CHILDREN);
    CHECK_EQ(execChild(EXEC_ASYNCRESULT, "exit", "0", &resA), NO_ERROR);
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, pidAsync), ERROR_INVALID_PROCID);
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, 0), NO_ERROR);
    CHECK_EQ(pid, resA.codeTerminate);
    CHECK_EQ(DosPostEventSem(hevExit), NO_ERROR);
    awaitGone(pidAsync);
    DosCloseEventSem(hevExit);

    /* What another process can know of this one (the child counts its failures). */
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    char szPid[16];
    test_num_text(szPid, ppib->pib_ulpid);
    /* The result is the child's count of failures, so 0 means that each of its checks passed. */
    CHECK_EQ(execChild(EXEC_SYNC, "verify", szPid, &res), NO_ERROR);
    CHECK_EQ(res.codeTerminate, TC_EXIT);
    CHECK_EQ(res.codeResult, 0);
    CHECK_EQ(DosVerifyPidTid(ppib->pib_ulpid, 1), NO_ERROR);
    CHECK_EQ(DosVerifyPidTid(ppib->pib_ulpid, 0), ERROR_INVALID_THREADID);
    CHECK_EQ(DosVerifyPidTid(ppib->pib_ulpid, 4000), ERROR_INVALID_THREADID);
    CHECK_EQ(DosVerifyPidTid(0, 1), ERROR_INVALID_PROCID);
    CHECK_EQ(DosVerifyPidTid(0xfffe, 1), ERROR_INVALID_PROCID);
}

/* The program name: host or OS/2 form, ".EXE" added when it has no extension. */
static void testNames(const char *pszNotExe)
{
    static char s_szOs2[512], s_szNoExt[512];
    unsigned long cch = util_strlen(g_pszChild);
    s_szOs2[0] = 'c';
    s_szOs2[1] = ':';
    /* Runs to cch inclusive to copy the NUL. "/bin/x.exe" becomes "c:\bin\x.exe". */
    for (unsigned long i = 0; i <= cch; i++)
        s_szOs2[i + 2] = g_pszChild[i] == '/' ? '\\' : g_pszChild[i];
    util_memcpy(s_szNoExt, g_pszChild, cch + 1);
    /* Removes an extension of three letters. A name without one stays whole, and its case then
       repeats the plain path. */
    if (cch > 4 && s_szNoExt[cch - 4] == '.')
        s_szNoExt[cch - 4] = '\0';
    static const char s_achEnv[] = "\0";

    static const struct {
        const char *pszName;
        APIRET rcExpected;
    } s_aCases[] = {
        {s_szOs2, NO_ERROR},
        {s_szNoExt, NO_ERROR},
        {"/no/such/dir/prog.exe", ERROR_PATH_NOT_FOUND},
        {"/tmp/no-such-program-of-the-tests.exe", ERROR_FILE_NOT_FOUND},
        {"/tmp", ERROR_ACCESS_DENIED},
        {"", ERROR_FILE_NOT_FOUND},
        {0, ERROR_BAD_EXE_FORMAT},      /* a file that is not an executable */
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        /* The path of the non-executable is known only at run time, so a null name in the static
           table stands for it. */
        const char *pszName = s_aCases[i].pszName ? s_aCases[i].pszName : pszNotExe;
        /* The preset text matters for the empty name, where the buffer must be overwritten with an
           empty string. */
        char achCmd[600], szFail[64] = "untouched";
        makeCmd1(achCmd, pszName, "exit", "9");
        RESULTCODES res = {0, 0};
        CHECK_EQ(DosExecPgm(szFail, sizeof(szFail), EXEC_SYNC, achCmd, s_achEnv, &res, pszName), s_aCases[i].rcExpected);
        if (s_aCases[i].rcExpected == NO_ERROR) {
            CHECK_EQ(res.codeResult, 9);
        } else if (util_strlen(pszName) < sizeof(szFail)) {
            CHECK_STR(szFail, pszName);
        }
    }
    /* The failure name is cut to the buffer. */
    char szSmall[8];
    RESULTCODES res;
    CHECK_EQ(DosExecPgm(szSmall, sizeof(szSmall), EXEC_SYNC, 0, 0, &res, "/tmp/no-such-program.exe"), ERROR_FILE_NOT_FOUND);
    /* Seven characters and the NUL fill the 8 bytes. */
    CHECK_STR(szSmall, "/tmp/no");
}

static void testBadArguments(void)
{
    RESULTCODES res;
    PID pid;
    char szFail[64];
    CHECK_EQ(DosExecPgm(szFail, sizeof(szFail), EXEC_SYNC, 0, 0, 0, g_pszChild), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosExecPgm(szFail, sizeof(szFail), EXEC_SYNC, 0, 0, &res, 0), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosExecPgm(szFail, sizeof(szFail), 17, 0, 0, &res, g_pszChild), ERROR_INVALID_PARAMETER);
    /* No child is left at this point, so these calls also show that bad arguments are reported
       ahead of ERROR_WAIT_NO_CHILDREN. */
    CHECK_EQ(DosWaitChild(7, DCWW_WAIT, &res, &pid, 0), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, 5, &res, &pid, 0), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, 0, &pid, 0), ERROR_INVALID_PARAMETER);
    /* No arguments at all: the child sees two empty strings and ends at once. */
    CHECK_EQ(DosExecPgm(szFail, sizeof(szFail), EXEC_SYNC, 0, 0, &res, g_pszChild), NO_ERROR);
    CHECK_EQ(res.codeResult, 50);
}

int main(void)
{
    g_pszChild = util_arg(0);
    const char *pszNotExe = util_arg(1);
    if (!CHECK(g_pszChild && pszNotExe))
        return test_done();
    testBlocks();
    testResults();
    testWaiting();
    testNames(pszNotExe);
    testBadArguments();
    return test_done();
}
