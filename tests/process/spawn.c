/* Spawn and exec: the modes and their results, the errors, exec ending the
   caller as its child ends, "#!" scripts against the host kernel's own
   handling, batch files under COMSPEC, system(), what a child inherits
   (descriptors, the current directory, the mask, ignored signals, the
   confinement to a root), and signals to a program of another runtime. */
#include <os2.h>
#include <errno.h>
#include <fcntl.h>
#include <process.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "harness.h"
#include "proc_test.h"

/* The interpreter fallbacks' switches of the runtime. */
extern int __libc_Back_gfProcessHandleHashBangScripts;

static const char *g_pszPrinter;
static char g_szTag[32];            /* unique to this run: names of its files */

/* ---- The child's side ---------------------------------------------------- */

static volatile int g_fOldHandler;

static void oldHandler(int iSignal)
{
    (void)iSignal;
    _exit(99);
}

static void reportNum(int fd, long l)
{
    char sz[24];
    ltoa(l, sz, 10);
    report_msg(fd, sz, (unsigned)strlen(sz));
}

static int child(int argc, char **argv)
{
    const char *pszMode = argv[1];
    if (!strcmp(pszMode, "exit"))
        return atoi(argv[2]);
    if (!strcmp(pszMode, "raise")) {
        raise(atoi(argv[2]));
        return 98;
    }
    if (!strcmp(pszMode, "sleep")) {
        for (int i = 0; i < atoi(argv[2]) / 20; i++)
            DosSleep(20);
        return 0;
    }
    if (!strcmp(pszMode, "exec")) {
        /* The handler of the program being replaced must never run again. */
        if (argc > 5)
            signal(SIGTERM, oldHandler);
        execl(self_path(), "spawn-child", argv[2], argv[3], (char *)0);
        return 97;
    }
    if (!strcmp(pszMode, "inherited")) {
        int fd = atoi(argv[2]), fdPrivate = atoi(argv[3]);
        char szCwd[260];
        reportNum(fd, (long)umask(0));
        reportNum(fd, signal(SIGUSR1, SIG_DFL) == SIG_IGN);
        reportNum(fd, signal(SIGUSR2, SIG_DFL) == SIG_IGN);
        reportNum(fd, fcntl(fdPrivate, F_GETFD) == -1 && errno == EBADF);
        report_msg(fd, getcwd(szCwd, sizeof(szCwd)) ? szCwd : "?", (unsigned)strlen(szCwd));
        return 0;
    }
    if (!strcmp(pszMode, "confined")) {
        /* Confined to its parent's root: "/" is that directory. */
        struct stat st;
        return stat(argv[2], &st) == 0 ? 0 : 1;
    }
    if (!strcmp(pszMode, "chroot")) {
        if (chroot(argv[2]) != 0)
            return 2;
        return spawnl(P_WAIT, self_path(), "spawn-child", "confined", argv[3], (char *)0);
    }
    if (!strcmp(pszMode, "noshell")) {
        if (system(0) != 0)
            return 1;
        errno = 0;
        return system("true") == -1 && errno == ENOENT ? 0 : 2;
    }
    return 100;
}

/* ---- Helpers --------------------------------------------------------------- */

static int waitStatus(int pid)
{
    int iStatus = -1;
    if (pid <= 0 || waitpid(pid, &iStatus, 0) != pid)
        return -1;
    return iStatus;
}

/* A file made through the host's shell (so that the host sees its mode). */
static int hostFile(const char *pszPath, const char *pszText, int fExec)
{
    char szCmd[700];
    strcpy(szCmd, "printf '%b' '");
    strcat(szCmd, pszText);
    strcat(szCmd, "' > ");
    strcat(szCmd, pszPath);
    if (fExec) {
        strcat(szCmd, " && chmod 755 ");
        strcat(szCmd, pszPath);
    }
    return system(szCmd) == 0;
}

/* Runs argv (a program of another runtime at its end) with the report pipe
   in HOSTPRINT_FD and reads the printer's report. */
