/* DosExecPgm of programs of another runtime (host programs): their argument
   vectors, environment, working directory, handles and ends; files that are
   neither kind; the bare-name search; the kill, verify and signal calls. */
#include <os2.h>
#include "harness.h"
#include "proc_util.h"

static const char *g_pszPrinter;

/* What the printer reported (hostprint.c). */
typedef struct Report {
    ULONG    cArgs;
    char     aszArgs[12][96];
    char     szCwd[260];
    char     szProbe[64];       /* "<unset>" when unset */
    int      fSystem;           /* ZARVO_SYSTEM was set and not empty */
    ULONG    fOpen;
} Report;

static int getField(char chTag, char *pch, unsigned cbMax, ULONG *pcb)
{
    char chGot;
    ULONG cb;
    if (!util_get(&chGot, 1) || chGot != chTag || !util_get(&cb, 4))
        return 0;
    *pcb = cb;
    if (cb == 0xffffffff || !pch)
        return 1;                           /* unset, or a count without bytes */
    if (cb >= cbMax)
        return 0;
    if (cb && !util_get(pch, cb))
        return 0;
    pch[cb] = '\0';
    return 1;
}

static int readReport(Report *pr)
{
    ULONG cb;
    char szSystem[600];
    if (!getField('A', 0, 1, &pr->cArgs) || pr->cArgs > 12)
        return 0;
    for (unsigned i = 0; i < pr->cArgs; i++)
        if (!getField('a', pr->aszArgs[i], sizeof(pr->aszArgs[i]), &cb))
            return 0;
    if (!getField('C', pr->szCwd, sizeof(pr->szCwd), &cb) || !getField('P', pr->szProbe, sizeof(pr->szProbe), &cb))
        return 0;
    if (cb == 0xffffffff)
        util_memcpy(pr->szProbe, "<unset>", 8);
    if (!getField('S', szSystem, sizeof(szSystem), &cb))
        return 0;
    pr->fSystem = cb != 0xffffffff && cb != 0;
    if (!getField('F', szSystem, 5, &cb) || cb != 4)
        return 0;
    util_memcpy(&pr->fOpen, szSystem, 4);
    return getField('Z', 0, 1, &cb) && cb == 0;
}

/* "name\0" + the argument string (cbArgs bytes, without its NUL) + "\0\0". */
static ULONG makeRaw(char *pch, const char *pszName, const char *pchArgs, ULONG cbArgs)
{
    ULONG off = util_strlen(pszName) + 1;
    util_memcpy(pch, pszName, off);
    util_memcpy(pch + off, pchArgs, cbArgs);
    off += cbArgs;
    pch[off++] = '\0';
    pch[off++] = '\0';
    return off;
}

static APIRET start(ULONG fFlag, const char *pchCmd, const char *pchEnv, const char *pszName, PRESULTCODES pRes)
{
    char szFail[64];
    return DosExecPgm(szFail, sizeof(szFail), fFlag, pchCmd, pchEnv, pRes, pszName);
}

