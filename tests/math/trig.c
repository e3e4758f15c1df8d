/*
 * The trigonometric functions, their inverses, the reduction modulo pi/2
 * and the kernels: special values in the three precisions (bits, flags,
 * errno, control word and MXCSR kept), the reduction against the exact
 * remainder (MPFR at 300 bits and more) with the hardest-to-reduce double,
 * and accuracy sweeps in ulps against MPFR.
 */
#include "mathtest.h"

/* The reductions return the multiple n of pi/2 that was taken off and store the remainder as a sum
   y[0] + y[1], whose second part holds the bits that do not fit in the first. */
int __ieee754_rem_pio2(double, double *);
int __ieee754_rem_pio2f(float, float *);
/* The kernels take a reduced argument as head and tail. The last argument of the sine tells
   whether the tail counts; that of the tangent is 1 for tan and -1 for -1/tan. */
double __kernel_sin(double, double, int);
double __kernel_cos(double, double);
double __kernel_tan(double, double, int);
float __kernel_sinf(float, float, int);
float __kernel_cosf(float, float);
float __kernel_tanf(float, float, int);

#define INF         __builtin_infl()
#define QNAN        __builtin_nanl("")
#define NV          FE_INVALID
/* Pi rounded to each precision; the halves and quarters share the digits and only lower the
   exponent. The float and long double values lie above pi and the double one below it, so they
   cannot be made from one another by widening. */
#define PI_D        0x1.921fb54442d18p+1
#define PIO2_D      0x1.921fb54442d18p+0
#define PI_F        0x1.921fb6p+1f
#define PIO2_F      0x1.921fb6p+0f
#define PI_L        0xc.90fdaa22168c235p-2L
#define PIO2_L      0xc.90fdaa22168c235p-3L
#define PIO4_L      0xc.90fdaa22168c235p-4L
/* The errno expected of acosl and asinl for arguments outside [-1, 1] and for NaN; the other rows,
   acos and asin of such arguments among them, expect 0. */
#define EDOM_       33

/* Unlike the tables that pass a mode mask, these rows give 0 for it and instead state the expected
   errno. */
#define R(fn, s, x, y, w, fl, e) SPEC(fn, s, x, y, 0, w, 0, fl, e, 0)

/* For atan2 the signs of zeros and infinities choose the quadrant: (0.0, -0.0) gives pi, (-0.0,
   -0.0) gives -pi, and two negative infinities give -3pi/4. The pair (1e-300, -1e300) has a ratio
   of 1e-600, far below the double range, and must still give pi. asin(2^-30) is its own argument,
   because the next term, about 2^-93, is less than half an ulp (2^-83). */
