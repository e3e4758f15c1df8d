/* Process flags through the kernel's 16-bit entry points: DosSetSigHandler
   (ordinal 14) and DosFlagProcess (ordinal 15).  Flag A belongs to the
   runtime; the test takes flag B with a small 16-bit handler made at run
   time, which stores the signal number and argument it gets into
   thread-local memory and counts its calls.  Children of this program
   flag it back or wait for a flag themselves. */
#include "harness.h"
#include "../../core/spawn_self.h"
#include <stddef.h>
#include <sys/os2tls.h>

#pragma pack(push, 1)
struct SetArgs {
    ULONG  cb;
    USHORT usSigNum, usAction;
    ULONG  fpAction, fpPrev, fpHandler;
};
struct FlagArgs {
    ULONG  cb;
    USHORT usArg, usFlag, usScope, usPid;
};
#pragma pack(pop)

static ULONG g_fpSet, g_fpFlag, g_fpHandler;
static PULONG g_pulSeen;                /* [0]: signal | argument << 16, [1]: calls */

static ULONG entry16(ULONG ulOrdinal)
{
    HMODULE hmod = 0;
    PFN pfn = 0;
    if (DosQueryModuleHandle("DOSCALLS", &hmod) || DosQueryProcAddr(hmod, ulOrdinal, 0, &pfn))
        return 0;
    return (ULONG)pfn;
}

static APIRET setSig(ULONG fpHandler, USHORT usAction, USHORT usSigNum, ULONG *pfpPrev, USHORT *pusAction)
{
    struct SetArgs args = {16, usSigNum, usAction, pusAction ? DosFlatToSel(pusAction) : 0,
                           pfpPrev ? DosFlatToSel(pfpPrev) : 0, fpHandler};
    return _libc_thunk1(&args, g_fpSet);
}

static APIRET flag(PID pid, USHORT usScope, USHORT usFlag, USHORT usArg)
{
    struct FlagArgs args = {8, usArg, usFlag, usScope, (USHORT)pid};
    return _libc_thunk1(&args, g_fpFlag);
}

static PID myPid(void)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    return (PID)ppib->pib_ulpid;
}

static PID myParent(void)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    return (PID)ppib->pib_ulppid;
}

static ULONG seen(void) { return __os2_tlm_get(&g_pulSeen[0]); }
static ULONG calls(void) { return __os2_tlm_get(&g_pulSeen[1]); }

/* The handler (usArg, usSigNum), 16-bit code with the thread-local words'
   offsets from FS filled in. */
static int makeHandler(void)
{
    static const unsigned char s_abCode[] = {
        0x55,                   /* push bp */
        0x89, 0xe5,             /* mov bp, sp */
        0x8b, 0x46, 0x06,       /* mov ax, [bp+6]: the signal number */
        0x64, 0xa3, 0, 0,       /* mov fs:[seen], ax */
        0x8b, 0x46, 0x08,       /* mov ax, [bp+8]: the argument */
        0x64, 0xa3, 0, 0,       /* mov fs:[seen+2], ax */
        0x64, 0xff, 0x06, 0, 0, /* inc word fs:[calls] */
        0x5d,                   /* pop bp */
        0xca, 0x04, 0x00,       /* retf 4 */
    };
    unsigned char *pb;
    USHORT offSeen;
    unsigned i;
    if (DosAllocThreadLocalMemory(2, &g_pulSeen)
        || DosAllocMem((PPVOID)&pb, 4096, PAG_READ | PAG_WRITE | PAG_EXECUTE | PAG_COMMIT))
        return 0;
    offSeen = (USHORT)((ULONG)g_pulSeen - __OS2_TLM_BASE + __OS2_TLM_FSOFF);
    for (i = 0; i < sizeof(s_abCode); i++)
        pb[i] = s_abCode[i];
    pb[8] = (unsigned char)offSeen, pb[9] = (unsigned char)(offSeen >> 8);
    pb[15] = (unsigned char)(offSeen + 2), pb[16] = (unsigned char)((offSeen + 2) >> 8);
    pb[20] = (unsigned char)(offSeen + 4), pb[21] = (unsigned char)((offSeen + 4) >> 8);
    __os2_tlm_set(&g_pulSeen[0], 0);
    __os2_tlm_set(&g_pulSeen[1], 0);
    g_fpHandler = DosFlatToSel(pb);
    return g_fpHandler != 0;
}