static int runPrinter(const char *pszProgram, char **papszArgv, char **papszExtraEnv, host_report *pr, int *piStatus)
{
    int afd[2];
    if (pipe(afd) != 0)
        return 0;
    char szFd[32] = "HOSTPRINT_FD=";
    ltoa(afd[1], szFd + strlen(szFd), 10);
    char *apszEnv[8];
    unsigned c = 0;
    apszEnv[c++] = szFd;
    while (papszExtraEnv && *papszExtraEnv && c < 7)
        apszEnv[c++] = *papszExtraEnv++;
    apszEnv[c] = 0;
    int pid = spawnve(P_NOWAIT, pszProgram, papszArgv, apszEnv);
    close(afd[1]);
    int fOk = pid > 0 && host_read(afd[0], pr);
    close(afd[0]);
    *piStatus = waitStatus(pid);
    return fOk;
}

/* ---- Tests ------------------------------------------------------------------ */

static void testModes(void)
{
    int pid = spawnl(P_NOWAIT, self_path(), "spawn-child", "exit", "3", (char *)0);
    CHECK(pid > 0);
    CHECK_EQ(waitStatus(pid), 0x300);
    CHECK_EQ(spawnl(P_WAIT, self_path(), "spawn-child", "exit", "3", (char *)0), 3);
    /* A child ended by a signal is never reported as a success. */
    CHECK_EQ(spawnl(P_WAIT, self_path(), "spawn-child", "raise", "15", (char *)0), 128 + SIGTERM);
    char *apszArgv[] = {"spawn-child", "exit", "4", 0};
    CHECK_EQ(spawnv(P_WAIT, self_path(), apszArgv), 4);
    CHECK_EQ(spawnvp(P_WAIT, self_path(), apszArgv), 4);
    char *apszEnv[] = {"A=1", 0};
    CHECK_EQ(spawnle(P_WAIT, self_path(), "spawn-child", "exit", "6", (char *)0, apszEnv), 6);
    /* The name without its ".exe". */
    char szNoExt[260];
    strcpy(szNoExt, self_path());
    szNoExt[strlen(szNoExt) - 4] = '\0';
    CHECK_EQ(spawnl(P_WAIT, szNoExt, "spawn-child", "exit", "7", (char *)0), 7);
}

static void testErrors(void)
{
    char szLong[300];
    memset(szLong, 'x', 256);
    szLong[256] = '\0';
    char szText[64];
    strcpy(szText, "/tmp/");
    strcat(szText, g_szTag);
    strcat(szText, ".txt");
    CHECK(hostFile(szText, "no program here", 1));
    const struct {
        int         iMode;
        const char *pszPath;
        int         iErr;
    } s_aCases[] = {
        {3, 0, EINVAL},
        {P_WAIT, szLong, ENAMETOOLONG},
        {P_WAIT, "/tmp/no-such-program-of-spawn-tests.exe", ENOENT},
        {P_WAIT, "/no/such/dir/prog", ENOENT},
        {P_NOWAIT, szText, ENOEXEC},
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        char *apszArgv[] = {"x", 0};
        errno = 0;
        CHECK_EQ(spawnv(s_aCases[i].iMode, s_aCases[i].pszPath ? s_aCases[i].pszPath : self_path(), apszArgv), -1);
        CHECK_EQ(errno, s_aCases[i].iErr);
    }
    errno = 0;
    CHECK_EQ(spawnlp(P_WAIT, "no-such-program-of-spawn-tests", "x", (char *)0), -1);
    CHECK_EQ(errno, ENOENT);
    unlink(szText);
}

/* exec: the caller ends as its child does, and keeps its pid. */
static void testExec(void)
{
    static const struct {
        const char *pszA, *pszB;
        int         iStatus;
    } s_aCases[] = {
        {"exit", "5", 0x500},
        {"raise", "15", SIGTERM},       /* exit code 127, the child's signal as reason */
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        int pid = spawnl(P_NOWAIT, self_path(), "spawn-child", "exec", s_aCases[i].pszA, s_aCases[i].pszB, (char *)0);
        CHECK_EQ(waitStatus(pid), s_aCases[i].iStatus);
    }
    /* A signal for the process that ran exec reaches the new program; the
       replaced program's handler never runs. */
    int pid = spawnl(P_NOWAIT, self_path(), "spawn-child", "exec", "sleep", "20000", "handler", (char *)0);
    DosSleep(300);
    CHECK_EQ(kill(pid, SIGTERM), 0);
    CHECK_EQ(waitStatus(pid), SIGTERM);
}

