/*
 * The error functions, log-gamma with the sign of G and the gamma function
 * in the three precisions: special values (bits, flags, the sign, errno:
 * only tgammal and gammal_r set it, through expl, when G overflows), the
 * control word and MXCSR kept in four modes and both precisions, and
 * sweeps against MPFR.  Log-gamma is held to its bound in ulps of its
 * result, except for negative x, where the two terms of the reflection
 * cancel (near its zeros and elsewhere): there the error is counted in
 * ulps of the larger term.
 */
#include "mathtest.h"

#define INF         __builtin_infl()
#define QNAN        __builtin_nanl("")
#define NV          FE_INVALID
#define ZD          FE_DIVBYZERO
#define OV          (FE_OVERFLOW | FE_INEXACT)
#define UN          (FE_UNDERFLOW | FE_INEXACT)
#define EX          I_CHECK                 /* exact: not even inexact */
#define IX          (I_CHECK | FE_INEXACT)
#define ERANGE_     34
#define LN2_L       0xb.17217f7d1cf79acp-4L

#define R(fn, s, x, w, fl, m) SPEC(fn, s, x, 0, 0, w, 0, fl, 0, m)
#define T3(fn, x, w, fl, m) R(fn, S_D_D, x, w, fl, m), R(fn##f, S_F_F, x, w, fl, m), R(fn##l, S_L_L, x, w, fl, m)
/* The _r forms: the result and the sign stored through the pointer. */
#define G(fn, s, x, w, sg, fl) SPEC(fn, s, x, 0, 0, w, sg, fl, 0, 0)

