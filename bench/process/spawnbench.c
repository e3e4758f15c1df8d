/* Starting a small program and waiting for it: this program again with the
   argument "child", which returns at once.  Here with spawnv (P_NOWAIT) and
   with posix_spawn, each followed by waitpid; on the host with
   posix_spawn and waitpid (the host has no spawnv).  The time is per
   program, the best of three runs of SPAWNS programs. */
#include "startwait.h"

#define SPAWNS 200

int main(int argc, char **argv)
{
    if (argc > 1 && !strcmp(argv[1], "child"))
        return 0;
    findSelf(argv[0]);
    bench_report("spawnv_waitpid", runStarts(startSpawnv, SPAWNS));
    bench_report("posix_spawn_waitpid", runStarts(startPosixSpawn, SPAWNS));
    return 0;
}
