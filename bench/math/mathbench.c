/* The mathematics functions on 10^7 arguments each (drawn once, the same
   in both builds), one table row per case; prints the best of three runs
   of each case.  Each result is added to a sum so that no call is left
   out; the sums are not compared (the libraries may differ in the last
   bits).  Add a row to g_aCase for each function to time. */
#include <math.h>
#include <stdlib.h>
#include "../bench.h"

#define NARG 10000000
static double *g_ad1, *g_ad2;
static volatile double g_dSink;

typedef struct {
    const char *pszName;
    double (*pfn1)(double);
    double (*pfn2)(double, double);
    double dLo, dHi;            /* the first argument's range */
    double dLo2, dHi2;          /* the second's */
} Case;

static double call_sin(double x) { return sin(x); }
static double call_cos(double x) { return cos(x); }
static double call_atan2(double y, double x) { return atan2(y, x); }
static double call_exp(double x) { return exp(x); }
static double call_log(double x) { return log(x); }
static double call_pow(double x, double y) { return pow(x, y); }

static const Case g_aCase[] = {
    {"sin", call_sin, 0, -10.0, 10.0, 0, 0},
    {"cos", call_cos, 0, -10.0, 10.0, 0, 0},
    {"atan2", 0, call_atan2, -100.0, 100.0, -100.0, 100.0},
    {"exp", call_exp, 0, -700.0, 700.0, 0, 0},
    {"log", call_log, 0, 0.0, 1000.0, 0, 0},
    {"pow", 0, call_pow, 0.0, 100.0, -100.0, 100.0},
};

static double uniform(double dLo, double dHi)
{
    double u = (double)bench_rand() / 268435456.0;
    return dLo + (dHi - dLo) * u;
}

int main(void)
{
    g_ad1 = malloc(NARG * sizeof(double));
    g_ad2 = malloc(NARG * sizeof(double));
    if (!g_ad1 || !g_ad2)
        return 1;
    for (unsigned c = 0; c < sizeof(g_aCase) / sizeof(g_aCase[0]); c++) {
        const Case *pc = &g_aCase[c];
        long i;
        g_ulBenchSeed = 12345 + c;
        for (i = 0; i < NARG; i++) {
            g_ad1[i] = uniform(pc->dLo, pc->dHi);
            g_ad2[i] = uniform(pc->dLo2, pc->dHi2);
        }
        double dBest = 1e30;
        for (int iRun = 0; iRun < 3; iRun++) {
            double dSum = 0, d = bench_now_ns();
            if (pc->pfn1)
                for (i = 0; i < NARG; i++)
                    dSum += pc->pfn1(g_ad1[i]);
            else
                for (i = 0; i < NARG; i++)
                    dSum += pc->pfn2(g_ad1[i], g_ad2[i]);
            d = bench_now_ns() - d;
            g_dSink = dSum;
            if (d < dBest)
                dBest = d;
        }
        bench_report(pc->pszName, dBest);
    }
    return 0;
}