static const SpecRow s_aRows[] = {
    T3(erf, 0.0, 0.0, EX, MODES_ALL),
    T3(erf, -0.0, -0.0, EX, MODES_ALL),
    T3(erf, INF, 1.0, EX, MODES_ALL),
    T3(erf, -INF, -1.0, EX, MODES_ALL),
    T3(erf, QNAN, QNAN, 0, MODES_ALL),
    T3(erfc, 0.0, 1.0, EX, MODES_ALL),
    T3(erfc, -0.0, 1.0, EX, MODES_ALL),
    T3(erfc, INF, 0.0, EX, MODES_ALL),
    T3(erfc, -INF, 2.0, EX, MODES_ALL),
    T3(erfc, QNAN, QNAN, 0, MODES_ALL),
    /* Far out: 1 and 2 less than half an ulp away, 0 after underflow. */
    T3(erf, 7.0, 1.0, IX, M_RN | M_RU),
    T3(erf, -7.0, -1.0, IX, M_RN | M_RD),
    R(erf, S_D_D, 6.0, 0x1.fffffffffffffp-1, IX, M_RD | M_RZ),
    R(erff, S_F_F, 6.0, 0x1.fffffep-1, IX, M_RD | M_RZ),
    R(erfl, S_L_L, 7.0, 0xf.fffffffffffffffp-4L, IX, M_RD | M_RZ),
    R(erfc, S_D_D, 30.0, 0.0, UN, M_RN | M_RD | M_RZ),
    R(erfc, S_D_D, 30.0, 0x1p-1074, UN, M_RU),
    R(erfcf, S_F_F, 30.0, 0.0, UN, M_RN),
    R(erfcl, S_L_L, 110.0L, 0.0, UN, M_RN),
    T3(erfc, -30.0, 2.0, IX, M_RN | M_RU),
    R(erfc, S_D_D, -30.0, 0x1.fffffffffffffp+0, IX, M_RD | M_RZ),
    /* Tiny arguments: 2/sqrt(pi) x, without a spurious underflow at the
       smallest normal value. */
    R(erf, S_D_D, 1e-300, 0x1.82e6d98711d3ap-997, IX, 0),
    R(erf, S_D_D, 0x1p-1022, 0x1.20dd750429b6dp-1022, IX, 0),
    R(erff, S_F_F, 0x1p-126, 0x1.20dd76p-126, IX, 0),
    R(erfl, S_L_L, 0xa000000000000000p-16445L, 0xb48a69229a1242b1p-16445L, IX, 0),
    R(erfc, S_D_D, 1e-20, 1.0, IX, 0),
    R(erfcl, S_L_L, 0x1p-70L, 0xf.fffffffffffffffp-4L, IX, M_RD),

    /* Log-gamma: zeros at 1 and 2 exactly, poles at 0 and the negative
       integers (+infinity, divide-by-zero), the sign through the pointer
       (1 at the poles and at -0, as the algorithm leaves it). */
    G(lgamma_r, S_D_DPI, 1.0, 0.0, 1, EX),
    G(lgamma_r, S_D_DPI, 2.0, 0.0, 1, EX),
    G(lgammaf_r, S_F_FPI, 2.0, 0.0, 1, EX),
    G(lgammal_r, S_L_LPI, 1.0, 0.0, 1, EX),
    G(lgamma_r, S_D_DPI, 0.0, INF, 1, ZD),
    G(lgamma_r, S_D_DPI, -0.0, INF, 1, ZD),
    G(lgammaf_r, S_F_FPI, -0.0, INF, 1, ZD),
    G(lgammal_r, S_L_LPI, 0.0, INF, 1, ZD),
    G(lgamma_r, S_D_DPI, -2.0, INF, 1, ZD),
    G(lgammaf_r, S_F_FPI, -3.0, INF, 1, ZD),
    G(lgammal_r, S_L_LPI, -2.0, INF, 1, ZD),
    G(lgamma_r, S_D_DPI, -0x1p60, INF, 1, ZD),
    G(lgammal_r, S_L_LPI, -0x1p70L, INF, 1, ZD),
    G(lgamma_r, S_D_DPI, INF, INF, 1, EX),
    G(lgamma_r, S_D_DPI, -INF, INF, 1, EX),
    G(lgammaf_r, S_F_FPI, -INF, INF, 1, EX),
    G(lgammal_r, S_L_LPI, -INF, INF, 1, EX),
    G(lgamma_r, S_D_DPI, QNAN, QNAN, 1, 0),
    G(lgammal_r, S_L_LPI, QNAN, QNAN, 1, 0),
    /* gamma is log-gamma: ln 2 at 3. */
    G(gamma_r, S_D_DPI, 3.0, 0x1.62e42fefa39efp-1, 1, 0),
    G(gammaf_r, S_F_FPI, 3.0, 0x1.62e43p-1, 1, 0),
    R(gamma, S_D_D, 3.0, 0x1.62e42fefa39efp-1, 0, 0),
    R(gammal, S_L_L, 3.0, LN2_L, 0, 0),
    /* Tiny |x|: -log|x|, the sign of x. */
    G(lgamma_r, S_D_DPI, -0x1p-80, 0x1.bb9d3beb8c86bp+5, -1, 0),
    G(lgammal_r, S_L_LPI, 0x1p-70L, 0xc214ca370d7aed14p-58L, 1, 0),

    /* The gamma function: exact small factorials, the poles (NaN with
       invalid at the negative integers and -infinity, as C asks; +-infinity
       with divide-by-zero at +-0), overflow and underflow. */
    R(tgamma, S_D_D, 5.0, 24.0, 0, 0),
    R(tgamma, S_D_D, 1.0, 1.0, 0, 0),
    R(tgamma, S_D_D, 2.0, 1.0, 0, 0),
    R(tgammaf, S_F_F, 4.0, 6.0, 0, 0),
    R(tgamma, S_D_D, 1e-20, 1e20, 0, 0),
    R(tgamma, S_D_D, 0.0, INF, ZD, MODES_ALL),
    R(tgamma, S_D_D, -0.0, -INF, ZD, MODES_ALL),
    R(tgammaf, S_F_F, -0.0, -INF, ZD, 0),
    R(tgammal, S_L_L, 0.0, INF, ZD, 0),
    R(tgammal, S_L_L, -0.0, -INF, ZD, 0),
    R(tgamma, S_D_D, -1.0, QNAN, NV, MODES_ALL),
    R(tgamma, S_D_D, -1e300, QNAN, NV, 0),
    R(tgammaf, S_F_F, -2.0, QNAN, NV, 0),
    R(tgammal, S_L_L, -1.0, QNAN, NV, 0),
    R(tgammal, S_L_L, -0x1p70L, QNAN, NV, 0),
    R(tgamma, S_D_D, -INF, QNAN, NV, 0),
    R(tgammaf, S_F_F, -INF, QNAN, NV, 0),
    R(tgammal, S_L_L, -INF, QNAN, NV, 0),
    R(tgamma, S_D_D, INF, INF, EX, 0),
    R(tgamma, S_D_D, QNAN, QNAN, 0, 0),
    R(tgammal, S_L_L, QNAN, QNAN, 0, 0),
    R(tgamma, S_D_D, 172.0, INF, OV, 0),
    R(tgamma, S_D_D, 1e300, INF, OV, 0),
    R(tgammaf, S_F_F, 36.0, INF, OV, 0),
    SPEC(tgammal, S_L_L, 2000.0L, 0, 0, INF, 0, OV, ERANGE_, 0),
    SPEC(gammal_r, S_L_LPI, 2000.0L, 0, 0, INF, 1, OV, ERANGE_, 0),
    G(gammal_r, S_L_LPI, 3.0L, 2.0L, 1, 0),
    G(gammal_r, S_L_LPI, -1.0L, QNAN, 0, NV),
    R(tgamma, S_D_D, -190.5, -0.0, UN, 0),
    R(tgamma, S_D_D, -191.5, 0.0, UN, 0),
};

MATH_VECTORS(v_erf_d, "erf_d.bin");
MATH_VECTORS(v_erf_f, "erf_f.bin");
MATH_VECTORS(v_erf_l, "erf_l.bin");
MATH_VECTORS(v_erfc_d, "erfc_d.bin");
MATH_VECTORS(v_erfc_f, "erfc_f.bin");
MATH_VECTORS(v_erfc_l, "erfc_l.bin");
MATH_VECTORS(v_lgamma_d, "lgamma_d.bin");
MATH_VECTORS(v_lgamma_f, "lgamma_f.bin");
MATH_VECTORS(v_lgamma_l, "lgamma_l.bin");
MATH_VECTORS(v_tgamma_d, "tgamma_d.bin");
MATH_VECTORS(v_tgamma_f, "tgamma_f.bin");
MATH_VECTORS(v_tgamma_l, "tgamma_l.bin");

