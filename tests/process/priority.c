/* Priorities: nice values and the OS/2 priorities they are stored as (in
   both directions), nice, and getpriority and setpriority across the
   processes of the runtime (children are this program again), with the
   rights they need: the superuser to lower a value, the same user to
   change another process, and a descendant for the system to change it. */
#include "harness.h"
#include "../core/spawn_self.h"
#include <errno.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

int __libc_Back_processGetPriority(int which, long long llWho, int *piPrio);
int __libc_Back_processSetPriority(int which, long long llWho, int iPrio);
void *__libc_spmCreateEmbryo(int pidParent);
int __libc_spmWaitForChildToBecomeAlive(void *pEmbryo);
int __libc_spmRelease(void *pProcess);

/* The OS/2 class and level of each nice value from -20 to 20. */
static const struct { unsigned char uClass, uLevel; } s_aOS2OfNice[41] = {
    {3, 31}, {3, 15}, {3, 0}, {4, 31}, {4, 25}, {4, 20}, {4, 15}, {4, 10}, {4, 5}, {4, 1}, {4, 0},
    {2, 31}, {2, 30}, {2, 25}, {2, 20}, {2, 15}, {2, 10}, {2, 7}, {2, 5}, {2, 2}, {2, 0},
    {1, 31}, {1, 30}, {1, 29}, {1, 28}, {1, 27}, {1, 26}, {1, 25}, {1, 24}, {1, 23}, {1, 22},
    {1, 20}, {1, 17}, {1, 15}, {1, 12}, {1, 10}, {1, 7}, {1, 5}, {1, 2}, {1, 1}, {1, 0},
};

/* The nice value of each level of classes 1 to 4. */
static const signed char s_aNiceOfOS2[4][32] = {
    {20, 19, 18, 18, 18, 17, 17, 16, 16, 16, 15, 15, 14, 14, 14, 13, 13, 12, 12, 12, 11, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
    {0, 0, -1, -1, -1, -2, -2, -3, -3, -3, -4, -4, -4, -4, -4, -5, -5, -5, -5, -5, -6, -6, -6, -6, -6, -7, -7, -7, -7, -7, -8, -9},
    {-18, -18, -18, -18, -18, -18, -18, -18, -18, -18, -18, -18, -18, -18, -18,
     -19, -19, -19, -19, -19, -19, -19, -19, -19, -19, -19, -19, -19, -19, -19, -19, -20},
    {-10, -11, -11, -11, -11, -12, -12, -12, -12, -12, -13, -13, -13, -13, -13,
     -14, -14, -14, -14, -14, -15, -15, -15, -15, -15, -16, -16, -16, -16, -16, -16, -17},
};

static ULONG threadPriority(void)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    return ptib->tib_ptib2->tib2_ulpri;
}

static void checkErr(int iResult, int iErrno, int iLine)
{
    if (!CHECK_EQ(iResult, -1) | !CHECK_EQ(errno, iErrno))
        test_write("    at line "), test_write_num((unsigned)iLine, 0, 10), test_write("\n");
}
#define CHECK_ERR(expr, e) (errno = 0, checkErr((expr), (e), __LINE__))

/* ---- children ------------------------------------------------------------ */

#define SEM_READY "\\SEM32\\PRIOTEST\\READY"
#define SEM_GO    "\\SEM32\\PRIOTEST\\GO"

static HEV g_hevReady, g_hevGo;

/* Starts the child (in this process's group, as spawn starts one) and waits
   until it is ready. */
static PID startChild(const char *pszArg)
{
    RESULTCODES res;
    PID pid = 0;
    void *pEmbryo = __libc_spmCreateEmbryo(getpid());
    ULONG c;
    APIRET rc;
    DosResetEventSem(g_hevReady, &c);
    rc = spawn_self(pszArg, NULL, 1, &res, &pid);
    if (pEmbryo) {
        if (rc == NO_ERROR)
            __libc_spmWaitForChildToBecomeAlive(pEmbryo);
        __libc_spmRelease(pEmbryo);
    }
    if (!CHECK_EQ(rc, NO_ERROR) || !CHECK_EQ(DosWaitEventSem(g_hevReady, 20000), NO_ERROR))
        return 0;
    return pid;
}