/* Waits up to 5 s for the handler's call number c. */
static int waitCalls(ULONG c)
{
    unsigned i;
    for (i = 0; i < 30000 && calls() < c; i++)
        DosSleep(1);
    return calls() >= c;
}

static ULONG msNow(void)
{
    ULONG ul = 0;
    DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &ul, sizeof(ul));
    return ul;
}

/* Raises flag B in this process from a thread of its own: at once, or
   (fAsleep) once thread 1 sleeps in the blocking call it went on to. */
static volatile USHORT g_usLaterArg;
static unsigned long g_tidHost1;        /* thread 1's host number */
static void flagLater(ULONG fAsleep)
{
    if (fAsleep)
        test_host_thread_asleep(g_tidHost1);
    flag(myPid(), FLGP_PID, PFLG_B, g_usLaterArg);
}

static void startFlagLater(USHORT usArg, int fAsleep)
{
    TID tid;
    g_usLaterArg = usArg;
    DosCreateThread(&tid, flagLater, (ULONG)fAsleep, 0, 65536);
}

static void test_bad_input(void)
{
    static const struct { USHORT usSig, usAction; int fHandler; APIRET rc; } s_aSet[] = {
        {SIG_PFLG_A - 1, SIGA_ACCEPT, 1, ERROR_INVALID_SIGNAL_NUMBER},   /* console signals are not taken */
        {1, SIGA_IGNORE, 0, ERROR_INVALID_SIGNAL_NUMBER},
        {SIG_PFLG_C + 1, SIGA_ACCEPT, 1, ERROR_INVALID_SIGNAL_NUMBER},
        {SIG_PFLG_B, SIGA_ACKNOWLEDGE + 1, 1, ERROR_INVALID_FUNCTION},
        {SIG_PFLG_B, SIGA_ACCEPT, 0, ERROR_INVALID_PARAMETER},
        {SIG_PFLG_B, SIGA_ACKNOWLEDGE, 0, ERROR_INVALID_FUNCTION},      /* nothing to acknowledge */
    };
    /* usPid 1: this process. */
    static const struct { USHORT usPid, usScope, usFlag; APIRET rc; } s_aFlag[] = {
        {0, FLGP_PID, PFLG_B, ERROR_INVALID_PROCID},
        {0xfff0, FLGP_PID, PFLG_B, ERROR_INVALID_PROCID},
        {1, FLGP_PID, PFLG_C + 1, ERROR_INVALID_FLAG_NUMBER},
        {1, FLGP_PID + 1, PFLG_B, ERROR_INVALID_FUNCTION},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_aSet) / sizeof(s_aSet[0]); i++)
        CHECK_EQ(setSig(s_aSet[i].fHandler ? g_fpHandler : 0, s_aSet[i].usAction, s_aSet[i].usSig, 0, 0),
                 s_aSet[i].rc);
    /* A flat address is no 16-bit handler. */
    CHECK_EQ(setSig(0x12340010, SIGA_ACCEPT, SIG_PFLG_B, 0, 0), ERROR_INVALID_PARAMETER);
    /* A far pointer for the old values that runs past its segment. */
    {
        struct SetArgs args = {16, SIG_PFLG_B, SIGA_IGNORE, 0, (DosFlatToSel(&args) & 0xffff0000) | 0xfffe, 0};
        CHECK_EQ(_libc_thunk1(&args, g_fpSet), ERROR_INVALID_PARAMETER);
    }
    for (i = 0; i < sizeof(s_aFlag) / sizeof(s_aFlag[0]); i++)
        CHECK_EQ(flag(s_aFlag[i].usPid == 1 ? myPid() : s_aFlag[i].usPid, s_aFlag[i].usScope, s_aFlag[i].usFlag, 0),
                 s_aFlag[i].rc);
    /* An ended process is no process. */
    {
        RESULTCODES res;
        PID pid, pidEnd;
        CHECK_EQ(spawn_self("quit", NULL, 1, &res, &pid), NO_ERROR);
        CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidEnd, pid), NO_ERROR);
        CHECK_EQ(flag(pid, FLGP_PID, PFLG_B, 0), ERROR_INVALID_PROCID);
    }
}

