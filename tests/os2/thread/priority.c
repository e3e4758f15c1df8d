/* DosSetPriority: class and level in TIB2 and the local information segment, in this process and in
   its descendants, and its errors. */
#include <os2.h>
#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include "harness.h"
#include "core/spawn_self.h"

/* What the two descendants (a child and its child, the leaf) report: the
   priorities of their two threads at each round the parent starts. */
#define SHM_NAME "\\SHAREMEM\\ZARVO\\PRIORITY"
typedef struct {
    volatile ULONG ulRound;             /* set by the parent; 99 = end */
    volatile ULONG aulAck[2];           /* the round each descendant reported */
    volatile ULONG aulPri[2][2];        /* [descendant][thread] */
    volatile ULONG pidLeaf;
    volatile APIRET rcLeafUp;           /* the leaf on its grandparent */
} SHARED;

static SHARED *g_pShared;
static PTIB g_ptibSecond;

/* The host's scheduling policy of its thread tid of this process (field 41
   of its status; 2 is real-time round-robin), -1 when unknown. */
static int hostPolicy(unsigned long tid)
{
    char ach[1024];
    long l;
    ULONG cb = test_host_task_stat(tid, ach, sizeof(ach));
    return test_host_field(ach, cb, 41, &l) ? (int)l : -1;
}

/* Whether a host thread of this process other than tidExcept runs as a
   real-time round-robin one. */
static int otherRealTime(unsigned long tidExcept)
{
    DIR *pDir = opendir("/proc/self/task");
    struct dirent *pEnt;
    int fFound = 0;
    while (pDir && !fFound && (pEnt = readdir(pDir)) != NULL)
        if (pEnt->d_name[0] != '.' && strtoul(pEnt->d_name, NULL, 10) != tidExcept)
            fFound = hostPolicy(strtoul(pEnt->d_name, NULL, 10)) == 2;
    if (pDir)
        closedir(pDir);
    return fFound;
}

static void second(ULONG ul)
{
    PPIB ppib;
    DosGetInfoBlocks((PTIB *)&g_ptibSecond, &ppib);
    while (g_pShared->ulRound != 99)
        DosSleep(1);
}

/* A descendant: reports both threads' priorities at each new round. */
static int descendant(int iWho)
{
    PTIB ptib;
    PPIB ppib;
    TID tid;
    DosGetInfoBlocks(&ptib, &ppib);
    if (DosGetNamedSharedMem((PPVOID)&g_pShared, SHM_NAME, PAG_READ | PAG_WRITE))
        return 1;
    if (iWho == 0) {
        RESULTCODES res;
        PID pid;
        if (spawn_self("leaf", 0, 1, &res, &pid))
            return 2;
        g_pShared->pidLeaf = pid;
    } else
        g_pShared->rcLeafUp = DosSetPriority(PRTYS_PROCESS, PRTYC_REGULAR, 0, ppib->pib_ulppid);
    if (DosCreateThread(&tid, second, 0, 0, 65536))
        return 3;
    while (!g_ptibSecond)
        DosSleep(1);
    for (ULONG ulSeen = 0; ulSeen != 99;) {
        ULONG ulRound = g_pShared->ulRound;
        if (ulRound == ulSeen) {
            DosSleep(1);
            continue;
        }
        g_pShared->aulPri[iWho][0] = ptib->tib_ptib2->tib2_ulpri;
        g_pShared->aulPri[iWho][1] = g_ptibSecond->tib_ptib2->tib2_ulpri;
        g_pShared->aulAck[iWho] = ulSeen = ulRound;
    }
    DosWaitThread(&tid, DCWW_WAIT);
    return 0;
}

/* Starts a round and waits until both descendants reported it. */
static int round_seen(ULONG ulRound)
{
    g_pShared->ulRound = ulRound;
    for (int i = 0; i < 20000; i++) {
        if (g_pShared->aulAck[0] == ulRound && g_pShared->aulAck[1] == ulRound)
            return 1;
        DosSleep(1);
    }
    return 0;
}

