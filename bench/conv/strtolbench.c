/* strtol and strtoull on 10^6 numbers each (decimal and hexadecimal text);
   prints the best of three runs of each case. */
#include <stdlib.h>
#include "../bench.h"

#define NNUM 1000000
/* The longest entry is a 64-bit decimal number, 20 digits and a blank, so 22 bytes a number also
   leave room for the final NUL. */
static char g_achText[NNUM * 22];
static volatile unsigned long long g_ullSink;

/* Writes n numbers below 2^cBits in the radix, separated by blanks. */
static void make_text(unsigned cBits, unsigned uRadix)
{
    char *pch = g_achText;
    long i;
    for (i = 0; i < NNUM; i++) {
        /* bench_rand gives 28 bits; shifted by 36, 8 and 0 they cover all 64. */
        unsigned long long ull = ((unsigned long long)bench_rand() << 36 ^ (unsigned long long)bench_rand() << 8
                                  ^ bench_rand());
        char ach[24];
        int c = 0;
        /* Shifting by 64 would be undefined, so the full width skips the mask. */
        if (cBits < 64)
            ull &= (1ULL << cBits) - 1;
        /* With cBits 31 the shift is 0 to 30, which leaves up to 31 down to 1 bits. */
        ull >>= bench_rand() % cBits;  /* numbers of every length */
        if (cBits < 32 && (i & 1))
            *pch++ = '-';
        do {
            /* Digits come out lowest first and are copied back in reverse. */
            ach[c++] = "0123456789abcdef"[ull % uRadix];
            ull /= uRadix;
        } while (ull);
        while (c)
            *pch++ = ach[--c];
        *pch++ = ' ';
    }
    *pch = '\0';
}

static void run(const char *pszCase, int f64, int iBase)
{
    double dBest = 1e30;
    int iRun;
    for (iRun = 0; iRun < 3; iRun++) {
        const char *pch = g_achText;
        char *pchEnd;
        unsigned long long ullSum = 0;
        long i;
        double d = bench_now_ns();
        for (i = 0; i < NNUM; i++) {
            if (f64)
                ullSum += strtoull(pch, &pchEnd, iBase);
            else
                ullSum += (unsigned long long)strtol(pch, &pchEnd, iBase);
            /* The end pointer rests on the blank, which the next call skips as leading white
               space. */
            pch = pchEnd;
        }
        d = bench_now_ns() - d;
        /* The volatile store keeps the conversions from being optimised away. */
        g_ullSink = ullSum;
        if (d < dBest)
            dBest = d;
    }
    bench_report(pszCase, dBest);
}

int main(void)
{
    make_text(31, 10);
    run("strtol-dec", 0, 10);
    /* Base 0 takes this text as decimal, as no number of several digits starts with 0. */
    run("strtol-base0", 0, 0);
    make_text(31, 16);
    run("strtol-hex", 0, 16);
    make_text(64, 10);
    run("strtoull-dec", 1, 10);
    make_text(64, 16);
    run("strtoull-hex", 1, 16);
    return 0;
}
