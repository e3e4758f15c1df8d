/*
 * Exponentials, logarithms and square roots in the three precisions:
 * special values (bits, flags, errno: only expl sets it), the control word
 * and MXCSR kept in four modes and both precisions, the precision switch
 * of exp, which results come back unrounded, and sweeps against MPFR.
 */
#include "mathtest.h"

#define INF         __builtin_infl()
#define QNAN        __builtin_nanl("")
#define NV          FE_INVALID
#define ZD          FE_DIVBYZERO
#define OV          (FE_OVERFLOW | FE_INEXACT)
#define UN          (FE_UNDERFLOW | FE_INEXACT)
#define EX          I_CHECK                 /* exact: not even inexact */
#define DMAX        0x1.fffffffffffffp1023
#define DSUB        0x1p-1074
#define FMAX        0x1.fffffep127
#define LMAX        0x1.fffffffffffffffep16383L

#define R(fn, s, x, w, fl, m) SPEC(fn, s, x, 0, 0, w, 0, fl, 0, m)
#define RE(fn, s, x, w, fl, e) SPEC(fn, s, x, 0, 0, w, 0, fl, e, 0)
#define T3(fn, x, w, fl, m) R(fn, S_D_D, x, w, fl, m), R(fn##f, S_F_F, x, w, fl, m), R(fn##l, S_L_L, x, w, fl, m)
#define RNU (M_RN | M_RU)
#define RDZ (M_RD | M_RZ)