/* Before the process chose an action, a flag is kept; then the actions:
   ignored and refused flags, and the old values returned. */
static void test_actions(void)
{
    static const struct { USHORT usAction; ULONG ulPrevHandler; USHORT usPrevAction; APIRET rcFlag; } s_a[] = {
        {SIGA_IGNORE, 0, SIGA_KILL, NO_ERROR},
        {SIGA_ERROR, 0, SIGA_IGNORE, ERROR_SIGNAL_REFUSED},
        {SIGA_KILL, 0, SIGA_ERROR, NO_ERROR},
        {SIGA_ACCEPT, 0, SIGA_KILL, NO_ERROR},
        {SIGA_ACCEPT, 1, SIGA_ACCEPT, NO_ERROR},
        {SIGA_IGNORE, 1, SIGA_ACCEPT, NO_ERROR},
    };
    unsigned i;
    ULONG c;
    /* Kept until the choice: ignoring drops it (the first row), accepting
       hands it over (flag C). */
    CHECK_EQ(flag(myPid(), FLGP_PID, PFLG_B, 1), NO_ERROR);
    CHECK_EQ(flag(myPid(), FLGP_PID, PFLG_B, 1), ERROR_SIGNAL_PENDING);
    CHECK_EQ(flag(myPid(), FLGP_PID, PFLG_C, 42), NO_ERROR);
    DosSleep(5);
    c = calls();
    CHECK_EQ(setSig(g_fpHandler, SIGA_ACCEPT, SIG_PFLG_C, 0, 0), NO_ERROR);
    CHECK(waitCalls(c + 1));
    CHECK_EQ(seen(), SIG_PFLG_C | 42ul << 16);
    CHECK_EQ(setSig(0, SIGA_ACKNOWLEDGE, SIG_PFLG_C, 0, 0), NO_ERROR);
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        ULONG fpPrev = 0xdeadbeef;
        USHORT usPrev = 0xbeef;
        ULONG cBefore = calls();
        CHECK_EQ(setSig(s_a[i].usAction == SIGA_ACCEPT ? g_fpHandler : 0, s_a[i].usAction, SIG_PFLG_B, &fpPrev, &usPrev),
                 NO_ERROR);
        CHECK_EQ(fpPrev, s_a[i].ulPrevHandler ? g_fpHandler : 0);
        CHECK_EQ(usPrev, s_a[i].usPrevAction);
        if (s_a[i].usAction == SIGA_ACCEPT)
            continue;
        /* Neither ignored nor refused flags are kept: the second is no different. */
        CHECK_EQ(flag(myPid(), FLGP_PID, PFLG_B, 1), s_a[i].rcFlag);
        CHECK_EQ(flag(myPid(), FLGP_PID, PFLG_B, 1), s_a[i].rcFlag);
        DosSleep(5);
        CHECK_EQ(calls(), cBefore);
        CHECK_EQ(setSig(0, SIGA_ACKNOWLEDGE, SIG_PFLG_B, 0, 0), ERROR_INVALID_FUNCTION);
    }
}

/* Held back inside a must-complete section, pending until handed over,
   refused until acknowledged, and never lost. */
