/* Facts of the system and limits of the process: sysconf, getrlimit and
   setrlimit, getrusage, uname, getdtablesize, getpagesize and gethrtime,
   against the system's own values and the constants the runtime gives. */
#include "harness.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/times.h>
#include <sys/utsname.h>
#include <unistd.h>

/* Compares what the runtime reports about the system and the process with fixed constants and with
   values read directly from OS/2. The helper here fetches one such value by naming the same index
   as first and last, and checks the call itself. The tests pass no data to each other, but they do
   act on the process: one uses up processor time until the tick counter moves, and another
   rewrites HOSTNAME in the environment and leaves it changed. Where a call must fail, the output
   structure or errno is often preset so that an unwanted write shows. */
static ULONG sysValue(ULONG ulIndex)
{
    ULONG ul = 0;
    CHECK_EQ(DosQuerySysInfo(ulIndex, ulIndex, &ul, sizeof(ul)), NO_ERROR);
    return ul;
}

static void test_sysconf(void)
{
    /* Some of these differ from the sysctl answers for similar limits: the group limit is 8 here
       and 16 there, the stream limit 8 and 14, the time zone name limit 6 and 256. Neither table
       can be corrected from the other. */
    static const struct { int iName; long lValue; } s_aConst[] = {
        {_SC_ARG_MAX, 32736},     {_SC_CHILD_MAX, 25},    {_SC_CLK_TCK, 100},
        {_SC_NGROUPS_MAX, 8},     {_SC_OPEN_MAX, 65520},  {_SC_VERSION, 200112},
        {_SC_STREAM_MAX, 8},      {_SC_TZNAME_MAX, 6},    {_SC_PAGESIZE, 4096},
        {_SC_PAGE_SIZE, 4096},    {51, 32},
    };
    /* Numbers in gaps between the known names as well as both extremes. They must set EINVAL,
       which is how a caller tells an unknown name from an option that is merely absent. */
    static const int s_aiUnknown[] = {0, 9, 25, 28, 46, 48, 50, 52, 56, 59, 120, 122, 124, -1, 0x7fffffff};
    unsigned i;
    for (i = 0; i < sizeof(s_aConst) / sizeof(s_aConst[0]); i++) {
        errno = 0;
        if (!CHECK_EQ(sysconf(s_aConst[i].iName), s_aConst[i].lValue))
            test_write_num(s_aConst[i].iName, 1, 10), test_write(" <- name\n");
        CHECK_EQ(errno, 0);
    }
    /* Options the system does not have: -1 without touching errno. */
    errno = 1234;
    /* 1234 was stored in errno beforehand, so the check after these two calls shows that neither
       set an error nor cleared it. */
    CHECK_EQ(sysconf(_SC_JOB_CONTROL), -1);
    CHECK_EQ(sysconf(_SC_SAVED_IDS), -1);
    CHECK_EQ(errno, 1234);
    for (i = 0; i < sizeof(s_aiUnknown) / sizeof(s_aiUnknown[0]); i++) {
        errno = 0;
        CHECK_EQ(sysconf(s_aiUnknown[i]), -1);
        CHECK_EQ(errno, EINVAL);
    }
    /* The system's values, twice (the first call may fill a cache). */
    for (i = 0; i < 2; i++) {
        /* The system gives bytes and sysconf gives pages: 512 MiB, for example, is 536870912 /
           4096 = 131072 pages. */
        long lPhys = (long)(sysValue(QSV_TOTPHYSMEM) / 4096), lAvail;
        CHECK_EQ(sysconf(_SC_NPROCESSORS_CONF), sysValue(QSV_NUMPROCESSORS));
        CHECK_EQ(sysconf(_SC_NPROCESSORS_ONLN), sysValue(QSV_NUMPROCESSORS));
        CHECK_EQ(sysconf(_SC_PHYS_PAGES), lPhys);
        lAvail = sysconf(_SC_AVPHYS_PAGES);
        /* Free memory changes between calls, so it can only be bounded by the total. */
        CHECK(lAvail > 0 && lAvail <= lPhys);
    }
    CHECK(sysconf(_SC_NPROCESSORS_ONLN) >= 1);
    CHECK_EQ(getdtablesize(), 65520);
    CHECK_EQ(getpagesize(), 4096);
}

