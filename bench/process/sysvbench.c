/* System V semaphores: a take and give-back pair on one semaphore without
   contention, and a turn handed between two processes over a set of two
   (the other process is this program again, started with spawn here and
   with fork on the host).  Times are the best of three runs, in
   nanoseconds for the whole loop. */
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>
#include "../bench.h"
#ifdef __ZARVO__
#include <process.h>
#endif

#define SEMOPS  200000
#define TRIPS   5000

static int op(int id, unsigned short iSem, short iOp)
{
    struct sembuf sb = {iSem, iOp, 0};
    return semop(id, &sb, 1);
}

/* The other side: waits for its turn on 0, gives it back on 1. */
static int pong(int id)
{
    for (int i = 0; i < TRIPS; i++)
        if (op(id, 0, -1) || op(id, 1, 1))
            return 1;
    return 0;
}

static int startPong(const char *pszSelf, int id)
{
#ifdef __ZARVO__
    char sz[16];
    return spawnl(P_NOWAIT, pszSelf, pszSelf, "pong", ultoa((unsigned long)id, sz, 10), NULL);
#else
    (void)pszSelf;
    int pid = fork();
    if (pid == 0)
        _exit(pong(id));
    return pid;
#endif
}

int main(int argc, char **argv)
{
    if (argc == 3 && !strcmp(argv[1], "pong"))
        return pong(atoi(argv[2]));
    int id = semget(IPC_PRIVATE, 2, 0600);
    if (id < 0)
        return 1;
    double dBest = 1e30;
    for (int iRun = 0; iRun < 3; iRun++) {
        double d = bench_now_ns();
        for (int i = 0; i < SEMOPS; i++)
            if (op(id, 0, 1) || op(id, 0, -1))
                return 2;
        d = bench_now_ns() - d;
        if (d < dBest)
            dBest = d;
    }
    bench_report("semop_pair", dBest);
    dBest = 1e30;
    for (int iRun = 0; iRun < 3; iRun++) {
        int pid = startPong(argv[0], id);
        if (pid <= 0)
            return 3;
        double d = bench_now_ns();
        for (int i = 0; i < TRIPS; i++)
            if (op(id, 0, 1) || op(id, 1, -1))
                return 4;
        d = bench_now_ns() - d;
        int iStatus;
        waitpid(pid, &iStatus, 0);
        if (d < dBest)
            dBest = d;
    }
    bench_report("semop_pingpong", dBest);
    semctl(id, 0, IPC_RMID);
    return 0;
}
