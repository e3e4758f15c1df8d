/* qsort and qsort_r: results against a reference on every input family, comparison bounds, element sizes, small counts. */
#include <stdlib.h>
#include "harness.h"
#include "sortgen.h"

/* Checks qsort and qsort_r for correct order and for a comparison count that stays proportional to
   n log2 n. Small counts come first, then the generated families, then an input built to mislead a
   partitioning sort, and finally records of several sizes and alignments. The integer arrays are
   shared by these steps and refilled by each of them, and the comparison counter is zeroed before
   each measured sort. The worst ratio seen in the families is gathered along the way and printed
   at the end. */
static int g_aIn[SORT_MAX], g_aRef[SORT_MAX], g_aWork[SORT_MAX];

/* Comparisons stay within this many times n log2 n on every family. */
#define QSORT_BOUND 3

/* Highest ratio of comparisons to n log2 n so far, in thousandths: 2500 means 2.5 times, and
   QSORT_BOUND corresponds to 3000. */
static unsigned long g_ulWorstPermille;

static void check_families(int n)
{
    int m, iDist, iMod, i;
    /* Doubling m up to just below 2 * n covers values on both sides of n: n = 7 takes 1, 2, 4 and
       8. */
    for (m = 1; m < 2 * n; m *= 2)
        for (iDist = 0; iDist < DIST_COUNT; iDist++)
            for (iMod = 0; iMod < MOD_COUNT; iMod++) {
                make_input(g_aIn, n, m, iDist, iMod);
                for (i = 0; i < n; i++)
                    g_aRef[i] = g_aWork[i] = g_aIn[i];
                ref_sort(g_aRef, n);
                g_cCompares = 0;
                qsort(g_aWork, (size_t)n, sizeof(int), cmp_int);
                /* Multiplying before the integer division keeps three decimal places of the ratio. */
                unsigned long ulPermille = g_cCompares * 1000 / n_log_n(n);
                if (ulPermille > g_ulWorstPermille)
                    g_ulWorstPermille = ulPermille;
                if (!CHECK_MEM(g_aWork, g_aRef, (unsigned long)n * sizeof(int))
                    | !CHECK(g_cCompares <= QSORT_BOUND * n_log_n(n))) {
                    test_write("    family ");
                    test_write(g_apszDist[iDist]);
                    test_write("/");
                    test_write(g_apszMod[iMod]);
                    test_write(" n ");
                    test_write_num((unsigned long long)n, 0, 10);
                    test_write(" m ");
                    test_write_num((unsigned long long)m, 0, 10);
                    test_write(" compares ");
                    test_write_num(g_cCompares, 0, 10);
                    test_write("\n");
                }
            }
}

/* Two descending halves around the median: a partition without a swap. */
static void check_split_halves(void)
{
    /* M is 4000, so the array reads 3999..0, 4000, 8000..4001: a permutation of 0..8000 in which
       each sorted element equals its index. */
    enum { N = 8001, M = N / 2 };
    int i;
    for (i = 0; i < M; i++)
        g_aWork[i] = M - 1 - i;
    g_aWork[M] = M;
    for (i = M + 1; i < N; i++)
        g_aWork[i] = N - 1 - (i - M - 1);
    g_cCompares = 0;
    qsort(g_aWork, N, sizeof(int), cmp_int);
    /* A sort that took the missing swaps as a sign of nearly sorted input and changed to insertion
       would need 4000 * 3999 / 2 = 7998000 comparisons for each half, far beyond this bound. */
    CHECK(g_cCompares <= QSORT_BOUND * n_log_n(N));
    for (i = 0; i < N; i++)
        if (!CHECK_EQ(g_aWork[i], i))
            break;
}

/* Records of other sizes and alignments sort like their int keys. */
static unsigned char g_abRec[SORT_MAX * 12 + 4] __attribute__((aligned(8)));
/* Size of the current record shape, set by check_records before it fills and sorts the buffer. */
static unsigned g_cbRec;

static int cmp_rec(const void *pv1, const void *pv2)
{
    const unsigned char *p1 = pv1, *p2 = pv2;
    unsigned i;
    /* The key is stored high byte first, so comparing unsigned bytes from the left gives the same
       order as comparing the 24-bit numbers. */
    for (i = 0; i < 3; i++)
        if (p1[i] != p2[i])
            return p1[i] < p2[i] ? -1 : 1;
    return 0;
}

static int cmp_rec_r(void *pvThunk, const void *pv1, const void *pv2)
{
    /* Counting through the thunk shows that qsort_r hands the caller's pointer on to the
       comparison. */
    ++*(unsigned long *)pvThunk;
    /* Negation gives descending order, so a qsort_r that ordered its results like plain qsort
       would be noticed. cmp_rec returns only -1, 0 or 1, so negating it cannot overflow. */
    return -cmp_rec(pv1, pv2);
}