static void test_descendants(void)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    CHECK_EQ(DosAllocSharedMem((PPVOID)&g_pShared, SHM_NAME, sizeof(SHARED), PAG_COMMIT | PAG_READ | PAG_WRITE),
             NO_ERROR);
    RESULTCODES res;
    PID pidChild = 0;
    CHECK_EQ(spawn_self("child", 0, 1, &res, &pidChild), NO_ERROR);
    /* Changes of scope process and process tree, each followed by what
       every thread of the two descendants holds. */
    static const struct { int fCall; ULONG scope, cls; LONG delta; int fOwn; ULONG aulPri[2]; ULONG ulOwn; } s_a[] = {
        {0, 0, 0, 0, 0, {0x200, 0x200}, 0x200},                                /* as they start */
        {1, PRTYS_PROCESS, PRTYC_TIMECRITICAL, 5, 0, {0x305, 0x200}, 0x200},   /* the child only */
        {1, PRTYS_PROCESS, PRTYC_NOCHANGE, -2, 0, {0x303, 0x200}, 0x200},
        {1, PRTYS_PROCESSTREE, PRTYC_IDLETIME, 3, 0, {0x103, 0x103}, 0x200},  /* the child and the leaf */
        {1, PRTYS_PROCESSTREE, PRTYC_NOCHANGE, 2, 1, {0x105, 0x105}, 0x202},  /* this process's own tree */
        {1, PRTYS_PROCESS, PRTYC_REGULAR, 0, 1, {0x105, 0x105}, 0x200},       /* this process alone */
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        if (s_a[i].fCall)
            CHECK_EQ(DosSetPriority(s_a[i].scope, s_a[i].cls, s_a[i].delta, s_a[i].fOwn ? 0 : pidChild), NO_ERROR);
        if (!CHECK(round_seen(i + 1)))
            break;
        for (int iWho = 0; iWho < 2; iWho++)
            for (int t = 0; t < 2; t++)
                if (!CHECK_EQ(g_pShared->aulPri[iWho][t], s_a[i].aulPri[iWho])) {
                    test_write("    step ");
                    test_write_num(i, 0, 10);
                    test_write(iWho ? ", the leaf\n" : ", the child\n");
                }
        CHECK_EQ(ptib->tib_ptib2->tib2_ulpri, s_a[i].ulOwn);
    }
    /* No process may change its ancestors. */
    CHECK_EQ(g_pShared->rcLeafUp, ERROR_NOT_DESCENDANT);
    ULONG pidLeaf = g_pShared->pidLeaf;
    g_pShared->ulRound = 99;
    PID pidEnded;
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidEnded, pidChild), NO_ERROR);
    CHECK_EQ(res.codeResult, 0);
    /* Ended processes, and a pid nobody has, are no process. */
    for (int i = 0; i < 20000 && DosVerifyPidTid(pidLeaf, 1) == NO_ERROR; i++)
        DosSleep(1);
    CHECK_EQ(DosSetPriority(PRTYS_PROCESS, PRTYC_REGULAR, 0, pidLeaf), ERROR_INVALID_PROCID);
    CHECK_EQ(DosSetPriority(PRTYS_PROCESSTREE, PRTYC_REGULAR, 0, pidChild), ERROR_INVALID_PROCID);
    CHECK_EQ(DosSetPriority(PRTYS_PROCESS, PRTYC_REGULAR, 0, 0x10000), ERROR_INVALID_PROCID);
    DosFreeMem(g_pShared);
}

static HEV g_hev, g_hevSeen, g_hevChanged;
static volatile ULONG g_aulSeen[2];

/* Reports its own priority once before and once after the process change. */
static void waits(ULONG ul)
{
    PTIB ptib;
    DosGetInfoBlocks(&ptib, 0);
    DosWaitEventSem(g_hev, SEM_INDEFINITE_WAIT);
    g_aulSeen[0] = ptib->tib_ptib2->tib2_ulpri;
    DosPostEventSem(g_hevSeen);
    DosWaitEventSem(g_hevChanged, SEM_INDEFINITE_WAIT);
    g_aulSeen[1] = ptib->tib_ptib2->tib2_ulpri;
}

