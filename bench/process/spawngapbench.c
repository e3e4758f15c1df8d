/* Starting a small program now and then: this program again with the
   argument "child", which returns at once, after a pause of 4 ms before
   each start, so that every start finds the machine idle (and here the
   child made ahead ready, as for a program a process starts from time to
   time).  spawnv (P_NOWAIT) and posix_spawn, each followed by waitpid; on
   the host posix_spawn for both.  The time is the median of SPAWNS starts. */
#include "startwait.h"

#define SPAWNS 150

static int compareNs(const void *pv1, const void *pv2)
{
    double d1 = *(const double *)pv1, d2 = *(const double *)pv2;
    return d1 < d2 ? -1 : d1 > d2;
}

static double medianWithGaps(int (*pfnStart)(char **))
{
    static double s_adNs[SPAWNS];
    char *apszArgv[] = {g_szSelf, "child", NULL};
    for (int i = 0; i < SPAWNS; i++) {
        usleep(4000);
        double t0 = bench_now_ns();
        int iStatus, pid = pfnStart(apszArgv);
        if (pid < 0 || waitpid(pid, &iStatus, 0) != pid || iStatus != 0)
            exit(1);
        s_adNs[i] = bench_now_ns() - t0;
    }
    qsort(s_adNs, SPAWNS, sizeof(s_adNs[0]), compareNs);
    return s_adNs[SPAWNS / 2];
}

int main(int argc, char **argv)
{
    if (argc > 1 && !strcmp(argv[1], "child"))
        return 0;
    findSelf(argv[0]);
    runStarts(startPosixSpawn, 3);          /* the first starts of a program make no child ahead */
    bench_report("spawnv_gap_waitpid", medianWithGaps(startSpawnv));
    bench_report("posix_spawn_gap_waitpid", medianWithGaps(startPosixSpawn));
    return 0;
}