static void test_rlimit(void)
{
    struct rlimit rl;
    PTIB ptib;
    PPIB ppib;
    unsigned i;
    ULONG ulPr, ulHpr;
    DosGetInfoBlocks(&ptib, &ppib);
    ulPr = sysValue(QSV_MAXPRMEM);
    ulHpr = sysValue(QSV_MAXHPRMEM);
    {
        /* Not static, because several limits are computed at run time. The data limit is widened
           before the addition, since two 32-bit sizes could wrap; the address space limit comes in
           MiB, so 512 << 20 gives 536870912 bytes. The stack limit is the extent of the calling
           thread's stack. */
        const struct { int iResource; unsigned long long ullValue; } s_aLimits[] = {
            {RLIMIT_FSIZE, 512ull << 32},
            {RLIMIT_DATA, (unsigned long long)ulPr + ulHpr},
            {RLIMIT_STACK, (unsigned long long)((char *)ptib->tib_pstacklimit - (char *)ptib->tib_pstack)},
            {RLIMIT_CORE, 0},
            {RLIMIT_NPROC, sysValue(QSV_MAXPROCESSES)},
            /* The handle limit (20 at first) is reported as no less than 10000. */
            {RLIMIT_NOFILE, 10000},
            {RLIMIT_AS, (unsigned long long)sysValue(QSV_VIRTUALADDRESSLIMIT) << 20},
        };
        for (i = 0; i < sizeof(s_aLimits) / sizeof(s_aLimits[0]); i++) {
            /* The fill pattern exposes a field that getrlimit reports as set but did not write. */
            memset(&rl, 0xab, sizeof(rl));
            CHECK_EQ(getrlimit(s_aLimits[i].iResource, &rl), 0);
            /* If the current limit is wrong the maximum is not compared any more; either mismatch
               adds the resource number to the output. */
            if (!CHECK_EQ(rl.rlim_cur, s_aLimits[i].ullValue) || !CHECK_EQ(rl.rlim_max, s_aLimits[i].ullValue))
                test_write_num(s_aLimits[i].iResource, 1, 10), test_write(" <- resource\n");
        }
    }
    CHECK(ulPr > 0);
    {
        /* ENOSYS marks resources that are known but have no limit to report; EINVAL marks
           RLIMIT_RSS and numbers outside the known set. */
        static const struct { int iResource, iErrno; } s_aFail[] = {
            {RLIMIT_CPU, ENOSYS}, {RLIMIT_MEMLOCK, ENOSYS}, {RLIMIT_SBSIZE, ENOSYS},
            {RLIMIT_RSS, EINVAL}, {11, EINVAL}, {-1, EINVAL}, {1000, EINVAL},
        };
        for (i = 0; i < sizeof(s_aFail) / sizeof(s_aFail[0]); i++) {
            memset(&rl, 0xab, sizeof(rl));
            errno = 0;
            CHECK_EQ(getrlimit(s_aFail[i].iResource, &rl), -1);
            CHECK_EQ(errno, s_aFail[i].iErrno);
            /* A failed call must leave the caller's structure alone, so the eight 0xab bytes have
               to be intact. */
            CHECK_EQ(rl.rlim_cur, 0xababababababababull);
        }
    }
    errno = 0;
    CHECK_EQ(getrlimit(RLIMIT_CORE, NULL), -1);
    CHECK_EQ(errno, EFAULT);
    /* Nothing can be set. */
    rl.rlim_cur = rl.rlim_max = 100;
    for (i = 0; i <= RLIMIT_AS; i++) {
        errno = 0;
        CHECK_EQ(setrlimit((int)i, &rl), -1);
        CHECK_EQ(errno, ENOSYS);
    }
    /* Reads one limit again to show that the refused value of 100 did not take effect. */
    CHECK_EQ(getrlimit(RLIMIT_CORE, &rl), 0);
    CHECK_EQ(rl.rlim_cur, 0);
}

