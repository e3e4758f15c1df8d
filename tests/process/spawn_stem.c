/* Starting the same program again and again, where the layer has a child
   started ahead for the next start: each child must still get what the
   parent has at the moment of its own start (descriptors, directory,
   umask, environment, identities, priority, the program file as it is
   now), its end must come back as usual, and the child started ahead
   must hold nothing of the parent's and end with it.  The child started
   ahead is found as the host child of the layer's thread that makes them. */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "harness.h"
#include "proc_test.h"

/* Patched to "B" in a copy of this program by the replacement test. */
static volatile const char g_szVariant[] = "stem-variant:A";

static char g_szDir[260];

/* ---- the child's side -------------------------------------------------- */

/* The host nice value of this process (field 19 of its host stat). */
static int hostNice(void)
{
    char sz[1024];
    long l;
    ULONG cb = test_host_stat("/proc/self/stat", sz, sizeof(sz));
    return test_host_field(sz, cb, 19, &l) ? (int)l : -100;
}

/* How often the clock's task of host process pid ("self" for this one), a
   child of its first thread that shares its memory, was switched to; -1
   when it has none. */
static long clockSwitches(const char *pszPid)
{
    char szPath[64], szLine[128];
    unsigned long pid = strcmp(pszPid, "self") ? strtoul(pszPid, NULL, 10) : test_host_pid();
    unsigned long pidClock = test_host_clock_task(pid);
    long c = -1;
    snprintf(szPath, sizeof(szPath), "/proc/%lu/status", pidClock);
    FILE *pf = pidClock ? fopen(szPath, "r") : NULL;
    while (pf && fgets(szLine, sizeof(szLine), pf))
        if (strstr(szLine, "ctxt_switches:"))
            c = (c < 0 ? 0 : c) + atol(strchr(szLine, ':') + 1);
    if (pf)
        fclose(pf);
    return c;
}

static int child(int argc, char **argv)
{
    const char *pszWhat = argv[1];
    if (!strcmp(pszWhat, "exit"))
        return atoi(argv[2]);
    if (!strcmp(pszWhat, "term")) {
        raise(SIGTERM);
        return 99;
    }
    if (!strcmp(pszWhat, "variant"))
        return g_szVariant[13];
    if (!strcmp(pszWhat, "fds") && argc == 4) {
        /* argv[2] open on the file holding "new", argv[3] closed. */
        char ab[8] = "";
        int fdNew = atoi(argv[2]), fdOld = atoi(argv[3]);
        int rc = 0;
        if (pread(fdNew, ab, 3, 0) != 3 || memcmp(ab, "new", 3))
            rc |= 1;
        if (fcntl(fdOld, F_GETFD) != -1 || errno != EBADF)
            rc |= 2;
        return rc;
    }
    if (!strcmp(pszWhat, "cwd") && argc == 3) {
        char sz[260];
        return getcwd(sz, sizeof(sz)) && !strcmp(sz, argv[2]) ? 0 : 1;
    }
    if (!strcmp(pszWhat, "umask") && argc == 3)
        return umask(0) == (mode_t)strtol(argv[2], NULL, 8) ? 0 : 1;
    if (!strcmp(pszWhat, "env") && argc == 4) {
        const char *psz = getenv(argv[2]);
        return psz && !strcmp(psz, argv[3]) ? 0 : 1;
    }
    if (!strcmp(pszWhat, "ids") && argc == 3) {
        unsigned u = (unsigned)atoi(argv[2]);
        return getuid() == u && geteuid() == u && getgid() == u && getegid() == u ? 0 : 1;
    }
    if (!strcmp(pszWhat, "nice") && argc == 3)
        return hostNice() == atoi(argv[2]) ? 0 : 1;
    if (!strcmp(pszWhat, "hostpid") && argc == 3) {
        /* Writes its host pid to argv[2]. */
        unsigned long pid = test_host_pid();
        FILE *pf = pid ? fopen(argv[2], "w") : NULL;
        return pf && fprintf(pf, "%lu\n", pid) > 0 && fclose(pf) == 0 ? 0 : 1;
    }
    if (!strcmp(pszWhat, "ticks")) {
        /* The clock runs: its thread goes on switching (given 5 s). */
        long c0 = clockSwitches("self");
        for (int i = 0; c0 >= 0 && i < 500; i++) {
            usleep(10000);
            if (clockSwitches("self") > c0 + 2)
                return 0;
        }
        return 1;
    }
    return 98;
}

