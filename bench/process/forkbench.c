/* fork(): a child that exits at once, collected with waitpid, after 0, 1,
   16 and 64 MB of heap were written (the child gets all of it); for
   reference, starting this program again and waiting for it (spawnv with
   P_NOWAIT here, posix_spawn on the host, which has no spawnv) and
   posix_spawn on both.  The time is per child, the best of three runs. */
#include "startwait.h"

static int startFork(char **papszArgv)
{
    (void)papszArgv;
    int pid = fork();
    if (pid == 0)
        _exit(0);
    return pid;
}

int main(int argc, char **argv)
{
    static const struct { const char *pszCase; unsigned cMb; int cChildren; } s_aForks[] = {
        {"fork_exit_wait", 0, 100}, {"fork_1mb", 1, 60}, {"fork_16mb", 16, 20}, {"fork_64mb", 64, 8},
    };
    if (argc > 1 && !strcmp(argv[1], "child"))
        return 0;
    findSelf(argv[0]);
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
        bench_report(s_aForks[i].pszCase, runStarts(startFork, s_aForks[i].cChildren));
    }
    free(pchHeld);
    bench_report("spawnv_waitpid", runStarts(startSpawnv, 100));
    bench_report("posix_spawn_waitpid", runStarts(startPosixSpawn, 100));
    return 0;
}
