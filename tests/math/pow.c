/*
 * The power functions in the three precisions: the special cases (ISO C's
 * table, where pow(1, y) and pow(-1, +-inf) are 1 in every precision), the
 * sign and parity of a negative base with large integral exponents, exact
 * integral powers, the overflow and underflow boundaries, the control word
 * and MXCSR kept, errno untouched, and sweeps against MPFR.
 */
#include "mathtest.h"

#define INF         __builtin_infl()
#define QNAN        __builtin_nanl("")
#define NV          FE_INVALID
#define ZD          FE_DIVBYZERO
#define OV          (FE_OVERFLOW | FE_INEXACT)
#define UN          (FE_UNDERFLOW | FE_INEXACT)
#define IX          FE_INEXACT
#define EX          I_CHECK
#define TWO63       0x1p63L
#define TWO64       0x1p64L

#define P(fn, s, x, y, w, fl, m) SPEC(fn, s, x, y, 0, w, 0, fl, 0, m)
#define P3(x, y, w, fl) P(pow, S_D_DD, x, y, w, fl, MODES_ALL), P(powf, S_F_FF, x, y, w, fl, MODES_ALL), \
    P(powl, S_L_LL, x, y, w, fl, MODES_ALL)

static const SpecRow s_aRows[] = {
    /* x^0 is 1 and 1^y is 1 for every x and y, NaN too; (-1)^+-inf is 1. */
    P3(QNAN, 0.0, 1.0, EX),
    P3(QNAN, -0.0, 1.0, EX),
    P3(INF, 0.0, 1.0, EX),
    P3(1.0, QNAN, 1.0, EX),
    P3(1.0, INF, 1.0, EX),
    P3(1.0, -INF, 1.0, EX),
    P3(-1.0, INF, 1.0, EX),
    P3(-1.0, -INF, 1.0, EX),
    P3(QNAN, 1.0, QNAN, 0),
    P3(2.0, QNAN, QNAN, 0),
    /* Zero bases. */
    P3(0.0, -3.0, INF, ZD),
    P3(-0.0, -3.0, -INF, ZD),
    P3(-0.0, -2.0, INF, ZD),
    P3(-0.0, -0.5, INF, ZD),
    P3(-0.0, -INF, INF, EX),
    P3(0.0, 3.0, 0.0, EX),
    P3(-0.0, 3.0, -0.0, EX),
    P3(-0.0, 2.0, 0.0, EX),
    P3(-0.0, 0.5, 0.0, EX),
    P3(-0.0, INF, 0.0, EX),
    /* Infinite exponents and bases. */
    P3(0.5, -INF, INF, EX),
    P3(-0.5, INF, 0.0, EX),
    P3(2.0, INF, INF, EX),
    P3(-2.0, -INF, 0.0, EX),
    P3(-INF, -3.0, -0.0, EX),
    P3(-INF, -2.0, 0.0, EX),
    P3(-INF, 3.0, -INF, EX),
    P3(-INF, 2.0, INF, EX),
    P3(-INF, 0.5, INF, EX),
    P3(INF, -0.5, 0.0, EX),
    P3(INF, 0.5, INF, EX),
    /* A negative base with a non-integral exponent; integral exponents. */
    P3(-8.0, 1.0 / 3, QNAN, NV),
    P3(-1.0, 0.5, QNAN, NV),
    P3(-2.0, 3.0, -8.0, EX),
    P3(-2.0, -3.0, -0.125, EX),
    P3(2.0, -2.0, 0.25, EX),
    P(pow, S_D_DD, 3.0, 3.0, 27.0, 0, M_RN),
    P(powf, S_F_FF, 3.0, 3.0, 27.0, 0, M_RN),
    P(pow, S_D_DD, 10.0, 10.0, 1e10, 0, M_RN),
    P(powf, S_F_FF, 10.0, 10.0, 1e10, 0, M_RN),
    P(powl, S_L_LL, 3.0L, 40.0L, 12157665459056928801.0L, 0, MODES_ALL),
    P(powl, S_L_LL, 10.0L, 20.0L, 1e20L, 0, MODES_ALL),
    P(pow, S_D_DD, 2.0, 0.5, 0x1.6a09e667f3bcdp+0, IX, M_RN),
    /* Rounded once, in the caller's mode (upward differs from the rest). */
    P(pow, S_D_DD, 2.0, 0.25, 0x1.306fe0a31b715p+0, IX, M_RN | M_RD | M_RZ),
    P(pow, S_D_DD, 2.0, 0.25, 0x1.306fe0a31b716p+0, IX, M_RU),
    P(powf, S_F_FF, 2.0, 0.25, 0x1.306fep+0, IX, M_RN | M_RD | M_RZ),
    P(powf, S_F_FF, 2.0, 0.25, 0x1.306fe2p+0, IX, M_RU),
    /* Subnormal bases: the significand's interval from its normalised bits. */
    P(pow, S_D_DD, 0x0.0000000000018p-1022, -0.25, 0x1.47238cf17c239p+267, IX, M_RN | M_RD | M_RZ),
    P(pow, S_D_DD, 0x0.0000000000018p-1022, -0.25, 0x1.47238cf17c23ap+267, IX, M_RU),
    P(powf, S_F_FF, 0x1.8p-146, -0.25, 0x1.47238cp+36, IX, M_RN | M_RD | M_RZ),
    P(powf, S_F_FF, 0x1.8p-146, -0.25, 0x1.47238ep+36, IX, M_RU),
    /* Overflow and underflow at the boundaries, with the sign of an odd
       integral exponent. */
    P(pow, S_D_DD, 2.0, 1024.0, INF, OV, M_RN),
    P(pow, S_D_DD, 2.0, 1023.0, 0x1p1023, EX, MODES_ALL),
    P(pow, S_D_DD, 2.0, -1074.0, 0x1p-1074, 0, MODES_ALL),
    P(pow, S_D_DD, 2.0, -1075.0, 0.0, UN, M_RN),
    P(pow, S_D_DD, -2.0, 1025.0, -INF, OV, M_RN),
    P(pow, S_D_DD, 1.0000000000000002, 0x1p62, INF, OV, M_RN),
    P(pow, S_D_DD, 0.99999999999999989, 0x1p63, 0.0, UN, M_RN),
    P(pow, S_D_DD, 1.5, 1e300, INF, OV, M_RN),
    P(pow, S_D_DD, -1.5, 1e300, INF, OV, M_RN),
    P(powf, S_F_FF, 2.0, 128.0, INF, OV, M_RN),
    P(powf, S_F_FF, 2.0, -149.0, 0x1p-149, 0, MODES_ALL),
    P(powf, S_F_FF, 2.0, -150.0, 0.0, UN, M_RN),
    P(powf, S_F_FF, -2.0, 129.0, -INF, OV, M_RN),
    P(powl, S_L_LL, 2.0L, 16384.0L, INF, OV, M_RN),
    P(powl, S_L_LL, 2.0L, -16445.0L, 0x1p-16445L, 0, MODES_ALL),
    P(powl, S_L_LL, -2.0L, 16385.0L, -INF, OV, M_RN),
    P(powl, S_L_LL, 3.0L, 12000.5L, INF, OV, M_RN),
    P(powl, S_L_LL, 3.0L, -12000.5L, 0.0, UN, M_RN),
    /* powl of a negative base with |y| >= 2^63 (always an integer, odd
       only below 2^64). */
    P(powl, S_L_LL, -1.0L, TWO64, 1.0L, 0, MODES_ALL),
    P(powl, S_L_LL, -1.0L, TWO63, 1.0L, 0, MODES_ALL),
    P(powl, S_L_LL, -1.0L, TWO63 + 1.0L, -1.0L, 0, MODES_ALL),
    P(powl, S_L_LL, -1.0L, -(TWO64 - 1.0L), -1.0L, 0, MODES_ALL),
    P(powl, S_L_LL, -2.0L, TWO63, INF, OV, M_RN),
    P(powl, S_L_LL, -2.0L, TWO63 + 1.0L, -INF, OV, M_RN),
    P(powl, S_L_LL, -0.5L, TWO64, 0.0, UN, M_RN),
    P(powl, S_L_LL, -0.5L, -TWO64, INF, OV, M_RN),
    /* Binary powering rounds once, however many products. */
    P(powl, S_L_LL, 1.0L + 0x1p-63L, 0x1p62L, 0xd3094c70f034de4bp-63L, IX, M_RN),
};

