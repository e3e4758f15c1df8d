/* The consistency check on sound and damaged blocks, and the mutex: nesting, a failed release, a holder that faults or dies, termination held off while it is held. */
#include <os2.h>
#include <string.h>
#include "harness.h"
#include "spawn_self.h"
#include "spm_test.h"

/* Damages single words of the live shared block and expects a fixed fault count from
   __libc_SpmCheck for each, then tests the lock that guards the block. main without an argument
   runs the tests in order. Given an argument, it becomes a child that takes the lock and then
   faults, exits or holds it while the parent watches. Each test has to leave the block repaired
   and the lock free, because the next one relies on both. */
#define RESULT_MEM    "\\SHAREMEM\\SPMTEST_CHECK"
/* Posted by the "hold" child once it has the lock. The parent creates it and the result memory
   before starting the child, which opens both by name. */
#define LOCKED_EVENT  "\\SEM32\\SPMTEST_CHECK_LOCKED"

/* Start of the shared block; set by main in the parent only, and needed by damage and the first
   two tests. */
static char *g_pHdr;

/* ---- Damaged blocks ------------------------------------------------------------ */
enum { D_FREETAIL, D_STATE, D_CBFREE, D_FREECB, D_SELFLINK, D_BADHEAD, D_NEXT, D_FREENEXT, D_CHUNKNEXT };

/* Overwrites one word of the block, or puts the saved one back when fRestore is set. Calls must
   come in pairs with the same kind. */
static void damage(int iKind, int fRestore)
{
    /* Holds a single word, so a second damage before the restore would lose the first original. */
    static unsigned s_uSaved;
    char *pSelf = (char *)__libc_spmSelf();
    /* Indexed by the D_ constants, so the order has to match the enum. */
    static const unsigned s_aoff[] = {H_FREETAIL, P_STATE, H_CBFREE, F_CB, P_NEXT, H_HEADS + 4 * ST_ZOMBIE,
                                      P_NEXT, F_NEXT, C_NEXT};
    /* Worked out afresh for the restore. That finds the same place, because no kind changes the
       header link its own base is read from. */
    char *pBase = iKind == D_STATE || iKind == D_SELFLINK || iKind == D_NEXT ? pSelf
                  : iKind == D_FREECB                                        ? RDP(g_pHdr, H_FREEHEAD)
                  : iKind == D_FREENEXT                                      ? RDP(g_pHdr, H_FREETAIL)
                  : iKind == D_CHUNKNEXT                                     ? RDP(g_pHdr, H_POOLHEAD)
                                                                             : g_pHdr;
    unsigned off = s_aoff[iKind];
    if (fRestore) {
        WR(pBase, off, s_uSaved);
        return;
    }
    s_uSaved = RD(pBase, off);
    switch (iKind) {
    case D_FREETAIL: WR(pBase, off, g_pHdr + 256); break;       /* a chunk, but not the last free one */
    /* The record stays linked in the alive list, so its state contradicts the list it is in. */
    case D_STATE:    WR(pBase, off, ST_ZOMBIE); break;
    /* Only the header's total is off by 8, which counts once; the same change in a chunk's own
       size counts twice. */
    case D_CBFREE:   WR(pBase, off, s_uSaved + 8); break;
    case D_FREECB:   WR(pBase, off, s_uSaved + 8); break;
    /* Makes the list a loop, which a walk without a check would never leave. */
    case D_SELFLINK: WR(pBase, off, pSelf); break;
    case D_BADHEAD:
    case D_NEXT:
    case D_FREENEXT:
    case D_CHUNKNEXT: WR(pBase, off, 0x1234); break;   /* outside the block */
    }
}

static void test_consistency(void)
{
    static const struct {
        int iKind;
        /* Exact number of faults __libc_SpmCheck must return, not just a sign that something is
           wrong. */
        int cFaults;
        const char *pszWhat;
    } s_aCases[] = {
        {D_FREETAIL, 1, "free list tail"},
        {D_STATE, 1, "state of a record in the alive list"},
        {D_CBFREE, 1, "cbFree"},
        {D_FREECB, 2, "cb of a free chunk (and the sum)"},
        {D_SELFLINK, 2, "a record linked to itself, the list's head"},
        /* A link outside the block counts once as the link and once as
           the record the walk steps to, which ends that walk. */
        {D_BADHEAD, 2, "a list head outside the block"},
        {D_NEXT, 2, "a record's next link outside the block"},
        {D_FREENEXT, 2, "the last free chunk's next link outside the block"},
        {D_CHUNKNEXT, 3, "the first chunk's next link outside the block (and the sizes)"},
    };
    unsigned i;
    BLOCKSTATS st;
    /* Starts from a block with no faults, so the counts below come from the damage alone. */
    CHECK_EQ(__libc_SpmCheck(0, 0), 0);
    CHECK_EQ(__libc_SpmCheck(0, 1), 0);
    for (i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        int cQuiet, cVerbose;
        damage(s_aCases[i].iKind, 0);
        /* Both results are kept until the word is restored, so nothing is printed while the block
           is damaged. */
        cQuiet = __libc_SpmCheck(0, 0);
        cVerbose = __libc_SpmCheck(0, 1);
        damage(s_aCases[i].iKind, 1);
        /* The single | makes both checks run even if the first one fails. */
        if (!CHECK_EQ(cQuiet, s_aCases[i].cFaults) | !CHECK_EQ(cVerbose, cQuiet)) {
            test_write("    damaged: ");
            test_write(s_aCases[i].pszWhat);
            test_write("\n");
        }
        /* Proves the restore worked, so one kind of damage cannot add to the count of the next. */
        CHECK_EQ(__libc_SpmCheck(0, 0), 0);
    }
    blk_decode(g_pHdr, &st);
    CHECK_EQ(st.cFaults, 0);
}

