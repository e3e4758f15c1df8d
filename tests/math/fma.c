/*
 * fma, fmaf and fmal: one rounding in each of the four modes, under 53-
 * and 64-bit precision, against MPFR over random operands and hard cases
 * (midpoints, cancellation, every spread of z around the product,
 * subnormal results), and a table of the edges that a double rounding or
 * a dropped negligible term gets wrong.
 */
#include "mathtest.h"

#define INF         __builtin_infl()
#define QNAN        __builtin_nanl("")
#define NV          FE_INVALID
/* IX, UNX and OVX add the flags an inexact result raises, underflow and overflow each coming
   together with inexact; EX is for results that need no rounding. */
#define IX          (I_CHECK | FE_INEXACT)
#define EX          I_CHECK
#define UNX         (I_CHECK | FE_UNDERFLOW | FE_INEXACT)
#define OVX         (I_CHECK | FE_OVERFLOW | FE_INEXACT)

/* The three macros differ only in the function and its signature code, so a row gives the
   operands, the result, the flags and the modes it holds in. */
#define D3(x, y, z, w, fl, m) SPEC(fma, S_D_DDD, x, y, z, w, 0, fl, 0, m)
#define F3(x, y, z, w, fl, m) SPEC(fmaf, S_F_FFF, x, y, z, w, 0, fl, 0, m)
#define L3(x, y, z, w, fl, m) SPEC(fmal, S_L_LLL, x, y, z, w, 0, fl, 0, m)

/* An inexact case is split into rows by rounding mode. With u = 2^-52, 3 * (1 + 3u) is 3 + 9u,
   halfway between the doubles 3 + 8u and 3 + 10u; adding 2^-200 tips it up to nearest and
   subtracting it tips it down, so a dropped tiny term shows. In the first row a product rounded to
   1 would give 0 instead of -2^-104. A finite product beyond the range plus -INF must stay -INF,
   where an overflowed product would give a NaN. */
static const SpecRow s_aRows[] = {
    D3(1 + 0x1p-52, 1 - 0x1p-52, -1.0, -0x1p-104, EX, MODES_ALL),
    D3(3.0, 1 + 3 * 0x1p-52, 0x1p-200, 0x1.8000000000005p+1, IX, M_RN | M_RU),
    D3(3.0, 1 + 3 * 0x1p-52, 0x1p-200, 0x1.8000000000004p+1, IX, M_RD | M_RZ),
    D3(3.0, 1 + 3 * 0x1p-52, -0x1p-200, 0x1.8000000000004p+1, IX, M_RN | M_RD | M_RZ),
    D3(0.9 * 0x1p-53, -0.75, 1.0, 0x1.fffffffffffffp-1, IX, M_RN | M_RD | M_RZ),
    D3(0.9 * 0x1p-53, -0.75, 1.0, 1.0, IX, M_RU),
    D3(-0.0, 1.0, 0.0, 0.0, EX, M_RN | M_RU | M_RZ),
    D3(-0.0, 1.0, 0.0, -0.0, EX, M_RD),
    D3(1.0, -1.0, 1.0, 0.0, EX, M_RN | M_RU | M_RZ),
    D3(1.0, -1.0, 1.0, -0.0, EX, M_RD),
    D3(2.0, 3.0, -0.0, 6.0, EX, MODES_ALL),
    D3(0.0, 5.0, -3.0, -3.0, EX, MODES_ALL),
    D3(1e300, 1e10, 1.0, INF, OVX, M_RN | M_RU),
    D3(1e300, 1e10, 1.0, 0x1.fffffffffffffp1023, OVX, M_RD | M_RZ),
    D3(0x1p1000, 0x1p10, -1.0, 0x1.fffffffffffffp1009, IX, M_RD | M_RZ),
    D3(0x1p1000, 0x1p10, -1.0, 0x1p1010, IX, M_RN | M_RU),
    D3(1.0, 1e-300, 1.0, 1 + 0x1p-52, IX, M_RU),
    D3(1.0, 1e-300, 1.0, 1.0, IX, M_RN | M_RD | M_RZ),
    D3(0x1p-1022, 0.5, 0x1p-1074, 0x1p-1023 + 0x1p-1074, EX, MODES_ALL),
    D3(0x1p-1022, 0x1.8p-1, 0x1p-1074, 0x1.8p-1023 + 0x1p-1074, EX, MODES_ALL),
    D3(0x1p-1040, 0x1.0000000000001p-40, 0.0, 0x1p-1074 * 0x1p-6 * 64, UNX, M_RN | M_RD | M_RZ),
    D3(0x1.8p-1073, 0.5, 0.0, 0x1p-1073, UNX, M_RN | M_RU),
    D3(0x1.8p-1073, 0.5, 0.0, 0x1p-1074, UNX, M_RD | M_RZ),
    D3(0x1.0000000000001p0, 0x1.0000000000001p0, 0.0, 0x1.0000000000002p0, IX, M_RN | M_RD | M_RZ),
    D3(INF, 0.0, 1.0, QNAN, NV, MODES_ALL),
    D3(INF, 1.0, -INF, QNAN, NV, MODES_ALL),
    D3(0x1.fffffffffffffp1023, 2.0, -INF, -INF, EX, MODES_ALL),
    D3(QNAN, 1.0, 2.0, QNAN, 0, MODES_ALL),
    D3(1.0, 2.0, QNAN, QNAN, 0, MODES_ALL),
    F3(1 + 0x1p-12, 1 + 0x1p-12, 0x1p-80, 0x1.002002p+0, IX, M_RN | M_RU),
    F3(1 + 0x1p-12, 1 + 0x1p-12, 0x1p-80, 0x1.002p+0, IX, M_RD | M_RZ),
    F3(-0.0, 1.0, 0.0, 0.0, EX, M_RN),
    F3(0x1p-149, 0.5, 0.0, 0.0, UNX, M_RN | M_RD | M_RZ),
    F3(0x1p-149, 0.5, 0.0, 0x1p-149, UNX, M_RU),
    F3(0x1p100, 0x1p100, -1.0, 0x1.fffffep127, OVX, M_RZ | M_RD),
    L3(3.0L, 1 + 3 * 0x1p-63L, 0x1p-200L, 3 + 5 * 0x1p-62L, IX, M_RN | M_RU),
    L3(3.0L, 1 + 3 * 0x1p-63L, 0x1p-200L, 3 + 4 * 0x1p-62L, IX, M_RD | M_RZ),
    L3(0.9L * 0x1p-64L, -0.75L, 1.0L, 1 - 0x1p-64L, IX, M_RN | M_RD | M_RZ),
    L3(1 + 0x1p-63L, 1 - 0x1p-63L, -1.0L, -0x1p-126L, EX, MODES_ALL),
    L3(-0.0L, 1.0L, 0.0L, 0.0L, EX, M_RN),
    L3(0x1p-16382L, 0.5L, 0x1p-16445L, 0x1p-16383L + 0x1p-16445L, EX, MODES_ALL),
    L3(0x1.fffffffffffffffep16383L, 2.0L, -INF, -INF, EX, MODES_ALL),
};

