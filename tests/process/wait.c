/* Waiting for children: the status words of each kind of end, the options
   (WNOHANG, WNOWAIT, WUNTRACED, WCONTINUED), the id types and their errors,
   SIGCHLD ignored, children that end before their spawn returns, and the
   old-style __wait and __waitpid. */
#include <os2.h>
#include <errno.h>
#include <process.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include "harness.h"
#include "proc_test.h"

pid_t __waitpid(pid_t pid, int *piStatus, int fOptions);
pid_t __wait(int *piStatus);

static const char *g_pszPrinter;

static int child(int argc, char **argv)
{
    if (!strcmp(argv[1], "exit"))
        return atoi(argv[2]);
    if (!strcmp(argv[1], "sleep")) {
        /* The whole time, also when a stop or a signal cut a sleep short. */
        ULONG ulStart, ulNow;
        DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &ulStart, sizeof(ulStart));
        do {
            DosSleep(20);
            DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &ulNow, sizeof(ulNow));
        } while (ulNow - ulStart < (ULONG)atoi(argv[2]));
        return argc > 3 ? atoi(argv[3]) : 0;
    }
    if (!strcmp(argv[1], "dosexit"))
        DosExit(EXIT_PROCESS, (ULONG)atoi(argv[2]));     /* no exit(): OS/2 knows the code */
    if (!strcmp(argv[1], "raise")) {
        raise(atoi(argv[2]));
        return 98;
    }
    if (!strcmp(argv[1], "execraise")) {
        execl(self_path(), "wait-child", "raise", argv[2], (char *)0);
        return 97;
    }
    return 100;
}

static int spawn_self(const char *pszA, const char *pszB)
{
    return spawnl(P_NOWAIT, self_path(), "wait-child", pszA, pszB, (char *)0);
}

/* A host program that ends as the environment says. */
static int spawn_printer(const char *pszEnv)
{
    char *apszArgv[] = {"printer", 0};
    char *apszEnv[] = {(char *)pszEnv, "HOSTPRINT_FD=-1", 0};
    return spawnve(P_NOWAIT, g_pszPrinter, apszArgv, apszEnv);
}

/* Each kind of end gives its status word; the host's macros read them as ours do. */
static void testStatusWords(void)
{
    int pid, iStatus;
    static const struct {
        const char *pszA, *pszB;
        int         iStatus;
    } s_aCases[] = {
        {"exit", "0", 0},
        {"exit", "3", 0x300},
        {"exit", "255", 0xff00},
        {"exit", "300", 300 << 8},      /* the code as the child gave it */
        {"dosexit", "7", 0x700},        /* not 0: OS/2's own code wins over the derived record */
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        pid = spawn_self(s_aCases[i].pszA, s_aCases[i].pszB);
        iStatus = -1;
        if (CHECK(pid > 0) && CHECK_EQ(waitpid(pid, &iStatus, 0), pid))
            CHECK_EQ(iStatus, s_aCases[i].iStatus);
    }
    /* Killed by SIGTERM from this runtime: 15, not 9 (the exit record corrects OS/2). */
    pid = spawn_self("sleep", "20000");
    DosSleep(100);
    CHECK_EQ(kill(pid, SIGTERM), 0);
    if (CHECK_EQ(waitpid(pid, &iStatus, 0), pid)) {
        CHECK_EQ(iStatus, SIGTERM);
        CHECK(WIFSIGNALED(iStatus) && WTERMSIG(iStatus) == SIGTERM && !WIFEXITED(iStatus));
    }
    /* An OS/2 trap with no signal recorded: SIGSEGV with a core, 0x8B. */
    pid = spawn_printer("HOSTPRINT_SIGNAL=11");
    if (CHECK(pid > 0) && CHECK_EQ(waitpid(pid, &iStatus, 0), pid)) {
        CHECK_EQ(iStatus, 0x8b);
        CHECK(WIFSIGNALED(iStatus) && WCOREDUMP(iStatus) && WTERMSIG(iStatus) == SIGSEGV);
    }
}