/* ---- the parent's side ------------------------------------------------- */

/* Starts pszProg with the arguments and waits for it: its wait status, or
   -1 when it did not start. */
static int runArgs(const char *pszProg, const char *psz1, const char *psz2, const char *psz3)
{
    char *apsz[] = {(char *)pszProg, (char *)psz1, (char *)psz2, (char *)psz3, NULL};
    pid_t pid;
    if (posix_spawn(&pid, pszProg, NULL, NULL, apsz, environ) != 0)
        return -1;
    int iStatus = -1;
    if (waitpid(pid, &iStatus, 0) != pid)
        return -1;
    return iStatus;
}

/* The child's exit code (-1 when it did not exit). */
static int runExit(const char *pszProg, const char *psz1, const char *psz2, const char *psz3)
{
    int iStatus = runArgs(pszProg, psz1, psz2, psz3);
    return iStatus != -1 && WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}

/* Is the host process pid gone (or dead, not yet reaped by whoever took it)? */
static int hostGone(int pid)
{
    char szPath[64], sz[512] = "";
    snprintf(szPath, sizeof(szPath), "/proc/%d/stat", pid);
    FILE *pf = fopen(szPath, "r");
    if (!pf)
        return 1;
    size_t cb = fread(sz, 1, sizeof(sz) - 1, pf);
    fclose(pf);
    sz[cb] = '\0';
    const char *psz = strrchr(sz, ')');
    return psz && (psz[2] == 'Z' || psz[2] == 'X');
}

/* A child started ahead waits before the layer has set up any signal
   handling (the host thread library may catch its own two, 32 and 33);
   a child that was taken (and may still be ending) has. */
static int waitsAhead(int pid)
{
    char szPath[64], sz[256];
    snprintf(szPath, sizeof(szPath), "/proc/%d/status", pid);
    FILE *pf = fopen(szPath, "r");
    if (!pf)
        return 0;
    int fWaits = 0;
    while (fgets(sz, sizeof(sz), pf))
        if (!strncmp(sz, "SigCgt:", 7))
            fWaits = (strtoull(sz + 7, NULL, 16) & ~(3ull << 31)) == 0;
    fclose(pf);
    return fWaits;
}

/* The host pids of this process's children started ahead into apid (at
   most cMax), their count: host children of the layer's thread that makes
   them, alive and waiting. */
static int stemPids(int *apid, int cMax)
{
    DIR *pDir = opendir("/proc/self/task");
    if (!pDir)
        return 0;
    int c = 0;
    struct dirent *pEnt;
    while (c < cMax && (pEnt = readdir(pDir)) != NULL) {
        if (pEnt->d_name[0] == '.')
            continue;
        char szPath[96], sz[64] = "";
        snprintf(szPath, sizeof(szPath), "/proc/self/task/%s/comm", pEnt->d_name);
        FILE *pf = fopen(szPath, "r");
        if (!pf)
            continue;
        int fStem = fgets(sz, sizeof(sz), pf) && !strncmp(sz, "os2layer-stem", 13);
        fclose(pf);
        if (!fStem)
            continue;
        snprintf(szPath, sizeof(szPath), "/proc/self/task/%s/children", pEnt->d_name);
        pf = fopen(szPath, "r");
        int pid;
        while (pf && c < cMax && fscanf(pf, "%d", &pid) == 1)
            if (!hostGone(pid) && waitsAhead(pid))
                apid[c++] = pid;
        if (pf)
            fclose(pf);
    }
    closedir(pDir);
    return c;
}

/* The first of them, 0 for none. */
static int stemPid(void)
{
    int pid;
    return stemPids(&pid, 1) ? pid : 0;
}

/* Starts pszProg until a child is ready ahead for it (a program file
   just written gets none at first); its host pid, 0 when none comes. */
