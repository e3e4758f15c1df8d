/* fork(): a child that exits at once, collected with waitpid, after 0, 1,
   16 and 64 MB of heap were written (the child gets all of it); for
   reference, starting this program again and waiting for it (spawnv with
   P_NOWAIT here, posix_spawn on the host, which has no spawnv) and
   posix_spawn on both.  The time is per child, the best of three runs. */
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include "../bench.h"

#ifdef __ZARVO__
#include <process.h>
#endif

extern char **environ;
static char g_szSelf[260];

static int startFork(char **papszArgv)
{
    (void)papszArgv;
    int pid = fork();
    if (pid == 0)
        _exit(0);
    return pid;
}

static int startPosixSpawn(char **papszArgv)
{
    pid_t pid;
    return posix_spawn(&pid, g_szSelf, NULL, NULL, papszArgv, environ) == 0 ? pid : -1;
}

static int startSpawnv(char **papszArgv)
{
#ifdef __ZARVO__
    return spawnv(P_NOWAIT, g_szSelf, papszArgv);
#else
    return startPosixSpawn(papszArgv);
#endif
}

static double run(int (*pfnStart)(char **), int cChildren)
{
    char *apszArgv[] = {g_szSelf, "child", NULL};
    double dBest = 0;
    for (int iRun = 0; iRun < 3; iRun++) {
        double t0 = bench_now_ns();
        for (int i = 0; i < cChildren; i++) {
            int iStatus, pid = pfnStart(apszArgv);
            if (pid < 0 || waitpid(pid, &iStatus, 0) != pid || iStatus != 0)
                exit(1);
        }
        double d = (bench_now_ns() - t0) / cChildren;
        if (!iRun || d < dBest)
            dBest = d;
    }
    return dBest;
}

int main(int argc, char **argv)
{
    static const struct { const char *pszCase; unsigned cMb; int cChildren; } s_aForks[] = {
        {"fork_exit_wait", 0, 100}, {"fork_1mb", 1, 60}, {"fork_16mb", 16, 20}, {"fork_64mb", 64, 8},
    };
    if (argc > 1 && !strcmp(argv[1], "child"))
        return 0;
#ifdef __ZARVO__
    _execname(g_szSelf, sizeof(g_szSelf));
#else
    strcpy(g_szSelf, argv[0]);
#endif
    char *pchHeld = NULL;
    for (unsigned i = 0; i < sizeof(s_aForks) / sizeof(s_aForks[0]); i++) {
        free(pchHeld);
        pchHeld = NULL;
        if (s_aForks[i].cMb) {
            pchHeld = malloc((size_t)s_aForks[i].cMb << 20);
            if (!pchHeld)
                return 1;
            memset(pchHeld, (int)i, (size_t)s_aForks[i].cMb << 20);
        }
        bench_report(s_aForks[i].pszCase, run(startFork, s_aForks[i].cChildren));
    }
    free(pchHeld);
    bench_report("spawnv_waitpid", run(startSpawnv, 100));
    bench_report("posix_spawn_waitpid", run(startPosixSpawn, 100));
    return 0;
}