int main(void)
{
    if (self_arg_is("child"))
        return descendant(0);
    if (self_arg_is("leaf"))
        return descendant(1);
    PTIB ptib;
    LINFOSEG *pLis = (LINFOSEG *)OS2_SEL2FLAT(DosLocalSeg);
    DosGetInfoBlocks(&ptib, 0);
    CHECK_EQ(ptib->tib_ptib2->tib2_ulpri, 0x200);
    CHECK_EQ(DosCreateEventSem(0, &g_hev, 0, FALSE), NO_ERROR);
    CHECK_EQ(DosCreateEventSem(0, &g_hevSeen, 0, FALSE), NO_ERROR);
    CHECK_EQ(DosCreateEventSem(0, &g_hevChanged, 0, FALSE), NO_ERROR);

    /* Steps on thread 1, each from the state the one before left. */
    static const struct { ULONG scope, cls; LONG delta; ULONG id; APIRET rc; ULONG ulPri; } s_a[] = {
        {PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, 0, NO_ERROR, 0x300},
        {PRTYS_THREAD, PRTYC_NOCHANGE, 5, 0, NO_ERROR, 0x305},
        {PRTYS_THREAD, PRTYC_NOCHANGE, 30, 1, NO_ERROR, 0x31f},      /* level stops at 31 */
        {PRTYS_THREAD, PRTYC_NOCHANGE, -31, 0, NO_ERROR, 0x300},     /* ... and at 0 */
        {PRTYS_THREAD, PRTYC_IDLETIME, 7, 0, NO_ERROR, 0x107},
        {PRTYS_PROCESS, PRTYC_REGULAR, 0, 0, NO_ERROR, 0x200},
        {PRTYS_PROCESSTREE, PRTYC_FOREGROUNDSERVER, 2, 0, NO_ERROR, 0x402},
        {PRTYS_THREAD, 5, 0, 0, ERROR_INVALID_PCLASS, 0x402},
        {PRTYS_THREAD, PRTYC_REGULAR, 32, 0, ERROR_INVALID_PDELTA, 0x402},
        {PRTYS_THREAD, PRTYC_REGULAR, -32, 0, ERROR_INVALID_PDELTA, 0x402},
        {3, PRTYC_REGULAR, 0, 0, ERROR_INVALID_SCOPE, 0x402},
        {PRTYS_THREAD, PRTYC_REGULAR, 0, 99, ERROR_INVALID_THREADID, 0x402},
        {PRTYS_PROCESS, PRTYC_REGULAR, 0, 0xfff0, ERROR_INVALID_PROCID, 0x402},
        {PRTYS_PROCESS, PRTYC_REGULAR, 0, 0, NO_ERROR, 0x200},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        CHECK_EQ(DosSetPriority(s_a[i].scope, s_a[i].cls, s_a[i].delta, s_a[i].id), s_a[i].rc);
        CHECK_EQ(ptib->tib_ptib2->tib2_ulpri, s_a[i].ulPri);
        CHECK_EQ(pLis->prtyCurrent, s_a[i].ulPri);
    }

    /* Where the host grants real time, time-critical is real-time round-robin. */
    CHECK_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, 0), NO_ERROR);
    int fRealTime = hostPolicy(test_host_tid()) == 2;
    CHECK_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0), NO_ERROR);

    /* Another thread: its own priority, and the process scope reaches it.
       Given before the thread has run, the priority is the host's at once:
       it does not wait for the thread to get a processor first. */
    TID tid;
    CHECK_EQ(DosCreateThread(&tid, waits, 0, 0, 65536), NO_ERROR);
    CHECK_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 3, tid), NO_ERROR);
    if (fRealTime)
        CHECK(otherRealTime(test_host_tid()));
    CHECK_EQ(ptib->tib_ptib2->tib2_ulpri, 0x200);
    DosPostEventSem(g_hev);
    DosWaitEventSem(g_hevSeen, SEM_INDEFINITE_WAIT);
    CHECK_EQ(g_aulSeen[0], 0x303);
    CHECK_EQ(DosSetPriority(PRTYS_PROCESS, PRTYC_IDLETIME, 1, 0), NO_ERROR);
    CHECK_EQ(ptib->tib_ptib2->tib2_ulpri, 0x101);
    DosPostEventSem(g_hevChanged);
    CHECK_EQ(test_join(tid), NO_ERROR);
    CHECK_EQ(g_aulSeen[1], 0x101);
    DosCloseEventSem(g_hevChanged);
    DosCloseEventSem(g_hevSeen);
    DosCloseEventSem(g_hev);
    CHECK_EQ(DosSetPriority(PRTYS_PROCESS, PRTYC_REGULAR, 0, 0), NO_ERROR);

    test_descendants();
    return test_done();
}