static void testOptions(void)
{
    int iStatus = -1;
    siginfo_t si;
    int pid = spawn_self("sleep", "300");
    /* WNOHANG while it runs: 0, and waitid's record says nobody. */
    CHECK_EQ(waitpid(pid, &iStatus, WNOHANG), 0);
    memset(&si, 0x55, sizeof(si));
    CHECK_EQ(waitid(P_PID, (id_t)pid, &si, WEXITED | WNOHANG), 0);
    CHECK_EQ(si.si_pid, 0);
    /* WNOWAIT leaves the status for the next call. */
    CHECK_EQ(waitid(P_PID, (id_t)pid, &si, WEXITED | WNOWAIT), 0);
    CHECK_EQ(si.si_pid, pid);
    CHECK_EQ(si.si_signo, SIGCHLD);
    CHECK_EQ(si.si_code, CLD_EXITED);
    CHECK_EQ(si.si_status, 0);
    CHECK_EQ(wait4(pid, &iStatus, 0, 0), pid);
    CHECK_EQ(iStatus, 0);
    CHECK_EQ(waitpid(pid, &iStatus, WNOHANG), -1);
    CHECK_EQ(errno, ECHILD);

    /* Stopped: reported only when asked for, and WNOWAIT keeps it too. */
    pid = spawn_self("sleep", "1500");
    DosSleep(100);
    CHECK_EQ(kill(pid, SIGSTOP), 0);
    CHECK_EQ(waitid(P_PID, (id_t)pid, &si, WSTOPPED | WNOWAIT), 0);
    CHECK_EQ(si.si_code, CLD_STOPPED);
    CHECK_EQ(si.si_status, SIGSTOP);
    CHECK_EQ(waitpid(pid, &iStatus, WNOHANG), 0);
    CHECK_EQ(waitpid(pid, &iStatus, WUNTRACED), pid);
    CHECK_EQ(iStatus, (SIGSTOP << 8) | 0x7f);
    CHECK(WIFSTOPPED(iStatus) && WSTOPSIG(iStatus) == SIGSTOP && !WIFEXITED(iStatus) && !WIFSIGNALED(iStatus));
    CHECK_EQ(kill(pid, SIGCONT), 0);
    CHECK_EQ(waitpid(pid, &iStatus, 0), pid);
    CHECK_EQ(iStatus, 0);

    /* wait, wait3 and the groups: any child, the caller's group. */
    pid = spawn_self("exit", "4");
    CHECK_EQ(wait(&iStatus), pid);
    CHECK_EQ(iStatus, 0x400);
    pid = spawn_self("exit", "5");
    CHECK_EQ(waitpid(0, &iStatus, 0), pid);
    CHECK_EQ(iStatus, 0x500);
    pid = spawn_self("exit", "6");
    CHECK_EQ(waitpid(-getpgrp(), &iStatus, 0), pid);
    pid = spawn_self("exit", "8");
    CHECK_EQ(wait3(&iStatus, 0, 0), pid);
    CHECK_EQ(iStatus, 0x800);
}

static void testErrors(void)
{
    static const struct {
        pid_t pid;
        int   fOptions;
        int   iErr;
    } s_aCases[] = {
        {-1, 0, ECHILD},            /* no children at all */
        {1, 0, ECHILD},             /* not a child */
        {-1, 32, EINVAL},           /* an option that does not exist */
        {-2, 0, ECHILD},            /* a group without children of ours */
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        int iStatus = 77;
        errno = 0;
        CHECK_EQ(waitpid(s_aCases[i].pid, &iStatus, s_aCases[i].fOptions), -1);
        CHECK_EQ(errno, s_aCases[i].iErr);
        CHECK_EQ(iStatus, 77);
    }
    static const struct {
        int      enmIdType;
        id_t     id;
        int      fOptions;
        int      iErr;
    } s_aIds[] = {
        {P_ALL, 0, 0, EINVAL},                  /* none of the kinds */
        {P_ALL, 0, WEXITED | 32, EINVAL},
        {3, 0, WEXITED, EINVAL},                /* no such id type */
        {P_PID, 0, WEXITED, EINVAL},
        {P_PID, 0x7fffffff, WEXITED, EINVAL},
        {P_PGID, 0x7fffffff, WEXITED, EINVAL},
        {P_ALL, 0, WEXITED, ECHILD},
    };
    siginfo_t si;
    for (unsigned i = 0; i < sizeof(s_aIds) / sizeof(s_aIds[0]); i++) {
        errno = 0;
        CHECK_EQ(waitid((idtype_t)s_aIds[i].enmIdType, s_aIds[i].id, &si, s_aIds[i].fOptions), -1);
        CHECK_EQ(errno, s_aIds[i].iErr);
    }
}

/* Children that end at once are still reported (the wait thread may
   collect them before their spawn tells it of them). */
static void testQuickEnds(void)
{
    for (unsigned i = 0; i < 20; i++) {
        int pid = spawn_printer("HOSTPRINT_EXIT=9"), iStatus = -1;
        if (!CHECK(pid > 0))
            break;
        if (i & 1)
            DosSleep(5);
        CHECK_EQ(waitpid(pid, &iStatus, 0), pid);
        CHECK_EQ(iStatus, 0x900);
    }
    int iStatus;
    CHECK_EQ(waitpid(-1, &iStatus, WNOHANG), -1);
    CHECK_EQ(errno, ECHILD);
}