static const SpecRow s_aRows[] = {
    R(sin, S_D_D, -0.0, 0, -0.0, 0, 0),
    R(sinf, S_F_F, -0.0, 0, -0.0, 0, 0),
    R(sinl, S_L_L, -0.0, 0, -0.0, 0, 0),
    R(cosf, S_F_F, -0.0, 0, 1.0, 0, 0),
    R(cos, S_D_D, -0.0, 0, 1.0, 0, 0),
    R(cosl, S_L_L, 0.0, 0, 1.0, 0, 0),
    R(tanf, S_F_F, INF, 0, QNAN, NV, 0),
    R(tanf, S_F_F, -INF, 0, QNAN, NV, 0),
    R(sinf, S_F_F, INF, 0, QNAN, NV, 0),
    R(cosf, S_F_F, QNAN, 0, QNAN, 0, 0),
    R(sin, S_D_D, INF, 0, QNAN, NV, 0),
    R(cos, S_D_D, -INF, 0, QNAN, NV, 0),
    R(tan, S_D_D, INF, 0, QNAN, NV, 0),
    R(sinl, S_L_L, INF, 0, QNAN, NV, 0),
    R(cosl, S_L_L, QNAN, 0, QNAN, 0, 0),
    R(tanl, S_L_L, -INF, 0, QNAN, NV, 0),
    R(tan, S_D_D, -0.0, 0, -0.0, 0, 0),
    R(tanf, S_F_F, -0.0, 0, -0.0, 0, 0),
    R(tanl, S_L_L, -0.0, 0, -0.0, 0, 0),
    SPEC(sincos, S_V_DPP, -0.0, 0, 0, -0.0, 1.0, 0, 0, 0),
    SPEC(sincosf, S_V_FPP, 0.0, 0, 0, 0.0, 1.0, 0, 0, 0),
    SPEC(sincosl, S_V_LPP, -0.0, 0, 0, -0.0, 1.0, 0, 0, 0),
    SPEC(sincosf, S_V_FPP, INF, 0, 0, QNAN, QNAN, NV, 0, 0),

    R(acos, S_D_D, -1.0, 0, PI_D, I_CHECK | FE_INEXACT, 0),
    R(acos, S_D_D, 1.0, 0, 0.0, I_CHECK, 0),
    R(acos, S_D_D, 1.5, 0, QNAN, NV, 0),
    R(acos, S_D_D, QNAN, 0, QNAN, 0, 0),
    R(acosf, S_F_F, -1.0, 0, PI_F, 0, 0),
    R(acosf, S_F_F, 1.0, 0, 0.0, I_CHECK, 0),
    R(acosf, S_F_F, -1.5, 0, QNAN, NV, 0),
    R(acosl, S_L_L, 1.5, 0, QNAN, NV, EDOM_),
    R(acosl, S_L_L, QNAN, 0, QNAN, 0, EDOM_),
    R(acosl, S_L_L, 1.0, 0, 0.0, 0, 0),
    R(acosl, S_L_L, -1.0, 0, PI_L, 0, 0),
    R(acosl, S_L_L, 0.0, 0, PIO2_L, 0, 0),
    R(asin, S_D_D, 0x1p-30, 0, 0x1p-30, 0, 0),
    R(asin, S_D_D, -0.0, 0, -0.0, I_CHECK, 0),
    R(asin, S_D_D, 1.0, 0, PIO2_D, 0, 0),
    R(asin, S_D_D, -2.0, 0, QNAN, NV, 0),
    R(asinf, S_F_F, -1.0, 0, -PIO2_F, 0, 0),
    R(asinf, S_F_F, 0x1p-30, 0, 0x1p-30, 0, 0),
    R(asinf, S_F_F, 1.0625, 0, QNAN, NV, 0),
    R(asinl, S_L_L, -1.0, 0, -PIO2_L, I_CHECK | FE_INEXACT, 0),
    R(asinl, S_L_L, -0.0, 0, -0.0, 0, 0),
    R(asinl, S_L_L, -1.5, 0, QNAN, NV, EDOM_),
    R(asinl, S_L_L, QNAN, 0, QNAN, 0, EDOM_),
    R(atan, S_D_D, 1e20, 0, PIO2_D, 0, 0),
    R(atan, S_D_D, -0.0, 0, -0.0, I_CHECK, 0),
    R(atan, S_D_D, -INF, 0, -PIO2_D, 0, 0),
    R(atan, S_D_D, QNAN, 0, QNAN, 0, 0),
    R(atanf, S_F_F, 1e11, 0, PIO2_F, 0, 0),
    R(atanf, S_F_F, -0.0, 0, -0.0, I_CHECK, 0),
    R(atanl, S_L_L, QNAN, 0, QNAN, 0, 0),
    R(atanl, S_L_L, INF, 0, PIO2_L, 0, 0),
    R(atanl, S_L_L, 1.0L, 0, PIO4_L, 0, 0),
    R(atan2, S_D_DD, 0.0, -0.0, PI_D, 0, 0),
    R(atan2, S_D_DD, -0.0, -0.0, -PI_D, 0, 0),
    R(atan2, S_D_DD, -0.0, -1.0, -PI_D, 0, 0),
    R(atan2, S_D_DD, 0.0, 1.0, 0.0, 0, 0),
    R(atan2, S_D_DD, -0.0, 0.0, -0.0, 0, 0),
    R(atan2, S_D_DD, 1.0, INF, 0.0, 0, 0),
    R(atan2, S_D_DD, -1.0, INF, -0.0, 0, 0),
    R(atan2, S_D_DD, 1.0, -INF, PI_D, 0, 0),
    R(atan2, S_D_DD, -INF, -INF, -0x1.2d97c7f3321d2p+1, 0, 0),
    R(atan2, S_D_DD, INF, INF, 0x1.921fb54442d18p-1, 0, 0),
    R(atan2, S_D_DD, INF, 1.0, PIO2_D, 0, 0),
    R(atan2, S_D_DD, -1.0, 0.0, -PIO2_D, 0, 0),
    R(atan2, S_D_DD, 1e-300, -1e300, PI_D, 0, 0),
    R(atan2, S_D_DD, 1e300, 1e-300, PIO2_D, 0, 0),
    R(atan2, S_D_DD, QNAN, 1.0, QNAN, 0, 0),
    R(atan2, S_D_DD, 1.0, QNAN, QNAN, 0, 0),
    R(atan2f, S_F_FF, 0.0, -0.0, PI_F, 0, 0),
    R(atan2f, S_F_FF, -INF, -INF, -0x1.2d97c8p+1f, 0, 0),
    R(atan2f, S_F_FF, -0.0, -1.0, -PI_F, 0, 0),
    R(atan2f, S_F_FF, 1e-30f, -1e30f, PI_F, 0, 0),
    R(atan2l, S_L_LL, 0.0, -0.0, PI_L, 0, 0),
    R(atan2l, S_L_LL, -0.0, -1.0, -PI_L, 0, 0),
    R(atan2l, S_L_LL, -1.0, 0.0, -PIO2_L, 0, 0),
    R(atan2l, S_L_LL, 1.0, -INF, PI_L, 0, 0),
};