/* Runs the printer with the argument string and checks the vector it got. */
static void testSplitting(void)
{
    static const struct {
        const char *pszArgs;
        unsigned    cArgs;
        const char *apszArgs[4];
    } s_aCases[] = {
        {"", 0, {0}},
        {"a b  c", 3, {"a", "b", "c"}},
        {" \t lead\ttab ", 2, {"lead", "tab"}},
        {"\"x y\" z", 2, {"x y", "z"}},
        {"\"\"", 1, {""}},
        {"\"\" \"\"", 2, {"", ""}},
        {"x\"y z\"w", 1, {"xy zw"}},
        {"a\\\"b", 1, {"a\"b"}},                 /* one backslash: a literal quote */
        {"a\\\\\"b c\"", 1, {"a\\b c"}},         /* two: one backslash, the quote groups */
        {"a\\\\\\\"b", 1, {"a\\\"b"}},           /* three: a backslash and a quote */
        {"a\\b \\\\x", 2, {"a\\b", "\\\\x"}},    /* not before a quote: themselves */
        {"\"a b\\\\\"", 1, {"a b\\"}},           /* doubled before the closing quote */
        {"\"open end", 1, {"open end"}},
        {"\"tab\tin\"", 1, {"tab\tin"}},
    };
    static char s_achCmd[600];
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        ULONG cbArgs = util_strlen(s_aCases[i].pszArgs);
        makeRaw(s_achCmd, "printer-argv0", s_aCases[i].pszArgs, cbArgs);
        RESULTCODES res;
        Report r;
        if (!CHECK_EQ(start(EXEC_ASYNCRESULT, s_achCmd, 0, g_pszPrinter, &res), NO_ERROR) || !CHECK(readReport(&r)))
            continue;
        PID pid;
        CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, 0), NO_ERROR);
        if (!CHECK_EQ(r.cArgs, s_aCases[i].cArgs + 1))
            continue;
        CHECK_STR(r.aszArgs[0], "printer-argv0");
        for (unsigned j = 0; j < s_aCases[i].cArgs; j++)
            CHECK_STR(r.aszArgs[j + 1], s_aCases[i].apszArgs[j]);
    }

    /* Arguments already split by a parent of the toolchain reach it as they are. */
    static const char *const s_apsz[] = {"", "two words", "\"q\"", "\\\\", "\x7f\xff"};
    ULONG off = util_strlen("pre-split") + 1;
    util_memcpy(s_achCmd, "pre-split", off);
    util_memcpy(s_achCmd + off, g_achMarker, 8);
    off += 8;
    for (unsigned i = 0; i < 5; i++) {
        s_achCmd[off++] = (char)0xa0;
        ULONG cch = util_strlen(s_apsz[i]);
        util_memcpy(s_achCmd + off, s_apsz[i], cch + 1);
        off += cch + 1;
    }
    s_achCmd[off++] = '\0';
    RESULTCODES res;
    Report r;
    if (CHECK_EQ(start(EXEC_SYNC, s_achCmd, 0, g_pszPrinter, &res), NO_ERROR) && CHECK(readReport(&r))
        && CHECK_EQ(r.cArgs, 6)) {
        for (unsigned i = 0; i < 5; i++)
            CHECK_STR(r.aszArgs[i + 1], s_apsz[i]);
    }
}

/* The environment block is the program's environment, with the system's
   directory added so that a launcher it runs joins this system. */
static void testEnvironment(void)
{
    static char s_achCmd[300];
    makeRaw(s_achCmd, "p", "", 0);
    static const char s_achEnv[] = "HOSTPRINT_PROBE=v=1 \x7f\0OTHER=x\0";
    RESULTCODES res;
    Report r;
    if (CHECK_EQ(start(EXEC_SYNC, s_achCmd, s_achEnv, g_pszPrinter, &res), NO_ERROR) && CHECK(readReport(&r))) {
        CHECK_STR(r.szProbe, "v=1 \x7f");
        CHECK(r.fSystem);
    }
    if (CHECK_EQ(start(EXEC_SYNC, s_achCmd, "\0", g_pszPrinter, &res), NO_ERROR) && CHECK(readReport(&r)))
        CHECK_STR(r.szProbe, "<unset>");
}

/* Ends: the exit code, a fault, a terminating signal. */
static void testEnds(void)
{
    static const struct {
        const char *pszEnv;
        ULONG       cbEnv;
        ULONG       ulTerm, ulResult;
    } s_aCases[] = {
        {"HOSTPRINT_EXIT=0\0", 18, TC_EXIT, 0},
        {"HOSTPRINT_EXIT=3\0", 18, TC_EXIT, 3},
        {"HOSTPRINT_EXIT=255\0", 20, TC_EXIT, 255},
        {"HOSTPRINT_SIGNAL=11\0", 21, TC_TRAP, 11},        /* the signal, as this runtime numbers it */
        {"HOSTPRINT_SIGNAL=15\0", 21, TC_KILLPROCESS, 15},
    };
    static char s_achCmd[300];
    makeRaw(s_achCmd, "p", "", 0);
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        RESULTCODES res = {99, 99};
        Report r;
        if (!CHECK_EQ(start(EXEC_ASYNCRESULT, s_achCmd, s_aCases[i].pszEnv, g_pszPrinter, &res), NO_ERROR))
            continue;
        PID pidChild = res.codeTerminate, pid = 0;
        CHECK(readReport(&r));
        CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, pidChild), NO_ERROR);
        CHECK_EQ(pid, pidChild);
        CHECK_EQ(res.codeTerminate, s_aCases[i].ulTerm);
        CHECK_EQ(res.codeResult, s_aCases[i].ulResult);
    }
}