static const SpecRow s_aRows[] = {
    /* The exponentials at their special points. */
    T3(exp, -INF, 0.0, EX, MODES_ALL),
    T3(exp, INF, INF, EX, MODES_ALL),
    T3(exp, QNAN, QNAN, 0, MODES_ALL),
    T3(exp, 0.0, 1.0, EX, MODES_ALL),
    T3(exp, -0.0, 1.0, EX, MODES_ALL),
    T3(exp2, -INF, 0.0, EX, MODES_ALL),
    T3(exp2, INF, INF, EX, MODES_ALL),
    T3(exp2, QNAN, QNAN, 0, MODES_ALL),
    T3(exp2, 0.0, 1.0, EX, MODES_ALL),
    T3(exp2, 3.0, 8.0, EX, MODES_ALL),
    T3(exp2, -2.0, 0.25, EX, MODES_ALL),
    T3(exp10, -INF, 0.0, EX, MODES_ALL),
    T3(exp10, INF, INF, EX, MODES_ALL),
    T3(exp10, QNAN, QNAN, 0, MODES_ALL),
    T3(expm1, -INF, -1.0, EX, MODES_ALL),
    T3(expm1, INF, INF, EX, MODES_ALL),
    T3(expm1, -0.0, -0.0, EX, MODES_ALL),
    T3(expm1, 0.0, 0.0, EX, MODES_ALL),
    T3(expm1, QNAN, QNAN, 0, MODES_ALL),
    /* Overflow and underflow as each type has them. */
    R(exp, S_D_D, 710.0, INF, OV, RNU),
    R(exp, S_D_D, 710.0, DMAX, OV, RDZ),
    R(exp, S_D_D, -746.0, 0.0, UN, M_RN | RDZ),
    R(exp, S_D_D, -746.0, DSUB, UN, M_RU),
    R(expf, S_F_F, 89.0, INF, OV, RNU),
    R(expf, S_F_F, 89.0, FMAX, OV, RDZ),
    R(expf, S_F_F, -104.0, 0.0, UN, M_RN | RDZ),
    R(expf, S_F_F, -104.0, 0x1p-149, UN, M_RU),
    R(exp10, S_D_D, 309.0, INF, OV, RNU),
    R(exp10f, S_F_F, 39.0, INF, OV, RNU),
    R(exp10f, S_F_F, -46.0, 0.0, UN, M_RN),
    R(exp10l, S_L_L, 4933.0L, INF, OV, RNU),
    R(exp10l, S_L_L, 4933.0L, LMAX, OV | W_PC64, RDZ),
    R(exp10l, S_L_L, -4952.0L, 0.0, UN, M_RN),
    R(exp2, S_D_D, 1024.0, INF, OV, RNU),
    R(exp2, S_D_D, 1024.0, DMAX, OV, RDZ),
    R(exp2, S_D_D, -1075.0, 0.0, UN, M_RN | RDZ),
    R(exp2, S_D_D, -1075.0, DSUB, UN, M_RU),
    R(exp2, S_D_D, -1074.0, DSUB, EX, MODES_ALL),
    R(exp2, S_D_D, -1022.0, 0x1p-1022, EX, MODES_ALL),
    R(exp2f, S_F_F, 128.0, INF, OV, RNU),
    R(exp2f, S_F_F, -149.0, 0x1p-149, EX, MODES_ALL),
    R(exp2f, S_F_F, -150.0, 0.0, UN, M_RN),
    R(exp2l, S_L_L, 16384.0L, INF, OV, RNU),
    R(exp2l, S_L_L, -16445.0L, 0x1p-16445L, EX, MODES_ALL),
    R(exp2l, S_L_L, 1e30L, INF, OV, M_RN),
    R(exp2l, S_L_L, -1e30L, 0.0, UN, M_RN),
    R(expm1, S_D_D, 710.0, INF, OV, M_RN),
    R(expm1, S_D_D, -800.0, -1.0, FE_INEXACT, M_RN | M_RD),
    R(expm1f, S_F_F, 89.0, INF, OV, M_RN),
    R(expm1f, S_F_F, -200.0, -1.0, FE_INEXACT, M_RN),
    /* expm1l forms 2^i only where it and 1 - 2^i are exact: large
       arguments overflow as e^x does, very negative ones are -1 without
       underflow. */
    R(expm1l, S_L_L, 20000.0L, INF, OV, RNU),
    R(expm1l, S_L_L, 20000.0L, LMAX, OV | W_PC64, RDZ),
    R(expm1l, S_L_L, -20000.0L, -1.0L, FE_INEXACT, M_RN | M_RD),
    R(expm1l, S_L_L, -20000.0L, -1.0L + 0x1p-64L, FE_INEXACT | W_PC64, M_RU | M_RZ),
    R(expm1l, S_L_L, 1e-4000L, 1e-4000L, FE_INEXACT | W_PC64, M_RN),
    R(expm1, S_D_D, 1e-300, 1e-300, FE_INEXACT, M_RN),
    R(expm1f, S_F_F, -1e-30, -1e-30, FE_INEXACT, M_RN),
    /* Only expl reports a range error in errno, and only for an infinite
       result. */
    RE(expl, S_L_L, 20000.0L, INF, OV, ERANGE),
    RE(expl, S_L_L, 11357.0L, INF, OV, ERANGE),
    RE(expl, S_L_L, -20000.0L, 0.0, UN, 0),
    RE(expl, S_L_L, -INF, 0.0, EX, 0),
    RE(expl, S_L_L, INF, INF, EX, 0),
    RE(exp, S_D_D, 1000.0, INF, OV, 0),
    RE(exp10l, S_L_L, 5000.0L, INF, OV, 0),
    RE(exp2l, S_L_L, 20000.0L, INF, OV, 0),
    RE(expm1l, S_L_L, 12000.0L, INF, OV, 0),

    /* The logarithms: zero is a pole, negative arguments a domain error,
       1 gives +0 in every mode; exact powers of two give their exponent
       (FYL2X may report them inexact). */
    T3(log, 0.0, -INF, ZD, MODES_ALL),
    T3(log, -0.0, -INF, ZD, MODES_ALL),
    T3(log, -1.0, QNAN, NV, MODES_ALL),
    T3(log, -INF, QNAN, NV, MODES_ALL),
    T3(log, INF, INF, EX, MODES_ALL),
    T3(log, QNAN, QNAN, 0, MODES_ALL),
    T3(log, 1.0, 0.0, EX, MODES_ALL),
    T3(log10, 0.0, -INF, ZD, MODES_ALL),
    T3(log10, -2.0, QNAN, NV, MODES_ALL),
    T3(log10, 1.0, 0.0, EX, MODES_ALL),
    T3(log10, INF, INF, EX, MODES_ALL),
    T3(log10, QNAN, QNAN, 0, MODES_ALL),
    T3(log2, 0.0, -INF, ZD, MODES_ALL),
    T3(log2, -0x1p-20, QNAN, NV, MODES_ALL),
    T3(log2, 1.0, 0.0, EX, MODES_ALL),
    T3(log2, 8.0, 3.0, 0, MODES_ALL),
    T3(log2, 0.125, -3.0, 0, MODES_ALL),
    T3(log2, INF, INF, EX, MODES_ALL),
    T3(log2, QNAN, QNAN, 0, MODES_ALL),
    R(log2, S_D_D, DSUB, -1074.0, 0, MODES_ALL),
    R(log2l, S_L_L, 0x1p-16445L, -16445.0L, 0, MODES_ALL),
    T3(log1p, -1.0, -INF, ZD, MODES_ALL),
    T3(log1p, -2.0, QNAN, NV, MODES_ALL),
    T3(log1p, -INF, QNAN, NV, MODES_ALL),
    T3(log1p, INF, INF, EX, MODES_ALL),
    T3(log1p, 0.0, 0.0, EX, MODES_ALL),
    T3(log1p, -0.0, -0.0, EX, MODES_ALL),
    T3(log1p, QNAN, QNAN, 0, MODES_ALL),
    R(log1p, S_D_D, 1e-300, 1e-300, FE_INEXACT, M_RN),
    R(log1pf, S_F_F, -1e-30, -1e-30, FE_INEXACT, M_RN),

    /* Square roots: no errno for a negative argument. */
    T3(sqrt, -1.0, QNAN, NV, MODES_ALL),
    T3(sqrt, -0.0, -0.0, EX, MODES_ALL),
    T3(sqrt, 0.0, 0.0, EX, MODES_ALL),
    T3(sqrt, INF, INF, EX, MODES_ALL),
    T3(sqrt, -INF, QNAN, NV, MODES_ALL),
    T3(sqrt, 0.25, 0.5, EX, MODES_ALL),
    T3(sqrt, 2.25, 1.5, EX, MODES_ALL),
    R(sqrt, S_D_D, DSUB, 0x1p-537, EX, MODES_ALL),
};