/* atan2(y, 1) is atan(y), bit for bit. */
static void check_atan2_one(void)
{
    /* The last value is a subnormal double and becomes 0 in the float pair, so there it checks the
       zero case. The others cover small, middling and large arguments of both signs. */
    static const double s_ad[] = {0.3, -0.7, 1.25, 3.5, 1e-5, -1e10, 0x1p-1070};
    for (unsigned i = 0; i < sizeof(s_ad) / sizeof(s_ad[0]); i++) {
        /* The volatile variables force a store in the result's type. Without it a value could stay
           in an x87 register with more bits than the type has, and equal results could compare as
           different. */
        volatile double a = atan2(s_ad[i], 1.0), b = atan(s_ad[i]);
        CHECK_EQ(bits_d(a), bits_d(b));
        volatile float af = atan2f((float)s_ad[i], 1.0f), bf = atanf((float)s_ad[i]);
        CHECK_EQ(bits_f(af), bits_f(bf));
    }
}

/* Beyond 2^63 the long double functions reduce exactly (within an ulp of
   the 64-bit result). */
static void check_long_huge(void)
{
    /* The wanted values have full 64-bit significands, so the exponent in each literal is that of
       its last bit: one ulp is 2^-69 for the sine and 2^-64 for the cosine, the limits used below.
       The argument 2^64 lies past the 2^63 limit of fsin and fcos, which leave such operands
       unreduced. */
    static const struct { long double x, s, c; } s_a[] = {
        {0x1p64L, 0xc151a988c3c9e92fp-69L, -0xffedbfd1ff1a6a7ap-64L},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        long double s = sinl(s_a[i].x), c = cosl(s_a[i].x), sc, cc;
        sincosl(s_a[i].x, &sc, &cc);
        /* Two one-sided comparisons stand for an absolute value. A NaN fails them both, so it
           cannot slip through. */
        CHECK(s - s_a[i].s <= 0x1p-69L && s_a[i].s - s <= 0x1p-69L);
        CHECK(c - s_a[i].c <= 0x1p-64L && s_a[i].c - c <= 0x1p-64L);
        /* sincosl is held to more than the tolerance: it must give the very values of sinl and
           cosl. */
        CHECK(same_value(sc, s, 'l', 0) && same_value(cc, c, 'l', 0));
        /* tw comes from two rounded values and a rounded division, hence the wider limit of 2^-62.
           It is negative here, but the quotient is tested with both signs of the difference, so
           the check works for either sign of tw. */
        long double t = tanl(s_a[i].x), tw = s_a[i].s / s_a[i].c;
        CHECK((t - tw) / tw <= 0x1p-62L && (tw - t) / tw <= 0x1p-62L);
    }
}

