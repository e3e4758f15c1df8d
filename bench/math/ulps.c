/*
 * The host library's largest errors over the vector files of the accuracy
 * tests, for the table in docs/math-accuracy.md: built with gcc -m32
 * against the host's libm and run on the build's vectors by
 * bench/math/ulps.sh.  Prints "NAME TYPE max-ulps" per function.
 */
#include <math.h>
#include <stdio.h>
#include "../../tests/math/accuracy.h"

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

typedef struct {
    const char *pszName;
    char chType;
    const MathVec *p, *e;
    long double (*pfn)(const MathVec *);
} Row;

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

#define R3(n) {#n, 'd', v_##n##_d, v_##n##_d_end, h_##n}, {#n "f", 'f', v_##n##_f, v_##n##_f_end, h_##n##f}, \
    {#n "l", 'l', v_##n##_l, v_##n##_l_end, h_##n##l}
static const Row s_a[] = {R3(sin), R3(cos), R3(tan), R3(asin), R3(acos), R3(atan), R3(atan2),
                          R3(exp), R3(exp2), R3(exp10), R3(expm1), R3(log), R3(log2), R3(log10), R3(log1p),
                          R3(sqrt), R3(cosh), R3(sinh), R3(tanh), R3(acosh), R3(asinh), R3(atanh), R3(cbrt),
                          R3(hypot), R3(pow)};

int main(void)
{
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        double dMax = 0, dMaxSmall = 0;
        for (const MathVec *v = s_a[i].p; v < s_a[i].e; v++) {
            double d = acc_ulps(s_a[i].pfn(v), v, 0, s_a[i].chType);
            long double ax = v->x[0] < 0 ? -v->x[0] : v->x[0];
            if (d > dMax)
                dMax = d;
            if (ax <= 0x1p8L && d > dMaxSmall)
                dMaxSmall = d;
        }
        printf("%s %c %.3f %.3f\n", s_a[i].pszName, s_a[i].chType, dMax, dMaxSmall);
    }
    return 0;
}