/* A NaN comes back with its payload from the functions that return it as
   it is. */
static void check_nan_payload(void)
{
    double d = d_bits(0x7ff8000000012345ull);
    float f = f_bits(0x7fc01234u);
    long double l = l_bits(0x7fff, 0xc000000000012345ull);
    volatile double vd;
    vd = log2(d);
    CHECK_EQ(bits_d(vd), 0x7ff8000000012345ull);
    vd = exp(d);
    CHECK_EQ(bits_d(vd), 0x7ff8000000012345ull);
    volatile float vf = log2f(f);
    CHECK_EQ(bits_f(vf), 0x7fc01234u);
    CHECK(same_value(log2l(l), l, 'l', 1) && same_value(log10l(l), l, 'l', 1) && same_value(log1pl(l), l, 'l', 1));
    LBits u;
    u.e = log2l(l);
    CHECK_EQ(u.b.m, 0xc000000000012345ull);
}

/*
 * exp and exp10 compute at 64-bit precision, to nearest, when the caller's
 * precision is 53 bits, and as the caller's word says when it is 64 bits:
 * their st(0) under 53 bits equals the one under 64 bits to nearest, and
 * toward zero gives a different one for some argument.  The result stays
 * unrounded in st(0) up to the range where it is rounded.
 */
static void check_precision_switch(void)
{
    static const double s_ad[] = {0.7, 1.0, 3.3, -2.5, 100.1, -300.7, 650.3};
    typedef long double (*Raw)(double);
    Raw apfn[2] = {(Raw)(void *)exp, (Raw)(void *)exp10};
    for (int f = 0; f < 2; f++) {
        int cDiffer = 0, cUnrounded = 0;
        for (unsigned i = 0; i < sizeof(s_ad) / sizeof(s_ad[0]); i++) {
            double x = f ? s_ad[i] / 3 : s_ad[i];
            fpu_set(FE_TONEAREST, PC64);
            long double r64 = apfn[f](x);
            fpu_set(FE_TONEAREST, PC53);
            long double r53 = apfn[f](x);
            fpu_set(FE_UPWARD, PC53);
            long double r53u = apfn[f](x);
            fpu_set(FE_TOWARDZERO, PC64);
            long double rz = apfn[f](x);
            fpu_set(FE_TONEAREST, PC64);
            CHECK(same_value(r53, r64, 'l', 0) && same_value(r53u, r64, 'l', 0));
            cDiffer += !same_value(rz, r64, 'l', 0);
            cUnrounded += (long double)(double)r64 != r64;
        }
        CHECK(cDiffer > 0);
        CHECK_EQ(cUnrounded, (int)(sizeof(s_ad) / sizeof(s_ad[0])));
    }
    /* Beyond the range the result is rounded to double by the function. */
    long double r = ((Raw)(void *)exp)(-720.0);
    CHECK(r == (long double)(double)r && r > 0);
    r = ((Raw)(void *)exp)(709.9);
    CHECK(is_inf_l(r));
    fpu_clear();
}

