/*
 * The pool of the correctly rounded conversions under threads: eight
 * threads released together make the process's first conversions (so the
 * pool's locks and the powers-of-five cache are first used concurrently)
 * and then keep converting, handing blocks to each other through the free
 * lists; every result must equal the one a single thread gets afterwards.
 */
#include <stdlib.h>
#include <string.h>
#include <sys/fpconv.h>
#include "harness.h"

#define THREADS 8
#define TEXTS 300
#define ROUNDS 4

static char g_aachText[TEXTS][700];
static volatile int g_fGo, g_cDone;
static unsigned long long g_aullSum[THREADS];

static unsigned long g_ulSeed = 77;
static unsigned long rnd(unsigned long n)
{
    g_ulSeed = g_ulSeed * 1103515245UL + 12345UL;
    return ((g_ulSeed >> 8) & 0xffffff) % n;
}

/* Texts that take the exact path: long digit strings, exponents from far
   below to far above, for double and the x87 format. */
static void make_texts(void)
{
    int i, j;
    for (i = 0; i < TEXTS; i++) {
        char *p = g_aachText[i];
        int nd = 17 + (int)rnd(600), e = (int)rnd(9000) - 4600;
        *p++ = (char)('1' + rnd(9));
        *p++ = '.';
        for (j = 1; j < nd; j++)
            *p++ = (char)('0' + rnd(10));
        *p++ = 'e';
        if (e < 0) {
            *p++ = '-';
            e = -e;
        }
        p[0] = (char)('0' + e / 1000);
        p[1] = (char)('0' + e / 100 % 10);
        p[2] = (char)('0' + e / 10 % 10);
        p[3] = (char)('0' + e % 10);
        p[4] = '\0';
    }
}

/* A checksum of everything the conversions give for the texts. */
static unsigned long long work(void)
{
    unsigned long long ull = 0;
    int i, r;
    for (r = 0; r < ROUNDS; r++)
        for (i = 0; i < TEXTS; i++) {
            union { long double e; unsigned short a[6]; } u;
            union { double d; unsigned long long u; } d;
            int decpt, sign, k;
            char *s, *se;
            d.d = strtod(g_aachText[i], 0);
            u.e = strtold(g_aachText[i], 0);
            ull = ull * 31 + d.u + u.a[0] + ((unsigned long long)u.a[3] << 20) + u.a[4];
            s = __dtoa(d.d, (r & 1) ? 2 : 0, 25, &decpt, &sign, &se);
            if (!s)
                return 0;
            for (k = 0; s + k < se; k++)
                ull = ull * 131 + (unsigned char)s[k];
            ull += (unsigned)decpt;
            __freedtoa(s);
            s = __ldtoa(&u.e, 0, 0, &decpt, &sign, &se);
            if (!s)
                return 0;
            for (k = 0; s + k < se; k++)
                ull = ull * 137 + (unsigned char)s[k];
            __freedtoa(s);
        }
    return ull;
}

static void thread(void *pv)
{
    int i = (int)(long)pv;
    while (!g_fGo)
        DosSleep(0);
    g_aullSum[i] = work();
    __atomic_add_fetch(&g_cDone, 1, __ATOMIC_SEQ_CST);
}

int main(void)
{
    unsigned long long ullOne;
    int i, cStarted = 0;
    make_texts();
    for (i = 0; i < THREADS; i++)
        if (_beginthread(thread, 0, 256 * 1024, (void *)(long)i) != -1)
            cStarted++;
    CHECK_EQ(cStarted, THREADS);
    g_fGo = 1;
    while (g_cDone < cStarted)
        DosSleep(1);
    ullOne = work();
    CHECK(ullOne != 0);
    for (i = 0; i < cStarted; i++)
        CHECK_EQ(g_aullSum[i], ullOne);
    return test_done();
}