/* Lets the children go on and returns the child's exit code. */
static ULONG endChild(PID pid)
{
    RESULTCODES res;
    PID pidEnd;
    APIRET rc;
    ULONG c;
    DosPostEventSem(g_hevGo);
    rc = DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidEnd, pid);
    DosResetEventSem(g_hevGo, &c);
    if (!CHECK_EQ(rc, NO_ERROR))
        return 0xffff;
    CHECK_EQ(res.codeTerminate, TC_EXIT);
    return res.codeResult;
}

/* A child: optionally takes other credentials, reports ready, waits. */
static int child(const char *pszArg)
{
    HEV hevReady = 0, hevGo = 0;
    ULONG ulResult = 0;
    if (DosOpenEventSem(SEM_READY, &hevReady) || DosOpenEventSem(SEM_GO, &hevGo))
        return 100;
    if (!strcmp(pszArg, "other-user") && setresuid(200, 200, 200) != 0)
        return 101;
    if (!strcmp(pszArg, "parent")) {
        /* The parent is no descendant: the system refuses the change. */
        int iParent;
        errno = 0;
        iParent = getpriority(PRIO_PROCESS, (id_t)getppid());
        if (setpriority(PRIO_PROCESS, (id_t)getppid(), 10) == 0)
            ulResult = 102;
        else if (errno != EPERM)
            ulResult = 103;
        else if (iParent != 7)
            ulResult = 104;
        else
            ulResult = 7;
    }
    DosPostEventSem(hevReady);
    DosWaitEventSem(hevGo, 30000);
    if (!strcmp(pszArg, "plain"))
        ulResult = (ULONG)(getpriority(PRIO_PROCESS, 0) + 20);
    return (int)ulResult;
}

/* ---- the tables ------------------------------------------------------------ */

/* Each nice value becomes its OS/2 priority and reads back as itself. */
static void test_nice_to_os2(void)
{
    int n;
    for (n = -20; n <= 20; n++) {
        const unsigned uPri = (unsigned)s_aOS2OfNice[n + 20].uClass << 8 | s_aOS2OfNice[n + 20].uLevel;
        if (!CHECK_EQ(setpriority(PRIO_PROCESS, 0, n), 0) | !CHECK_EQ(threadPriority(), uPri)
            | !CHECK_EQ(getpriority(PRIO_PROCESS, 0), n))
            test_write_num((unsigned)n, 1, 10), test_write(" <- nice\n");
    }
    CHECK_EQ(setpriority(PRIO_PROCESS, 0, 0), 0);
    CHECK_EQ(threadPriority(), 0x200);
}

/* A priority set behind the runtime's back is read as its nice value. */
static void test_os2_to_nice(void)
{
    unsigned uClass, uLevel;
    for (uClass = 1; uClass <= 4; uClass++)
        for (uLevel = 0; uLevel < 32; uLevel++) {
            CHECK_EQ(setpriority(PRIO_PROCESS, 0, 0), 0);
            CHECK_EQ(DosSetPriority(PRTYS_THREAD, uClass, (LONG)uLevel, 0), NO_ERROR);
            if (!CHECK_EQ(getpriority(PRIO_PROCESS, 0), s_aNiceOfOS2[uClass - 1][uLevel]))
                test_write_num(uClass << 8 | uLevel, 0, 16), test_write(" <- priority\n");
        }
    CHECK_EQ(setpriority(PRIO_PROCESS, 0, 0), 0);
    /* A raised priority shows even when a higher value was set (thread 1
       or not); a lowered one only while the value set is 0. */
    CHECK_EQ(setpriority(PRIO_PROCESS, 0, 5), 0);
    CHECK_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 0), NO_ERROR);
    CHECK_EQ(getpriority(PRIO_PROCESS, 0), 5);
    CHECK_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 31, 0), NO_ERROR);
    CHECK_EQ(getpriority(PRIO_PROCESS, 0), -9);
    CHECK_EQ(setpriority(PRIO_PROCESS, 0, 0), 0);
}

