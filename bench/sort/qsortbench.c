/* qsort on 10^6 ints and 10^5 strings: random, sorted, reversed, organ-pipe
   and many equal keys; prints the best of three runs of each case. */
#include <stdlib.h>
#include <string.h>
#include "../bench.h"

/* Each shape's input is built once and copied to a work array before every timed sort, since
   sorting the input itself would hand the next run sorted data. The second half sorts pointers
   into one text buffer, so the strings stay where they are and only pointers move. Both halves
   draw their values from key and report the lowest time of each case. */
#define NINT 1000000
#define NSTR 100000

static int g_aIn[NINT], g_aWork[NINT];
static char g_achText[NSTR * 12];
static const char *g_apIn[NSTR], *g_apWork[NSTR];

static int cmp_int(const void *pv1, const void *pv2)
{
    int a = *(const int *)pv1, b = *(const int *)pv2;
    /* Two comparisons give -1, 0 or 1; a subtraction could overflow for ints far apart. */
    return a < b ? -1 : a > b;
}

static int cmp_str(const void *pv1, const void *pv2)
{
    /* qsort passes the addresses of the elements, which are themselves pointers, hence the extra
       dereference. */
    return strcmp(*(const char *const *)pv1, *(const char *const *)pv2);
}

enum { SHAPE_RANDOM, SHAPE_SORTED, SHAPE_REVERSED, SHAPE_ORGAN, SHAPE_EQUAL, SHAPE_COUNT };
/* Indexed by the SHAPE_ constants, so both lists must keep the same order. */
static const char *const g_apszShapes[] = {"random", "sorted", "reversed", "organ-pipe", "many-equal"};

/* The key of element i in a shape, as a number below 10^9. */
static unsigned long key(int iShape, long i, long n)
{
    switch (iShape) {
    case SHAPE_RANDOM: return bench_rand() % 1000000000UL;
    case SHAPE_SORTED: return (unsigned long)i;
    case SHAPE_REVERSED: return (unsigned long)(n - i);
    /* Rises to the middle and falls again: n = 10 gives 0 1 2 3 4 5 4 3 2 1. */
    case SHAPE_ORGAN: return (unsigned long)(i < n / 2 ? i : n - i);
    default: return bench_rand() % 10;
    }
}

int main(void)
{
    int iShape, iRun;
    long i;
    char szCase[64];
    for (iShape = 0; iShape < SHAPE_COUNT; iShape++) {
        double dBest = 1e30;
        for (i = 0; i < NINT; i++)
            g_aIn[i] = (int)key(iShape, i, NINT);
        for (iRun = 0; iRun < 3; iRun++) {
            memcpy(g_aWork, g_aIn, sizeof(g_aIn));
            double d = bench_now_ns();
            qsort(g_aWork, NINT, sizeof(int), cmp_int);
            d = bench_now_ns() - d;
            if (d < dBest)
                dBest = d;
        }
        strcpy(szCase, "int-");
        strcat(szCase, g_apszShapes[iShape]);
        bench_report(szCase, dBest);
    }
    for (iShape = 0; iShape < SHAPE_COUNT; iShape++) {
        double dBest = 1e30;
        char *pch = g_achText;
        for (i = 0; i < NSTR; i++) {
            /* Nine zero-padded digits, so text order is number order. */
            unsigned long ul = key(iShape, i, NSTR);
            int j;
            g_apIn[i] = pch;
            /* Digits are filled in from the right, so 42 becomes 000000042. */
            for (j = 8; j >= 0; j--, ul /= 10)
                pch[j] = (char)('0' + ul % 10);
            pch[9] = '\0';
            pch += 10;
        }
        for (iRun = 0; iRun < 3; iRun++) {
            memcpy(g_apWork, g_apIn, sizeof(g_apIn));
            double d = bench_now_ns();
            qsort(g_apWork, NSTR, sizeof(g_apWork[0]), cmp_str);
            d = bench_now_ns() - d;
            if (d < dBest)
                dBest = d;
        }
        strcpy(szCase, "str-");
        strcat(szCase, g_apszShapes[iShape]);
        bench_report(szCase, dBest);
    }
    return 0;
}