/* The kernels' edges, and sincos against sin and cos. */
static void check_kernels(void)
{
    /* With -1 as the last argument a zero gives positive infinity whatever its sign; comparing
       bits rather than values would also expose a wrong sign. */
    volatile double d = __kernel_tan(0.0, 0.0, -1);
    CHECK_EQ(bits_d(d), bits_d(__builtin_inf()));
    d = __kernel_tan(-0.0, 0.0, -1);
    CHECK_EQ(bits_d(d), bits_d(__builtin_inf()));
    d = __kernel_tan(0x1p-30, 0.0, 1);
    CHECK_EQ(bits_d(d), bits_d(0x1p-30));
    /* cos(2^-28) is about 1 - 2^-57, and half an ulp just below 1 is 2^-54, so the nearest double
       is exactly 1. */
    d = __kernel_cos(0x1p-28, 0.0);
    CHECK_EQ(bits_d(d), bits_d(1.0));
    d = __kernel_sin(-0x1p-28, 0.0, 0);
    CHECK_EQ(bits_d(d), bits_d(-0x1p-28));
    volatile float f = __kernel_tanf(-0.0f, 0.0f, -1);
    CHECK_EQ(bits_f(f), bits_f(__builtin_inff()));
    f = __kernel_cosf(0x1p-28f, 0.0f);
    CHECK_EQ(bits_f(f), bits_f(1.0f));
    f = __kernel_sinf(0x1p-28f, 0.0f, 0);
    CHECK_EQ(bits_f(f), bits_f(0x1p-28f));

    double y[2];
    /* 0.5 is below pi/4, so no multiple is taken off and the argument comes back as it is. The
       tail is compared by bits, which rejects -0.0 as well. */
    CHECK_EQ(__ieee754_rem_pio2(0.5, y), 0);
    CHECK(y[0] == 0.5 && bits_d(y[1]) == 0);
    CHECK_EQ(__ieee754_rem_pio2(PIO2_D, y), 1);
    CHECK(y[0] < -6.1232e-17 && y[0] > -6.1233e-17);  /* pi/2 rounded down, minus pi/2 */
    /* An infinity has no remainder: n is 0 and both parts are NaN, the only value that is unequal
       to itself. */
    CHECK_EQ(__ieee754_rem_pio2(__builtin_inf(), y), 0);
    CHECK(y[0] != y[0] && y[1] != y[1]);
    CHECK_EQ(__ieee754_rem_pio2(__builtin_nan(""), y), 0);
    CHECK(y[0] != y[0]);
    double yn[2];
    /* The reduction must be odd in its argument: negating x negates n and both parts of the
       remainder. The two calls sit in one expression, so each needs its own array. */
    CHECK_EQ(__ieee754_rem_pio2(-1e22, yn), -__ieee754_rem_pio2(1e22, y));
    CHECK(yn[0] == -y[0] && yn[1] == -y[1]);
    /* Drops the flags left by the infinite and NaN arguments above. */
    fpu_clear();

    /* The values lie on both sides of 2^63 (about 9.2e18), up to which the x87 instructions accept
       an operand, so sincos must agree with sin and cos in the direct range and in the one that
       needs reduction beforehand. */
    static const double s_ax[] = {0.5, 2.0, -3.0, 1e5, 1e19, 1e22, -1e300};
    for (unsigned i = 0; i < sizeof(s_ax) / sizeof(s_ax[0]); i++) {
        double s, c;
        sincos(s_ax[i], &s, &c);
        /* sin and cos may return more bits than a double holds, as check_unrounded requires; the
           store rounds them so that they can match what sincos wrote through its pointers. */
        volatile double s2 = sin(s_ax[i]), c2 = cos(s_ax[i]);
        CHECK_EQ(bits_d(s), bits_d(s2));
        CHECK_EQ(bits_d(c), bits_d(c2));
        long double sl, cl;
        sincosl((long double)s_ax[i], &sl, &cl);
        CHECK(same_value(sl, sinl((long double)s_ax[i]), 'l', 0));
        CHECK(same_value(cl, cosl((long double)s_ax[i]), 'l', 0));
    }
}