static volatile int g_cSigChld;

static void onChld(int iSignal)
{
    (void)iSignal;
    g_cSigChld++;
}

/* SIGCHLD raised for each end; ignored, the statuses are not kept. */
static void testSigChld(void)
{
    signal(SIGCHLD, onChld);
    g_cSigChld = 0;
    int pid = spawn_self("exit", "1"), iStatus;
    CHECK_EQ(waitpid(pid, &iStatus, 0), pid);
    for (unsigned i = 0; i < 3000 && !g_cSigChld; i++)
        DosSleep(10);
    CHECK_EQ(g_cSigChld, 1);

    signal(SIGCHLD, SIG_IGN);
    pid = spawn_self("exit", "2");
    CHECK(pid > 0);
    errno = 0;
    CHECK_EQ(waitpid(pid, &iStatus, 0), -1);
    CHECK_EQ(errno, ECHILD);
    signal(SIGCHLD, SIG_DFL);
}

/* A process that never spawned through the runtime asks OS/2 itself. */
static int oldStyleChild(void)
{
    static const struct {
        const char *pszEnv;
        int         iStatus;
    } s_aCases[] = {
        {"HOSTPRINT_EXIT=3", 0x300},
        {"HOSTPRINT_SIGNAL=15", SIGTERM},       /* killed: never an exit */
        {"HOSTPRINT_SIGNAL=11", SIGSEGV},       /* trapped */
    };
    char achCmd[300], szFail[40];
    unsigned cch = (unsigned)strlen(g_pszPrinter) + 1;
    memcpy(achCmd, g_pszPrinter, cch);
    achCmd[cch] = achCmd[cch + 1] = '\0';
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        char achEnv[64];
        unsigned cchEnv = (unsigned)strlen(s_aCases[i].pszEnv) + 1;
        memcpy(achEnv, s_aCases[i].pszEnv, cchEnv);
        memcpy(achEnv + cchEnv, "HOSTPRINT_FD=-1\0", 17);
        RESULTCODES res;
        CHECK_EQ(DosExecPgm(szFail, sizeof(szFail), EXEC_ASYNCRESULT, achCmd, achEnv, &res, g_pszPrinter), NO_ERROR);
        int iStatus = -1;
        if (i == 1) {
            CHECK_EQ(__wait(&iStatus), (pid_t)res.codeTerminate);
        } else {
            CHECK_EQ(__waitpid((pid_t)res.codeTerminate, &iStatus, 0), (pid_t)res.codeTerminate);
        }
        CHECK_EQ(iStatus, s_aCases[i].iStatus);
    }
    /* An exec whose child was killed ends with exit code 127 (and the
       child's signal as its reason, which only the exit record tells). */
    char achSelf[400];
    const char *pszSelf = self_path();
    cch = (unsigned)strlen(pszSelf) + 1;
    memcpy(achSelf, pszSelf, cch);
    static const char s_achArgs[] = "\x7fZarvo\x7f\0\xa0" "execraise\0\xa0" "15\0";
    memcpy(achSelf + cch, s_achArgs, sizeof(s_achArgs));
    RESULTCODES res;
    CHECK_EQ(DosExecPgm(szFail, sizeof(szFail), EXEC_SYNC, achSelf, 0, &res, pszSelf), NO_ERROR);
    CHECK_EQ(res.codeTerminate, TC_EXIT);
    CHECK_EQ(res.codeResult, 127);
    CHECK_EQ(__waitpid(-1, 0, WNOHANG), -1);
    CHECK_EQ(errno, ECHILD);
    return test_done();
}

int main(int argc, char **argv)
{
    if (argc > 3 && !strcmp(argv[1], "oldstyle")) {
        g_pszPrinter = argv[3];
        return oldStyleChild();
    }
    if (argc > 2 && strcmp(argv[1], "--printer"))
        return child(argc, argv);
    if (!CHECK(argc == 3))
        return test_done();
    g_pszPrinter = argv[2];
    testErrors();
    testStatusWords();
    testOptions();
    testQuickEnds();
    testSigChld();
    int iStatus = -1;
    int pid = spawnl(P_NOWAIT, self_path(), "wait-child", "oldstyle", "x", g_pszPrinter, (char *)0);
    CHECK_EQ(waitpid(pid, &iStatus, 0), pid);
    CHECK_EQ(iStatus, 0);
    return test_done();
}