MATH_VECTORS(v_exp_f, "exp_f.bin");
MATH_VECTORS(v_exp_d, "exp_d.bin");
MATH_VECTORS(v_exp_l, "exp_l.bin");
MATH_VECTORS(v_exp2_f, "exp2_f.bin");
MATH_VECTORS(v_exp2_d, "exp2_d.bin");
MATH_VECTORS(v_exp2_l, "exp2_l.bin");
MATH_VECTORS(v_exp10_f, "exp10_f.bin");
MATH_VECTORS(v_exp10_d, "exp10_d.bin");
MATH_VECTORS(v_exp10_l, "exp10_l.bin");
MATH_VECTORS(v_expm1_f, "expm1_f.bin");
MATH_VECTORS(v_expm1_d, "expm1_d.bin");
MATH_VECTORS(v_expm1_l, "expm1_l.bin");
MATH_VECTORS(v_log_f, "log_f.bin");
MATH_VECTORS(v_log_d, "log_d.bin");
MATH_VECTORS(v_log_l, "log_l.bin");
MATH_VECTORS(v_log2_f, "log2_f.bin");
MATH_VECTORS(v_log2_d, "log2_d.bin");
MATH_VECTORS(v_log2_l, "log2_l.bin");
MATH_VECTORS(v_log10_f, "log10_f.bin");
MATH_VECTORS(v_log10_d, "log10_d.bin");
MATH_VECTORS(v_log10_l, "log10_l.bin");
MATH_VECTORS(v_log1p_f, "log1p_f.bin");
MATH_VECTORS(v_log1p_d, "log1p_d.bin");
MATH_VECTORS(v_log1p_l, "log1p_l.bin");
MATH_VECTORS(v_sqrt_f, "sqrt_f.bin");
MATH_VECTORS(v_sqrt_d, "sqrt_d.bin");
MATH_VECTORS(v_sqrt_l, "sqrt_l.bin");

/* The bounds: 1 ulp for double and float, 2 for long double at 64 bits,
   measured only at 53 bits; the square root is correctly rounded at 64
   bits and rounded again by the store (half an ulp and a little). */
#define SW3(fn, v, b)                                                                     \
    {#fn, (void *)fn, 'd', 1, v##_d, v##_d_end, b, b}, {#fn "f", (void *)fn##f, 'f', 1, v##_f, v##_f_end, b, b}, \
    {#fn "l", (void *)fn##l, 'l', 1, v##_l, v##_l_end, 2.0, -1}

static const AccSweep s_aSweeps[] = {
    SW3(exp, v_exp, 1.0), SW3(exp2, v_exp2, 1.0), SW3(exp10, v_exp10, 1.0), SW3(expm1, v_expm1, 1.0),
    SW3(log, v_log, 1.0), SW3(log2, v_log2, 1.0), SW3(log10, v_log10, 1.0), SW3(log1p, v_log1p, 1.0),
    {"sqrt", (void *)sqrt, 'd', 1, v_sqrt_d, v_sqrt_d_end, 0.5005, 0.5},
    {"sqrtf", (void *)sqrtf, 'f', 1, v_sqrt_f, v_sqrt_f_end, 0.5, 0.5},
    {"sqrtl", (void *)sqrtl, 'l', 1, v_sqrt_l, v_sqrt_l_end, 0.5, -1},
};

int main(void)
{
    SPEC_RUN(s_aRows);
    check_nan_payload();
    check_precision_switch();
    ACC_SWEEPS(s_aSweeps);
    return test_done();
}