static void test_nice(void)
{
    static const struct { int iIncr, iResult; } s_aSteps[] = {
        {0, 0}, {5, 5}, {0, 5}, {-2, 3}, {30, 20}, {1, 20}, {-50, -20}, {-1, -20}, {20, 0},
    };
    unsigned i;
    CHECK_EQ(setpriority(PRIO_PROCESS, 0, 0), 0);
    for (i = 0; i < sizeof(s_aSteps) / sizeof(s_aSteps[0]); i++) {
        errno = 0;
        if (!CHECK_EQ(nice(s_aSteps[i].iIncr), s_aSteps[i].iResult) | !CHECK_EQ(errno, 0)
            | !CHECK_EQ(getpriority(PRIO_PROCESS, 0), s_aSteps[i].iResult))
            test_write_num(i, 0, 10), test_write(" <- step\n");
    }
    /* Values beyond the range are clamped. */
    CHECK_EQ(setpriority(PRIO_PROCESS, 0, 100), 0);
    CHECK_EQ(getpriority(PRIO_PROCESS, 0), 20);
    CHECK_EQ(setpriority(PRIO_PROCESS, 0, -100), 0);
    CHECK_EQ(getpriority(PRIO_PROCESS, 0), -20);
    CHECK_EQ(setpriority(PRIO_PROCESS, 0, 0), 0);
}

/* ---- arguments and rights ------------------------------------------------- */

static void test_arguments(void)
{
    int iPrio = 99;
    static const struct { int which; long long llWho; } s_aBad[] = {
        {3, 0}, {-1, 0}, {PRIO_PROCESS, 1ll << 32}, {PRIO_PGRP, 0x80000000ll}, {PRIO_USER, -1ll},
        {PRIO_USER, 1ll << 32},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_aBad) / sizeof(s_aBad[0]); i++) {
        CHECK_EQ(__libc_Back_processGetPriority(s_aBad[i].which, s_aBad[i].llWho, &iPrio), -EINVAL);
        CHECK_EQ(__libc_Back_processSetPriority(s_aBad[i].which, s_aBad[i].llWho, 0), -EINVAL);
    }
    CHECK_EQ(iPrio, 99);
    /* A sign-extended pid and a uid with a clear high half are taken. */
    CHECK_EQ(__libc_Back_processGetPriority(PRIO_PROCESS, -1ll, &iPrio), -ESRCH);
    CHECK_EQ(__libc_Back_processGetPriority(PRIO_USER, 0xffffffffll, &iPrio), -ESRCH);
    CHECK_EQ(__libc_Back_processGetPriority(PRIO_USER, 0, &iPrio), 0);
    CHECK_ERR(getpriority(3, 0), EINVAL);
    CHECK_ERR(setpriority(-1, 0, 0), EINVAL);
    /* No such process, group or user. */
    CHECK_ERR(getpriority(PRIO_PROCESS, 30000), ESRCH);
    CHECK_ERR(getpriority(PRIO_PGRP, 29999), ESRCH);
    CHECK_ERR(getpriority(PRIO_USER, 4242), ESRCH);
    CHECK_ERR(setpriority(PRIO_PROCESS, 30000, 5), ESRCH);
    CHECK_ERR(setpriority(PRIO_PGRP, 29999, 5), ESRCH);
    CHECK_ERR(setpriority(PRIO_USER, 4242, 5), ESRCH);
}

/* Without the superuser's rights a value may only go up. */
static void test_rights_own(void)
{
    CHECK_EQ(setpriority(PRIO_PROCESS, 0, 0), 0);
    CHECK_EQ(seteuid(100), 0);
    CHECK_ERR(setpriority(PRIO_PROCESS, 0, -5), EACCES);
    CHECK_EQ(getpriority(PRIO_PROCESS, 0), 0);
    CHECK_EQ(threadPriority(), 0x200);
    CHECK_EQ(setpriority(PRIO_PROCESS, 0, 10), 0);
    CHECK_ERR(setpriority(PRIO_PROCESS, 0, 5), EACCES);
    CHECK_ERR(nice(-1), EACCES);
    CHECK_EQ(nice(2), 12);
    CHECK_EQ(setpriority(PRIO_PROCESS, 0, 12), 0);
    /* A process the runtime does not know shows no value to compare with:
       others than the superuser may not put it above the regular class. */
    CHECK_ERR(setpriority(PRIO_PROCESS, 30000, -1), EACCES);
    CHECK_ERR(setpriority(PRIO_PROCESS, 30000, 0), ESRCH);
    CHECK_EQ(seteuid(0), 0);
    CHECK_ERR(setpriority(PRIO_PROCESS, 30000, -1), ESRCH);
    CHECK_EQ(setpriority(PRIO_PROCESS, 0, 0), 0);
}