/* Writes a file of the given text; 1 when it worked. */
static int writeFile(const char *pszName, const char *pszText)
{
    HFILE hf;
    ULONG ulAction, cb;
    if (DosOpen(pszName, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT, 0) != NO_ERROR)
        return 0;
    DosWrite(hf, (PVOID)pszText, util_strlen(pszText), &cb);
    DosClose(hf);
    return 1;
}

/* A file that is neither an executable of the toolchain nor a host program
   is no program: a script's first line is never taken as its interpreter. */
static void testKinds(void)
{
    char szScript[64], szText[64];
    char *psz = szScript;
    util_memcpy(psz, "/tmp/os2_proc_host_", 19);
    psz = test_num_text(psz + 19, test_host_pid());
    util_memcpy(psz, ".sh", 4);
    util_memcpy(szText, szScript, sizeof(szScript));
    szText[util_strlen(szText) - 2] = 't';
    szText[util_strlen(szText) - 1] = '\0';
    const struct {
        const char *pszName;
        const char *pszText;
        APIRET      rc;
    } s_aCases[] = {
        {szScript, "#!/bin/sh\nexit 0\n", ERROR_BAD_EXE_FORMAT},
        {szText, "just some text\n", ERROR_BAD_EXE_FORMAT},
        {"/tmp", 0, ERROR_ACCESS_DENIED},
        {"/tmp/os2_proc_host_none/x", 0, ERROR_PATH_NOT_FOUND},
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        if (s_aCases[i].pszText && !CHECK(writeFile(s_aCases[i].pszName, s_aCases[i].pszText)))
            continue;
        RESULTCODES res;
        CHECK_EQ(start(EXEC_SYNC, 0, 0, s_aCases[i].pszName, &res), s_aCases[i].rc);
        if (s_aCases[i].pszText)
            DosDelete(s_aCases[i].pszName);
    }
}

/* The working directory is the current directory of the current drive;
   handles are inherited unless they have the no-inherit flag. */
static void testDirectoryAndHandles(void)
{
    HFILE hfInherit, hfPrivate;
    ULONG ulAction;
    CHECK_EQ(DosOpen("NUL", &hfInherit, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                     OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, 0), NO_ERROR);
    CHECK_EQ(DosOpen("NUL", &hfPrivate, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                     OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT, 0), NO_ERROR);
    char szOld[260];
    ULONG cb = sizeof(szOld);
    CHECK_EQ(DosQueryCurrentDir(0, (PBYTE)szOld, &cb), NO_ERROR);
    CHECK_EQ(DosSetCurrentDir("\\tmp"), NO_ERROR);
    static char s_achCmd[300];
    makeRaw(s_achCmd, "p", "", 0);
    RESULTCODES res;
    Report r;
    if (CHECK_EQ(start(EXEC_SYNC, s_achCmd, 0, g_pszPrinter, &res), NO_ERROR) && CHECK(readReport(&r))) {
        CHECK_STR(r.szCwd, "/tmp");
        CHECK(hfInherit < 32 && (r.fOpen >> hfInherit & 1));
        CHECK(hfPrivate < 32 && !(r.fOpen >> hfPrivate & 1));
        CHECK(r.fOpen >> PIPE_HANDLE & 1);
    }
    char szBack[264] = "\\";
    util_memcpy(szBack + 1, szOld, util_strlen(szOld) + 1);
    CHECK_EQ(DosSetCurrentDir(szBack), NO_ERROR);
    DosClose(hfInherit);
    DosClose(hfPrivate);
}

/* A bare name: the current directory, then the PATH of the environment
   passed, then the system's program directories. */