/* A "#!" script runs as the host's kernel runs it: the interpreter, its one
   argument, the script by the name given, then the arguments. */
static void testScripts(void)
{
    char szScript[64], szLine[400];
    strcpy(szScript, "/tmp/");
    strcat(szScript, g_szTag);
    strcat(szScript, ".sh");
    strcpy(szLine, "#!");
    strcat(szLine, g_pszPrinter);
    strcat(szLine, " one arg\\n");
    if (!CHECK(hostFile(szScript, szLine, 1)))
        return;
    host_report rOurs, rKernel;
    int iStatus;
    char *apszOurs[] = {szScript, "a b", "", "c\"d", 0};
    char *apszKernel[] = {"sh", "-c", "exec \"$0\" \"$@\"", szScript, "a b", "", "c\"d", 0};
    if (CHECK(runPrinter(szScript, apszOurs, 0, &rOurs, &iStatus)) && CHECK(runPrinter("/bin/sh", apszKernel, 0, &rKernel, &iStatus))
        && CHECK_EQ(rOurs.cArgs, rKernel.cArgs)) {
        CHECK_EQ(rOurs.cArgs, 6);
        for (unsigned i = 0; i < rOurs.cArgs; i++)
            CHECK_STR(rOurs.aszArgs[i], rKernel.aszArgs[i]);
    }
    /* Without the fallback, a script is no program. */
    __libc_Back_gfProcessHandleHashBangScripts = 0;
    errno = 0;
    CHECK_EQ(spawnv(P_WAIT, szScript, apszOurs), -1);
    CHECK_EQ(errno, ENOEXEC);
    __libc_Back_gfProcessHandleHashBangScripts = 1;
    unlink(szScript);
}

/* A batch file runs under COMSPEC with /C; what the command interpreter
   would take as commands is quoted, and "%" and quotes are refused. */
static void testBatch(void)
{
    char szBatch[64], szComspec[300];
    strcpy(szBatch, "/tmp/");
    strcat(szBatch, g_szTag);
    strcat(szBatch, ".cmd");
    if (!CHECK(hostFile(szBatch, "@echo off\\n", 0)))
        return;
    /* The caller's COMSPEC names the interpreter. */
    strcpy(szComspec, "COMSPEC=");
    strcat(szComspec, g_pszPrinter);
    putenv(szComspec);
    char *apszEnv[] = {"OTHER=1", 0};
    host_report r;
    int iStatus;
    char *apszArgv[] = {szBatch, "plain", "a b", "x&y", "p|q", "", 0};
    if (CHECK(runPrinter(szBatch, apszArgv, apszEnv, &r, &iStatus)) && CHECK_EQ(r.cArgs, 8)) {
        CHECK_STR(r.aszArgs[0], g_pszPrinter);
        CHECK_STR(r.aszArgs[1], "/C");
        CHECK(r.aszArgs[2][1] == ':' && strchr(r.aszArgs[2], '\\') && !strchr(r.aszArgs[2], '/'));
        CHECK_STR(r.aszArgs[3], "plain");
        CHECK_STR(r.aszArgs[4], "a b");
        CHECK_STR(r.aszArgs[5], "x&y");
        CHECK_STR(r.aszArgs[6], "p|q");
        CHECK_STR(r.aszArgs[7], "");
    }
    static const char *const s_apszRefused[] = {"%PATH%", "say \"hi\"", "two\nlines"};
    for (unsigned i = 0; i < 3; i++) {
        char *apsz[] = {szBatch, (char *)s_apszRefused[i], 0};
        errno = 0;
        CHECK_EQ(spawnve(P_WAIT, szBatch, apsz, apszEnv), -1);
        CHECK_EQ(errno, EINVAL);
    }
    unsetenv("COMSPEC");
    unlink(szBatch);
}

static void testSystem(void)
{
    CHECK_EQ(system(0), 1);
    CHECK_EQ(system("exit 3"), 3);
    CHECK_EQ(system("kill -TERM $$"), 128 + SIGTERM);
    /* A program of this toolchain from the shell, through the launcher in this system. */
    char szCmd[400];
    strcpy(szCmd, "test -n \"$ZARVO_SYSTEM\" && exit 7");
    CHECK_EQ(system(szCmd), 7);
    /* No shell anywhere: system(NULL) is 0, a command fails with ENOENT. */
    char *apszEnv[] = {"UNIXROOT=", 0};
    CHECK_EQ(spawnle(P_WAIT, self_path(), "spawn-child", "noshell", "x", (char *)0, apszEnv), 0);
}

