/*
 * Rounding to integral values and to integer types: a table of special
 * values in the three precisions (results by their bits, flags, errno
 * untouched, control word and MXCSR kept in four modes), the flags a
 * call must leave alone, and sweeps against MPFR that must be exact.
 */
#include "mathtest.h"

#define INF         __builtin_infl()
#define QNAN        __builtin_nanl("")
#define X           FE_INEXACT
/* For rows where the result differs from the argument, as in ceil(-0.5) = -0.0; I0 is its
   counterpart for results that equal the argument, and for nearbyint. */
#define IX          (I_CHECK | FE_INEXACT)
#define I0          I_CHECK
#define NV          FE_INVALID

/* A row with one argument and one result: the unused argument slots, the second result and the
   expected errno are all 0. */
#define F1(fn, s, x, w, fl, m) SPEC(fn, s, x, 0, 0, w, 0, fl, 0, m)
/* The same row for the three precisions of fn. */
#define T3(fn, x, w, fl, m) \
    F1(fn, S_D_D, x, w, fl, m), F1(fn##f, S_F_F, x, w, fl, m), F1(fn##l, S_L_L, x, w, fl, m)

/* T3 arguments must be exact in float, since one literal serves three precisions: 8388607.5 is
   2^23 - 0.5 and just fits 24 bits, while 4503599627370495.5 (2^52 - 0.5) needs a double and so
   has rows of its own. Rows that depend on the mode are split by mask: rint(2.5) is 2 to nearest
   (ties to even), down and toward zero, but 3 upward, whereas round(2.5) is 3 in each mode. For
   lround the range is judged after rounding: 2147483647.4 gives 2147483647, but 2147483647.6 would
   give 2147483648 and is invalid. */
static const SpecRow s_aRows[] = {
    T3(ceil, -0.5, -0.0, IX, MODES_ALL),
    T3(ceil, 0.5, 1.0, IX, MODES_ALL),
    T3(ceil, -0.0, -0.0, I0, MODES_ALL),
    T3(ceil, INF, INF, I0, MODES_ALL),
    T3(ceil, -INF, -INF, I0, MODES_ALL),
    T3(ceil, QNAN, QNAN, I0, MODES_ALL),
    T3(ceil, 0x1p-149, 1.0, IX, MODES_ALL),
    T3(ceil, -7.0, -7.0, I0, MODES_ALL),
    T3(floor, -0.5, -1.0, IX, MODES_ALL),
    T3(floor, 0.5, 0.0, IX, MODES_ALL),
    T3(floor, -0.0, -0.0, I0, MODES_ALL),
    T3(floor, -0x1p-149, -1.0, IX, MODES_ALL),
    T3(trunc, -1.5, -1.0, IX, MODES_ALL),
    T3(trunc, 1.75, 1.0, IX, MODES_ALL),
    T3(trunc, -0.25, -0.0, IX, MODES_ALL),
    T3(trunc, 8388607.5, 8388607.0, IX, MODES_ALL),
    F1(ceil, S_D_D, 4503599627370495.5, 4503599627370496.0, IX, MODES_ALL),
    F1(floor, S_D_D, -4503599627370495.5, -4503599627370496.0, IX, MODES_ALL),
    F1(ceill, S_L_L, 0x7fffffffffffffffp-1L, 0x4000000000000000p0L, IX, MODES_ALL),
    F1(floorl, S_L_L, 0xffffffffffffffffp0L, 0xffffffffffffffffp0L, I0, MODES_ALL),
    T3(rint, 2.5, 2.0, IX, M_RN | M_RD | M_RZ),
    T3(rint, 2.5, 3.0, IX, M_RU),
    T3(rint, -2.5, -2.0, IX, M_RN | M_RU | M_RZ),
    T3(rint, -2.5, -3.0, IX, M_RD),
    T3(rint, -0.25, -0.0, IX, M_RN | M_RU | M_RZ),
    T3(rint, 3.5, 4.0, IX, M_RN | M_RU),
    T3(rint, 6.0, 6.0, I0, MODES_ALL),
    T3(rint, INF, INF, I0, MODES_ALL),
    /* nearbyint raises nothing, not even inexact. */
    T3(nearbyint, 2.5, 2.0, I0, M_RN | M_RD | M_RZ),
    T3(nearbyint, 2.5, 3.0, I0, M_RU),
    T3(nearbyint, -0.5, -1.0, I0, M_RD),
    T3(nearbyint, -0.5, -0.0, I0, M_RN | M_RU | M_RZ),
    T3(nearbyint, QNAN, QNAN, I0, MODES_ALL),
    T3(round, 0.5, 1.0, X, MODES_ALL),
    T3(round, -0.5, -1.0, X, MODES_ALL),
    T3(round, 2.5, 3.0, X, MODES_ALL),
    T3(round, -2.5, -3.0, X, MODES_ALL),
    T3(round, 2.4375, 2.0, X, MODES_ALL),
    T3(round, -0.0, -0.0, 0, MODES_ALL),
    T3(round, 0.0, 0.0, 0, MODES_ALL),
    T3(round, QNAN, QNAN, 0, MODES_ALL),
    T3(round, -INF, -INF, 0, MODES_ALL),
    T3(round, 0x1p-149, 0.0, X, MODES_ALL),
    /* Just below 1/2: t - x rounds to 1/2 in double arithmetic. */
    F1(round, S_D_D, 0.49999999999999994, 0.0, X, MODES_ALL),
    F1(round, S_D_D, -0.49999999999999994, -0.0, X, MODES_ALL),
    F1(roundf, S_F_F, 0.49999997f, 0.0, X, MODES_ALL),
    F1(roundl, S_L_L, 0.5L - 0x1p-65L, 0.0, X, MODES_ALL),
    F1(round, S_D_D, 4503599627370495.5, 4503599627370496.0, X, MODES_ALL),
    F1(round, S_D_D, 4503599627370497.0, 4503599627370497.0, 0, MODES_ALL),

    SPEC(lrint, S_I_D, -1.5, 0, 0, -2, 0, IX, 0, M_RN | M_RD),
    SPEC(lrint, S_I_D, -1.5, 0, 0, -1, 0, IX, 0, M_RU | M_RZ),
    SPEC(lrintf, S_I_F, 2.5, 0, 0, 2, 0, IX, 0, M_RN),
    SPEC(lrintl, S_I_L, 2147483647.0L, 0, 0, 2147483647, 0, I0, 0, MODES_ALL),
    SPEC(lrint, S_I_D, 2147483648.0, 0, 0, (int)0x80000000, 0, NV, 0, MODES_ALL),
    SPEC(lrint, S_I_D, QNAN, 0, 0, (int)0x80000000, 0, NV, 0, MODES_ALL),
    SPEC(llrint, S_LL_D, QNAN, 0, 0, (long long)0x8000000000000000ull, 0, NV, 0, MODES_ALL),
    SPEC(llrint, S_LL_D, -9007199254740993.0, 0, 0, -9007199254740992ll, 0, I0, 0, MODES_ALL),
    SPEC(llrintf, S_LL_F, 1e19, 0, 0, (long long)0x8000000000000000ull, 0, NV, 0, MODES_ALL),
    SPEC(llrintl, S_LL_L, 0x7fffffffffffffffp0L, 0, 0, 0x7fffffffffffffffll, 0, I0, 0, MODES_ALL),
    SPEC(llrintl, S_LL_L, 0.5L, 0, 0, 1, 0, IX, 0, M_RU),

    SPEC(lround, S_I_D, 2.5, 0, 0, 3, 0, X, 0, MODES_ALL),
    SPEC(lround, S_I_D, -2.5, 0, 0, -3, 0, X, 0, MODES_ALL),
    SPEC(lround, S_I_D, 2147483647.4, 0, 0, 2147483647, 0, X, 0, MODES_ALL),
    SPEC(lround, S_I_D, -2147483648.4, 0, 0, (int)0x80000000, 0, X, 0, MODES_ALL),
    /* Out of range: invalid and the largest long, for either sign. */
    SPEC(lround, S_I_D, 2147483647.6, 0, 0, 2147483647, 0, NV, 0, MODES_ALL),
    SPEC(lround, S_I_D, -2147483648.6, 0, 0, 2147483647, 0, NV, 0, MODES_ALL),
    SPEC(lround, S_I_D, QNAN, 0, 0, 2147483647, 0, NV, 0, MODES_ALL),
    SPEC(lroundl, S_I_L, 2147483647.6L, 0, 0, 2147483647, 0, NV, 0, MODES_ALL),
    SPEC(lroundl, S_I_L, -2147483648.25L, 0, 0, (int)0x80000000, 0, X, 0, MODES_ALL),
    /* No effective range check: the conversion gives the indefinite. */
    SPEC(lroundf, S_I_F, 3e9, 0, 0, (int)0x80000000, 0, NV, 0, MODES_ALL),
    SPEC(llround, S_LL_D, 1e19, 0, 0, (long long)0x8000000000000000ull, 0, NV, 0, MODES_ALL),
    SPEC(llround, S_LL_D, -4503599627370495.5, 0, 0, -4503599627370496ll, 0, X, 0, MODES_ALL),
    SPEC(llroundf, S_LL_F, -0.5, 0, 0, -1, 0, X, 0, MODES_ALL),
    SPEC(llroundl, S_LL_L, 0x7fffffffffffffffp0L, 0, 0, 0x7fffffffffffffffll, 0, 0, 0, MODES_ALL),
    SPEC(llroundl, S_LL_L, 0x1p63L, 0, 0, (long long)0x8000000000000000ull, 0, NV, 0, MODES_ALL),
};

/* Flags raised before the call survive every function of the family;
   nearbyint adds none of its own. */
static void check_sticky_flags(void)
{
    /* Both tables list the functions in the same order, so one index runs the same function in
       long double and in double; a new function has to go into both at the same place. */
    static long double (*const s_apfnL[])(long double) = {ceill, floorl, truncl, rintl, nearbyintl, roundl};
    static double (*const s_apfnD[])(double) = {ceil, floor, trunc, rint, nearbyint, round};
    for (unsigned i = 0; i < sizeof(s_apfnL) / sizeof(s_apfnL[0]); i++) {
        fpu_set(FE_TONEAREST, PC64);
        /* These flags cannot come from rounding 2.5, so finding them afterwards shows that they
           were kept. The mask in the check leaves out inexact, which some of the functions raise
           themselves and which raising overflow may bring along. */
        feraiseexcept(FE_OVERFLOW | FE_DIVBYZERO);
        /* The volatile store keeps the otherwise unused result, and with it the call, from being
           optimised away. */
        volatile long double l = s_apfnL[i](2.5L);
        CHECK_EQ(fpu_flags() & (FE_OVERFLOW | FE_DIVBYZERO), FE_OVERFLOW | FE_DIVBYZERO);
        /* The second half repeats the test with another flag, a negative argument and 53-bit
           precision, so that the double versions run under the shorter control word setting. */
        fpu_set(FE_TONEAREST, PC53);
        feraiseexcept(FE_UNDERFLOW);
        volatile double d = s_apfnD[i](-7.25);
        CHECK_EQ(fpu_flags() & FE_UNDERFLOW, FE_UNDERFLOW);
        (void)l;
        (void)d;
    }
    /* The comparison below is with the whole flag word, not a masked part, so it depends on
       fpu_set leaving none of the underflow raised in the loop. */
    fpu_set(FE_TONEAREST, PC64);
    feraiseexcept(FE_INEXACT);
    /* 1.0 is already integral, so nothing inexact happens here; the flag must be there because it
       was raised before. A nearbyintl that simply cleared inexact on its way out would fail. */
    volatile long double l = nearbyintl(1.0L);
    CHECK_EQ(fpu_flags(), FE_INEXACT);
    fpu_clear();
    /* The opposite case: 1.5 does have to be rounded, and with clear flags beforehand the inexact
       that this would normally raise must not show. */
    l = nearbyintl(1.5L);
    CHECK_EQ(fpu_flags(), 0);
    (void)l;
}

/* Each vector is used as a half-open range from name to name_end. SW3 builds both names by pasting
   the type letter and _end, so the pattern v_function_type must be kept. */
MATH_VECTORS(v_ceil_d, "ceil_d.bin");
MATH_VECTORS(v_ceil_f, "ceil_f.bin");
MATH_VECTORS(v_ceil_l, "ceil_l.bin");
MATH_VECTORS(v_floor_d, "floor_d.bin");
MATH_VECTORS(v_floor_f, "floor_f.bin");
MATH_VECTORS(v_floor_l, "floor_l.bin");
MATH_VECTORS(v_trunc_d, "trunc_d.bin");
MATH_VECTORS(v_trunc_f, "trunc_f.bin");
MATH_VECTORS(v_trunc_l, "trunc_l.bin");
MATH_VECTORS(v_rint_d, "rint_d.bin");
MATH_VECTORS(v_rint_f, "rint_f.bin");
MATH_VECTORS(v_rint_l, "rint_l.bin");
MATH_VECTORS(v_round_d, "round_d.bin");
MATH_VECTORS(v_round_f, "round_f.bin");
MATH_VECTORS(v_round_l, "round_l.bin");

/* One function in one precision with its vectors. pfn has lost its type, so chType alone decides
   how call1 calls it; a letter that does not match the function would pass and return the value in
   the wrong format. */
typedef struct {
    const char *pszName;
    char chType;
    void *pfn;
    const MathVec *pBegin, *pEnd;
} Sweep;

/* Expands to three entries, in the order double, float, long double, with the suffixed function
   names and the matching vectors. */
#define SW3(fn, v) \
    {#fn, 'd', (void *)fn, v##_d, v##_d_end}, {#fn "f", 'f', (void *)fn##f, v##_f, v##_f_end}, \
    {#fn "l", 'l', (void *)fn##l, v##_l, v##_l_end}

/* nearbyint runs on the vectors of rint: the two agree on the value in each mode and differ only
   in the inexact flag, which the sweep does not look at. */
static const Sweep s_aSweep[] = {
    SW3(ceil, v_ceil), SW3(floor, v_floor), SW3(trunc, v_trunc), SW3(rint, v_rint),
    SW3(nearbyint, v_rint), SW3(round, v_round),
};

/* The argument is narrowed to the function's own type before the call; the result is widened to
   long double, which is exact, so the comparison in check_sweeps still sees each bit. */
static long double call1(const Sweep *ps, long double x)
{
    if (ps->chType == 'f')
        return ((float (*)(float))ps->pfn)((float)x);
    if (ps->chType == 'd')
        return ((double (*)(double))ps->pfn)((double)x);
    return ((long double (*)(long double))ps->pfn)(x);
}

/* Every result exact (equal to MPFR's in the current mode), in the four
   modes and both precisions. */
static void check_sweeps(void)
{
    for (unsigned i = 0; i < sizeof(s_aSweep) / sizeof(s_aSweep[0]); i++) {
        const Sweep *ps = &s_aSweep[i];
        /* Counts the mismatches of one function over both precisions, four modes and the whole
           vector, so that a broken function gives one failed check instead of thousands. */
        unsigned cBad = 0;
        for (int p = 0; p < 2; p++)
            for (int m = 0; m < 4; m++) {
                /* The index m ties three things together: the mode set here, the expected value in
                   rnd[0][m] and the mode's printed name. Their order must stay the same. */
                fpu_set(g_aMode[m], p ? PC53 : PC64);
                for (const MathVec *v = ps->pBegin; v < ps->pEnd; v++) {
                    long double got = call1(ps, v->x[0]);
                    /* cBad++ is reached only on a mismatch, and its old value is 0 only for the
                       first one, so just that case is printed in detail while the rest are merely
                       counted. */
                    if (!same_value(got, v->rnd[0][m], ps->chType, 0) && cBad++ == 0)
                        sweep_case(ps->pszName, v, 1, ps->chType, g_apszMode[m], got, v->rnd[0][m]);
                }
            }
        CHECK_EQ(cBad, 0);
    }
    /* The last pass leaves the fourth mode and 53-bit precision behind, so the usual setting is
       put back. */
    fpu_set(FE_TONEAREST, PC64);
}

int main(void)
{
    SPEC_RUN(s_aRows);
    check_sticky_flags();
    check_sweeps();
    return test_done();
}
