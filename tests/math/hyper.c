/*
 * Hyperbolic functions and their inverses, cube roots and the hypotenuse
 * in the three precisions: special values (bits, flags, errno: only coshl,
 * sinhl and hypotl set it), the control word and MXCSR kept in four modes
 * and both precisions, and sweeps against MPFR.
 */
#include "mathtest.h"

#define INF         __builtin_infl()
#define QNAN        __builtin_nanl("")
#define NV          FE_INVALID
#define ZD          FE_DIVBYZERO
#define OV          (FE_OVERFLOW | FE_INEXACT)
#define IX          FE_INEXACT
#define EX          I_CHECK
#define DMAX        0x1.fffffffffffffp1023
#define LMAX        0x1.fffffffffffffffep16383L

#define R(fn, s, x, w, fl, m) SPEC(fn, s, x, 0, 0, w, 0, fl, 0, m)
#define RE(fn, s, x, w, fl, e) SPEC(fn, s, x, 0, 0, w, 0, fl, e, 0)
#define T3(fn, x, w, fl, m) R(fn, S_D_D, x, w, fl, m), R(fn##f, S_F_F, x, w, fl, m), R(fn##l, S_L_L, x, w, fl, m)
#define H2(x, y, w, fl) SPEC(hypot, S_D_DD, x, y, 0, w, 0, fl, 0, MODES_ALL), \
    SPEC(hypotf, S_F_FF, x, y, 0, w, 0, fl, 0, MODES_ALL)
#define H3(x, y, w, fl) H2(x, y, w, fl), SPEC(hypotl, S_L_LL, x, y, 0, w, 0, fl, 0, MODES_ALL)

