/* The arguments of spawn: the standard quoting byte for byte against
   subprocess.list2cmdline (spawn_args_table.h), the round trip through a
   program of another runtime, the pre-split area of a program of this
   toolchain, P_QUOTEWILD, and the command interpreters' quoting. */
#include <os2.h>
#include <errno.h>
#include <process.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include "harness.h"
#include "proc_test.h"
#include "spawn_args_table.h"

static const char *g_pszPrinter;
static const char *g_pszCmdCopy;

/* The child's side: its raw argument string, or its argument vector. */
static int child(const char *pszMode, int fd, int argc, char **argv)
{
    if (!strcmp(pszMode, "line")) {
        PTIB ptib;
        PPIB ppib;
        DosGetInfoBlocks(&ptib, &ppib);
        const char *psz = ppib->pib_pchcmd;
        psz += strlen(psz) + 1;
        report_msg(fd, psz, (unsigned)strlen(psz));
        return 0;
    }
    unsigned c = (unsigned)argc;
    write_all(fd, &c, 4);
    for (int i = 0; i < argc; i++)
        report_msg(fd, argv[i], (unsigned)strlen(argv[i]));
    return 0;
}

/* argv: the program, then the case's arguments. */
static unsigned make_argv(char **papsz, const char *pszProgram, const char *const *papszArgs)
{
    unsigned c = 0;
    papsz[c++] = (char *)pszProgram;
    while (papszArgs[c - 1])
        papsz[c] = (char *)papszArgs[c - 1], c++;
    papsz[c] = 0;
    return c;
}

/* Runs a program with the report pipe; the pipe's read end, -1 on failure. */
static int run(int iMode, const char *pszProgram, char **papszArgv, const char *pszChildMode, int *ppid)
{
    int afd[2];
    if (pipe(afd) != 0)
        return -1;
    char szFd[32], szMode[48];
    strcpy(szFd, "SPAWN_TEST_FD=");
    ltoa(afd[1], szFd + strlen(szFd), 10);
    strcpy(szMode, "SPAWN_TEST_MODE=");
    strcat(szMode, pszChildMode);
    char szPrinterFd[32] = "HOSTPRINT_FD=";
    ltoa(afd[1], szPrinterFd + strlen(szPrinterFd), 10);
    char *apszEnv[] = {szFd, szMode, szPrinterFd, 0};
    *ppid = spawnve(iMode, pszProgram, papszArgv, apszEnv);
    close(afd[1]);
    if (*ppid < 0) {
        close(afd[0]);
        return -1;
    }
    return afd[0];
}

static void finish(int fd, int pid)
{
    int iStatus = -1;
    close(fd);
    CHECK_EQ(waitpid(pid, &iStatus, 0), pid);
    CHECK_EQ(iStatus, 0);
}

/* The command line a program of another runtime gets is list2cmdline's. */
static void testStandard(void)
{
    static char s_szLine[4096];
    for (unsigned i = 0; i < sizeof(g_aArgCases) / sizeof(g_aArgCases[0]); i++) {
        char *apszArgv[10];
        make_argv(apszArgv, "argv0", g_aArgCases[i].apszArgs);
        int pid, fd = run(P_NOWAIT | P_PLAINARGS, self_path(), apszArgv, "line", &pid);
        if (!CHECK(fd >= 0))
            continue;
        if (CHECK(read_msg(fd, s_szLine, sizeof(s_szLine)) >= 0))
            CHECK_STR(s_szLine, g_aArgCases[i].pszLine);
        finish(fd, pid);
    }
}

/* ... and such a program splits it back into the same arguments. */
static void testRoundTrip(void)
{
    host_report r;
    for (unsigned i = 0; i < sizeof(g_aArgCases) / sizeof(g_aArgCases[0]); i++) {
        char *apszArgv[10];
        unsigned cArgs = make_argv(apszArgv, "argv0", g_aArgCases[i].apszArgs);
        int pid, fd = run(P_NOWAIT, g_pszPrinter, apszArgv, "", &pid);
        if (!CHECK(fd >= 0))
            continue;
        if (CHECK(host_read(fd, &r)) && CHECK_EQ(r.cArgs, cArgs))
            for (unsigned j = 0; j < cArgs; j++)
                CHECK_STR(r.aszArgs[j], apszArgv[j]);
        finish(fd, pid);
    }
}

/* A program of this toolchain gets them already split, exactly. */
static void testPreSplit(void)
{
    static char s_sz[4096];
    for (unsigned i = 0; i < sizeof(g_aArgCases) / sizeof(g_aArgCases[0]); i++) {
        char *apszArgv[10];
        unsigned cArgs = make_argv(apszArgv, "argv0 with blank", g_aArgCases[i].apszArgs);
        int pid, fd = run(P_NOWAIT, self_path(), apszArgv, "argv", &pid);
        if (!CHECK(fd >= 0))
            continue;
        unsigned c = 0;
        if (CHECK(read_all(fd, &c, 4) == 0) && CHECK_EQ(c, cArgs))
            for (unsigned j = 0; j < cArgs; j++)
                if (CHECK(read_msg(fd, s_sz, sizeof(s_sz)) >= 0))
                    CHECK_STR(s_sz, apszArgv[j]);
        finish(fd, pid);
    }
}

/* P_QUOTEWILD quotes wildcards and a leading '@'; the command interpreters
   get quotes without escapes. */
static void testOtherQuoting(void)
{
    static const struct {
        int         iMode;
        int         fCmd;
        const char *apszArgs[6];
        const char *pszLine;
    } s_aCases[] = {
        {P_QUOTEWILD, 0, {"star*", "what?", "@file", "@", "plain"}, "\"star*\" \"what?\" \"@file\" @ plain"},
        {0, 1, {"a b", "q\"x", "", "tail\\", "t\tb"}, "\"a b\" \"q\"x\" \"\" tail\\ \"t\tb\""},
    };
    static char s_sz[1024];
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        char *apszArgv[8];
        make_argv(apszArgv, "argv0", s_aCases[i].apszArgs);
        const char *pszProgram = s_aCases[i].fCmd ? g_pszCmdCopy : self_path();
        int pid, fd = run(P_NOWAIT | P_PLAINARGS | s_aCases[i].iMode, pszProgram, apszArgv, "line", &pid);
        if (!CHECK(fd >= 0))
            continue;
        if (CHECK(read_msg(fd, s_sz, sizeof(s_sz)) >= 0))
            CHECK_STR(s_sz, s_aCases[i].pszLine);
        finish(fd, pid);
    }
}

int main(int argc, char **argv)
{
    const char *pszMode = getenv("SPAWN_TEST_MODE");
    if (pszMode && getenv("SPAWN_TEST_FD"))
        return child(pszMode, atoi(getenv("SPAWN_TEST_FD")), argc, argv);
    if (!CHECK(argc == 3))
        return test_done();
    g_pszPrinter = argv[1];
    g_pszCmdCopy = argv[2];
    testStandard();
    testRoundTrip();
    testPreSplit();
    testOtherQuoting();
    return test_done();
}
