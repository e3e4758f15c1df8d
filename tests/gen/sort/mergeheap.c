/* mergesort and heapsort: results against a reference on every input family, mergesort stability, argument errors. */
#include <errno.h>
#include <stdlib.h>
#include "harness.h"
#include "sortgen.h"

/* Runs mergesort and heapsort through one function type and checks both the sorted result and the
   number of comparisons. For each generated input the same values go into a work array and a
   reference array, so the library sort and ref_sort start from equal data. The shared comparison
   counter has to be zeroed before each measured call. Stability is tested afterwards on records
   that carry their input position, and argument errors come last. The arrays are static and hold
   SORT_MAX elements, which the counts used here must not exceed. */
static int g_aIn[SORT_MAX], g_aRef[SORT_MAX], g_aWork[SORT_MAX];

typedef int FNSORT(void *, size_t, size_t, int (*)(const void *, const void *));

static void check_families(const char *pszName, FNSORT *pfnSort, int n, unsigned long cBound)
{
    int m, iDist, iMod, i;
    /* Steps by a factor of four to keep the number of runs down: n = 100 takes m = 1, 4, 16 and
       64. */
    for (m = 1; m < 2 * n; m *= 4)
        for (iDist = 0; iDist < DIST_COUNT; iDist++)
            for (iMod = 0; iMod < MOD_COUNT; iMod++) {
                make_input(g_aIn, n, m, iDist, iMod);
                for (i = 0; i < n; i++)
                    g_aRef[i] = g_aWork[i] = g_aIn[i];
                ref_sort(g_aRef, n);
                g_cCompares = 0;
                int rc = pfnSort(g_aWork, (size_t)n, sizeof(int), cmp_int);
                /* The single | evaluates all three checks even after one fails, so a wrong result
                   and an excessive count are both reported for the same input. */
                if (!CHECK_EQ(rc, 0) | !CHECK_MEM(g_aWork, g_aRef, (unsigned long)n * sizeof(int))
                    | !CHECK(g_cCompares <= cBound * n_log_n(n))) {
                    test_write("    ");
                    test_write(pszName);
                    test_write(" ");
                    test_write(g_apszDist[iDist]);
                    test_write("/");
                    test_write(g_apszMod[iMod]);
                    test_write(" n ");
                    test_write_num((unsigned long long)n, 0, 10);
                    test_write(" m ");
                    test_write_num((unsigned long long)m, 0, 10);
                    test_write("\n");
                }
            }
}

/* Records with few distinct keys: equal keys must keep their input order. */
struct Rec {
    unsigned short usKey;
    /* Holds the input index and is ignored by cmp_rec, so it shows afterwards whether equal keys
       changed places. */
    unsigned short usSeq;
};
static struct Rec g_aRec[SORT_MAX];
static unsigned char g_abOdd[SORT_MAX * 3 + 1];

static int cmp_rec(const void *pv1, const void *pv2)
{
    const struct Rec *p1 = pv1, *p2 = pv2;
    /* Both keys are promoted to int, so the difference lies within -65535..65535 and cannot
       overflow. */
    return (int)p1->usKey - (int)p2->usKey;
}

static int cmp_odd(const void *pv1, const void *pv2)
{
    return (int)*(const unsigned char *)pv1 - (int)*(const unsigned char *)pv2;
}

