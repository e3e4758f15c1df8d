/*
 * The host library's largest errors over the vector files of the complex
 * functions' accuracy test, for the complex table in docs/math-accuracy.md:
 * built with gcc -m32 against the host's libm and run on the build's
 * vectors by bench/math/ulps.sh.  Prints "NAME TYPE re-max im-max" per
 * function, each part in ulps of its type.
 */
#define _GNU_SOURCE     /* clog10 */
#include <complex.h>
#include <stdio.h>
#include "../../tests/math/accuracy.h"

#define V3(n) MATH_VECTORS(v_##n##_f, #n "_f.bin"); MATH_VECTORS(v_##n##_d, #n "_d.bin"); \
    MATH_VECTORS(v_##n##_l, #n "_l.bin")
V3(cexp);
V3(clog);
V3(clog10);
V3(csqrt);
V3(cpow);
V3(csin);
V3(ccos);
V3(ctan);
V3(csinh);
V3(ccosh);
V3(ctanh);
V3(casin);
V3(cacos);
V3(catan);
V3(casinh);
V3(cacosh);
V3(catanh);

/* Each function's parts for a vector (cpow: z and c). */
#define H(fn, T, C, mk)                                                        \
    static void h_##fn(const MathVec *v, long double *w)                        \
    {                                                                           \
        volatile C r = fn(mk((T)v->x[0], (T)v->x[1]));                          \
        w[0] = __real__ r;                                                      \
        w[1] = __imag__ r;                                                      \
    }
#define H3(fn) H(fn, double, double complex, CMPLX) H(fn##f, float, float complex, CMPLXF) \
    H(fn##l, long double, long double complex, CMPLXL)
H3(cexp)
H3(clog)
H3(clog10)
H3(csqrt)
H3(csin)
H3(ccos)
H3(ctan)
H3(csinh)
H3(ccosh)
H3(ctanh)
H3(casin)
H3(cacos)
H3(catan)
H3(casinh)
H3(cacosh)
H3(catanh)
#define HP(fn, T, C, mk)                                                        \
    static void h_##fn(const MathVec *v, long double *w)                        \
    {                                                                           \
        volatile C r = fn(mk((T)v->x[0], (T)v->x[1]), mk((T)v->x[2], (T)v->x[3])); \
        w[0] = __real__ r;                                                      \
        w[1] = __imag__ r;                                                      \
    }
HP(cpow, double, double complex, CMPLX)
HP(cpowf, float, float complex, CMPLXF)
HP(cpowl, long double, long double complex, CMPLXL)

typedef struct {
    const char *pszName;
    char chType;
    const MathVec *p, *e;
    void (*pfn)(const MathVec *, long double *);
} Row;

#define R3(n) {#n, 'd', v_##n##_d, v_##n##_d_end, h_##n}, {#n "f", 'f', v_##n##_f, v_##n##_f_end, h_##n##f}, \
    {#n "l", 'l', v_##n##_l, v_##n##_l_end, h_##n##l}
static const Row s_a[] = {R3(cexp), R3(clog), R3(clog10), R3(csqrt), R3(cpow), R3(csin), R3(ccos), R3(ctan),
                          R3(csinh), R3(ccosh), R3(ctanh), R3(casin), R3(cacos), R3(catan), R3(casinh),
                          R3(cacosh), R3(catanh)};

int main(void)
{
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        double adMax[2] = {0, 0};
        for (const MathVec *v = s_a[i].p; v < s_a[i].e; v++) {
            long double w[2];
            s_a[i].pfn(v, w);
            for (int k = 0; k < 2; k++) {
                double d = acc_ulps(w[k], v, k, s_a[i].chType);
                if (d > adMax[k])
                    adMax[k] = d;
            }
        }
        printf("%s %c %.2f %.2f\n", s_a[i].pszName, s_a[i].chType, adMax[0], adMax[1]);
    }
    return 0;
}
