/* Services on the manager's records: ids and rights, the inheritance hand-over, socket counts, load average, termination callbacks and groups. */
#include <os2.h>
#include <string.h>
#include "harness.h"
#include "spawn_self.h"
#include "spm_test.h"

/* Tests how the manager keeps ids, rights, hand-over packages, socket counts and callbacks in its
   shared block, partly by calling it and partly by reading or changing the records directly. The
   same executable plays parent and child: main looks for a role argument first and otherwise runs
   the tests in order. run_child starts a role, waits for it and returns its exit code, so 0 from a
   child means success. Roles are separate processes because giving up user 0 cannot be undone and
   termination callbacks run only when a process ends. */
#define RESULT_MEM "\\SHAREMEM\\SPMTEST_SERVICES"
#define IPC_R 0400
#define IPC_W 0200
#define IPC_M 0x1000

typedef struct IPCPERM {
    unsigned cuid, cgid, uid, gid;
    int      mode;
    unsigned short seq;
    int      key;
} IPCPERM;

/* ---- Ids and rights, as a process that gives up user 0 ------------------ */
static int child_ids(void)
{
    /* Each row is checked with effective uid 100 and effective gid 7, set before the loop. The
       wanted right is given in the owner's position whichever class applies, so IPC_R (0400)
       against a group match is compared with 0040. The first class that matches decides alone:
       with gid 7 and mode 0004 the group bits are 0, so reading fails although others could read. */
    static const struct {
        unsigned cuid, cgid, uid, gid;
        int mode;
        unsigned fWant;
        int rc;
    } s_aIpc[] = {
        {100, 1, 1, 1, 0600, IPC_R, 0},         /* owner by cuid */
        {1, 1, 100, 1, 0600, IPC_W, 0},         /* owner by uid */
        {100, 1, 1, 1, 0400, IPC_W, -1},
        {100, 1, 1, 1, 0000, IPC_M, 0},         /* the owner may change it */
        {1, 7, 1, 1, 0040, IPC_R, 0},           /* group by cgid */
        {1, 1, 1, 7, 0004, IPC_R, -1},          /* group member: the group bits decide */
        {1, 1, 1, 1, 0004, IPC_R, 0},           /* others */
        {1, 1, 1, 1, 0040, IPC_R, -1},
        {1, 1, 1, 1, 0777, IPC_M, -1},          /* only owner or superuser */
    };
    PTIB ptib;
    PPIB ppib;
    unsigned i;
    char *pParent;
    DosGetInfoBlocks(&ptib, &ppib);
    /* Success is 0 and refusal is -1 here, so 0 means that the process is still superuser. */
    CHECK_EQ(__libc_spmIsSuperUser(), 0);
    /* The gids must be set while the process is still user 0. After the next call an id it doesn't
       hold is refused, as the checks with gid 5 show. */
    CHECK_EQ(__libc_spmSetGidAll(7, 7, 7), 0);
    /* The saved uid differs from the other two so that the next calls can show which of the three
       they change. */
    CHECK_EQ(__libc_spmSetUidAll(100, 100, 200), 0);
    CHECK_EQ(__libc_spmGetId(4), 100);
    CHECK_EQ(__libc_spmGetId(5), 100);
    CHECK_EQ(__libc_spmGetId(6), 200);
    CHECK_EQ(__libc_spmIsSuperUser(), -1);
    /* To the saved uid: only the effective one changes. */
    CHECK_EQ(__libc_spmSetUid(200), 0);
    /* Index 4 is the real uid, 5 the effective and 6 the saved one; only index 5 has moved, from
       100 to 200. */
    CHECK_EQ(__libc_spmGetId(4), 100);
    CHECK_EQ(__libc_spmGetId(5), 200);
    CHECK_EQ(__libc_spmGetId(6), 200);
    /* 300 is none of the three ids held, so an ordinary user can't take it. */
    CHECK_EQ(__libc_spmSetUid(300), -1);
    /* An argument of -1 leaves that id as it is. The effective uid goes back to 100, which the
       table below needs for its owner rows. */
    CHECK_EQ(__libc_spmSetUidAll(-1, 100, -1), 0);
    CHECK_EQ(__libc_spmGetId(5), 100);
    CHECK_EQ(__libc_spmSetUidAll(300, -1, -1), -1);
    /* User 0 is in none of the three ids any more, so there is no way back to it. */
    CHECK_EQ(__libc_spmSetUidAll(0, 0, 0), -1);
    CHECK_EQ(__libc_spmSetGid(5), -1);
    CHECK_EQ(__libc_spmSetGidAll(-1, 5, -1), -1);
    CHECK_EQ(__libc_spmSetGidAll(-1, 7, -1), 0);
    CHECK_EQ(__libc_spmIsGroupMember(7), 0);
    CHECK_EQ(__libc_spmIsGroupMember(8), -1);
    for (i = 0; i < sizeof(s_aIpc) / sizeof(s_aIpc[0]); i++) {
        IPCPERM perm;
        /* Clears the sequence number and the key too, which the table does not set. */
        memset(&perm, 0, sizeof(perm));
        perm.cuid = s_aIpc[i].cuid;
        perm.cgid = s_aIpc[i].cgid;
        perm.uid = s_aIpc[i].uid;
        perm.gid = s_aIpc[i].gid;
        perm.mode = s_aIpc[i].mode;
        if (!CHECK_EQ(__libc_spmCanIPC(&perm, s_aIpc[i].fWant), s_aIpc[i].rc))
            test_write("    in the table of SysV permissions\n");
    }
    /* The parent runs as user 0: not ours to modify; our own record is. */
    pParent = (char *)__libc_spmQueryProcessInState((int)ppib->pib_ulppid, ST_ALIVE);
    /* The lookup takes a reference on the parent's record, which the release below gives back. */
    CHECK(pParent != 0);
    CHECK_EQ(__libc_spmCanModify(pParent), -1);
    CHECK_EQ(__libc_spmCanModify(__libc_spmSelf()), 0);
    __libc_spmRelease(pParent);
    /* The failure count becomes the exit code, which test_ids expects to be 0. */
    return (int)g_cTestFailed;
}