static void check_stability(void)
{
    static const int an[] = {2, 5, 6, 17, 100, 4000, 8000};
    /* With one key every record is equal, and the output must be exactly the input order. */
    static const unsigned auKeys[] = {1, 2, 3, 10, 1000};
    unsigned iN, iK;
    int i;
    for (iN = 0; iN < sizeof(an) / sizeof(an[0]); iN++)
        for (iK = 0; iK < sizeof(auKeys) / sizeof(auKeys[0]); iK++) {
            int n = an[iN];
            for (i = 0; i < n; i++) {
                /* Long ascending and descending stretches and noise, so
                   merges of every kind and galloping happen. */
                unsigned u = (i / 300) % 3 == 0 ? (unsigned)i : (i / 300) % 3 == 1 ? (unsigned)(n - i) : rnd();
                /* With n = 4000 and 1000 keys, records 0 to 299 get keys 0 to 299, records 300 to
                   599 get 700 down to 401, and the next 300 are noise. */
                g_aRec[i].usKey = (unsigned short)(u % auKeys[iK]);
                g_aRec[i].usSeq = (unsigned short)i;
            }
            CHECK_EQ(mergesort(g_aRec, (size_t)n, sizeof(struct Rec), cmp_rec), 0);
            for (i = 1; i < n; i++) {
                const struct Rec *p = &g_aRec[i - 1], *q = &g_aRec[i];
                /* The sequence comparison is strict, so a record that appears twice in a row fails
                   as well. */
                if (!CHECK(p->usKey < q->usKey || (p->usKey == q->usKey && p->usSeq < q->usSeq)))
                    break;
            }
        }

    /* 3-byte records at an odd address move bytewise, stably. */
    {
        unsigned char *pb = g_abOdd + 1;
        int n = 3000;
        for (i = 0; i < n; i++) {
            pb[i * 3] = (unsigned char)(rnd() % 7);
            /* The index is stored high byte first: 700 becomes 2 and 188, read back below as 2 <<
               8 | 188. */
            pb[i * 3 + 1] = (unsigned char)(i >> 8);
            pb[i * 3 + 2] = (unsigned char)i;
        }
        CHECK_EQ(mergesort(pb, (size_t)n, 3, cmp_odd), 0);
        for (i = 1; i < n; i++) {
            const unsigned char *p = pb + (i - 1) * 3, *q = pb + i * 3;
            int iSeqP = p[1] << 8 | p[2], iSeqQ = q[1] << 8 | q[2];
            if (!CHECK(p[0] < q[0] || (p[0] == q[0] && iSeqP < iSeqQ)))
                break;
        }
    }
}

static void check_errors(void)
{
    int a[3] = {3, 2, 1};
    static const struct {
        FNSORT *pfn;
        size_t  c, cb;
        int     rc, iErrno;
    } aCases[] = {
        {mergesort, 3, 1, -1, EINVAL},
        {mergesort, 3, 0, -1, EINVAL},
        {mergesort, 0, 4, 0, 0},
        {heapsort, 3, 0, -1, EINVAL},
        {heapsort, 2, 0, -1, EINVAL},
        {heapsort, 1, 0, 0, 0},
        {heapsort, 0, 0, 0, 0},
    };
    unsigned i;
    for (i = 0; i < sizeof(aCases) / sizeof(aCases[0]); i++) {
        /* A successful call need not clear errno, so a value left by the previous case would spoil
           the rows that expect 0. */
        errno = 0;
        CHECK_EQ(aCases[i].pfn(a, aCases[i].c, aCases[i].cb, cmp_int), aCases[i].rc);
        CHECK_EQ(errno, aCases[i].iErrno);
    }
    /* The array started out descending, so a 3 still in front shows that the refused calls sorted
       nothing. */
    CHECK_EQ(a[0], 3);

    /* Up to five elements: insertion sort only (at most ten comparisons). */
    {
        int b[5] = {5, 4, 3, 2, 1};
        g_cCompares = 0;
        CHECK_EQ(mergesort(b, 5, sizeof(int), cmp_int), 0);
        /* Ten is 5 * 4 / 2, each pair compared once, which reversed input can require. */
        CHECK(g_cCompares <= 10);
        for (i = 0; i < 5; i++)
            CHECK_EQ(b[i], (int)i + 1);
    }
}

int main(void)
{
    static const int an[] = {6, 7, 31, 100, 1024, 8001};
    unsigned i;
    for (i = 0; i < sizeof(an) / sizeof(an[0]); i++) {
        check_families("mergesort", mergesort, an[i], 2);
        check_families("heapsort", heapsort, an[i], 3);
    }
    check_stability();
    check_errors();
    return test_done();
}