/* ---- The mutex within one process --------------------------------------------- */
static PEXCEPTIONREGISTRATIONRECORD chain_head(void)
{
    /* The head of the calling thread's exception handler chain shows whether the lock has linked
       or removed its handler. */
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    return ptib->tib_pexchain;
}

static unsigned must_complete(void)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    /* Counts the must-complete sections the calling thread is in; the tests compare it with an
       earlier value, not with zero. */
    return ptib->tib_ptib2->tib2_usMCCount;
}

static void mutex_name(char *psz)
{
    HMODULE hmod = 0;
    ULONG iObj, off;
    char szMod[260], szHex[9];
    /* Any address inside the library would do; __libc_spmSelf serves to find its module handle. */
    DosQueryModFromEIP(&hmod, &iObj, sizeof(szMod), szMod, &off, (ULONG)__libc_spmSelf);
    psz[0] = '\0';
    str_cat(psz, "\\SEM32\\QZTLIBC-V1.3_");
    hex8(szHex, hmod & 0xffff);
    /* hex8 gives eight digits and the first four are skipped: handle 0x1a2b becomes "00001a2b" and
       then "1a2b". */
    str_cat(psz, szHex + 4);
}

int _beginthread(void (*pfnStart)(void *), void *pvStack, unsigned cbStack, void *pvArg);

/* -99 means the waiter has no result yet. It is volatile because another thread writes it. */
static volatile int g_iWaiterResult = -99;

static void waiter(void *pv)
{
    /* The check needs the mutex, so this assignment happens only after the holder lets go. */
    g_iWaiterResult = __libc_SpmCheck(0, 0);
}

/* Another thread of the process waits while one holds the mutex. */
static void test_second_thread(void)
{
    SPMREGREC RegRec;
    void *pv;
    TID tid;
    CHECK_EQ(__libc_spmLock(&RegRec, &pv), 0);
    tid = (TID)_beginthread(waiter, 0, 65536, 0);
    CHECK(tid != (TID)-1);
    /* Gives the new thread time to reach the mutex; the result must still be -99 afterwards. */
    DosSleep(200);
    CHECK_EQ(g_iWaiterResult, -99);
    CHECK_EQ(__libc_spmUnlock(&RegRec), 0);
    /* The waiter may be gone already when the wait starts (309). */
    APIRET rc = DosWaitThread(&tid, DCWW_WAIT);
    CHECK(rc == NO_ERROR || rc == ERROR_INVALID_THREADID);
    /* 0 shows that the waiter got the mutex after the release and found the block sound. */
    CHECK_EQ(g_iWaiterResult, 0);
}

static void test_mutex(void)
{
    SPMREGREC RegRec, RegRec2;
    void *pv = 0;
    /* Taken before the first lock, as the state to which each unlock must return. */
    PEXCEPTIONREGISTRATIONRECORD pChain = chain_head();
    unsigned cMustComplete = must_complete();
    char szName[64];
    HMTX hmtx = 0;

    /* Held: the handler is linked and must-complete entered. */
    CHECK_EQ(__libc_spmLock(&RegRec, &pv), 0);
    CHECK(pv == g_pHdr);
    CHECK(chain_head() == &RegRec.Core);
    CHECK_EQ(must_complete(), cMustComplete + 1);
    /* The holding thread asking again. */
    CHECK_EQ(__libc_spmLock(&RegRec2, &pv), -EBUSY);
    CHECK(chain_head() == &RegRec.Core);
    CHECK_EQ(must_complete(), cMustComplete + 1);
    CHECK_EQ(__libc_spmUnlock(&RegRec), 0);
    CHECK(chain_head() == pChain);
    CHECK_EQ(must_complete(), cMustComplete);

    /* A release that OS/2 refuses still unlinks and leaves the section. */
    mutex_name(szName);
    CHECK_EQ(DosOpenMutexSem(szName, &hmtx), 0);
    CHECK_EQ(__libc_spmLock(&RegRec, &pv), 0);
    /* Releases the mutex through a handle of its own, so the release inside __libc_spmUnlock is
       refused and it returns 1. */
    CHECK_EQ(DosReleaseMutexSem(hmtx), 0);
    CHECK_EQ(__libc_spmUnlock(&RegRec), 1);
    CHECK(chain_head() == pChain);
    CHECK_EQ(must_complete(), cMustComplete);
    CHECK_EQ(__libc_SpmCheck(0, 0), 0);
}