/* ---- Termination callbacks ------------------------------------------------- */
static void note(char ch)
{
    /* Runs while the child is ending, so it opens the parent's memory by name instead of relying
       on a pointer set up earlier. New shared pages are zero, so the first character lands at
       offset 0 and each later one replaces the terminator. If the memory can't be opened nothing
       is recorded, and the parent sees a shorter string. */
    PVOID pv = 0;
    if (!DosGetNamedSharedMem(&pv, RESULT_MEM, PAG_READ | PAG_WRITE)) {
        char *psz = (char *)pv;
        while (*psz)
            psz++;
        *psz = ch;
    }
}
/* Five separate functions, each with its own digit, make order, repeats and omissions visible in
   the resulting string. */
static void term1(void) { note('1'); }
static void term2(void) { note('2'); }
static void term3(void) { note('3'); }
static void term4(void) { note('4'); }
static void term5(void) { note('5'); }

static int child_regterm(void)
{
    /* The second term1 takes no new slot, so term3 and term4 fill slots three and four and term5
       finds no room. The callbacks run after this function has returned, when the process
       terminates. */
    __libc_spmRegTerm(term1);
    __libc_spmRegTerm(term2);
    __libc_spmRegTerm(term1);
    __libc_spmRegTerm(term3);
    __libc_spmRegTerm(term4);
    __libc_spmRegTerm(term5);
    return 0;
}

static int child_sockref(void)
{
    /* The low half of the result is the count shared by all processes, the high half this
       process's own. The parent already holds socket 9 once, so one reference here gives 2 and 1. */
    return __libc_spmSocketRef(9) == (2 | (1 << 16)) ? 0 : 1;
}

