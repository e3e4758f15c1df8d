/* strtod on 1,000,000 texts from a fixed seed (1 to 20 digits, exponents
   over the whole range of doubles), and on hard cases: the exact midpoints
   between neighbouring doubles (17 to 800 digits) and texts just above
   them; then __dtoa's shortest digits of 1,000,000 doubles, which the host
   has no counterpart of (its line is snprintf "%.17g", for scale).  Each
   case prints the best of three runs. */
#include <stdlib.h>
#include <string.h>
#include "../bench.h"
#ifdef __ZARVO__
#include <sys/fpconv.h>
#else
#include <stdio.h>
#endif

#define NTEXT 1000000
#define NHARD 2000
static char g_achText[NTEXT * 28];
static char *g_apszText[NTEXT];
static char *g_apszHard[2 * NHARD];
static double g_ad[NTEXT];
static volatile unsigned g_uSink;

static char *put_int(char *p, int i)
{
    char ach[12];
    int n = 0;
    if (i < 0) {
        *p++ = '-';
        i = -i;
    }
    do {
        ach[n++] = (char)('0' + i % 10);
        i /= 10;
    } while (i);
    while (n)
        *p++ = ach[--n];
    return p;
}

static void make_texts(void)
{
    char *p = g_achText;
    long i;
    for (i = 0; i < NTEXT; i++) {
        int nd = 1 + (int)(bench_rand() % 20), j, iPoint = (int)(bench_rand() % (unsigned)(nd + 1));
        int e = (int)(bench_rand() % 632) - 323 - iPoint;
        g_apszText[i] = p;
        for (j = 0; j < nd; j++) {
            if (j == iPoint && j)
                *p++ = '.';
            *p++ = (char)('0' + (j ? bench_rand() % 10 : 1 + bench_rand() % 9));
        }
        *p++ = 'e';
        p = put_int(p, e);
        *p++ = '\0';
    }
}

/* The decimal digits of (2k + 1) * 5^j (the midpoint (2k + 1) * 2^-(j+1)
   * 2^-... written as digits * 10^-j) in base 10^9 limbs, as text. */
static char *midpoint_text(unsigned long long ullOdd, int j, int fAbove)
{
    static unsigned auLimb[120];
    char *psz = malloc(1200), *p = psz;
    int n = 0, i;
    while (ullOdd) {
        auLimb[n++] = (unsigned)(ullOdd % 1000000000u);
        ullOdd /= 1000000000u;
    }
    for (i = 0; i < j; i++) {
        unsigned long long c = 0;
        int k;
        for (k = 0; k < n; k++) {
            unsigned long long t = (unsigned long long)auLimb[k] * 5 + c;
            auLimb[k] = (unsigned)(t % 1000000000u);
            c = t / 1000000000u;
        }
        if (c)
            auLimb[n++] = (unsigned)c;
    }
    p = put_int(p, (int)auLimb[n - 1]);
    for (i = n - 2; i >= 0; i--) {
        unsigned u = auLimb[i], d = 100000000;
        for (; d; d /= 10)
            *p++ = (char)('0' + u / d % 10);
    }
    if (fAbove) {
        memcpy(p, "000000001", 9);
        p += 9;
        j += 9;
    }
    *p++ = 'e';
    p = put_int(p, -j);
    *p = '\0';
    return psz;
}

static void make_hard(void)
{
    int i;
    for (i = 0; i < NHARD; i++) {
        /* A 54-bit odd significand: the midpoint of two doubles; j from 1
           to 1100 gives 17 to 800 digits. */
        unsigned long long ull = (1ull << 53) | ((unsigned long long)bench_rand() << 26) | bench_rand();
        int j = 1 + (int)(bench_rand() % 1100);
        ull = (ull & ((1ull << 54) - 1)) | 1;
        g_apszHard[2 * i] = midpoint_text(ull, j, 0);
        g_apszHard[2 * i + 1] = midpoint_text(ull, j, 1);
    }
}

static void make_doubles(void)
{
    long i;
    for (i = 0; i < NTEXT; i++) {
        union { double d; unsigned long long u; } u;
        do
            u.u = (unsigned long long)bench_rand() << 36 ^ (unsigned long long)bench_rand() << 8 ^ bench_rand();
        while ((u.u >> 52 & 0x7ff) == 0x7ff);
        g_ad[i] = u.d;
    }
}

static void run_strtod(const char *pszCase, char **apsz, long n, int cRepeat)
{
    double dBest = 1e30;
    int iRun, r;
    for (iRun = 0; iRun < 3; iRun++) {
        unsigned uSum = 0;
        long i;
        double d = bench_now_ns();
        for (r = 0; r < cRepeat; r++)
            for (i = 0; i < n; i++) {
                union { double d; unsigned u[2]; } v;
                v.d = strtod(apsz[i], 0);
                uSum += v.u[0] ^ v.u[1];
            }
        d = bench_now_ns() - d;
        g_uSink = uSum;
        if (d < dBest)
            dBest = d;
    }
    bench_report(pszCase, dBest);
}

static void run_dtoa(void)
{
    double dBest = 1e30;
    int iRun;
    for (iRun = 0; iRun < 3; iRun++) {
        unsigned uSum = 0;
        long i;
        double d = bench_now_ns();
        for (i = 0; i < NTEXT; i++) {
#ifdef __ZARVO__
            int decpt, sign;
            char *s = __dtoa(g_ad[i], 0, 0, &decpt, &sign, 0);
            uSum += (unsigned char)s[0] + (unsigned)decpt;
            __freedtoa(s);
#else
            char ach[32];
            snprintf(ach, sizeof(ach), "%.17g", g_ad[i]);
            uSum += (unsigned char)ach[0];
#endif
        }
        d = bench_now_ns() - d;
        g_uSink = uSum;
        if (d < dBest)
            dBest = d;
    }
    bench_report("dtoa_shortest", dBest);
}

int main(void)
{
    make_texts();
    make_hard();
    make_doubles();
    run_strtod("strtod_random", g_apszText, NTEXT, 1);
    run_strtod("strtod_hard", g_apszHard, 2 * NHARD, 5);
    run_dtoa();
    return 0;
}