static int warm(const char *pszProg)
{
    for (int i = 0; i < 4000; i++) {
        if (runExit(pszProg, "exit", "0", NULL) != 0)
            return 0;
        int pid = i >= 2 ? stemPid() : 0;
        if (pid)
            return pid;
    }
    return 0;
}

/* Descriptors: what is open at the start is passed, what was open when the
   child ahead was made and is closed since is not, and the child ahead
   holds nothing (a pipe whose writer closed its end reads as ended; were
   its end held, the read would wait for good, as a reader of a pipeline
   would). */
static void testDescriptors(void)
{
    char szOld[300], szNew[300];
    snprintf(szOld, sizeof(szOld), "%s/old", g_szDir);
    snprintf(szNew, sizeof(szNew), "%s/new", g_szDir);
    int fdOld = open(szOld, O_RDWR | O_CREAT | O_TRUNC, 0600);
    int afdPipe[2];
    CHECK(fdOld >= 0);
    CHECK_EQ(pipe(afdPipe), 0);
    int pidStem = warm(self_path());
    CHECK(pidStem > 0);
    close(afdPipe[1]);
    fcntl(afdPipe[0], F_SETFL, O_NONBLOCK);
    char ch;
    CHECK_EQ(read(afdPipe[0], &ch, 1), 0);
    close(afdPipe[0]);

    int fdNew = open(szNew, O_RDWR | O_CREAT | O_TRUNC, 0600);
    CHECK(fdNew >= 0);
    CHECK_EQ(write(fdNew, "new", 3), 3);
    close(fdOld);
    char szFdNew[16], szFdOld[16];
    snprintf(szFdNew, sizeof(szFdNew), "%d", fdNew);
    snprintf(szFdOld, sizeof(szFdOld), "%d", fdOld);
    CHECK_EQ(runExit(self_path(), "fds", szFdNew, szFdOld), 0);
    close(fdNew);
    unlink(szOld);
    unlink(szNew);
}

/* What the parent changed after the child ahead was made. */
static void testChanged(void)
{
    char szCwd[260], szSub[300];
    CHECK(getcwd(szCwd, sizeof(szCwd)) != NULL);
    snprintf(szSub, sizeof(szSub), "%s/sub", g_szDir);
    CHECK_EQ(mkdir(szSub, 0700), 0);

    CHECK(warm(self_path()) > 0);
    CHECK_EQ(chdir(szSub), 0);
    char szNow[260];
    CHECK(getcwd(szNow, sizeof(szNow)) != NULL);
    CHECK_EQ(runExit(self_path(), "cwd", szNow, NULL), 0);
    CHECK_EQ(chdir(szCwd), 0);
    rmdir(szSub);

    CHECK(warm(self_path()) > 0);
    mode_t mOld = umask(027);
    CHECK_EQ(runExit(self_path(), "umask", "027", NULL), 0);
    umask(mOld);

    CHECK(warm(self_path()) > 0);
    CHECK_EQ(setenv("STEM_TEST_VAR", "changed", 1), 0);
    CHECK_EQ(runExit(self_path(), "env", "STEM_TEST_VAR", "changed"), 0);
    unsetenv("STEM_TEST_VAR");

    /* A lower priority of the starting thread is the child's too. */
    CHECK(warm(self_path()) > 0);
    int iNice = getpriority(PRIO_PROCESS, 0);
    CHECK(nice(4) != -1 || errno == 0);
    CHECK(getpriority(PRIO_PROCESS, 0) > iNice);
    char szNice[16];
    snprintf(szNice, sizeof(szNice), "%d", hostNice());
    CHECK_EQ(runExit(self_path(), "nice", szNice, NULL), 0);
}

/* The end of a child started ahead comes back through waitpid as any. */
static void testEnds(void)
{
    CHECK(warm(self_path()) > 0);
    CHECK_EQ(runExit(self_path(), "exit", "7", NULL), 7);
    CHECK(warm(self_path()) > 0);
    int iStatus = runArgs(self_path(), "term", NULL, NULL);
    CHECK(iStatus != -1 && WIFSIGNALED(iStatus));
    CHECK_EQ(WIFSIGNALED(iStatus) ? WTERMSIG(iStatus) : 0, SIGTERM);
}