static void test_delivery(void)
{
    ULONG ul, c;
    CHECK_EQ(setSig(g_fpHandler, SIGA_ACCEPT, SIG_PFLG_B, 0, 0), NO_ERROR);
    c = calls();
    CHECK_EQ(DosEnterMustComplete(&ul), NO_ERROR);
    CHECK_EQ(flag(myPid(), FLGP_PID, PFLG_B, 0x1234), NO_ERROR);
    CHECK_EQ(flag(myPid(), FLGP_PID, PFLG_B, 0x5678), ERROR_SIGNAL_PENDING);
    /* A sleep inside the section is not cut short by the flag. */
    {
        ULONG ms = msNow();
        CHECK_EQ(DosSleep(60), NO_ERROR);
        CHECK(msNow() - ms >= 50);
    }
    CHECK_EQ(calls(), c);
    CHECK_EQ(flag(myPid(), FLGP_PID, PFLG_B, 0x5678), ERROR_SIGNAL_PENDING);
    CHECK_EQ(DosExitMustComplete(&ul), NO_ERROR);
    CHECK(waitCalls(c + 1));
    CHECK_EQ(seen(), SIG_PFLG_B | 0x1234ul << 16);
    CHECK_EQ(flag(myPid(), FLGP_PID, PFLG_B, 0x5678), ERROR_SIGNAL_REFUSED);
    CHECK_EQ(setSig(0, SIGA_ACKNOWLEDGE, SIG_PFLG_B, 0, 0), NO_ERROR);
    CHECK_EQ(setSig(0, SIGA_ACKNOWLEDGE, SIG_PFLG_B, 0, 0), ERROR_INVALID_FUNCTION);
    CHECK_EQ(calls(), c + 1);
    CHECK_EQ(flag(myPid(), FLGP_PID, PFLG_B, 7), NO_ERROR);
    CHECK(waitCalls(c + 2));
    CHECK_EQ(seen(), SIG_PFLG_B | 7ul << 16);
    CHECK_EQ(setSig(0, SIGA_ACKNOWLEDGE, SIG_PFLG_B, 0, 0), NO_ERROR);

    /* Thread 1 busy in its own code takes the flag there. */
    c = calls();
    startFlagLater(8, 0);
    {
        ULONG ms = msNow();
        while (calls() == c && msNow() - ms < 30000)
            ;
    }
    CHECK_EQ(calls(), c + 1);
    CHECK_EQ(setSig(0, SIGA_ACKNOWLEDGE, SIG_PFLG_B, 0, 0), NO_ERROR);
}

static APIRET blockSleep(void) { return DosSleep(10000); }
static HEV g_hevNever;
static APIRET blockEvent(void) { return DosWaitEventSem(g_hevNever, 10000); }
static HMTX g_hmtxHeld;
static APIRET blockMutex(void) { return DosRequestMutexSem(g_hmtxHeld, 10000); }
static PID g_pidLinger;
static APIRET blockChild(void)
{
    RESULTCODES res;
    PID pid;
    return DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, g_pidLinger);
}

static void holdMutex(ULONG ul)
{
    (void)ul;
    DosRequestMutexSem(g_hmtxHeld, SEM_INDEFINITE_WAIT);
    DosSleep(SEM_INDEFINITE_WAIT);
}

