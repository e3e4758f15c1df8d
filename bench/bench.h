/*
 * Shared by the benchmarks, which are built against this library (zcc) and
 * against the host's C library (gcc -m32): a clock in nanoseconds and the
 * result lines "case nanoseconds" that bench/run.sh pairs up.
 */
#ifndef BENCH_H
#define BENCH_H

#include <string.h>
#include "../tests/compare.h"

#ifdef __ZARVO__
static double bench_now_ns(void)
{
    static ULONG s_ulFreq;
    QWORD qw;
    if (!s_ulFreq)
        DosTmrQueryFreq(&s_ulFreq);
    DosTmrQueryTime(&qw);
    return ((double)qw.ulHi * 4294967296.0 + (double)qw.ulLo) * 1e9 / (double)s_ulFreq;
}
#else
#include <time.h>
static double bench_now_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec * 1e9 + (double)ts.tv_nsec;
}
#endif

static void bench_report(const char *pszCase, double dNs)
{
    out_str(pszCase);
    out_str(" ");
    out_uint((unsigned long long)dNs);
    out_nl();
}

static unsigned long g_ulBenchSeed = 1;
static unsigned long bench_rand(void)
{
    g_ulBenchSeed = g_ulBenchSeed * 1103515245UL + 12345UL;
    return (g_ulBenchSeed >> 4) & 0x0fffffff;
}

#endif