MATH_VECTORS(v_pow_f, "pow_f.bin");
MATH_VECTORS(v_pow_d, "pow_d.bin");
MATH_VECTORS(v_pow_l, "pow_l.bin");

static const AccSweep s_aSweeps[] = {
    {"pow", (void *)pow, 'd', 2, v_pow_d, v_pow_d_end, 1, 1},
    {"powf", (void *)powf, 'f', 2, v_pow_f, v_pow_f_end, 1, 1},
};

/*
 * powl: integral exponents below 2^63 (binary powering, rounded once)
 * and the log path while |y log2 x| <= 1 are held to 2 ulps at 64 bits;
 * beyond, the logarithm's own error grows with |y log2 x| and is measured
 * only.
 */
static void check_powl(void)
{
    for (int p = 0; p < 2; p++) {
        unsigned short usPrec = p ? PC53 : PC64;
        AccStat stBound = {0, {0, 0, 0}, 0}, stAll = {0, {0, 0, 0}, 0};
        for (const MathVec *v = v_pow_l; v < v_pow_l_end; v++) {
            long double x = v->x[0], y = v->x[1];
            long double t = y * log2l(x < 0 ? -x : x);
            int fInt = y == rintl(y) && y > -TWO63 && y < TWO63;
            fpu_set(FE_TONEAREST, usPrec);
            double d = acc_ulps(powl(x, y), v, 0, 'l');
            fpu_set(FE_TONEAREST, PC64);
            acc_note(&stAll, d, v);
            if (fInt || (t >= -1 && t <= 1))
                acc_note(&stBound, d, v);
        }
        acc_report("powl (y integral below 2^63 or |y log2 x| <= 1)", 'l', usPrec, &stBound, p ? -1 : 2);
        acc_report("powl", 'l', usPrec, &stAll, -1);
    }
    fpu_clear();
}

int main(void)
{
    SPEC_RUN(s_aRows);
    ACC_SWEEPS(s_aSweeps);
    check_powl();
    return test_done();
}