/* ---- Holders in other processes ---------------------------------------------------- */
static int child(const char *pszMode)
{
    SPMREGREC RegRec;
    void *pv;
    HEV hev = 0;
    /* 90 means the lock could not be taken, and 91 at the end that no mode ended or kept the
       process. */
    if (__libc_spmLock(&RegRec, &pv))
        return 90;
    /* Writes to address 0 to cause an access violation while the mutex is held. */
    if (!strcmp(pszMode, "fault"))
        *(volatile int *)0 = 1;
    if (!strcmp(pszMode, "die"))
        DosExit(EXIT_PROCESS, 3);
    if (!strcmp(pszMode, "hold")) {
        PVOID pvRes = 0;
        DosOpenEventSem(LOCKED_EVENT, &hev);
        DosGetNamedSharedMem(&pvRes, RESULT_MEM, PAG_READ | PAG_WRITE);
        /* Posted only after the lock is taken and the result memory is mapped, so the parent's
           kill arrives while the mutex is held. */
        DosPostEventSem(hev);
        /* Leaves 300 ms for the kill to arrive. If it were not held off, the first result would
           never be written. */
        DosSleep(300);
        ((int *)pvRes)[0] = 1;
        __libc_spmUnlock(&RegRec);
        ((int *)pvRes)[1] = 1;
        /* Keeps the process alive after the release, so only the kill can end it. */
        for (;;)
            DosSleep(1000);
    }
    return 91;
}

static unsigned ms(void)
{
    ULONG ul = 0;
    DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &ul, sizeof(ul));
    return ul;
}

static void test_holder_ends(void)
{
    static const char *const s_apszModes[] = {"fault", "die"};
    unsigned i;
    for (i = 0; i < 2; i++) {
        RESULTCODES res;
        PID pid;
        unsigned uStart;
        CHECK_EQ(spawn_self(s_apszModes[i], 0, 1, &res, &pid), 0);
        /* The child must be gone before the clock starts, so that only the takeover of the mutex
           is timed. */
        DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, pid);
        /* The mutex its owner left behind is ours at once, not after the
           30-second wait, and the block is sound. */
        uStart = ms();
        CHECK_EQ(__libc_SpmCheck(0, 0), 0);
        /* The unsigned difference stays right when the counter wraps: from 0xfffffff0 to 0x10 is
           32 ms. 5 seconds lies well below the 30-second wait. */
        CHECK(ms() - uStart < 5000);
        CHECK_EQ(__libc_SpmCheck(0, 0), 0);
    }
}

static void test_kill_held_off(void)
{
    PVOID pv = 0;
    HEV hev = 0;
    RESULTCODES res;
    PID pid;
    NOTIFY n;
    int *pai;
    CHECK_EQ(DosAllocSharedMem(&pv, RESULT_MEM, 4096, PAG_READ | PAG_WRITE | PAG_COMMIT), 0);
    CHECK_EQ(DosCreateEventSem(LOCKED_EVENT, &hev, 0, FALSE), 0);
    /* Without the shared memory the child would have nowhere to write, so it is not started. */
    if (!pv)
        return;
    pai = (int *)pv;
    CHECK_EQ(spawn_self("hold", 0, 1, &res, &pid), 0);
    /* The limit of 20 seconds keeps a child that never gets the lock from hanging the test. */
    CHECK_EQ(DosWaitEventSem(hev, 20000), 0);
    CHECK_EQ(DosKillProcess(DKP_PROCESS, pid), 0);
    DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, pid);
    /* The kill waited for the release, and the exit record was handed over. */
    CHECK_EQ(pai[0], 1);
    CHECK_EQ(__libc_spmQueryChildNotification((int)pid, &n), 0);
    CHECK_EQ(n.enmReason, WHY_KILL);
    /* -3 is the exit code recorded for a kill, the process having chosen none itself. */
    CHECK_EQ(n.iExitCode, -3);
    CHECK_EQ(__libc_SpmCheck(0, 0), 0);
}

int main(void)
{
    const char *pszArg = self_arg();
    /* Must come before the tests, since the children start through the same main. */
    if (*pszArg)
        return child(pszArg);
    g_pHdr = blk_header();
    CHECK(g_pHdr != 0);
    if (!g_pHdr)
        return test_done();
    test_consistency();
    test_mutex();
    test_second_thread();
    test_kill_held_off();
    test_holder_ends();
    return test_done();
}