/* Descriptors, the current directory, the mask and ignored signals reach
   the child; a close-on-exec descriptor does not. */
static void testInherited(void)
{
    int afd[2];
    if (!CHECK(pipe(afd) == 0))
        return;
    int fdPrivate = open("/dev/null", O_RDONLY | O_CLOEXEC);
    char szFd[16], szPrivate[16], szOld[260];
    ltoa(afd[1], szFd, 10);
    ltoa(fdPrivate, szPrivate, 10);
    getcwd(szOld, sizeof(szOld));
    CHECK_EQ(chdir("/tmp"), 0);
    mode_t fOld = umask(027);
    signal(SIGUSR1, SIG_IGN);
    int pid = spawnl(P_NOWAIT, self_path(), "spawn-child", "inherited", szFd, szPrivate, (char *)0);
    umask(fOld);
    signal(SIGUSR1, SIG_DFL);
    chdir(szOld);
    close(afd[1]);
    char sz[260];
    static const char *const s_apszExpected[] = {"23", "1", "0", "1"};    /* 027, SIGUSR1 ignored, SIGUSR2 not, closed */
    for (unsigned i = 0; i < 4; i++)
        if (CHECK(read_msg(afd[0], sz, sizeof(sz)) >= 0))
            CHECK_STR(sz, s_apszExpected[i]);
    if (CHECK(read_msg(afd[0], sz, sizeof(sz)) >= 0))
        CHECK(!strcmp(sz, "C:/tmp") || !strcmp(sz, "/tmp"));
    CHECK_EQ(waitStatus(pid), 0);
    close(afd[0]);
    close(fdPrivate);

    /* A process confined to a root confines its children too. */
    char szDir[64], szFile[96], szInRoot[64];
    strcpy(szDir, "/tmp/");
    strcat(szDir, g_szTag);
    strcat(szDir, "-root");
    strcpy(szInRoot, "/inside-");
    strcat(szInRoot, g_szTag);
    strcpy(szFile, szDir);
    strcat(szFile, szInRoot);
    CHECK_EQ(mkdir(szDir, 0755), 0);
    int fd = open(szFile, O_WRONLY | O_CREAT, 0644);
    CHECK(fd >= 0);
    close(fd);
    CHECK_EQ(spawnl(P_WAIT, self_path(), "spawn-child", "chroot", szDir, szInRoot, (char *)0), 0);
    unlink(szFile);
    rmdir(szDir);
}

/* A program of another runtime: signal 0 and SIGKILL work for the
   superuser only. */
static void testForeign(void)
{
    char *apszArgv[] = {"printer", 0};
    char *apszEnv[] = {"HOSTPRINT_FD=-1", "HOSTPRINT_SLEEP=20000", 0};
    int pid = spawnve(P_NOWAIT, g_pszPrinter, apszArgv, apszEnv);
    if (!CHECK(pid > 0))
        return;
    CHECK_EQ(kill(pid, 0), 0);
    CHECK_EQ(seteuid(100), 0);
    errno = 0;
    CHECK_EQ(kill(pid, 0), -1);
    CHECK_EQ(errno, EPERM);
    CHECK_EQ(seteuid(0), 0);
    CHECK_EQ(kill(pid, SIGKILL), 0);
    int iStatus = waitStatus(pid);
    CHECK(WIFSIGNALED(iStatus) && WTERMSIG(iStatus) == SIGKILL);
    errno = 0;
    CHECK_EQ(kill(pid, 0), -1);
    CHECK_EQ(errno, ESRCH);
}

int main(int argc, char **argv)
{
    if (argc > 2 && strcmp(argv[1], "--printer"))
        return child(argc, argv);
    if (!CHECK(argc == 3))
        return test_done();
    g_pszPrinter = argv[2];
    strcpy(g_szTag, "process_spawn_");
    ultoa(test_host_pid(), g_szTag + strlen(g_szTag), 10);
    testModes();
    testErrors();
    testExec();
    testScripts();
    testBatch();
    testSystem();
    testInherited();
    testForeign();
    return test_done();
}