/* ---- The parent --------------------------------------------------------------- */
static int run_child(const char *pszArg)
{
    RESULTCODES res;
    PID pid;
    NOTIFY n;
    /* The wait must finish before the exit code is read, since res holds it only then. A failed
       start or wait returns -1, which no caller expects. */
    if (spawn_self(pszArg, 0, 1, &res, &pid) || DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, pid))
        return -1;
    /* An ended child must also have left a notification with the manager. A missing one counts as
       a failed check here and does not change the returned code. */
    CHECK_EQ(__libc_spmQueryChildNotification((int)pid, &n), 0);
    return (int)res.codeResult;
}

static void test_ids(void)
{
    PTIB ptib;
    PPIB ppib;
    static const int s_aiIndex[] = {4, 5, 6, 7, 8, 9};
    unsigned i;
    DosGetInfoBlocks(&ptib, &ppib);
    CHECK_EQ(__libc_spmGetId(0), my_pid());
    CHECK_EQ(__libc_spmGetId(1), (int)ppib->pib_ulppid);
    CHECK_EQ(__libc_spmGetId(3), my_pid());
    for (i = 0; i < sizeof(s_aiIndex) / sizeof(s_aiIndex[0]); i++)
        CHECK_EQ(__libc_spmGetId(s_aiIndex[i]), 0);
    /* Indexes just outside the range, on either side, are refused with -1. */
    CHECK_EQ(__libc_spmGetId(10), -1);
    CHECK_EQ(__libc_spmGetId(-1), -1);
    /* Has to be a child: the ids it gives up would be missing in every later test, which expects
       user 0. */
    CHECK_EQ(run_child("ids"), 0);
    /* As user 0 every IPC access is allowed. */
    {
        IPCPERM perm;
        /* With mode 0 and owner 5, neither ownership nor a permission bit can grant the access, so
           only user 0's privilege can. */
        memset(&perm, 0, sizeof(perm));
        perm.cuid = perm.uid = 5;
        CHECK_EQ(__libc_spmCanIPC(&perm, IPC_M), 0);
        CHECK_EQ(__libc_spmCanIPC(&perm, IPC_R | IPC_W), 0);
    }
}

static void test_inherit(void)
{
    char *pSelf = (char *)__libc_spmSelf();
    /* Taken before the allocation, so that the comparison at the end proves the package's memory
       went back to the pool. */
    unsigned cbBefore = RD(blk_header(), H_CBFREE);
    void *pPkg = __libc_spmAlloc(24), *pv;
    SPMREGREC RegRec;
    CHECK(pPkg != 0);
    CHECK(__libc_spmLock(&RegRec, &pv) == 0);
    /* Puts the package straight into this process's own record, under the manager's lock because
       the record lies in shared memory. */
    WR(pSelf, P_INHERIT, pPkg);
    __libc_spmUnlock(&RegRec);
    /* A request moves the pointer from the inherit field to the locked one, and that is what makes
       a second request fail until the release moves it back. */
    CHECK(__libc_spmInheritRequest() == pPkg);
    CHECK(RDP(pSelf, P_INHERIT) == 0 && RDP(pSelf, P_INHERITLOCKED) == pPkg);
    /* A second reader before the release: busy. */
    CHECK(__libc_spmInheritRequest() == 0);
    CHECK_EQ(errno, EBUSY);
    CHECK_EQ(__libc_spmInheritRelease(), 0);
    CHECK(RDP(pSelf, P_INHERIT) == pPkg && RDP(pSelf, P_INHERITLOCKED) == 0);
    /* A release makes the package available again rather than using it up; only the free call
       below ends it. */
    CHECK(__libc_spmInheritRequest() == pPkg);
    CHECK_EQ(__libc_spmInheritRelease(), 0);
    __libc_spmInheritFree();
    CHECK(RDP(pSelf, P_INHERIT) == 0);
    CHECK_EQ(RD(blk_header(), H_CBFREE), cbBefore);
    /* None at all: NULL and errno 0. */
    errno = 5;
    CHECK(__libc_spmInheritRequest() == 0);
    /* errno was 5 before the call, so 0 can only have been written by it. This is how a caller
       tells no package from a busy one. */
    CHECK_EQ(errno, 0);
}

