/*
 * A shared mutex whose owner process is killed outright by the host (no
 * exit list runs, nothing hands the mutex on): the next request gets it
 * with ERROR_SEM_OWNER_DIED, whether it would not wait at all, would wait
 * less than the layer's check interval or for ever, and whether the dead
 * owner is still an unreaped host zombie or gone.
 */
#define INCL_DOS
#include <os2.h>
#include <process.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include "harness.h"

#define NAME_MUTEX "\\SEM32\\os2_sem_killed\\mutex"
#define NAME_READY "\\SEM32\\os2_sem_killed\\ready"

/* The child: takes the mutex, tells its host pid, waits to be killed. */
static int child(const char *pszFile)
{
    HMTX hmtx;
    HEV hevReady;
    if (DosOpenMutexSem(NAME_MUTEX, &hmtx) || DosRequestMutexSem(hmtx, 0) || DosOpenEventSem(NAME_READY, &hevReady))
        return 1;
    char szStat[64] = "";
    FILE *pf = fopen("/proc/self/stat", "r");
    if (!pf || !fgets(szStat, sizeof(szStat), pf))
        return 2;
    fclose(pf);
    pf = fopen(pszFile, "w");
    if (!pf)
        return 3;
    fprintf(pf, "%d\n", atoi(szStat));
    fclose(pf);
    DosPostEventSem(hevReady);
    for (;;)
        DosSleep(1000);
}

int main(int argc, char **argv)
{
    char szFile[64];
    if (argc == 3 && !strcmp(argv[1], "child"))
        return child(argv[2]);
    sprintf(szFile, "os2_sem_killed_%d.pid", (int)getpid());

    static const struct {
        ULONG ulTimeout;
        int   fReaped;      /* the host zombie reaped before the request */
    } s_aCases[] = {
        {SEM_IMMEDIATE_RETURN, 0},
        {100, 0},
        {SEM_INDEFINITE_WAIT, 0},
        {SEM_IMMEDIATE_RETURN, 1},
        {SEM_INDEFINITE_WAIT, 1},
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        HMTX hmtx;
        HEV hevReady;
        CHECK_EQ(DosCreateMutexSem(NAME_MUTEX, &hmtx, 0, FALSE), NO_ERROR);
        CHECK_EQ(DosCreateEventSem(NAME_READY, &hevReady, 0, FALSE), NO_ERROR);
        int pid = spawnl(P_NOWAIT, argv[0], argv[0], "child", szFile, NULL);
        CHECK(pid > 0);
        int pidHost = 0;
        if (CHECK_EQ(DosWaitEventSem(hevReady, 20000), NO_ERROR)) {
            FILE *pf = fopen(szFile, "r");
            if (CHECK(pf != NULL)) {
                CHECK_EQ(fscanf(pf, "%d", &pidHost), 1);
                fclose(pf);
            }
        }
        char szCmd[64];
        sprintf(szCmd, "kill -KILL %d", pidHost);
        if (CHECK(pidHost > 0) && CHECK_EQ(system(szCmd), 0)) {
            if (s_aCases[i].fReaped) {
                int status = 0;
                CHECK_EQ(waitpid(pid, &status, 0), pid);
            } else {
                /* Gone on the host: its record says zombie. */
                char szPath[32], szStat[128] = "";
                sprintf(szPath, "/proc/%d/stat", pidHost);
                for (int iTry = 0; iTry < 2000; iTry++) {
                    FILE *pf = fopen(szPath, "r");
                    szStat[0] = '\0';
                    if (pf) {
                        fgets(szStat, sizeof(szStat), pf);
                        fclose(pf);
                    }
                    const char *psz = strrchr(szStat, ')');
                    if (!psz || psz[2] == 'Z')
                        break;
                    DosSleep(5);
                }
            }
            if (!CHECK_EQ(DosRequestMutexSem(hmtx, s_aCases[i].ulTimeout), ERROR_SEM_OWNER_DIED))
                test_write_num(i, 0, 10), test_write(": case\n");
            PID pidOwner;
            TID tid;
            ULONG c;
            CHECK_EQ(DosQueryMutexSem(hmtx, &pidOwner, &tid, &c), NO_ERROR);
            CHECK_EQ(c, 1);
            CHECK_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
            if (!s_aCases[i].fReaped)
                waitpid(pid, NULL, 0);
        }
        CHECK_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
        CHECK_EQ(DosCloseEventSem(hevReady), NO_ERROR);
    }
    remove(szFile);
    return test_done();
}
