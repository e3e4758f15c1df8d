/* gcvt with 17 and 6 digits (the digits of "%.17g" and "%g") on 200,000
   doubles from a fixed seed: exponents over the whole range, and values
   between 1e-5 and 1e15; prints the best of three runs of each case. */
#include <stdlib.h>
#include "../bench.h"

#define NNUM 200000
static double g_ad[2][NNUM];
static volatile unsigned g_uSink;

static void make_values(void)
{
    long i;
    for (i = 0; i < NNUM; i++) {
        union { double d; unsigned long long u; } u;
        double dMid = 1e-5;
        int j;
        do {
            u.u = (unsigned long long)bench_rand() << 36 ^ (unsigned long long)bench_rand() << 8 ^ bench_rand();
            u.u &= 0x7fffffffffffffffULL;
        } while ((u.u >> 52) == 0x7ff || u.u == 0);
        g_ad[0][i] = u.d;
        for (j = (int)(bench_rand() % 20); j > 0; j--)
            dMid *= 10.0;
        g_ad[1][i] = dMid * (1.0 + (double)bench_rand() / 268435456.0);
    }
}

static void run(const char *pszCase, int iSet, int cDigits)
{
    double dBest = 1e30;
    int iRun;
    for (iRun = 0; iRun < 3; iRun++) {
        char ach[64];
        unsigned uSum = 0;
        long i;
        double d = bench_now_ns();
        for (i = 0; i < NNUM; i++)
            uSum += (unsigned char)gcvt(g_ad[iSet][i], cDigits, ach)[1];
        d = bench_now_ns() - d;
        g_uSink = uSum;
        if (d < dBest)
            dBest = d;
    }
    bench_report(pszCase, dBest);
}

int main(void)
{
    make_values();
    run("gcvt17_wide", 0, 17);
    run("gcvt6_wide", 0, 6);
    run("gcvt17_mid", 1, 17);
    run("gcvt6_mid", 1, 6);
    return 0;
}
