/* The default log: group selection from LIBC_LOGGING, where LIBC_LOGGING_OUTPUT, LOGFILES and UNIXROOT put it, its name, depth and group filter. */
#include "harness.h"
#include "log_test.h"

#include <string.h>

static char g_achFile[65536];
static char g_sz[1024];
static char g_szName[300];
static const char *g_pszExe = "";

/* The default log's name, given the seconds around its opening. */
static int find_default(const char *pszDir, ULONG ulFrom, ULONG ulTo)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    for (ULONG ul = ulFrom; ul <= ulTo; ul++) {
        __libc_LogSNPrintf(0, g_szName, sizeof(g_szName), "%s%s%08lx-%04x-%s-libc.log", pszDir,
                           *pszDir ? "\\" : "", ul, (unsigned)ppib->pib_ulpid, g_pszExe);
        if (log_read_file(g_szName, g_achFile, sizeof(g_achFile)) >= 0)
            return 1;
    }
    return 0;
}

static ULONG now(void)
{
    ULONG ul = 0;
    DosQuerySysInfo(QSV_TIME_LOW, QSV_TIME_LOW, &ul, sizeof(ul));
    return ul;
}

static void write_entries(void)
{
    __libc_LogLeave(0, 0, 2, "f0", "unmatched");
    unsigned ts = __libc_LogEnter(0, 2, "f1", "");
    __libc_LogEnter(0, 2, "f2", "");
    __libc_LogMsg(ts, 0, 3, "f2", "stream is off");
    __libc_LogMsg(LOG_NO_TS, 0, 0xffff, "f2", "fork message");
    __libc_LogLeave(ts, 0, 2, "f2", "");
    __libc_LogLeave(ts, 0, 2, "f1", "");
    __libc_LogLeave(ts, 0, 2, "f0", "again");
}

static const char *const g_apszEntries[] = {
    "######## 01 fe 0002 Leav #### f0 (* ms): unmatched",
    "######## 01 01 0002 Entr #### f1: ",
    "######## 01 02 0002 Entr #### f2: ",
    "######## 01 02 ffff Mesg #### f2: fork message",
    "######## 01 02 0002 Leav #### f2 (* ms): ",
    "######## 01 01 0002 Leav #### f1 (* ms): ",
    "######## 01 fe 0002 Leav #### f0 (* ms): again",
};

static void check_entries(const char *pszText, int iFirst)
{
    for (unsigned i = 0; i < sizeof(g_apszEntries) / sizeof(g_apszEntries[0]); i++)
        if (!CHECK(log_line(pszText, iFirst + (int)i, g_sz, sizeof(g_sz)) && log_match(g_sz, g_apszEntries[i]))) {
            test_write(g_sz);
            test_write("\n");
        }
}

/* In a file: the header names the selected groups, then the entries. */
static void test_file(const char *pszDir)
{
    ULONG ulFrom = now();
    write_entries();
    ULONG ulTo = now();
    CHECK_EQ(__libc_LogIsOutputToConsole(0), 0);
    CHECK_STR(__libc_LogGetOrigin(0), "libc");
    if (!CHECK(find_default(pszDir, ulFrom, ulTo)))
        return;
    CHECK(log_find(g_achFile, "Opened log at ") == 0);
    CHECK(log_find(g_achFile, "Origin        : libc") > 0);
    /* the whole line: no other group is left on */
    int iGroups = log_find(g_achFile, "Enabled groups: ");
    CHECK(iGroups > 0 && log_line(g_achFile, iGroups, g_sz, sizeof(g_sz))
          && !strcmp(g_sz, "Enabled groups: PROCESS (1) HEAP (2) "));
    int i = log_find(g_achFile, "xxxxxxxx tt nn gggg");
    CHECK(i > 0);
    check_entries(g_achFile, i + 1);
}

/* On standard error (redirected to a file here): CR LF, no header, the console forms of thread and group. */
static void test_stderr(void)
{
    HFILE hSaved;
    CHECK_EQ(log_redirect(2, "logdefault-stderr.txt", &hSaved), 0);
    __libc_LogMsg(LOG_NO_TS, 0, 2, "fn", "to stderr\r\nalready");
    int fConsole = __libc_LogIsOutputToConsole(0);
    log_restore(2, hSaved);
    CHECK_EQ(fConsole, 1);
    CHECK(log_read_file("logdefault-stderr.txt", g_achFile, sizeof(g_achFile)) > 0);
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    char szExpect[100];
    __libc_LogSNPrintf(0, szExpect, sizeof(szExpect), "######## %04x:01 00 libc:0002 Mesg #### fn: to stderr\r",
                       (unsigned)ppib->pib_ulpid);
    CHECK(log_line(g_achFile, 0, g_sz, sizeof(g_sz)) && log_match(g_sz, szExpect));
    CHECK(log_line(g_achFile, 1, g_sz, sizeof(g_sz)) && log_match(g_sz, "already\r"));
    CHECK(log_line(g_achFile, 2, g_sz, sizeof(g_sz)) == 0);
}

int main(int argc, char **argv)
{
    const char *pszMode = argc > 1 ? argv[1] : "";
    if (argc > 2)
        g_pszExe = argv[2];                 /* the executable's base name */
    const char *pszArg = argc > 3 ? argv[3] : "";
    if (!strcmp(pszMode, "logfiles")) {
        /* LOGFILES=DIR: DIR\app, created when missing; also where a LIBC_LOGGING_OUTPUT of no known value puts it. */
        char szDir[300];
        __libc_LogSNPrintf(0, szDir, sizeof(szDir), "%s\\app", pszArg);
        CHECK_STR(__libc_LogGetDefaultLogDir(), szDir);
        test_file(szDir);
    } else if (!strcmp(pszMode, "unixroot")) {
        /* UNIXROOT=DIR: DIR\var\log\app, level by level. */
        char szDir[300];
        __libc_LogSNPrintf(0, szDir, sizeof(szDir), "%s\\var\\log\\app", pszArg);
        CHECK_STR(__libc_LogGetDefaultLogDir(), szDir);
        FILESTATUS3 fs;
        CHECK_EQ(DosQueryPathInfo(szDir, FIL_STANDARD, &fs, sizeof(fs)), 0);
        CHECK_EQ(fs.attrFile & FILE_DIRECTORY, FILE_DIRECTORY);
        test_file(szDir);
    } else if (!strcmp(pszMode, "fallback")) {
        /* A directory that cannot be made: the boot drive's root (not written to here). */
        CHECK_STR(__libc_LogGetDefaultLogDir(), "C:");
    } else if (!strcmp(pszMode, "curdir")) {
        test_file("");
    } else if (!strcmp(pszMode, "stderr")) {
        test_stderr();
    } else
        CHECK(!"unknown mode");
    return test_done();
}
