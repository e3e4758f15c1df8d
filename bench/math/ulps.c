/*
 * The host library's largest errors over the vector files of the accuracy
 * tests, for the table in docs/math-accuracy.md: built with gcc -m32
 * against the host's libm and run on the build's vectors by
 * bench/math/ulps.sh.  Prints "NAME TYPE max-ulps" per function.
 */
#include <math.h>
#include <stdio.h>
#include "../../tests/math/accuracy.h"

/* Measures the C library's real math functions against stored vectors and prints the largest
   errors in ulps, for double, float and long double. V3 brings in three vector sets per function,
   the F1, F2, FN and FR macros generate wrappers of one common signature, and the table ties each
   name and type to its vectors, wrapper and optional floor. main walks the table and passes each
   result with its floor to acc_ulps_floor. The macros paste names from one stem, so a new function
   needs matching V3, wrapper and table entries. */
#define V3(n) MATH_VECTORS(v_##n##_f, #n "_f.bin"); MATH_VECTORS(v_##n##_d, #n "_d.bin"); \
    MATH_VECTORS(v_##n##_l, #n "_l.bin")
V3(sin);
V3(cos);
V3(tan);
V3(asin);
V3(acos);
V3(atan);
V3(atan2);
V3(exp);
V3(exp2);
V3(exp10);
V3(expm1);
V3(log);
V3(log2);
V3(log10);
V3(log1p);
V3(sqrt);
V3(cosh);
V3(sinh);
V3(tanh);
V3(acosh);
V3(asinh);
V3(atanh);
V3(cbrt);
V3(hypot);
V3(pow);
V3(erf);
V3(erfc);
V3(lgamma);
V3(tgamma);
V3(j0);
V3(j1);
V3(y0);
V3(y1);
V3(jn);
V3(yn);

typedef struct {
    const char *pszName;
    char chType;
    /* The vectors run from p up to but not including e; an empty range prints zeros. */
    const MathVec *p, *e;
    long double (*pfn)(const MathVec *);
    long double (*pfnFloor)(const MathVec *);     /* the error's scale floor (accuracy.h) */
} Row;

/* Storing into a volatile T rounds the result to its own type. On 32-bit x87 a float or double
   could otherwise stay in a register with extra precision, and the error would be measured on a
   value the type cannot hold. */
#define F1(fn, T) static long double h_##fn(const MathVec *v) { volatile T r = fn((T)v->x[0]); return r; }
#define F2(fn, T) static long double h_##fn(const MathVec *v) { volatile T r = fn((T)v->x[0], (T)v->x[1]); return r; }
#define FAM1(fn) F1(fn, double) F1(fn##f, float) F1(fn##l, long double)
FAM1(sin)
FAM1(cos)
FAM1(tan)
FAM1(asin)
FAM1(acos)
FAM1(atan)
F2(atan2, double)
F2(atan2f, float)
F2(atan2l, long double)
FAM1(exp)
FAM1(exp2)
FAM1(exp10)
FAM1(expm1)
FAM1(log)
FAM1(log2)
FAM1(log10)
FAM1(log1p)
FAM1(sqrt)
FAM1(cosh)
FAM1(sinh)
FAM1(tanh)
FAM1(acosh)
FAM1(asinh)
FAM1(atanh)
FAM1(cbrt)
F2(hypot, double)
F2(hypotf, float)
F2(hypotl, long double)
F2(pow, double)
F2(powf, float)
F2(powl, long double)
FAM1(erf)
FAM1(erfc)
FAM1(tgamma)
FAM1(j0)
FAM1(j1)
FAM1(y0)
FAM1(y1)
#define FN(fn, T) static long double h_##fn(const MathVec *v) { volatile T r = fn((int)v->x[0], (T)v->x[1]); return r; }
FN(jn, double)
FN(jnf, float)
FN(jnl, long double)
FN(yn, double)
FN(ynf, float)
FN(ynl, long double)
#define FR(fn, T) static long double h_##fn(const MathVec *v) { int s; volatile T r = fn((T)v->x[0], &s); return r; }
FR(lgamma_r, double)
FR(lgammaf_r, float)
FR(lgammal_r, long double)

/* The floors of the tests: Bessel functions near their zeros, log-gamma of
   negative x in ulps of its larger term, |result| + lnG(-x). */
static long double fl_j(const MathVec *v) { return bessel_floor(v->x[0], 0, 0); }
static long double fl_y0(const MathVec *v) { return bessel_floor(v->x[0], 0, 1); }
/* For jn and yn, x[0] holds the integer order and x[1] the argument. */
static long double fl_jn(const MathVec *v) { return bessel_floor(v->x[1], (int)v->x[0], 0); }
static long double fl_yn(const MathVec *v) { return bessel_floor(v->x[1], (int)v->x[0], 1); }
static long double fl_lgamma(const MathVec *v)
{
    /* A floor of 0 is also what main passes for rows without a floor function. */
    if (v->x[0] >= 0 || is_inf_l(v->rnd[0][0]))
        return 0;
    int s;
    /* For x = -0.5, r is about 1.266 and t = lnG(0.5) about 0.572, so the floor is about 1.838. */
    long double t = lgammal_r(-v->x[0], &s), r = v->ref[0];
    long double f = (r < 0 ? -r : r) + (t < 0 ? -t : t);
    return f < 1 ? 1 : f;
}

#define R3F(n, fl) {#n, 'd', v_##n##_d, v_##n##_d_end, h_##n, fl}, \
    {#n "f", 'f', v_##n##_f, v_##n##_f_end, h_##n##f, fl}, {#n "l", 'l', v_##n##_l, v_##n##_l_end, h_##n##l, fl}
#define R3(n) R3F(n, NULL)
/* The lgamma rows are written out because their wrappers end in _r, a name R3F would not paste. */
static const Row s_a[] = {R3(sin), R3(cos), R3(tan), R3(asin), R3(acos), R3(atan), R3(atan2),
                          R3(exp), R3(exp2), R3(exp10), R3(expm1), R3(log), R3(log2), R3(log10), R3(log1p),
                          R3(sqrt), R3(cosh), R3(sinh), R3(tanh), R3(acosh), R3(asinh), R3(atanh), R3(cbrt),
                          R3(hypot), R3(pow), R3(erf), R3(erfc), R3(tgamma), R3F(j0, fl_j), R3F(j1, fl_j), R3F(y0, fl_y0),
                          R3F(y1, fl_j), R3F(jn, fl_jn), R3F(yn, fl_yn),
                          {"lgamma", 'd', v_lgamma_d, v_lgamma_d_end, h_lgamma_r, fl_lgamma},
                          {"lgammaf", 'f', v_lgamma_f, v_lgamma_f_end, h_lgammaf_r, fl_lgamma},
                          {"lgammal", 'l', v_lgamma_l, v_lgamma_l_end, h_lgammal_r, fl_lgamma}};

int main(void)
{
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        double dMax = 0, dMaxSmall = 0;
        for (const MathVec *v = s_a[i].p; v < s_a[i].e; v++) {
            long double floor = s_a[i].pfnFloor ? s_a[i].pfnFloor(v) : 0;
            double d = acc_ulps_floor(s_a[i].pfn(v), v, 0, s_a[i].chType, floor);
            /* The size test below needs the real argument, which for jn and yn is x[1]; the other
               two-argument functions are judged by x[0] alone. */
            long double x = s_a[i].pfn == h_jn || s_a[i].pfn == h_jnf || s_a[i].pfn == h_jnl || s_a[i].pfn == h_yn
                            || s_a[i].pfn == h_ynf || s_a[i].pfn == h_ynl ? v->x[1] : v->x[0];
            long double ax = x < 0 ? -x : x;
            if (d > dMax)
                dMax = d;
            /* The second maximum covers only arguments with |x| up to 256, so errors at huge
               arguments do not hide those in the common range. */
            if (ax <= 0x1p8L && d > dMaxSmall)
                dMaxSmall = d;
        }
        printf("%s %c %.3f %.3f\n", s_a[i].pszName, s_a[i].chType, dMax, dMaxSmall);
    }
    return 0;
}
