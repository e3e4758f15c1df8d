/* Starting this program again ("child" as its argument, it returns at once)
   and waiting for it: the starts the process benchmarks compare, and their
   timing loop (per child, the best of three runs of cChildren). */
#ifndef BENCH_STARTWAIT_H
#define BENCH_STARTWAIT_H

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

static int startPosixSpawn(char **papszArgv)
{
    pid_t pid;
    return posix_spawn(&pid, g_szSelf, NULL, NULL, papszArgv, environ) == 0 ? pid : -1;
}

/* spawnv with P_NOWAIT here; the host has no spawnv. */
static int startSpawnv(char **papszArgv)
{
#ifdef __ZARVO__
    return spawnv(P_NOWAIT, g_szSelf, papszArgv);
#else
    return startPosixSpawn(papszArgv);
#endif
}

static double runStarts(int (*pfnStart)(char **), int cChildren)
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

/* The program's own name, for starting it again. */
static void findSelf(const char *pszArgv0)
{
#ifdef __ZARVO__
    (void)pszArgv0;
    _execname(g_szSelf, sizeof(g_szSelf));
#else
    strcpy(g_szSelf, pszArgv0);
#endif
}

#endif
