/*
 * stat, lstat, realpath and open+close over 10,000 files six components
 * deep (ROOT/aN/bN/cN/d/e/fN), built against this library and against the
 * host's, on the same tree (the first argument).  The host answers stat
 * with one system call; this library looks up every component and reads
 * the file's attributes.  The "wrongcase" cases name every component in
 * upper case: this library finds the stored names, the host (whose names
 * compare exactly) repeats its exact-case run as the yardstick.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include "../bench.h"

enum { kcFiles = 10000, kcPasses = 2 };

static char g_aszPaths[kcFiles][128];
static char g_aszUpper[kcFiles][128];
static volatile unsigned long g_ulSink;

typedef int (*PFNSTAT)(const char *, struct stat *);

static double time_stat(PFNSTAT pfn, char (*paszPaths)[128])
{
    double dBest = 0;
    for (int iPass = 0; iPass < kcPasses; iPass++) {
        struct stat st;
        double d = bench_now_ns();
        for (int i = 0; i < kcFiles; i++)
            if (pfn(paszPaths[i], &st) == 0)
                g_ulSink += (unsigned long)st.st_size;
        d = bench_now_ns() - d;
        if (!iPass || d < dBest)
            dBest = d;
    }
    return dBest;
}

static double time_realpath(char (*paszPaths)[128])
{
    double dBest = 0;
    for (int iPass = 0; iPass < kcPasses; iPass++) {
        char sz[300];
        double d = bench_now_ns();
        for (int i = 0; i < kcFiles; i++)
            if (realpath(paszPaths[i], sz))
                g_ulSink += (unsigned char)sz[5];
        d = bench_now_ns() - d;
        if (!iPass || d < dBest)
            dBest = d;
    }
    return dBest;
}

static double time_open(char (*paszPaths)[128])
{
    double dBest = 0;
    for (int iPass = 0; iPass < kcPasses; iPass++) {
        double d = bench_now_ns();
        for (int i = 0; i < kcFiles; i++) {
            int fd = open(paszPaths[i], O_RDONLY);
            if (fd >= 0) {
                g_ulSink += (unsigned long)fd;
                close(fd);
            }
        }
        d = bench_now_ns() - d;
        if (!iPass || d < dBest)
            dBest = d;
    }
    return dBest;
}

static int do_stat(const char *psz, struct stat *pst) { return stat(psz, pst); }
static int do_lstat(const char *psz, struct stat *pst) { return lstat(psz, pst); }

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    for (int i = 0; i < kcFiles; i++) {
        char sz[128];
        strcpy(sz, argv[1]);
        size_t off = strlen(sz);
        const char ach[] = {'/', 'a', (char)('0' + i / 1000), '/', 'b', (char)('0' + i / 100 % 10), '/', 'c',
                            (char)('0' + i / 10 % 10), '/', 'd', '/', 'e', '/', 'f', (char)('0' + i % 10), 0};
        strcpy(sz + off, ach);
        strcpy(g_aszPaths[i], sz);
        for (size_t j = 0; sz[j]; j++)
            g_aszUpper[i][j] = j >= off && sz[j] >= 'a' && sz[j] <= 'z' ? (char)(sz[j] - 32) : sz[j];
        g_aszUpper[i][strlen(sz)] = '\0';
    }
#ifdef __ZARVO__
    char (*paszWrong)[128] = g_aszUpper;
#else
    char (*paszWrong)[128] = g_aszPaths;
#endif
    struct stat st;
    if (stat(g_aszPaths[kcFiles - 1], &st) != 0 || stat(paszWrong[kcFiles - 1], &st) != 0)
        return 3;
    bench_report("stat", time_stat(do_stat, g_aszPaths));
    bench_report("lstat", time_stat(do_lstat, g_aszPaths));
    bench_report("realpath", time_realpath(g_aszPaths));
    bench_report("open_close", time_open(g_aszPaths));
    bench_report("stat_wrongcase", time_stat(do_stat, paszWrong));
    bench_report("lstat_wrongcase", time_stat(do_lstat, paszWrong));
    bench_report("realpath_wrongcase", time_realpath(paszWrong));
    bench_report("open_close_wrongcase", time_open(paszWrong));
    return 0;
}
