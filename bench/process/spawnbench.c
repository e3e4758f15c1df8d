/* Starting a small program and waiting for it: this program again with the
   argument "child", which returns at once.  Here with spawnv (P_NOWAIT) and
   with posix_spawn, each followed by waitpid; on the host with
   posix_spawn and waitpid (the host has no spawnv).  The time is per
   program, the best of three runs of SPAWNS programs. */
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include "../bench.h"

#ifdef __ZARVO__
#include <process.h>
#endif

#define SPAWNS 200

extern char **environ;
static char g_szSelf[260];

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

static double run(int (*pfnStart)(char **))
{
    char *apszArgv[] = {g_szSelf, "child", NULL};
    double dBest = 0;
    for (int iRun = 0; iRun < 3; iRun++) {
        double t0 = bench_now_ns();
        for (int i = 0; i < SPAWNS; i++) {
            int iStatus, pid = pfnStart(apszArgv);
            if (pid < 0 || waitpid(pid, &iStatus, 0) != pid || iStatus != 0)
                exit(1);
        }
        double d = (bench_now_ns() - t0) / SPAWNS;
        if (!iRun || d < dBest)
            dBest = d;
    }
    return dBest;
}

int main(int argc, char **argv)
{
    if (argc > 1 && !strcmp(argv[1], "child"))
        return 0;
#ifdef __ZARVO__
    _execname(g_szSelf, sizeof(g_szSelf));
#else
    strcpy(g_szSelf, argv[0]);
#endif
    bench_report("spawnv_waitpid", run(startSpawnv));
    bench_report("posix_spawn_waitpid", run(startPosixSpawn));
    return 0;
}