static void test_sockets(void)
{
    /* The rows depend on each other: n creates, r adds a reference and d drops one. Socket 5
       starts at 1, rises to 3 and falls to 0, after which one more drop is -EBADF. Valid numbers
       run from 0 to 32767. */
    static const struct {
        char chOp;
        int iSocket, rc;
    } s_aOps[] = {
        {'n', 5, 0},
        {'r', 5, 2 | (2 << 16)},
        {'r', 5, 3 | (3 << 16)},
        {'d', 5, 2 | (2 << 16)},
        {'d', 5, 1 | (1 << 16)},
        {'d', 5, 0},
        {'d', 5, -EBADF},
        {'r', -1, -EINVAL},
        {'r', 32768, -EINVAL},
        {'n', 32767, 0},
    };
    char *pHdr = blk_header(), *pSelf = (char *)__libc_spmSelf();
    volatile unsigned short *pacShared, *pacOwn;
    unsigned i;
    for (i = 0; i < sizeof(s_aOps) / sizeof(s_aOps[0]); i++) {
        int iSocket = s_aOps[i].iSocket, rc;
        rc = s_aOps[i].chOp == 'n' ? __libc_spmSocketNew(iSocket)
             : s_aOps[i].chOp == 'r' ? __libc_spmSocketRef(iSocket) : __libc_spmSocketDeref(iSocket);
        if (!CHECK_EQ(rc, s_aOps[i].rc))
            test_write("    in the table of socket operations\n");
    }
    /* The shared counts are 16-bit values starting 8 bytes into the area the header points to,
       indexed by socket number. */
    pacShared = (volatile unsigned short *)(RDP(pHdr, H_TCPIP) + 8);
    pacOwn = (volatile unsigned short *)RDP(pSelf, P_TCPIPREFS);
    CHECK(pacOwn != 0);
    if (!pacOwn)
        return;
    /* A full shared count refuses. */
    CHECK_EQ(__libc_spmSocketNew(6), 0);
    /* Written directly, since reaching 32767 by calls would take as many references. */
    pacShared[6] = 0x7fff;
    CHECK_EQ(__libc_spmSocketRef(6), -EBADF);
    CHECK_EQ(pacShared[6], 0x7fff);
    CHECK_EQ(pacOwn[6], 1);
    /* So does a full own count, without losing the references it holds. */
    CHECK_EQ(__libc_spmSocketNew(7), 0);
    pacOwn[7] = 0x7fff;
    CHECK_EQ(__libc_spmSocketRef(7), -EBADF);
    /* The shared count must come out unchanged as well, or a refused reference would keep the
       socket in use for good. */
    CHECK_EQ(pacShared[7], 1);
    CHECK_EQ(pacOwn[7], 0x7fff);
    /* An own count at 0 stays there. */
    CHECK_EQ(__libc_spmSocketNew(8), 0);
    /* Own count 0 with shared count 1: the result must be 0 in both halves, with no wrap to
       0xffff. */
    pacOwn[8] = 0;
    CHECK_EQ(__libc_spmSocketDeref(8), 0);
    /* Another process shares the count. */
    CHECK_EQ(__libc_spmSocketNew(9), 0);
    CHECK_EQ(run_child("sockref"), 0);
    /* The child's reference still shows in the shared count after it ended, while this process's
       own count stays 1. */
    CHECK_EQ(pacShared[9], 2);
    CHECK_EQ(pacOwn[9], 1);
}