static const SpecRow s_aRows[] = {
    /* The infinities give the C99 values in every precision; the sign of
       zero is kept. */
    T3(cosh, INF, INF, EX, MODES_ALL),
    T3(cosh, -INF, INF, EX, MODES_ALL),
    T3(cosh, 0.0, 1.0, EX, MODES_ALL),
    T3(cosh, -0.0, 1.0, EX, MODES_ALL),
    T3(cosh, QNAN, QNAN, 0, MODES_ALL),
    T3(sinh, INF, INF, EX, MODES_ALL),
    T3(sinh, -INF, -INF, EX, MODES_ALL),
    T3(sinh, -0.0, -0.0, EX, MODES_ALL),
    T3(sinh, 0.0, 0.0, EX, MODES_ALL),
    T3(sinh, QNAN, QNAN, 0, MODES_ALL),
    T3(tanh, INF, 1.0, EX, MODES_ALL),
    T3(tanh, -INF, -1.0, EX, MODES_ALL),
    T3(tanh, -0.0, -0.0, EX, MODES_ALL),
    T3(tanh, QNAN, QNAN, 0, MODES_ALL),
    T3(tanh, 30.0, 1.0, IX, M_RN | M_RU),
    T3(tanh, -30.0, -1.0, IX, M_RN | M_RD),
    /* Small arguments keep their value (the x87 formulas cancelled them
       to 0), and tanhl is 1 where e^(2x) overflows. */
    T3(sinh, 1e-20, 1e-20, IX, M_RN),
    T3(sinh, -1e-20, -1e-20, IX, M_RN),
    T3(tanh, 1e-20, 1e-20, IX, M_RN),
    T3(tanh, -1e-20, -1e-20, IX, M_RN),
    R(tanhl, S_L_L, 6000.0L, 1.0L, IX, M_RN | M_RU),
    R(tanhl, S_L_L, -12000.0L, -1.0L, IX, M_RN | M_RD),
    /* Overflow, and ERANGE from coshl and sinhl only; large negative
       arguments overflow without divide-by-zero. */
    R(cosh, S_D_D, 710.476, INF, OV, M_RN | M_RU),
    R(cosh, S_D_D, -710.476, DMAX, OV, M_RD | M_RZ),
    R(coshf, S_F_F, 89.41599, INF, OV, M_RN),
    R(sinh, S_D_D, -710.476, -INF, OV, M_RN | M_RD),
    R(sinhf, S_F_F, 90.0, INF, OV, M_RN),
    RE(cosh, S_D_D, 1000.0, INF, OV, 0),
    RE(coshl, S_L_L, -12000.0L, INF, OV, ERANGE),
    RE(sinhl, S_L_L, -12000.0L, -INF, OV, ERANGE),
    RE(coshl, S_L_L, 11357.0L, 0xce2773666cc8cc68p16320L, IX | W_PC64, 0),
    RE(coshl, S_L_L, INF, INF, EX, 0),
    RE(sinhl, S_L_L, -INF, -INF, EX, 0),
    RE(tanhl, S_L_L, 12000.0L, 1.0L, IX, 0),

    /* The inverse functions: domains and poles. */
    T3(acosh, 1.0, 0.0, EX, MODES_ALL),
    T3(acosh, 0.5, QNAN, NV, MODES_ALL),
    T3(acosh, -1.0, QNAN, NV, MODES_ALL),
    T3(acosh, -INF, QNAN, NV, MODES_ALL),
    T3(acosh, INF, INF, EX, MODES_ALL),
    T3(acosh, QNAN, QNAN, 0, MODES_ALL),
    T3(asinh, INF, INF, EX, MODES_ALL),
    T3(asinh, -INF, -INF, EX, MODES_ALL),
    T3(asinh, -0.0, -0.0, EX, MODES_ALL),
    T3(asinh, QNAN, QNAN, 0, MODES_ALL),
    T3(asinh, 1e-20, 1e-20, IX, M_RN),
    T3(atanh, 1.0, INF, ZD, MODES_ALL),
    T3(atanh, -1.0, -INF, ZD, MODES_ALL),
    T3(atanh, 2.0, QNAN, NV, MODES_ALL),
    T3(atanh, -INF, QNAN, NV, MODES_ALL),
    T3(atanh, -0.0, -0.0, EX, MODES_ALL),
    T3(atanh, QNAN, QNAN, 0, MODES_ALL),
    T3(atanh, 1e-20, 1e-20, IX, M_RN),

    /* Cube roots: exact cubes are exact (in every mode for cbrtl, to
       nearest for the published forms), -0 stays -0 (cbrtl too). */
    T3(cbrt, -27.0, -3.0, 0, M_RN),
    T3(cbrt, 8.0, 2.0, 0, M_RN),
    T3(cbrt, 0.125, 0.5, 0, M_RN),
    R(cbrtl, S_L_L, -27.0L, -3.0L, 0, MODES_ALL),
    R(cbrtl, S_L_L, 0.125L, 0.5L, 0, MODES_ALL),
    T3(cbrt, -0.0, -0.0, EX, MODES_ALL),
    T3(cbrt, 0.0, 0.0, EX, MODES_ALL),
    T3(cbrt, INF, INF, EX, MODES_ALL),
    T3(cbrt, -INF, -INF, EX, MODES_ALL),
    T3(cbrt, QNAN, QNAN, 0, MODES_ALL),
    R(cbrt, S_D_D, 0x1p-1074, 0x1p-358, 0, MODES_ALL),
    R(cbrtf, S_F_F, 0x1p-147, 0x1p-49, 0, M_RN),
    R(cbrtl, S_L_L, 0x1p-16443L, 0x1p-5481L, 0, MODES_ALL),
    R(cbrtl, S_L_L, -3375.0L, -15.0L, 0, MODES_ALL),
    R(cbrtl, S_L_L, 9223358842721533951.0L, 2097151.0L, 0, MODES_ALL),

    /* The hypotenuse: an infinity wins over a NaN; nothing overflows or
       underflows that should not; hypotl's range error. */
    H2(INF, QNAN, INF, EX),
    H2(QNAN, -INF, INF, EX),
    SPEC(hypotl, S_L_LL, INF, QNAN, 0, INF, 0, EX, ERANGE, MODES_ALL),
    SPEC(hypotl, S_L_LL, QNAN, -INF, 0, INF, 0, EX, ERANGE, MODES_ALL),
    H3(QNAN, 1.0, QNAN, 0),
    H3(3.0, 4.0, 5.0, 0),
    H3(-0.0, 0.0, 0.0, EX),
    H3(-5.0, 0.0, 5.0, EX),
    SPEC(hypot, S_D_DD, 3e300, 4e300, 0, 5e300, 0, IX, 0, M_RN),
    SPEC(hypot, S_D_DD, 3e-320, 4e-320, 0, 5e-320, 0, 0, 0, M_RN),
    SPEC(hypotf, S_F_FF, 3e37, 4e37, 0, 5e37, 0, IX, 0, M_RN),
    SPEC(hypotl, S_L_LL, 0x3p16000L, 0x4p16000L, 0, 0x5p16000L, 0, 0, 0, MODES_ALL),
    SPEC(hypotl, S_L_LL, 0x3p-16440L, 0x4p-16440L, 0, 0x5p-16440L, 0, 0, 0, MODES_ALL),
    SPEC(hypotl, S_L_LL, 0x1p16383L, 0x1p16383L, 0, 0xb504f333f9de6484p16320L, 0, W_PC64, 0, M_RN),
    SPEC(hypotl, S_L_LL, LMAX, -LMAX, 0, INF, 0, OV, ERANGE, M_RN),
    SPEC(hypotl, S_L_LL, QNAN, 2.0L, 0, QNAN, 0, 0, 0, M_RN),
    SPEC(hypot, S_D_DD, INF, QNAN, 0, INF, 0, 0, 0, M_RN),
};

