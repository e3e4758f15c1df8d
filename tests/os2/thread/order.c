/* Priorities decide who runs: on a loaded processor (the test script pins
   the test to one) a time-critical thread gets through a fixed amount of
   work before any regular one, a regular one before idle-time ones, in one
   process and across processes whose priority another process changed. */
#include <os2.h>
#include <string.h>
#include "harness.h"
#include "core/spawn_self.h"

#define WORK 30000000UL         /* steps of every racer */
#define RIVALS 3                /* racers of the other class */
#define SHM_NAME "\\SHAREMEM\\ZARVO\\ORDER"

typedef struct {
    volatile ULONG fGo;
    volatile ULONG cFinished;   /* racers that got through their work */
    volatile ULONG ulChildPlace; /* where the child's racer finished, +1 */
    volatile ULONG fChildReady;
} SHARED;

static SHARED *g_pShared;

/* Does the work once the race starts; returns its place (0 = first). */
static ULONG race(void)
{
    while (!g_pShared->fGo)
        ;
    volatile ULONG ul = 0;
    while (ul < WORK)
        ul++;
    return __atomic_fetch_add(&g_pShared->cFinished, 1, __ATOMIC_SEQ_CST);
}

static volatile ULONG g_aulPlace[RIVALS + 1];

static void racer(ULONG i)
{
    g_aulPlace[i] = race();
}

/* Runs one favoured racer against RIVALS threads at priority ulRival: a
   thread of this process at ulFavoured, or the child's racer, whose
   priority the caller set.  Returns the favoured racer's place. */
static ULONG run_race(ULONG ulFavoured, ULONG ulRival, int fInProcess)
{
    TID atid[RIVALS + 1];
    g_pShared->fGo = 0;
    g_pShared->cFinished = 0;
    for (ULONG i = fInProcess ? 0 : 1; i <= RIVALS; i++) {
        ULONG ulPri = i ? ulRival : ulFavoured;
        CHECK_EQ(DosCreateThread(&atid[i], racer, i, 0, 65536), NO_ERROR);
        CHECK_EQ(DosSetPriority(PRTYS_THREAD, ulPri >> 8, (LONG)(ulPri & 0xff), atid[i]), NO_ERROR);
    }
    /* This thread starts them and gets out of their way. */
    CHECK_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, PRTYD_MAXIMUM, 0), NO_ERROR);
    g_pShared->fGo = 1;
    while (g_pShared->cFinished < RIVALS + 1)
        DosSleep(1);
    CHECK_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0), NO_ERROR);
    return fInProcess ? g_aulPlace[0] : g_pShared->ulChildPlace - 1;
}

int main(int argc, char **argv)
{
    if (argc > 1 && !strcmp(argv[1], "child")) {
        if (DosGetNamedSharedMem((PPVOID)&g_pShared, SHM_NAME, PAG_READ | PAG_WRITE))
            return 1;
        g_pShared->fChildReady = 1;
        g_pShared->ulChildPlace = race() + 1;
        return 0;
    }
    CHECK_EQ(DosAllocSharedMem((PPVOID)&g_pShared, SHM_NAME, sizeof(SHARED), PAG_COMMIT | PAG_READ | PAG_WRITE),
             NO_ERROR);
    static const struct { const char *psz; ULONG ulFavoured, ulRival; int fChild; ULONG ulChild; } s_a[] = {
        {"time-critical among regular threads", 0x300, 0x200, 0, 0},
        {"time-critical level 31 among time-critical level 0", 0x31f, 0x300, 0, 0},
        {"regular among idle-time threads", 0x200, 0x100, 0, 0},
        {"fixed-high among regular threads", 0x400, 0x200, 0, 0},
        {"a child raised to time-critical among regular threads", 0, 0x200, 1, 0x300},
        {"a child among idle-time threads", 0, 0x100, 1, 0x200},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        ULONG ulPlace;
        if (s_a[i].fChild) {
            RESULTCODES res;
            PID pid = 0, pidEnded;
            g_pShared->fGo = 0;
            g_pShared->fChildReady = 0;
            g_pShared->ulChildPlace = 0;
            CHECK_EQ(spawn_self("child", 0, 1, &res, &pid), NO_ERROR);
            while (!g_pShared->fChildReady)
                DosSleep(1);
            CHECK_EQ(DosSetPriority(PRTYS_PROCESS, s_a[i].ulChild >> 8, (LONG)(s_a[i].ulChild & 0xff), pid), NO_ERROR);
            ulPlace = run_race(0, s_a[i].ulRival, 0);
            CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidEnded, pid), NO_ERROR);
            CHECK_EQ(res.codeResult, 0);
            ulPlace = g_pShared->ulChildPlace - 1;
        } else
            ulPlace = run_race(s_a[i].ulFavoured, s_a[i].ulRival, 1);
        if (!CHECK_EQ(ulPlace, 0)) {
            test_write("    ");
            test_write(s_a[i].psz);
            test_write("\n");
        }
    }
    DosFreeMem(g_pShared);
    return test_done();
}