static void test_rusage(void)
{
    struct rusage ru;
    struct tms t0, t1;
    /* volatile keeps the busy loop below from being optimized away, so that it really consumes
       time. */
    volatile unsigned long u = 0;
    unsigned i;
    static const int s_aiBad[] = {1, -2, 2, 100};
    for (i = 0; i < sizeof(s_aiBad) / sizeof(s_aiBad[0]); i++) {
        errno = 0;
        CHECK_EQ(getrusage(s_aiBad[i], &ru), -1);
        CHECK_EQ(errno, EINVAL);
    }
    errno = 0;
    CHECK_EQ(getrusage(RUSAGE_SELF, NULL), -1);
    CHECK_EQ(errno, EFAULT);
    /* times() runs before each test of the condition, so t0 holds the last reading when the loop
       ends. Waiting for three ticks makes sure that the user time checked below is not simply
       zero. */
    while (times(&t0), t0.tms_utime < 3)
        for (i = 0; i < 100000; i++)
            u += i;
    memset(&ru, 0xff, sizeof(ru));
    CHECK_EQ(getrusage(RUSAGE_SELF, &ru), 0);
    times(&t1);
    {
        /* Converts to ticks of 10 ms to compare with times(): 1.23 s gives 100 + 23 = 123. The
           time may advance between the calls, so it is only required to lie between the readings
           before and after. */
        long lTicks = ru.ru_utime.tv_sec * 100 + ru.ru_utime.tv_usec / 10000;
        CHECK(lTicks >= t0.tms_utime && lTicks <= t1.tms_utime);
        CHECK_EQ(ru.ru_utime.tv_usec % 10000, 0);
        CHECK(ru.ru_utime.tv_usec < 1000000);
    }
    CHECK_EQ(ru.ru_stime.tv_sec, 0);
    CHECK_EQ(ru.ru_stime.tv_usec, 0);
    {
        /* Covers the 14 longs from ru_maxrss on in one comparison; they were 0xff before the call,
           so each must have been written as 0. */
        static const long s_alZero[14] = {0};
        CHECK_MEM(&ru.ru_maxrss, s_alZero, sizeof(s_alZero));
    }
    /* The children's times (none are kept). */
    memset(&ru, 0xff, sizeof(ru));
    CHECK_EQ(getrusage(RUSAGE_CHILDREN, &ru), 0);
    {
        /* A static object without an initializer is all zero, which makes it the reference for the
           whole structure. */
        static const struct rusage s_ruZero;
        CHECK_MEM(&ru, &s_ruZero, sizeof(ru));
    }
}

static void test_uname(const char *pszVersion)
{
    /* NULL stands for an unset HOSTNAME, which gives "standalone", whereas a variable that is set
       but empty gives an empty name. The field holds 15 characters and a terminator, so the
       16-character name loses its last one. */
    static const struct { const char *pszHost, *pszNode; } s_aHosts[] = {
        {NULL, "standalone"},
        {"", ""},
        {"box", "box"},
        {"fifteen-chars-x", "fifteen-chars-x"},
        {"sixteen-chars-xy", "sixteen-chars-x"},
        {"a-host-name-far-longer-than-the-field", "a-host-name-far"},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_aHosts) / sizeof(s_aHosts[0]); i++) {
        struct utsname u;
        /* Filling with a non-zero byte makes a missing terminator visible. */
        memset(&u, 'z', sizeof(u));
        if (s_aHosts[i].pszHost)
            setenv("HOSTNAME", s_aHosts[i].pszHost, 1);
        else
            unsetenv("HOSTNAME");
        CHECK_EQ(uname(&u), 0);
        CHECK_STR(u.sysname, "OS/2");
        CHECK_MEM(u.nodename, s_aHosts[i].pszNode, strlen(s_aHosts[i].pszNode) + 1);
        CHECK_STR(u.release, "1");
        CHECK_STR(u.version, pszVersion);
        CHECK_STR(u.machine, "i386");
        /* Every field is terminated within its 16 bytes. */
        CHECK(memchr(u.nodename, 0, sizeof(u.nodename)) != NULL);
        /* Holds for short names too: "box" ends at index 3, yet the last byte must also have been
           overwritten with 0. */
        CHECK_EQ(u.nodename[sizeof(u.nodename) - 1], 0);
    }
    errno = 0;
    CHECK_EQ(uname(NULL), -1);
    CHECK_EQ(errno, EFAULT);
}

static void test_hrtime(void)
{
    hrtime_t t0 = gethrtime(), t1;
    DosSleep(20);
    t1 = gethrtime();
    /* 20 ms are 20000000 ns, so a clock counting microseconds would fail here with about 20000.
       The upper bound of 20 s is wide enough for a busy machine but still catches a result a
       thousand times too large. */
    CHECK(t1 - t0 >= 20000000LL);
    CHECK(t1 - t0 < 20000000000LL);
}

/* The argument: the version uname reports for the system's version. */
int main(int argc, char **argv)
{
    test_sysconf();
    test_rlimit();
    test_rusage();
    /* Without an argument the reported version is compared with "?". */
    test_uname(argc > 1 ? argv[1] : "?");
    test_hrtime();
    return test_done();
}
