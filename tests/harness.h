/*
 * The test harness: checks that report through DosWrite, and the closing
 * line "N passed, N failed".  Include it once per test program.
 *
 *   CHECK(cond)            CHECK_EQ(a, b)  (integers, shown in decimal and hex)
 *   CHECK_STR(a, b)        CHECK_MEM(a, b, n)
 *   return test_done();    exit code 0 when nothing failed; a test that made
 *                          no check at all has failed
 *   return test_skip(why); the fixture cannot be set up here: the test is
 *                          reported as skipped with its reason (exit code
 *                          TEST_SKIP_CODE, which CTest counts as a skip)
 */
#ifndef ZARVO_TEST_HARNESS_H
#define ZARVO_TEST_HARNESS_H

#include <os2.h>

static unsigned long g_cTestPassed, g_cTestFailed;

static void test_write(const char *psz)
{
    ULONG cb, cch = 0;
    while (psz[cch])
        cch++;
    DosWrite(2, (PVOID)psz, cch, &cb);
}

/* The decimal digits of u at psz, with a terminating NUL: its place. */
static char *test_num_text(char *psz, unsigned long u)
{
    char sz[12];
    int i = 0;
    do
        sz[i++] = (char)('0' + u % 10);
    while (u /= 10);
    while (i)
        *psz++ = sz[--i];
    *psz = '\0';
    return psz;
}

/* A host status file (/proc/.../stat) into pch, NUL-terminated; its length,
   0 when it cannot be read.  The host's number of the process or thread
   leads it, its state follows the name in parentheses. */
static ULONG test_host_stat(const char *pszPath, char *pch, ULONG cbMax)
{
    HFILE hf;
    ULONG ulAction, cb = 0;
    if (DosOpen(pszPath, &hf, &ulAction, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0) != NO_ERROR)
        cb = 0;
    else if (DosRead(hf, pch, cbMax - 1, &cb) != NO_ERROR || DosClose(hf) != NO_ERROR)
        cb = 0;
    pch[cb] = '\0';
    return cb;
}

/* Field iField of a host status text of cb bytes (as test_host_stat reads
   it; counted as the host counts them: 1 the number, 2 the name, 3 the
   state, from 4 on numbers) into *pl; 0 when the text has no such field. */
static int test_host_field(const char *pch, ULONG cb, int iField, long *pl)
{
    int i = 2, fNeg;
    long l = 0;
    while (cb && pch[cb - 1] != ')')
        cb--;
    if (!cb || iField < 3)
        return 0;
    for (pch += cb; *pch && i < iField; pch++)
        i += *pch == ' ';
    if (i != iField)
        return 0;
    fNeg = *pch == '-';
    for (pch += fNeg; *pch >= '0' && *pch <= '9'; pch++)
        l = l * 10 + (*pch - '0');
    *pl = fNeg ? -l : l;
    return 1;
}

/* The host's number of the process or thread whose status file that is,
   0 when unknown. */
static unsigned long test_host_number(const char *pszPath)
{
    char ach[64];
    unsigned long u = 0;
    const char *pch = ach;
    test_host_stat(pszPath, ach, sizeof(ach));
    for (; *pch >= '0' && *pch <= '9'; pch++)
        u = u * 10 + (unsigned long)(*pch - '0');
    return u;
}

/* The host's number of this process: unique among the processes running on
   the machine, where the system's own pids start afresh in every system
   (two suites run at once give their tests the same ones).  For the names
   of files outside the tests' own directory. */
static unsigned long test_host_pid(void)
{
    return test_host_number("/proc/self/stat");
}

/* The host's number of the clock task of the information segments of host
   process pid: a child of its first thread named for the layer; 0 when it
   has none. */
static unsigned long test_host_clock_task(unsigned long pid)
{
    char szPath[80] = "/proc/", ach[4096], szComm[32];
    char *pch = test_num_text(szPath + 6, pid), *pchNum;
    const char *psz = "/task/";
    while ((*pch++ = *psz++) != '\0') {
    }
    pch = test_num_text(pch - 1, pid);
    psz = "/children";
    while ((*pch++ = *psz++) != '\0') {
    }
    test_host_stat(szPath, ach, sizeof(ach));
    for (pchNum = ach; *pchNum >= '0' && *pchNum <= '9';) {
        unsigned long u = 0;
        for (; *pchNum >= '0' && *pchNum <= '9'; pchNum++)
            u = u * 10 + (unsigned long)(*pchNum - '0');
        while (*pchNum == ' ' || *pchNum == '\n')
            pchNum++;
        pch = test_num_text(szPath + 6, u);
        psz = "/comm";
        while ((*pch++ = *psz++) != '\0') {
        }
        test_host_stat(szPath, szComm, sizeof(szComm));
        for (pch = szComm, psz = "os2layer-tick\n"; *psz && *pch == *psz; pch++, psz++) {
        }
        if (!*psz && !*pch)
            return u;
    }
    return 0;
}

/* The host's number of the calling thread. */
static unsigned long test_host_tid(void)
{
    return test_host_number("/proc/thread-self/stat");
}

/* The status of the host thread tid of this process, as test_host_stat. */
static ULONG test_host_task_stat(unsigned long tid, char *pch, ULONG cbMax)
{
    char szPath[48] = "/proc/self/task/";
    char *pchEnd = test_num_text(szPath + 16, tid);
    const char *pszTail = "/stat";
    while ((*pchEnd++ = *pszTail++) != '\0') {
    }
    return test_host_stat(szPath, pch, cbMax);
}