static void testBareName(void)
{
    char szDir[260], szEnv[300], szOld[260];
    ULONG cch = util_strlen(g_pszPrinter);
    while (cch && g_pszPrinter[cch - 1] != '/')
        cch--;
    if (!CHECK(cch > 1))
        return;
    ULONG cbOld = sizeof(szOld);
    CHECK_EQ(DosQueryCurrentDir(0, (PBYTE)szOld, &cbOld), NO_ERROR);
    CHECK_EQ(DosSetCurrentDir("\\tmp"), NO_ERROR);
    util_memcpy(szDir, g_pszPrinter, cch - 1);
    szDir[cch - 1] = '\0';
    const char *pszBase = g_pszPrinter + cch;
    static char s_achCmd[300];
    makeRaw(s_achCmd, pszBase, "", 0);
    RESULTCODES res;
    Report r;
    /* From a directory that does not hold it.  Host form (":" between entries) and OS/2 form (";"). */
    static const char *const s_apszPaths[] = {"PATH=/nonexistent:", "PATH=C:\\nonexistent;C:"};
    for (unsigned i = 0; i < 2; i++) {
        ULONG off = util_strlen(s_apszPaths[i]);
        util_memcpy(szEnv, s_apszPaths[i], off);
        util_memcpy(szEnv + off, szDir, util_strlen(szDir) + 1);
        off += util_strlen(szDir) + 1;
        szEnv[off] = '\0';
        if (CHECK_EQ(start(EXEC_SYNC, s_achCmd, szEnv, pszBase, &res), NO_ERROR) && CHECK(readReport(&r)))
            CHECK_STR(r.aszArgs[0], pszBase);
    }
    CHECK_EQ(start(EXEC_SYNC, s_achCmd, "PATH=/nonexistent\0", pszBase, &res), ERROR_FILE_NOT_FOUND);
    /* A name with a directory part is never searched. */
    CHECK_EQ(start(EXEC_SYNC, s_achCmd, szEnv, "sub/hostprint", &res), ERROR_PATH_NOT_FOUND);
    char szBack[264] = "\\";
    util_memcpy(szBack + 1, szOld, util_strlen(szOld) + 1);
    CHECK_EQ(DosSetCurrentDir(szBack), NO_ERROR);
    /* In the current directory, whatever the PATH says. */
    if (CHECK_EQ(start(EXEC_SYNC, s_achCmd, "PATH=/nonexistent\0", pszBase, &res), NO_ERROR))
        CHECK(readReport(&r));
}

/* Kill, verify and signal exceptions answer for it as for a process without
   handlers: it ends. */
static void testControl(void)
{
    static char s_achCmd[300];
    makeRaw(s_achCmd, "p", "", 0);
    static const char s_achEnv[] = "HOSTPRINT_SLEEP=20000\0";
    for (unsigned iHow = 0; iHow < 2; iHow++) {
        RESULTCODES res;
        Report r;
        if (!CHECK_EQ(start(EXEC_ASYNCRESULT, s_achCmd, s_achEnv, g_pszPrinter, &res), NO_ERROR))
            continue;
        PID pidChild = res.codeTerminate, pid;
        CHECK(readReport(&r));
        CHECK_EQ(DosVerifyPidTid(pidChild, 1), NO_ERROR);
        CHECK_EQ(DosVerifyPidTid(pidChild, 2), ERROR_INVALID_THREADID);
        if (iHow == 0)
            CHECK_EQ(DosKillProcess(DKP_PROCESS, pidChild), NO_ERROR);
        else
            CHECK_EQ(DosSendSignalException(pidChild, XCPT_SIGNAL_INTR), NO_ERROR);
        CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, pidChild), NO_ERROR);
        CHECK_EQ(res.codeTerminate, TC_KILLPROCESS);
        CHECK_EQ(DosVerifyPidTid(pidChild, 1), ERROR_INVALID_PROCID);
        CHECK_EQ(DosKillProcess(DKP_PROCESS, pidChild), ERROR_INVALID_PROCID);
    }
}

/* EXEC_BACKGROUND: detached, never reported to DosWaitChild. */
static void testBackground(void)
{
    static char s_achCmd[300];
    makeRaw(s_achCmd, "p", "", 0);
    RESULTCODES res;
    Report r;
    PID pid;
    if (!CHECK_EQ(start(EXEC_BACKGROUND, s_achCmd, "HOSTPRINT_PROBE=bg\0", g_pszPrinter, &res), NO_ERROR))
        return;
    CHECK(res.codeTerminate != 0);
    if (CHECK(readReport(&r)))
        CHECK_STR(r.szProbe, "bg");
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, 0), ERROR_WAIT_NO_CHILDREN);
}

int main(void)
{
    g_pszPrinter = util_arg(0);
    if (!CHECK(g_pszPrinter != 0))
        return test_done();
    testSplitting();
    testEnvironment();
    testEnds();
    testKinds();
    testDirectoryAndHandles();
    testBareName();
    testControl();
    testBackground();
    return test_done();
}