/* Each line provides a start symbol and one with _end added, the bounds between which check_sweeps
   walks. */
MATH_VECTORS(v_fma_d, "fma_d.bin");
MATH_VECTORS(v_fma_f, "fma_f.bin");
MATH_VECTORS(v_fma_l, "fma_l.bin");
MATH_VECTORS(v_hard_d, "fma_hard_d.bin");
MATH_VECTORS(v_hard_f, "fma_hard_f.bin");
MATH_VECTORS(v_hard_l, "fma_hard_l.bin");

/* Storing into a volatile of the result type drops any excess x87 precision before the value is
   widened for the comparison. The casts run in the rounding mode under test, so operands have to
   fit the narrower type exactly to match their expected result. */
static long double call(char ch, const MathVec *v)
{
    if (ch == 'f') {
        volatile float r = fmaf((float)v->x[0], (float)v->x[1], (float)v->x[2]);
        return r;
    }
    if (ch == 'd') {
        volatile double r = fma((double)v->x[0], (double)v->x[1], (double)v->x[2]);
        return r;
    }
    return fmal(v->x[0], v->x[1], v->x[2]);
}

static void check_sweeps(void)
{
    static const struct { const char *psz; char ch; const MathVec *p, *e; } s_a[] = {
        {"fma", 'd', v_fma_d, v_fma_d_end}, {"fmaf", 'f', v_fma_f, v_fma_f_end},
        {"fmal", 'l', v_fma_l, v_fma_l_end}, {"fma hard cases", 'd', v_hard_d, v_hard_d_end},
        {"fmaf hard cases", 'f', v_hard_f, v_hard_f_end}, {"fmal hard cases", 'l', v_hard_l, v_hard_l_end},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        /* Both counts run over all eight passes of one function, so 1000 vectors count as 8000
           results. */
        unsigned cBad = 0, cVec = 0;
        for (int p = 0; p < 2; p++)
            for (int m = 0; m < 4; m++) {
                /* The mode index m also selects the expected value in rnd, so g_aMode has to keep
                   the order of the vector files. Both precisions expect the same value: even fmal
                   must deliver its full result under 53-bit control. */
                fpu_set(g_aMode[m], p ? PC53 : PC64);
                for (const MathVec *v = s_a[i].p; v < s_a[i].e; v++) {
                    long double got = call(s_a[i].ch, v);
                    cVec++;
                    /* cBad counts each mismatch, because the increment runs whenever the values
                       differ, but only the first three of a function are printed. */
                    if (!same_value(got, v->rnd[0][m], s_a[i].ch, 0) && cBad++ < 3) {
                        /* The report is written under the default state, so that the tested mode
                           does not affect its arithmetic; the mode is then set again for the
                           remaining vectors. */
                        fpu_set(FE_TONEAREST, PC64);
                        sweep_case(s_a[i].psz, v, 3, s_a[i].ch, g_apszMode[m], got, v->rnd[0][m]);
                        fpu_set(g_aMode[m], p ? PC53 : PC64);
                    }
                }
            }
        fpu_set(FE_TONEAREST, PC64);
        test_write("correctly rounded ");
        test_write(s_a[i].psz);
        test_write(": ");
        test_write_num(cVec - cBad, 0, 10);
        test_write(" of ");
        test_write_num(cVec, 0, 10);
        test_write(" (4 modes, 2 precisions)\n");
        /* One check per function stands for the whole sweep, and a single misrounded result fails
           it. */
        CHECK_EQ(cBad, 0);
    }
}

int main(void)
{
    SPEC_RUN(s_aRows);
    check_sweeps();
    return test_done();
}