static void test_children(void)
{
    PID pidA, pidB;
    /* A child of this user in this group. */
    pidA = startChild("plain");
    CHECK_EQ(getpriority(PRIO_PROCESS, (id_t)pidA), 0);
    CHECK_EQ(setpriority(PRIO_PROCESS, (id_t)pidA, 6), 0);
    CHECK_EQ(getpriority(PRIO_PROCESS, (id_t)pidA), 6);
    CHECK_EQ(setpriority(PRIO_PROCESS, 0, 3), 0);
    /* The lowest value of the group and of the user. */
    CHECK_EQ(getpriority(PRIO_PGRP, 0), 3);
    CHECK_EQ(getpriority(PRIO_PGRP, (id_t)getpgrp()), 3);
    CHECK_EQ(getpriority(PRIO_USER, 0), 3);
    CHECK_EQ(setpriority(PRIO_PROCESS, 0, 9), 0);
    CHECK_EQ(getpriority(PRIO_PGRP, 0), 6);
    /* The whole group at once: the child reads its own value. */
    CHECK_EQ(setpriority(PRIO_PGRP, 0, 4), 0);
    CHECK_EQ(getpriority(PRIO_PROCESS, (id_t)pidA), 4);
    CHECK_EQ(getpriority(PRIO_PROCESS, 0), 4);
    CHECK_EQ(endChild(pidA), 4 + 20);

    /* A child of another user: changing it needs the superuser, or its user. */
    CHECK_EQ(setpriority(PRIO_PROCESS, 0, 0), 0);
    pidB = startChild("other-user");
    CHECK_EQ(getpriority(PRIO_USER, 200), 0);
    CHECK_EQ(seteuid(100), 0);
    CHECK_ERR(setpriority(PRIO_PROCESS, (id_t)pidB, 15), EPERM);
    CHECK_ERR(setpriority(PRIO_PROCESS, (id_t)pidB, -5), EACCES);
    CHECK_ERR(setpriority(PRIO_USER, 200, 15), EPERM);
    CHECK_EQ(seteuid(0), 0);
    CHECK_EQ(setpriority(PRIO_PROCESS, (id_t)pidB, 15), 0);
    CHECK_EQ(getpriority(PRIO_PROCESS, (id_t)pidB), 15);
    /* Over the group the failures are collected: the child is refused, this
       process still changes. */
    CHECK_EQ(seteuid(100), 0);
    CHECK_ERR(setpriority(PRIO_PGRP, 0, 16), EPERM);
    CHECK_EQ(getpriority(PRIO_PROCESS, 0), 16);
    CHECK_EQ(threadPriority(), 0x107);
    CHECK_EQ(getpriority(PRIO_PROCESS, (id_t)pidB), 15);
    CHECK_EQ(seteuid(0), 0);
    CHECK_EQ(endChild(pidB), 0);

    /* The parent is not the child's descendant. */
    CHECK_EQ(setpriority(PRIO_PROCESS, 0, 7), 0);
    pidA = startChild("parent");
    CHECK_EQ(endChild(pidA), 7);
    CHECK_EQ(setpriority(PRIO_PROCESS, 0, 0), 0);
}

int main(void)
{
    const char *pszArg = self_arg();
    if (*pszArg)
        return child(pszArg);
    if (!CHECK_EQ(DosCreateEventSem(SEM_READY, &g_hevReady, 0, FALSE), NO_ERROR)
        || !CHECK_EQ(DosCreateEventSem(SEM_GO, &g_hevGo, 0, FALSE), NO_ERROR))
        return test_done();
    test_nice_to_os2();
    test_os2_to_nice();
    test_nice();
    test_arguments();
    test_rights_own();
    test_children();
    return test_done();
}