/* sin, cos and tan give the x87's own result in st(0): equal to the
   instruction executed here, not rounded to double. */
static void check_unrounded(void)
{
    /* These arguments are well below 2^63, so the bare instruction takes them without a reduction
       first. */
    static const double s_ax[] = {1.0, 0.1, -2.5, 1e10};
    for (unsigned i = 0; i < sizeof(s_ax) / sizeof(s_ax[0]); i++) {
        long double want, got;
        double x = s_ax[i];
        /* The operand is loaded from a double in memory, as the function receives it, and the
           result is taken straight from the top of the x87 stack with its full 64-bit significand. */
        __asm__("fldl %1\n\tfsin" : "=t"(want) : "m"(x));
        /* In the i386 calling convention double and long double are both returned in st(0).
           Calling through a pointer that claims long double therefore reads the register
           unrounded, where the declared type would allow a rounding to double. */
        got = ((long double (*)(double))(void *)sin)(x);
        CHECK(same_value(got, want, 'l', 0));
        __asm__("fldl %1\n\tfcos" : "=t"(want) : "m"(x));
        got = ((long double (*)(double))(void *)cos)(x);
        CHECK(same_value(got, want, 'l', 0));
        /* fptan pushes a 1.0 on top of the tangent. It has to be popped, or the output would be
           that 1.0 and the stack would keep an extra entry. */
        __asm__("fldl %1\n\tfptan\n\tfstp %%st(0)" : "=t"(want) : "m"(x));
        got = ((long double (*)(double))(void *)tan)(x);
        CHECK(same_value(got, want, 'l', 0));
    }
}

MATH_VECTORS(v_red_d, "rem_pio2_d.bin");
MATH_VECTORS(v_red_f, "rem_pio2_f.bin");

/* y[0] + y[1] against the exact remainder x - n*pi/2 (n as MPFR rounds
   x*2/pi, moved by one where the reduction's n differs), relative. */
static void check_reduction(void)
{
    /* pi/2 in two parts. The high part is rounded up to 64 bits, which is why the low part is
       negative; together they shift the reference by one multiple without spoiling its low bits. */
    static const long double kPio2Hi = 0xc90fdaa22168c235p-63L;
    static const double kPio2Lo = -0x1.d9cceba3f91f2p-66;
    /* Both bounds are tighter than one number of the type could meet: rounding alone costs up to
       2^-53 relative in a double and 2^-24 in a float. So the tail y[1] has to be right too. */
    const struct { char ch; const MathVec *p, *e; double dBound; } s_a[] = {
        {'d', v_red_d, v_red_d_end, 0x1p-64}, {'f', v_red_f, v_red_f_end, 0x1p-26},
    };
    for (unsigned k = 0; k < 2; k++) {
        for (int pc = 0; pc < 2; pc++) {
            fpu_set(FE_TONEAREST, pc ? PC53 : PC64);
            double dMax = 0;
            long double xWorst = 0;
            unsigned cBadN = 0;
            for (const MathVec *v = s_a[k].p; v < s_a[k].e; v++) {
                long double y0, y1;
                int n;
                if (s_a[k].ch == 'd') {
                    double y[2];
                    n = __ieee754_rem_pio2((double)v->x[0], y);
                    y0 = y[0];
                    y1 = y[1];
                } else {
                    float y[2];
                    n = __ieee754_rem_pio2f((float)v->x[0], y);
                    y0 = y[0];
                    y1 = y[1];
                }
                /* The exact remainder is likewise held as a sum, with lo carrying what ref cannot. */
                long double ref = v->ref[0];
                long double lo = v->lo[0];
                /* The difference is taken modulo 8, so -1 appears as 7. Near odd multiples of pi/4
                   two values of n are acceptable. For x = 0.79 the reference has n = 1 and
                   remainder -0.7808; a reduction that keeps n = 0 gives dn = 7, and adding pi/2
                   turns the reference into 0.79. */
                int dn = (n - v->aux) & 7;
                if (dn == 1) {
                    ref -= kPio2Hi;
                    lo -= kPio2Lo;
                } else if (dn == 7) {
                    ref += kPio2Hi;
                    lo += kPio2Lo;
                } else if (dn != 0) {
                    /* Here n is really wrong. The case is counted and left out of the error
                       statistics, where its huge error would hide the true maximum. */
                    cBadN++;
                    continue;
                }
                /* The order matters: y0 - ref cancels the leading bits first, so the small y1 and
                   lo still count. Adding y0 + y1 first would round away part of the tail that is
                   being measured. */
                long double d = ((y0 - ref) + y1) - lo;
                double rel = (double)(d < 0 ? -d : d) / (double)(ref < 0 ? -ref : ref);
                if (rel > dMax) {
                    dMax = rel;
                    xWorst = v->x[0];
                }
            }
            CHECK_EQ(cBadN, 0);
            test_write(s_a[k].ch == 'd' ? "reduction double" : "reduction float");
            test_write(pc ? " 53-bit: " : " 64-bit: ");
            test_write("largest relative error 2^");
            /* An error of exactly 0 has no exponent, so -999 is printed in its place. The cast
               through long long carries the sign of the exponent into the unsigned parameter. */
            test_write_num((unsigned long long)(long long)(dMax > 0 ? exp_of_l(dMax) : -999), 1, 10);
            test_write(" at ");
            put_bits(xWorst, s_a[k].ch);
            test_write("\n");
            CHECK(dMax <= s_a[k].dBound);
        }
    }
    /* The last pass ran with 53-bit precision; the sweeps and reports that follow expect 64 bits. */
    fpu_set(FE_TONEAREST, PC64);
}