static void check_records(void)
{
    static const struct {
        /* The buffer is aligned to 8, so ofs alone sets the alignment of the first record. Its 4
           spare bytes cover the largest case, size 12 at offset 4. */
        unsigned cb, ofs;
    } aShapes[] = {{3, 0}, {8, 0}, {12, 1}, {12, 4}, {5, 2}, {4, 1}};
    unsigned iShape;
    int n = 3000, i;
    for (iShape = 0; iShape < sizeof(aShapes) / sizeof(aShapes[0]); iShape++) {
        unsigned char *pb = g_abRec + aShapes[iShape].ofs;
        g_cbRec = aShapes[iShape].cb;
        make_input(g_aRef, n, 512, DIST_RAND, MOD_COPY);
        for (i = 0; i < n; i++) {
            unsigned char *p = pb + (unsigned)i * g_cbRec;
            unsigned j;
            /* Only the low 24 bits are kept, so the order of g_aRef matches the records only for
               values from 0 to 0xffffff. */
            p[0] = (unsigned char)(g_aRef[i] >> 16);
            p[1] = (unsigned char)(g_aRef[i] >> 8);
            p[2] = (unsigned char)g_aRef[i];
            for (j = 3; j < g_cbRec; j++)
                p[j] = p[2] ^ 0x5a;     /* the tail travels with its key */
        }
        ref_sort(g_aRef, n);
        /* Odd shapes, {8, 0}, {12, 4} and {4, 1}, go through qsort_r; the others go through qsort. */
        if (iShape & 1) {
            unsigned long c = 0;
            qsort_r(pb, (size_t)n, g_cbRec, &c, cmp_rec_r);
            CHECK(c > 0);
            /* The reference is ascending, so it is reversed in place to match the descending
               comparison. */
            for (i = 0; i < n / 2; i++) {
                int t = g_aRef[i];
                g_aRef[i] = g_aRef[n - 1 - i];
                g_aRef[n - 1 - i] = t;
            }
        } else
            qsort(pb, (size_t)n, g_cbRec, cmp_rec);
        for (i = 0; i < n; i++) {
            const unsigned char *p = pb + (unsigned)i * g_cbRec;
            int v = p[0] << 16 | p[1] << 8 | p[2];
            unsigned j, fTail = 1;
            /* A record moved only in part would carry a tail of another key. Records of 3 bytes
               have no tail and keep the initial 1. */
            for (j = 3; j < g_cbRec; j++)
                fTail &= p[j] == (p[2] ^ 0x5a);
            if (!CHECK_EQ(v, g_aRef[i]) | !CHECK(fTail)) {
                test_write("    record size ");
                test_write_num(g_cbRec, 0, 10);
                test_write("\n");
                break;
            }
        }
    }
}

static void check_small(void)
{
    int a[100], i;
    /* Nothing to do: no comparison. */
    g_cCompares = 0;
    /* The array has no values yet, so a count of 0 must not lead to any read of it. */
    qsort(a, 0, sizeof(int), cmp_int);
    qsort(NULL, 0, sizeof(int), cmp_int);
    a[0] = 5;
    qsort(a, 1, sizeof(int), cmp_int);
    CHECK_EQ(g_cCompares, 0);
    CHECK_EQ(a[0], 5);

    /* Six elements: insertion sort, at most 15 comparisons. */
    {
        static const int aIn[6] = {6, 5, 4, 3, 2, 1};
        for (i = 0; i < 6; i++)
            a[i] = aIn[i];
        g_cCompares = 0;
        qsort(a, 6, sizeof(int), cmp_int);
        /* Fifteen is 6 * 5 / 2, every pair once, for input in exactly reversed order. */
        CHECK(g_cCompares <= 15);
        for (i = 0; i < 6; i++)
            CHECK_EQ(a[i], i + 1);
    }

    /* Sorted input is done after the first partition: one pass to partition
       and one to see the order, plus the pivot choice. */
    for (i = 0; i < 100; i++)
        a[i] = i;
    g_cCompares = 0;
    qsort(a, 100, sizeof(int), cmp_int);
    /* The limit is 212, while 100 * log2(100) is about 664, so a sort that went on partitioning
       down to small pieces would exceed it. */
    CHECK(g_cCompares <= 2 * 100 + 12);
    for (i = 0; i < 100; i++)
        CHECK_EQ(a[i], i);

    /* All equal. */
    for (i = 0; i < 100; i++)
        a[i] = 7;
    g_cCompares = 0;
    qsort(a, 100, sizeof(int), cmp_int);
    /* Equal elements get the same linear limit, which repeated splitting of the equal run would
       break. */
    CHECK(g_cCompares <= 2 * 100 + 12);
}

int main(void)
{
    static const int an[] = {7, 8, 40, 41, 100, 1023, 1024, 8001};
    unsigned i;
    check_small();
    for (i = 0; i < sizeof(an) / sizeof(an[0]); i++)
        check_families(an[i]);
    check_split_halves();
    check_records();
    test_write("worst compares per n log2 n: ");
    /* Printed for information only, after the families have run; the halves and record tests do
       not contribute to it. */
    test_write_num(g_ulWorstPermille, 0, 10);
    test_write("/1000\n");
    return test_done();
}
