/* Information segments and blocks, and the per-thread accessor. */
#include <os2.h>
#include <sys/os2tls.h>
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "harness.h"

/* Entries of a host directory, "." and ".." left out; -1 when unreadable. */
static int entries(const char *pszDir)
{
    DIR *pDir = opendir(pszDir);
    if (!pDir)
        return -1;
    int c = 0;
    struct dirent *pEnt;
    while ((pEnt = readdir(pDir)) != NULL)
        c += pEnt->d_name[0] != '.';
    closedir(pDir);
    return c;
}

/* Processor time of host process pid in clock ticks (user and system);
   -1 when unreadable. */
static long cpuTicks(int pid)
{
    char szPath[48], sz[512];
    long lUser, lSystem;
    snprintf(szPath, sizeof(szPath), "/proc/%d/stat", pid);
    ULONG cb = test_host_stat(szPath, sz, sizeof(sz));
    return test_host_field(sz, cb, 14, &lUser) && test_host_field(sz, cb, 15, &lSystem) ? lUser + lSystem : -1;
}

int main(void)
{
    PTIB ptib;
    PPIB ppib;
    CHECK_EQ(DosGetInfoBlocks(&ptib, &ppib), NO_ERROR);
    CHECK_EQ(ptib->tib_ptib2->tib2_ultid, 1);
    CHECK_EQ(__os2_tid(), 1);

    GINFOSEG *pGis = (GINFOSEG *)OS2_SEL2FLAT(DosGlobalSeg);
    LINFOSEG *pLis = (LINFOSEG *)OS2_SEL2FLAT(DosLocalSeg);
    CHECK_EQ((ULONG)pGis, 0x1ffe0000);
    CHECK_EQ((ULONG)pLis, 0x1fff0000);
    CHECK_EQ(pLis->pidCurrent, ppib->pib_ulpid);
    CHECK_EQ(pLis->pidParent, 0);
    /* The segment's clock follows time; on a busy system its updates may
       come late, so it is given a while to show the 50 ms. */
    ULONG ms0 = pGis->msecs;
    DosSleep(50);
    for (int i = 0; pGis->msecs - ms0 < 45 && i < 100; i++)
        DosSleep(10);
    CHECK(pGis->msecs - ms0 >= 45);
    /* It also moves while the program makes no call: a task of the layer
       keeps it, which is no thread of the process (the host's file calls
       stay those of a process of one thread) and holds no descriptor. */
    ms0 = pGis->msecs;
    for (unsigned long i = 0; pGis->msecs - ms0 < 20 && i < 3000000000u; i++)
        ;
    CHECK(pGis->msecs - ms0 >= 20);
    CHECK_EQ(entries("/proc/self/task"), 1);
    int pidClock = (int)test_host_clock_task(test_host_pid());
    CHECK(pidClock > 0);
    char szFds[48];
    snprintf(szFds, sizeof(szFds), "/proc/%d/fd", pidClock);
    CHECK_EQ(entries(szFds), 0);
    /* Both also where the kernel lacks the 64-bit time calls and
       close_range, as a second run of this test has it.  Between its ticks
       it sleeps: over 300 ms it takes a small part of a processor, never
       the whole of one. */
    long cTicks0 = cpuTicks(pidClock);
    DosSleep(300);
    long cTicks1 = cpuTicks(pidClock);
    CHECK(cTicks0 >= 0 && cTicks1 - cTicks0 < sysconf(_SC_CLK_TCK) * 15 / 100);

    ULONG aul[2];
    CHECK_EQ(DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MINOR, aul, sizeof(aul)), NO_ERROR);
    CHECK_EQ(aul[0], 20);
    CHECK_EQ(aul[1], 45);
    CHECK_EQ(DosQuerySysInfo(QSV_VERSION_MINOR, QSV_VERSION_MAJOR, aul, sizeof(aul)), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosQuerySysInfo(1, 2, aul, 4), ERROR_BUFFER_OVERFLOW);
    return test_done();
}