MATH_VECTORS(v_sin_d, "sin_d.bin");
MATH_VECTORS(v_sin_f, "sin_f.bin");
MATH_VECTORS(v_sin_l, "sin_l.bin");
MATH_VECTORS(v_cos_d, "cos_d.bin");
MATH_VECTORS(v_cos_f, "cos_f.bin");
MATH_VECTORS(v_cos_l, "cos_l.bin");
MATH_VECTORS(v_tan_d, "tan_d.bin");
MATH_VECTORS(v_tan_f, "tan_f.bin");
MATH_VECTORS(v_tan_l, "tan_l.bin");
/* The sincos vectors hold two references per argument, ref[0] for the sine and ref[1] for the
   cosine, and are read with k = 0 and 1. */
MATH_VECTORS(v_sincos_d, "sincos_d.bin");
MATH_VECTORS(v_sincos_f, "sincos_f.bin");
MATH_VECTORS(v_sincos_l, "sincos_l.bin");
MATH_VECTORS(v_asin_d, "asin_d.bin");
MATH_VECTORS(v_asin_f, "asin_f.bin");
MATH_VECTORS(v_asin_l, "asin_l.bin");
MATH_VECTORS(v_acos_d, "acos_d.bin");
MATH_VECTORS(v_acos_f, "acos_f.bin");
MATH_VECTORS(v_acos_l, "acos_l.bin");
MATH_VECTORS(v_atan_d, "atan_d.bin");
MATH_VECTORS(v_atan_f, "atan_f.bin");
MATH_VECTORS(v_atan_l, "atan_l.bin");
MATH_VECTORS(v_atan2_d, "atan2_d.bin");
MATH_VECTORS(v_atan2_f, "atan2_f.bin");
MATH_VECTORS(v_atan2_l, "atan2_l.bin");

/* Where a bound holds: everywhere; or, for the x87 instructions, where
   their own reduction by a 66-bit pi (an absolute error of about
   |x|·2^-69) stays below the bound: |x| <= 2^8 and |result| >= 2^-5 for
   double results (and |result| <= 2^5 for tan, away from its poles),
   |x| <= pi/4 for long double results. */
enum { W_ALL, W_X87, W_X87L };

/* pfn is untyped: chType and cArgs together pick the cast in call, so both must match the real
   function. */
typedef struct {
    const char *pszName;
    char chType;
    void *pfn;
    int cArgs;                  /* 1, 2, or -1 for sincos (result k of two) */
    const MathVec *pBegin, *pEnd;
    int iWhere;
    double dBound64, dBound53;  /* below 0: measured only */
} Sweep;

/* The long double entries have -1 as their 53-bit bound: with results cut to 53 bits, a limit of 2
   ulps at 64 bits could not be met, so the error is only reported. */