/* Log-gamma through the _r form: the error and the sign of G, which must
   agree wherever the result is finite.  For negative x the result is
   log(pi/|x sin(pi x)|) - lnG(-x), and the error is counted in ulps of the
   larger term, |result| + lnG(-x) (this library's value, at least 1). */
static void sweep_lgamma(const char *pszName, void *pfn, char chType, const MathVec *pBegin, const MathVec *pEnd,
                         double dBound64, double dBound53)
{
    for (int p = 0; p < 2; p++) {
        unsigned short usPrec = p ? PC53 : PC64;
        AccStat st = {0, {0, 0, 0, 0}, 0};
        unsigned cBadSign = 0;
        fpu_set(FE_TONEAREST, usPrec);
        for (const MathVec *v = pBegin; v < pEnd; v++) {
            int iSign = 0;
            long double got;
            if (chType == 'f') {
                volatile float r = ((float (*)(float, int *))pfn)((float)v->x[0], &iSign);
                got = r;
            } else if (chType == 'd') {
                volatile double r = ((double (*)(double, int *))pfn)((double)v->x[0], &iSign);
                got = r;
            } else
                got = ((long double (*)(long double, int *))pfn)(v->x[0], &iSign);
            long double floor = 0;
            if (v->x[0] < 0 && !is_inf_l(got) && !is_nan_l(got)) {
                int iDummy;
                long double t = chType == 'l' ? lgammal_r(-v->x[0], &iDummy) : lgamma_r(-(double)v->x[0], &iDummy);
                floor = (v->ref[0] < 0 ? -v->ref[0] : v->ref[0]) + (t < 0 ? -t : t);
                if (floor < 1)
                    floor = 1;
            }
            acc_note(&st, acc_ulps_floor(got, v, 0, chType, floor), v);
            if (!is_inf_l(got) && !is_nan_l(got) && iSign != v->aux) {
                if (cBadSign++ == 0)
                    sweep_case(pszName, v, 1, chType, "sign", (long double)iSign, (long double)v->aux);
            }
        }
        fpu_set(FE_TONEAREST, PC64);
        CHECK_EQ(cBadSign, 0);
        acc_report(pszName, chType, usPrec, &st, p ? dBound53 : dBound64);
    }
}

/* The bounds: 1 ulp for erf and erfc of double and float; 2 for log-gamma
   and tgamma; the long double functions 2 at 64-bit precision (measured
   at 53), erfcl 3: far out it multiplies two results of expl.  tgammaf and tgammal exponentiate log-gamma, whose absolute
   error becomes the relative error of the result: measured only. */
static const struct {
    const char *psz;
    void *pfn;
    char ch;
    const MathVec *p, *e;
    double d64, d53;
} s_aSweeps[] = {
    {"erf", (void *)erf, 'd', v_erf_d, v_erf_d_end, 1.0, 1.0},
    {"erff", (void *)erff, 'f', v_erf_f, v_erf_f_end, 1.0, 1.0},
    {"erfl", (void *)erfl, 'l', v_erf_l, v_erf_l_end, 2.0, -1},
    {"erfc", (void *)erfc, 'd', v_erfc_d, v_erfc_d_end, 1.0, 1.0},
    {"erfcf", (void *)erfcf, 'f', v_erfc_f, v_erfc_f_end, 1.0, 1.0},
    {"erfcl", (void *)erfcl, 'l', v_erfc_l, v_erfc_l_end, 3.0, -1},
    {"tgamma", (void *)tgamma, 'd', v_tgamma_d, v_tgamma_d_end, 2.0, 2.0},
    {"tgammaf", (void *)tgammaf, 'f', v_tgamma_f, v_tgamma_f_end, -1, -1},
    {"tgammal", (void *)tgammal, 'l', v_tgamma_l, v_tgamma_l_end, -1, -1},
};

int main(void)
{
    SPEC_RUN(s_aRows);
    for (unsigned i = 0; i < sizeof(s_aSweeps) / sizeof(s_aSweeps[0]); i++)
        acc_sweep(s_aSweeps[i].psz, s_aSweeps[i].pfn, s_aSweeps[i].ch, 1, s_aSweeps[i].p, s_aSweeps[i].e,
                  s_aSweeps[i].d64, s_aSweeps[i].d53);
    sweep_lgamma("lgamma", (void *)lgamma_r, 'd', v_lgamma_d, v_lgamma_d_end, 2.0, 2.0);
    sweep_lgamma("lgammaf", (void *)lgammaf_r, 'f', v_lgamma_f, v_lgamma_f_end, 2.0, 2.0);
    sweep_lgamma("lgammal", (void *)lgammal_r, 'l', v_lgamma_l, v_lgamma_l_end, 2.0, -1);
    return test_done();
}
