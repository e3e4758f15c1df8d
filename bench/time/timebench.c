/* Time text, patterns and walks, built against this library and the host's:
   strftime of the ctime layout and of an ISO date, fnmatch over a table of
   patterns and names (several stars against long names among them), glob
   of "*" "/" "*" and nftw over a tree of 100 directories of 100 files that
   the benchmark makes below /tmp and removes again. */
#define _GNU_SOURCE
#include <fnmatch.h>
#include <ftw.h>
#include <glob.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include "../bench.h"
#include "../../tests/gen/pattern/tree.h"

static volatile unsigned long g_ulSink;

static void benchStrftime(const char *pszCase, const char *pszFormat)
{
    struct tm atm[64];
    char ach[64];
    int i, n;
    for (i = 0; i < 64; i++) {
        memset(&atm[i], 0, sizeof(atm[i]));
        atm[i].tm_year = 70 + (int)(bench_rand() % 130);
        atm[i].tm_mon = (int)(bench_rand() % 12);
        atm[i].tm_mday = 1 + (int)(bench_rand() % 28);
        atm[i].tm_hour = (int)(bench_rand() % 24);
        atm[i].tm_min = (int)(bench_rand() % 60);
        atm[i].tm_sec = (int)(bench_rand() % 60);
        atm[i].tm_wday = (int)(bench_rand() % 7);
        atm[i].tm_yday = (int)(bench_rand() % 365);
    }
    double t0 = bench_now_ns();
    for (n = 0; n < 400000; n++)
        g_ulSink += strftime(ach, sizeof(ach), pszFormat, &atm[n & 63]);
    bench_report(pszCase, bench_now_ns() - t0);
}

static void benchFnmatch(void)
{
    static char s_achLong1[201], s_achLong2[201];
    const char *apszPatterns[] = {
        "*.c", "*.[ch]", "a*b*c", "*foo*", "?????", "[a-m]*.txt", "*/*.h", "*a*a*a*a*b", "*x*y*z*", "*.tar.gz",
        "src/*/main.c", "*[0-9]*",
    };
    const char *apszNames[] = {
        "main.c", "header.h", "abc", "afoob", "hello", "letter.txt", "include/stdio.h", "archive.tar.gz",
        "src/lib/main.c", "file42", s_achLong1, s_achLong2,
    };
    int i, k, n;
    memset(s_achLong1, 'a', 200);
    memset(s_achLong2, 'x', 100);
    memset(s_achLong2 + 100, 'y', 99);
    s_achLong2[199] = 'z';
    double t0 = bench_now_ns();
    for (n = 0; n < 2000; n++)
        for (i = 0; i < 12; i++)
            for (k = 0; k < 12; k++)
                g_ulSink += (unsigned long)fnmatch(apszPatterns[i], apszNames[k], 0);
    bench_report("fnmatch", bench_now_ns() - t0);
}

static int visit(const char *pszPath, const struct stat *pst, int fFlag, struct FTW *pftw)
{
    (void)pszPath, (void)pst, (void)pftw;
    g_ulSink += (unsigned long)fFlag;
    return 0;
}

/* The tree below the (empty) root: d00 to d99, each with file00.txt to
   file99.txt. */
static int makeTree(const char *pszRoot)
{
    char ach[300];
    int i, k;
    for (i = 0; i < 100; i++) {
        size_t cch;
        strcpy(ach, pszRoot);
        cch = strlen(ach);
        ach[cch] = '/', ach[cch + 1] = 'd', ach[cch + 2] = (char)('0' + i / 10), ach[cch + 3] = (char)('0' + i % 10);
        ach[cch + 4] = '\0';
        if (mkdir(ach, 0777) != 0)
            return -1;
        cch += 4;
        for (k = 0; k < 100; k++) {
            int fd;
            memcpy(ach + cch, "/file00.txt", 12);
            ach[cch + 5] = (char)('0' + k / 10), ach[cch + 6] = (char)('0' + k % 10);
            if ((fd = open(ach, O_WRONLY | O_CREAT, 0666)) < 0)
                return -1;
            close(fd);
        }
    }
    return 0;
}

int main(void)
{
    /* A name of its own: two runs at once (of this library and the host's,
       or of two builds) must not share a tree. */
    char achRoot[64] = "/tmp/timebench_XXXXXX", achStart[260];
    glob_t g;
    double t0;
    int rc = 0;
    benchStrftime("strftime_ctime", "%a %b %e %H:%M:%S %Y");
    benchStrftime("strftime_date", "%Y-%m-%d");
    benchFnmatch();
    if (!getcwd(achStart, sizeof(achStart)) || !mkdtemp(achRoot) || makeTree(achRoot) != 0 || chdir(achRoot) != 0)
        return 1;
    /* The second of two runs: the first one meets the tree the way a fresh
       process does, the second the way a program walking it again does. */
    for (int i = 0; i < 2; i++) {
        t0 = bench_now_ns();
        memset(&g, 0, sizeof(g));
        if (glob("*/*", 0, NULL, &g) != 0 || g.gl_pathc != 10000)
            rc = 2;
        if (i)
            bench_report("glob", bench_now_ns() - t0);
        globfree(&g);
        t0 = bench_now_ns();
        if (nftw(".", visit, 16, FTW_PHYS) != 0)
            rc = 3;
        if (i)
            bench_report("nftw", bench_now_ns() - t0);
    }
    if (chdir(achStart) != 0)
        rc = 4;
    tree_remove(achRoot);
    return rc;
}
