/*
 * Inputs for the sort tests: the families of the classic quicksort test
 * (sawtooth, random, stagger, plateau, shuffle, each copied, reversed,
 * half-reversed, sorted and dithered), a reference sort, and a comparison
 * counter.
 */
#ifndef SORTGEN_H
#define SORTGEN_H

/* Builds arrays for the sort tests and gives them the means to judge a sort: a comparator that
   counts its calls, a reference sort and a bound for that count. make_input fills an array by
   distribution, then reshapes it by modification through reverse or ref_sort. Counter and seed are
   static, so each including source has its own, and nothing here zeroes the counter between runs. */
#define SORT_MAX 8192

static unsigned long g_cCompares;
static unsigned long g_ulSeed = 12345;

static unsigned long rnd(void)
{
    g_ulSeed = g_ulSeed * 1103515245UL + 12345UL;
    /* Modulo a power of two the lowest bits repeat soonest, so the low eight are dropped; results
       lie in 0..0xffffff. */
    return (g_ulSeed >> 8) & 0xffffff;
}

static int cmp_int(const void *pv1, const void *pv2)
{
    int a = *(const int *)pv1, b = *(const int *)pv2;
    g_cCompares++;
    return a < b ? -1 : a > b;
}

enum { DIST_SAWTOOTH, DIST_RAND, DIST_STAGGER, DIST_PLATEAU, DIST_SHUFFLE, DIST_COUNT };
enum { MOD_COPY, MOD_REVERSE, MOD_REVERSE_FRONT, MOD_REVERSE_BACK, MOD_SORTED, MOD_DITHER, MOD_COUNT };
static const char *const g_apszDist[] = {"sawtooth", "rand", "stagger", "plateau", "shuffle"};
static const char *const g_apszMod[] = {"copy", "reverse", "reverse-front", "reverse-back", "sorted", "dither"};

/* The reference: a plain bottom-up merge sort of ints. */
static void ref_sort(int *pa, int n)
{
    /* n must not exceed SORT_MAX, or the merge overruns this buffer. */
    static int s_aTmp[SORT_MAX];
    int w, i;
    for (w = 1; w < n; w *= 2) {
        for (i = 0; i < n; i += 2 * w) {
            /* Clamping covers a short tail: n = 5, w = 2, i = 4 gives mid = hi = 5, and the lone
               element is just copied. */
            int lo = i, mid = i + w < n ? i + w : n, hi = i + 2 * w < n ? i + 2 * w : n;
            int l = lo, r = mid, o = lo;
            while (l < mid && r < hi)
                s_aTmp[o++] = pa[r] < pa[l] ? pa[r++] : pa[l++];
            while (l < mid)
                s_aTmp[o++] = pa[l++];
            while (r < hi)
                s_aTmp[o++] = pa[r++];
        }
        for (i = 0; i < n; i++)
            pa[i] = s_aTmp[i];
    }
}

static void reverse(int *pa, int lo, int hi)
{
    for (hi--; lo < hi; lo++, hi--) {
        int t = pa[lo];
        pa[lo] = pa[hi];
        pa[hi] = t;
    }
}

static void make_input(int *pa, int n, int m, int iDist, int iMod)
{
    int i, j = 0, k = 1;
    for (i = 0; i < n; i++) {
        switch (iDist) {
        case DIST_SAWTOOTH: pa[i] = i % m; break;
        case DIST_RAND: pa[i] = (int)(rnd() % (unsigned long)m); break;
        case DIST_STAGGER: pa[i] = (i * m + i) % n; break;
        case DIST_PLATEAU: pa[i] = i < m ? i : m; break;
        /* Shuffle interleaves two rising runs, evens from 2 and odds from 3. m is a divisor here
           and must not be 0. */
        default: pa[i] = rnd() % (unsigned long)m ? (j += 2) : (k += 2); break;
        }
    }
    switch (iMod) {
    case MOD_REVERSE: reverse(pa, 0, n); break;
    case MOD_REVERSE_FRONT: reverse(pa, 0, n / 2); break;
    case MOD_REVERSE_BACK: reverse(pa, n / 2, n); break;
    case MOD_SORTED: ref_sort(pa, n); break;
    case MOD_DITHER:
        for (i = 0; i < n; i++)
            pa[i] += i % 5;
        break;
    }
}

/* n log2 n, rounded up, for the comparison bounds. */
static unsigned long n_log_n(int n)
{
    /* n = 5 counts u = 1, 2, 4 and gives 5 * 3 = 15; n = 1 counts none and uses 1. */
    unsigned long c = 0, u;
    for (u = 1; u < (unsigned long)n; u *= 2)
        c++;
    return (unsigned long)n * (c ? c : 1);
}

#endif