static const Sweep s_aSweep[] = {
    {"sin", 'd', (void *)sin, 1, v_sin_d, v_sin_d_end, W_X87, 1.0, 1.0},
    {"sinf", 'f', (void *)sinf, 1, v_sin_f, v_sin_f_end, W_ALL, 1.0, 1.0},
    {"sinl", 'l', (void *)sinl, 1, v_sin_l, v_sin_l_end, W_X87L, 2.0, -1},
    {"cos", 'd', (void *)cos, 1, v_cos_d, v_cos_d_end, W_X87, 1.0, 1.0},
    {"cosf", 'f', (void *)cosf, 1, v_cos_f, v_cos_f_end, W_ALL, 1.0, 1.0},
    {"cosl", 'l', (void *)cosl, 1, v_cos_l, v_cos_l_end, W_X87L, 2.0, -1},
    {"tan", 'd', (void *)tan, 1, v_tan_d, v_tan_d_end, W_X87, 1.0, 1.0},
    {"tanf", 'f', (void *)tanf, 1, v_tan_f, v_tan_f_end, W_ALL, 1.0, 1.0},
    {"tanl", 'l', (void *)tanl, 1, v_tan_l, v_tan_l_end, W_X87L, 2.0, -1},
    {"sincos", 'd', (void *)sincos, -1, v_sincos_d, v_sincos_d_end, W_X87, 1.0, 1.0},
    {"sincosf", 'f', (void *)sincosf, -1, v_sincos_f, v_sincos_f_end, W_X87, 1.0, 1.0},
    {"sincosl", 'l', (void *)sincosl, -1, v_sincos_l, v_sincos_l_end, W_X87L, 2.0, -1},
    {"asin", 'd', (void *)asin, 1, v_asin_d, v_asin_d_end, W_ALL, 1.0, 1.0},
    {"asinf", 'f', (void *)asinf, 1, v_asin_f, v_asin_f_end, W_ALL, 1.0, 1.0},
    {"asinl", 'l', (void *)asinl, 1, v_asin_l, v_asin_l_end, W_ALL, 2.0, -1},
    {"acos", 'd', (void *)acos, 1, v_acos_d, v_acos_d_end, W_ALL, 1.0, 1.0},
    {"acosf", 'f', (void *)acosf, 1, v_acos_f, v_acos_f_end, W_ALL, 1.0, 1.0},
    {"acosl", 'l', (void *)acosl, 1, v_acos_l, v_acos_l_end, W_ALL, 2.0, -1},
    {"atan", 'd', (void *)atan, 1, v_atan_d, v_atan_d_end, W_ALL, 1.0, 1.0},
    {"atanf", 'f', (void *)atanf, 1, v_atan_f, v_atan_f_end, W_ALL, 1.0, 1.0},
    {"atanl", 'l', (void *)atanl, 1, v_atan_l, v_atan_l_end, W_ALL, 2.0, -1},
    {"atan2", 'd', (void *)atan2, 2, v_atan2_d, v_atan2_d_end, W_ALL, 1.0, 1.0},
    {"atan2f", 'f', (void *)atan2f, 2, v_atan2_f, v_atan2_f_end, W_ALL, 1.0, 1.0},
    {"atan2l", 'l', (void *)atan2l, 2, v_atan2_l, v_atan2_l_end, W_ALL, 2.0, -1},
};