/* Whether the host thread tid of this process sleeps (blocked in a wait)
   within some 30 s: a thread that has gone on to its wait has got there. */
static int test_host_thread_asleep(unsigned long tid)
{
    char ach[512];
    unsigned i;
    for (i = 0; i < 30000; i++) {
        ULONG cb = test_host_task_stat(tid, ach, sizeof(ach));
        while (cb && ach[cb - 1] != ')')
            cb--;
        if (cb && ach[cb + 1] == 'S')
            return 1;
        DosSleep(1);
    }
    return 0;
}

static void test_write_num(unsigned long long u, int fSigned, unsigned uBase)
{
    char sz[32], *p = sz + sizeof(sz) - 1;
    int fNeg = fSigned && (long long)u < 0;
    if (fNeg)
        u = 0 - u;
    *p = '\0';
    do {
        *--p = "0123456789abcdef"[u % uBase];
        u /= uBase;
    } while (u);
    if (uBase == 16) {
        *--p = 'x';
        *--p = '0';
    }
    if (fNeg)
        *--p = '-';
    test_write(p);
}

static void test_fail_at(const char *pszFile, int iLine, const char *pszWhat)
{
    g_cTestFailed++;
    test_write("FAIL ");
    test_write(pszFile);
    test_write(":");
    test_write_num((unsigned long long)iLine, 0, 10);
    test_write(": ");
    test_write(pszWhat);
    test_write("\n");
}

static int test_check(int f, const char *pszFile, int iLine, const char *pszWhat)
{
    if (f)
        g_cTestPassed++;
    else
        test_fail_at(pszFile, iLine, pszWhat);
    return f;
}

static int test_check_eq(long long a, long long b, const char *pszFile, int iLine, const char *pszWhat)
{
    if (a == b) {
        g_cTestPassed++;
        return 1;
    }
    test_fail_at(pszFile, iLine, pszWhat);
    test_write("    got ");
    test_write_num((unsigned long long)a, 1, 10);
    test_write(" (");
    test_write_num((unsigned long long)a, 0, 16);
    test_write("), expected ");
    test_write_num((unsigned long long)b, 1, 10);
    test_write(" (");
    test_write_num((unsigned long long)b, 0, 16);
    test_write(")\n");
    return 0;
}

static int test_check_mem(const void *pv1, const void *pv2, unsigned long cb, int fStr, const char *pszFile,
                          int iLine, const char *pszWhat)
{
    const unsigned char *pb1 = (const unsigned char *)pv1, *pb2 = (const unsigned char *)pv2;
    unsigned long i = 0;
    if (fStr) {
        if (!pb1 || !pb2) {
            if (pb1 == pb2) {
                g_cTestPassed++;
                return 1;
            }
        } else {
            while (pb1[i] && pb1[i] == pb2[i])
                i++;
            if (pb1[i] == pb2[i]) {
                g_cTestPassed++;
                return 1;
            }
        }
    } else {
        while (i < cb && pb1[i] == pb2[i])
            i++;
        if (i == cb) {
            g_cTestPassed++;
            return 1;
        }
    }
    test_fail_at(pszFile, iLine, pszWhat);
    if (fStr && pb1 && pb2) {
        test_write("    got \"");
        test_write((const char *)pb1);
        test_write("\", expected \"");
        test_write((const char *)pb2);
        test_write("\"\n");
    } else if (pb1 && pb2) {
        test_write("    first difference at byte ");
        test_write_num(i, 0, 10);
        test_write("\n");
    }
    return 0;
}

#define TEST_STR2(x) #x
#define TEST_STR(x) TEST_STR2(x)
#define CHECK(cond) test_check(!!(cond), __FILE__, __LINE__, #cond)
#define CHECK_EQ(a, b) test_check_eq((long long)(a), (long long)(b), __FILE__, __LINE__, #a " == " #b)
#define CHECK_STR(a, b) test_check_mem((a), (b), 0, 1, __FILE__, __LINE__, #a " equals " #b)
#define CHECK_MEM(a, b, n) test_check_mem((a), (b), (n), 0, __FILE__, __LINE__, #a " equals " #b)

#define TEST_SKIP_CODE 77

/* Waits for a thread to end.  One that ended before the wait began is no
   thread any more (ERROR_INVALID_THREADID): that counts as ended too. */
static APIRET test_join(TID tid)
{
    APIRET rc = DosWaitThread(&tid, DCWW_WAIT);
    return rc == ERROR_INVALID_THREADID ? NO_ERROR : rc;
}

static int test_done(void)
{
    if (!g_cTestPassed && !g_cTestFailed)
        test_fail_at(__FILE__, __LINE__, "the test made no check");
    test_write_num(g_cTestPassed, 0, 10);
    test_write(" passed, ");
    test_write_num(g_cTestFailed, 0, 10);
    test_write(" failed\n");
    return g_cTestFailed ? 1 : 0;
}

/* Checks made before the fixture failed still count: one that failed makes
   the test fail rather than skip. */
static int test_skip(const char *pszReason)
{
    if (g_cTestFailed)
        return test_done();
    test_write("SKIP: ");
    test_write(pszReason);
    test_write("\n");
    test_write_num(g_cTestPassed, 0, 10);
    test_write(" passed, 0 failed, 1 skipped\n");
    return TEST_SKIP_CODE;
}

#endif