MATH_VECTORS(v_cosh_f, "cosh_f.bin");
MATH_VECTORS(v_cosh_d, "cosh_d.bin");
MATH_VECTORS(v_cosh_l, "cosh_l.bin");
MATH_VECTORS(v_sinh_f, "sinh_f.bin");
MATH_VECTORS(v_sinh_d, "sinh_d.bin");
MATH_VECTORS(v_sinh_l, "sinh_l.bin");
MATH_VECTORS(v_tanh_f, "tanh_f.bin");
MATH_VECTORS(v_tanh_d, "tanh_d.bin");
MATH_VECTORS(v_tanh_l, "tanh_l.bin");
MATH_VECTORS(v_acosh_f, "acosh_f.bin");
MATH_VECTORS(v_acosh_d, "acosh_d.bin");
MATH_VECTORS(v_acosh_l, "acosh_l.bin");
MATH_VECTORS(v_asinh_f, "asinh_f.bin");
MATH_VECTORS(v_asinh_d, "asinh_d.bin");
MATH_VECTORS(v_asinh_l, "asinh_l.bin");
MATH_VECTORS(v_atanh_f, "atanh_f.bin");
MATH_VECTORS(v_atanh_d, "atanh_d.bin");
MATH_VECTORS(v_atanh_l, "atanh_l.bin");
MATH_VECTORS(v_cbrt_f, "cbrt_f.bin");
MATH_VECTORS(v_cbrt_d, "cbrt_d.bin");
MATH_VECTORS(v_cbrt_l, "cbrt_l.bin");
MATH_VECTORS(v_hypot_f, "hypot_f.bin");
MATH_VECTORS(v_hypot_d, "hypot_d.bin");
MATH_VECTORS(v_hypot_l, "hypot_l.bin");

/* 1 ulp for double and float, 2 for long double at 64 bits, measured only
   at 53 bits. */
#define SW3(fn, v, n)                                                                          \
    {#fn, (void *)fn, 'd', n, v##_d, v##_d_end, 1, 1}, {#fn "f", (void *)fn##f, 'f', n, v##_f, v##_f_end, 1, 1}, \
    {#fn "l", (void *)fn##l, 'l', n, v##_l, v##_l_end, 2, -1}

static const AccSweep s_aSweeps[] = {
    SW3(cosh, v_cosh, 1), SW3(sinh, v_sinh, 1), SW3(tanh, v_tanh, 1), SW3(acosh, v_acosh, 1),
    SW3(asinh, v_asinh, 1), SW3(atanh, v_atanh, 1), SW3(cbrt, v_cbrt, 1), SW3(hypot, v_hypot, 2),
};

int main(void)
{
    SPEC_RUN(s_aRows);
    ACC_SWEEPS(s_aSweeps);
    return test_done();
}