static void test_load_average(void)
{
    /* Only the first three words are the caller's averages; the fourth comes back as the time of
       storing. */
    unsigned au[4] = {11, 22, 33, 0}, auOut[4], uNow;
    ULONG ulMs;
    CHECK_EQ(__libc_spmSetLoadAvg(au), 0);
    CHECK_EQ(__libc_spmGetLoadAvg(auOut, &uNow), 0);
    DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &ulMs, sizeof(ulMs));
    CHECK_EQ(auOut[0], 11);
    CHECK_EQ(auOut[2], 33);
    /* Unsigned subtraction gives the right age even if the millisecond counter wraps between the
       two readings. */
    CHECK(ulMs - auOut[3] < 5000);
    CHECK(ulMs - uNow < 5000);
    /* A null pointer is accepted and leaves the averages alone, as the 22 read back below shows. */
    CHECK_EQ(__libc_spmSetLoadAvg(0), 0);
    CHECK_EQ(__libc_spmGetLoadAvg(auOut, &uNow), 0);
    CHECK_EQ(auOut[1], 22);
}

static void test_regterm(void)
{
    PVOID pv = 0;
    /* The parent's hold on the memory keeps it alive after the child has ended, so the string can
       still be read. */
    CHECK_EQ(DosAllocSharedMem(&pv, RESULT_MEM, 4096, PAG_READ | PAG_WRITE | PAG_COMMIT), 0);
    if (!pv)
        return;
    CHECK_EQ(run_child("regterm"), 0);
    /* Four slots, each callback once, in slot order. */
    CHECK_STR((char *)pv, "1234");
}

static int g_cCalls;
static int count_call(void *pProcess, void *pvUser)
{
    g_cCalls++;
    /* A nonzero return becomes the result of the enumeration, so a non-null user pointer is enough
       to test that path. */
    return pvUser ? 7 : 0;
}

static void test_groups(void)
{
    CHECK_EQ(__libc_spmValidPGrp(0, 0), 0);
    CHECK_EQ(__libc_spmValidPGrp(my_pid(), 0), 0);
    /* Restricted to children, the own group is empty by now, since every child started so far has
       ended. */
    CHECK_EQ(__libc_spmValidPGrp(0, 1), -ESRCH);
    CHECK_EQ(__libc_spmValidPGrp(0x7ff2, 0), -ESRCH);
    g_cCalls = 0;
    CHECK_EQ(__libc_spmEnumProcessesByPGrp(0, count_call, 0), 0);
    /* Ended children must not be visited, which leaves this process alone in its group. */
    CHECK_EQ(g_cCalls, 1);
    CHECK_EQ(__libc_spmEnumProcessesByPGrp(0, count_call, &g_cCalls), 7);
    CHECK_EQ(__libc_spmEnumProcessesByPGrp(-1, count_call, 0), -EINVAL);
    CHECK_EQ(__libc_spmEnumProcessesByPGrp(0x7ff2, count_call, 0), -ESRCH);
    g_cCalls = 0;
    CHECK_EQ(__libc_spmEnumProcessesByUser(0, count_call, 0), 0);
    CHECK_EQ(g_cCalls, 1);
    CHECK_EQ(__libc_spmEnumProcessesByUser(4321, count_call, 0), -ESRCH);
    /* The lookups' references were dropped again. */
    CHECK_EQ(RD(__libc_spmSelf(), P_REFS), 1);
}

int main(void)
{
    /* The roles are tested first, or a child would run the whole test again and start children of
       its own. */
    if (self_arg_is("ids"))
        return child_ids();
    if (self_arg_is("regterm"))
        return child_regterm();
    if (self_arg_is("sockref"))
        return child_sockref();
    test_ids();
    test_inherit();
    test_sockets();
    test_load_average();
    test_regterm();
    test_groups();
    CHECK_EQ(__libc_SpmCheck(0, 0), 0);
    return test_done();
}