/* Copies this program to pszTo, with the variant letter chLetter. */
static int copySelf(const char *pszTo, char chLetter, int fInPlace)
{
    FILE *pf = fopen(self_path(), "rb");
    if (!pf)
        return -1;
    static char s_ab[8 << 20];
    size_t cb = fread(s_ab, 1, sizeof(s_ab), pf);
    fclose(pf);
    size_t cchMark = sizeof(g_szVariant) - 2;
    size_t off = 0;
    while (off + cchMark < cb && memcmp(s_ab + off, (const char *)g_szVariant, cchMark))
        off++;
    if (off + cchMark >= cb)
        return -1;
    s_ab[off + cchMark] = chLetter;
    if (fInPlace) {
        /* The same file (its number and size) with one byte changed. */
        int fd = open(pszTo, O_WRONLY | O_BINARY);
        int rc = fd >= 0 && pwrite(fd, &chLetter, 1, (off_t)(off + cchMark)) == 1 ? 0 : -1;
        if (fd >= 0)
            close(fd);
        return rc;
    }
    char szTmp[300];
    snprintf(szTmp, sizeof(szTmp), "%s.new", pszTo);
    int fd = open(szTmp, O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0700);
    if (fd < 0)
        return -1;
    int rc = write(fd, s_ab, cb) == (ssize_t)cb ? 0 : -1;
    close(fd);
    return rc == 0 ? rename(szTmp, pszTo) : -1;
}

/* A program file replaced between two starts: the new one runs. */
static void testReplaced(void)
{
    static const struct {
        int fInPlace;
    } s_aCases[] = {{0}, {1}};
    char szProg[300];
    snprintf(szProg, sizeof(szProg), "%s/prog.exe", g_szDir);
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        CHECK_EQ(copySelf(szProg, 'A', 0), 0);
        CHECK(warm(szProg) > 0);
        CHECK_EQ(runExit(szProg, "variant", NULL, NULL), 'A');
        CHECK(stemPid() > 0 || warm(szProg) > 0);
        CHECK_EQ(copySelf(szProg, 'B', s_aCases[i].fInPlace), 0);
        CHECK_EQ(runExit(szProg, "variant", NULL, NULL), 'B');
        CHECK_EQ(runExit(szProg, "variant", NULL, NULL), 'B');
    }
    unlink(szProg);
}

/* New identities (the superuser becomes nobody in a process of its own):
   the next child has them. */
static void testIds(void)
{
    if (geteuid() != 0)
        return;
    pid_t pid = fork();
    if (pid == 0) {
        int rc = warm(self_path()) > 0 ? 0 : 10;
        if (!rc && (setgroups(0, NULL) != 0 || setresgid(65534, 65534, 65534) != 0
                    || setresuid(65534, 65534, 65534) != 0))
            rc = 11;
        if (!rc)
            rc = runExit(self_path(), "ids", "65534", NULL);
        _exit(rc);
    }
    CHECK(pid > 0);
    int iStatus = -1;
    CHECK_EQ(waitpid(pid, &iStatus, 0), pid);
    CHECK(WIFEXITED(iStatus));
    CHECK_EQ(WEXITSTATUS(iStatus), 0);
}

/* A start takes a child started ahead: the child that runs is one of those
   that waited (a hand-over that failed starts another the normal way,
   with the same results, unseen but for the time). */
static void testTaken(void)
{
    char szFile[300];
    snprintf(szFile, sizeof(szFile), "%s/hostpid", g_szDir);
    for (int iRound = 0; iRound < 3; iRound++) {
        CHECK(warm(self_path()) > 0);
        int apid[8];
        int c = stemPids(apid, 8), pid = 0;
        CHECK_EQ(runExit(self_path(), "hostpid", szFile, NULL), 0);
        FILE *pf = fopen(szFile, "r");
        CHECK(pf && fscanf(pf, "%d", &pid) == 1);
        if (pf)
            fclose(pf);
        int fWaited = 0;
        for (int i = 0; i < c; i++)
            fWaited |= apid[i] == pid;
        CHECK(fWaited);
    }
    unlink(szFile);
}