/* The result as a caller stores it in the function's type. */
static long double call(const Sweep *ps, const MathVec *v, int k)
{
    const long double *x = v->x;
    /* sincos yields both results in one call, yet the caller asks for one at a time, so it runs
       once for each k. Its results are already rounded to their type by being stored through the
       pointers. */
    if (ps->cArgs < 0) {
        if (ps->chType == 'f') {
            float s, c;
            ((void (*)(float, float *, float *))ps->pfn)((float)x[0], &s, &c);
            return k ? c : s;
        }
        if (ps->chType == 'd') {
            double s, c;
            ((void (*)(double, double *, double *))ps->pfn)((double)x[0], &s, &c);
            return k ? c : s;
        }
        long double s, c;
        ((void (*)(long double, long double *, long double *))ps->pfn)(x[0], &s, &c);
        return k ? c : s;
    }
    if (ps->chType == 'f') {
        /* The volatile variable forces the rounding to float that a storing caller would see;
           returning the call directly could pass on extra bits from st(0) and make the error look
           smaller. The double case does the same. */
        volatile float r = ps->cArgs == 1 ? ((float (*)(float))ps->pfn)((float)x[0])
                                          : ((float (*)(float, float))ps->pfn)((float)x[0], (float)x[1]);
        return r;
    }
    if (ps->chType == 'd') {
        volatile double r = ps->cArgs == 1 ? ((double (*)(double))ps->pfn)((double)x[0])
                                           : ((double (*)(double, double))ps->pfn)((double)x[0], (double)x[1]);
        return r;
    }
    /* No store is needed here, as long double holds the whole register. */
    return ps->cArgs == 1 ? ((long double (*)(long double))ps->pfn)(x[0])
                          : ((long double (*)(long double, long double))ps->pfn)(x[0], x[1]);
}

static int bound_applies(const Sweep *ps, const MathVec *v, int k)
{
    if (ps->iWhere == W_ALL)
        return 1;
    long double ax = v->x[0] < 0 ? -v->x[0] : v->x[0];
    /* The limit is applied to the reference and not to the computed result, so a wrong result
       cannot take itself out of the bounded part. */
    long double ar = v->ref[k] < 0 ? -v->ref[k] : v->ref[k];
    /* The constant is pi/4, up to which the instruction has no multiple of pi/2 to take off. */
    if (ps->iWhere == W_X87L)
        return ax <= 0.78539816339744830962L;
    /* At the corner |x| = 2^8 the absolute error is about 2^-61, while an ulp of a double result
       of 2^-5 is 2^-57, so the reduction costs about a sixteenth of an ulp. The upper limit
       matters only for tan, as sin and cos never exceed 1. */
    return ax <= 0x1p8L && ar >= 0x1p-5L && ar <= 0x1p5L;
}

static void check_sweeps(void)
{
    for (unsigned i = 0; i < sizeof(s_aSweep) / sizeof(s_aSweep[0]); i++) {
        const Sweep *ps = &s_aSweep[i];
        for (int p = 0; p < 2; p++) {
            unsigned short usPrec = p ? PC53 : PC64;
            /* stAll takes each result, stIn only those for which the bound holds. */
            AccStat stIn = {0}, stAll = {0};
            for (const MathVec *v = ps->pBegin; v < ps->pEnd; v++)
                for (int k = 0; k < (ps->cArgs < 0 ? 2 : 1); k++) {
                    /* Set again before each call, so that no call runs with a setting left by the
                       work before it. */
                    fpu_set(FE_TONEAREST, usPrec);
                    double d = acc_ulps(call(ps, v, k), v, k, ps->chType);
                    acc_note(&stAll, d, v);
                    if (bound_applies(ps, v, k))
                        acc_note(&stIn, d, v);
                }
            fpu_set(FE_TONEAREST, PC64);
            double dBound = p ? ps->dBound53 : ps->dBound64;
            /* For W_ALL the two statistics are the same, so one line is enough. Otherwise the
               bounded part is judged under a longer name, and the whole range is reported without
               a limit. */
            if (ps->iWhere == W_ALL)
                acc_report(ps->pszName, ps->chType, usPrec, &stAll, dBound);
            else {
                /* The longest name used here has 7 characters and the suffix 15, so 23 bytes with
                   the terminator; the copy does not check the length, and a name may have at most
                   24 characters. */
                char sz[40];
                unsigned n = 0;
                for (const char *q = ps->pszName; *q; q++)
                    sz[n++] = *q;
                for (const char *q = " (bounded part)"; *q; q++)
                    sz[n++] = *q;
                sz[n] = 0;
                acc_report(sz, ps->chType, usPrec, &stIn, dBound);
                acc_report(ps->pszName, ps->chType, usPrec, &stAll, -1);
            }
        }
    }
}

int main(void)
{
    SPEC_RUN(s_aRows);
    check_atan2_one();
    check_long_huge();
    check_kernels();
    check_unrounded();
    check_reduction();
    check_sweeps();
    return test_done();
}