/* A blocking call of thread 1 returns ERROR_INTERRUPT once the handler ran. */
static void test_interrupt(void)
{
    static const struct { const char *pszWhat; APIRET (*pfn)(void); } s_a[] = {
        {"DosSleep", blockSleep},
        {"DosWaitEventSem", blockEvent},
        {"DosRequestMutexSem", blockMutex},
        {"DosWaitChild", blockChild},
    };
    RESULTCODES res;
    PID pid;
    TID tid;
    unsigned i;
    CHECK_EQ(DosCreateEventSem(NULL, &g_hevNever, 0, FALSE), NO_ERROR);
    CHECK_EQ(DosCreateMutexSem(NULL, &g_hmtxHeld, 0, FALSE), NO_ERROR);
    CHECK_EQ(DosCreateThread(&tid, holdMutex, 0, 0, 65536), NO_ERROR);
    CHECK_EQ(spawn_self("linger", NULL, 1, &res, &g_pidLinger), NO_ERROR);
    g_tidHost1 = test_host_tid();
    /* Until the other thread holds the mutex (30 s at most). */
    for (i = 0; i < 3000; i++) {
        PID pidOwner = 0;
        TID tidOwner = 0;
        ULONG cRequests = 0;
        if (DosQueryMutexSem(g_hmtxHeld, &pidOwner, &tidOwner, &cRequests) == NO_ERROR && tidOwner == tid)
            break;
        DosSleep(10);
    }
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        ULONG c = calls(), ms = msNow();
        startFlagLater((USHORT)(100 + i), 1);
        CHECK_EQ(s_a[i].pfn(), ERROR_INTERRUPT);
        CHECK(msNow() - ms < 5000);
        CHECK_EQ(calls(), c + 1);
        CHECK_EQ(seen(), SIG_PFLG_B | (100ul + i) << 16);
        CHECK_EQ(setSig(0, SIGA_ACKNOWLEDGE, SIG_PFLG_B, 0, 0), NO_ERROR);
    }
    CHECK_EQ(DosKillProcess(DKP_PROCESS, g_pidLinger), NO_ERROR);
    CHECK_EQ(blockChild(), NO_ERROR);
}

/* Other processes: a child flags this process; a flag for this process's
   subtree reaches a child that waits for it. */
static void test_processes(void)
{
    RESULTCODES res;
    PID pid, pidEnd;
    ULONG c = calls();
    CHECK_EQ(spawn_self("flagger", NULL, 1, &res, &pid), NO_ERROR);
    CHECK(waitCalls(c + 1));
    CHECK_EQ(seen(), SIG_PFLG_B | 99ul << 16);
    CHECK_EQ(setSig(0, SIGA_ACKNOWLEDGE, SIG_PFLG_B, 0, 0), NO_ERROR);
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidEnd, pid), NO_ERROR);
    CHECK_EQ(res.codeResult, NO_ERROR);

    CHECK_EQ(spawn_self("waiter", NULL, 1, &res, &pid), NO_ERROR);
    CHECK(waitCalls(c + 2));                /* the child is ready */
    CHECK_EQ(setSig(0, SIGA_ACKNOWLEDGE, SIG_PFLG_B, 0, 0), NO_ERROR);
    CHECK_EQ(flag(myPid(), FLGP_SUBTREE, PFLG_B, 5), NO_ERROR);
    CHECK(waitCalls(c + 3));
    CHECK_EQ(seen(), SIG_PFLG_B | 5ul << 16);
    CHECK_EQ(setSig(0, SIGA_ACKNOWLEDGE, SIG_PFLG_B, 0, 0), NO_ERROR);
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidEnd, pid), NO_ERROR);
    CHECK_EQ(res.codeTerminate, TC_EXIT);
    CHECK_EQ(res.codeResult, 5);
}

static int child(void)
{
    if (self_arg_is("quit"))
        return 0;
    if (self_arg_is("linger"))
        return (int)DosSleep(60000);       /* killed at the end */
    if (self_arg_is("flagger"))
        return (int)flag(myParent(), FLGP_PID, PFLG_B, 99);
    if (self_arg_is("waiter")) {
        ULONG ms;
        if (!makeHandler() || setSig(g_fpHandler, SIGA_ACCEPT, SIG_PFLG_B, 0, 0)
            || flag(myParent(), FLGP_PID, PFLG_B, 1))
            return 100;
        for (ms = msNow(); calls() == 0 && msNow() - ms < 10000;)
            DosSleep(1);
        return calls() ? (int)(seen() >> 16) : 101;
    }
    return -1;
}

int main(void)
{
    int rc;
    g_fpSet = entry16(ORD_DOSSETSIGHANDLER);
    g_fpFlag = entry16(ORD_DOSFLAGPROCESS);
    if (!g_fpSet || !g_fpFlag)
        return 102;
    rc = child();
    if (rc >= 0)
        return rc;
    CHECK(makeHandler());
    test_bad_input();
    test_actions();
    test_delivery();
    test_interrupt();
    test_processes();
    return test_done();
}