/* A child started ahead makes its clock but starts it only when taken:
   while it waits it does not tick (an idle process takes no processor),
   once taken it does. */
static void testIdleClock(void)
{
    int pidStem = warm(self_path());
    CHECK(pidStem > 0);
    char szPid[16];
    snprintf(szPid, sizeof(szPid), "%d", pidStem);
    /* Until its clock is made and still (a loading child has none yet). */
    long c = -1;
    for (int i = 0; i < 250; i++) {
        long cBefore = clockSwitches(szPid);
        usleep(20000);
        c = clockSwitches(szPid);
        if (c >= 0 && c == cBefore)
            break;
    }
    CHECK(c >= 0);
    usleep(100000);
    CHECK_EQ(clockSwitches(szPid), c);
    CHECK_EQ(runExit(self_path(), "ticks", NULL, NULL), 0);
}

/* A process that ends takes its child ahead with it. */
static void testEndsWithParent(void)
{
    int afd[2];
    CHECK_EQ(pipe(afd), 0);
    char szFd[16];
    snprintf(szFd, sizeof(szFd), "%d", afd[1]);
    char *apsz[] = {(char *)self_path(), "hold", szFd, NULL};
    pid_t pid;
    CHECK_EQ(posix_spawn(&pid, self_path(), NULL, NULL, apsz, environ), 0);
    close(afd[1]);
    int pidStem = 0;
    CHECK_EQ(read_all(afd[0], &pidStem, sizeof(pidStem)), 0);
    close(afd[0]);
    CHECK(pidStem > 0);
    int iStatus = -1;
    CHECK_EQ(waitpid(pid, &iStatus, 0), pid);
    CHECK(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0);
    /* One that was still being made when the process ended goes by itself
       a moment later (30 s at most). */
    for (int i = 0; i < 3000 && pidStem > 0 && !hostGone(pidStem); i++)
        usleep(10000);
    CHECK(pidStem > 0 && hostGone(pidStem));
}

int main(int argc, char **argv)
{
    if (argc == 2 && !strcmp(argv[1], "starts")) {
        /* Starts the program until a child is ahead for it, once more, and
           until the next is (for spawn_stem_fds.sh). */
        return warm(self_path()) && runExit(self_path(), "exit", "0", NULL) == 0 && warm(self_path()) ? 0 : 1;
    }
    if (argc == 3 && !strcmp(argv[1], "hold")) {
        /* Reports its child ahead on descriptor argv[2], then ends. */
        int pid = warm(self_path());
        write_all(atoi(argv[2]), &pid, sizeof(pid));
        return 0;
    }
    if (argc == 2 && !strcmp(argv[1], "hold-forever")) {
        /* Reports its child ahead; at a line on its input starts the
           program once more and reports how it ended and the next child
           ahead; then waits to be killed. */
        printf("stem %d\n", warm(self_path()));
        fflush(stdout);
        char sz[16];
        if (fgets(sz, sizeof(sz), stdin)) {
            printf("exit %d\n", runExit(self_path(), "exit", "5", NULL));
            printf("stem %d\n", warm(self_path()));
            fflush(stdout);
        }
        for (;;)
            pause();
    }
    if (argc >= 2)
        return child(argc, argv);
    /* The host's process number: unique among every process running now. */
    int pidHost = 0;
    FILE *pf = fopen("/proc/self/stat", "r");
    if (pf) {
        if (fscanf(pf, "%d", &pidHost) != 1)
            pidHost = 0;
        fclose(pf);
    }
    snprintf(g_szDir, sizeof(g_szDir), "stem-test-%d", pidHost);
    CHECK(mkdir(g_szDir, 0700) == 0 || errno == EEXIST);
    char szCwd[260];
    CHECK(getcwd(szCwd, sizeof(szCwd)) != NULL);
    char szFull[600];
    snprintf(szFull, sizeof(szFull), "%s/%s", szCwd, g_szDir);
    snprintf(g_szDir, sizeof(g_szDir), "%s", szFull);

    testDescriptors();
    testChanged();
    testEnds();
    testReplaced();
    testIds();
    testTaken();
    testIdleClock();
    testEndsWithParent();
    rmdir(g_szDir);
    return test_done();
}
