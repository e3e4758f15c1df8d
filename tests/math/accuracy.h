/*
 * The accuracy measure of the mathematics tests, shared with the host-side
 * measurement of the host library (bench/math/ulps.c): values by their
 * bits, the record of the vector files that oracle/vectors.c writes, and
 * the error of a result in ulps of its type.
 */
#ifndef ZARVO_TEST_MATH_ACCURACY_H
#define ZARVO_TEST_MATH_ACCURACY_H

/* ---- Values by their bits ------------------------------------------------------ */

typedef union { float f; unsigned u; } FBits;
typedef union { double d; unsigned long long u; } DBits;
typedef union { long double e; struct { unsigned long long m; unsigned short se, pad; } b; } LBits;

static unsigned bits_f(float f) { FBits u; u.f = f; return u.u; }
static unsigned long long bits_d(double d) { DBits u; u.d = d; return u.u; }
static float f_bits(unsigned x) { FBits u; u.u = x; return u.f; }
static double d_bits(unsigned long long x) { DBits u; u.u = x; return u.d; }
static long double l_bits(unsigned short se, unsigned long long m)
{
    LBits u;
    u.b.m = m;
    u.b.se = se;
    u.b.pad = 0;
    return u.e;
}

static int is_nan_l(long double x)
{
    LBits u;
    u.e = x;
    return (u.b.se & 0x7fff) == 0x7fff && (u.b.m << 1) != 0;
}
static int is_inf_l(long double x)
{
    LBits u;
    u.e = x;
    return (u.b.se & 0x7fff) == 0x7fff && (u.b.m << 1) == 0;
}
static int sign_l(long double x)
{
    LBits u;
    u.e = x;
    return u.b.se >> 15;
}

/* Equal in the bits of the type; a NaN matches any NaN unless fNanSign. */
static int same_value(long double got, long double want, char chType, int fNanSign)
{
    if (is_nan_l(want))
        return is_nan_l(got) && (!fNanSign || sign_l(got) == sign_l(want));
    if (chType == 'f')
        return bits_f((float)got) == bits_f((float)want);
    if (chType == 'd')
        return bits_d((double)got) == bits_d((double)want);
    LBits a, b;
    a.e = got;
    b.e = want;
    return a.b.m == b.b.m && a.b.se == b.b.se;
}

/* ---- Accuracy against the vector files ------------------------------------------ */

/* One vector as oracle/vectors.c writes it. */
typedef struct {
    long double x[4];           /* the arguments (a complex one as two) */
    long double ref[2];         /* the exact result rounded to 64 bits */
    double lo[2];               /* exact - ref (divided by 2^(e+1), ref in [2^e, 2^(e+1)), when fFlags has 2 << k) */
    long double rnd[2][4];      /* correctly rounded to the type: nearest, down, up, toward zero */
    int aux;
    int fFlags;
} MathVec;
typedef char MathVecSizeCheck[sizeof(MathVec) == 192 ? 1 : -1];

/* Includes a vector file (made by the build in VEC_DIR) as the array sym. */
#define MATH_VECTORS(sym, file)                                              \
    __asm__(".section .rodata\n\t.p2align 4\n" #sym ":\n\t.incbin \"" VEC_DIR \
            "/" file "\"\n" #sym "_end:\n\t.previous");                      \
    extern const MathVec sym[], sym##_end[]

/* The digits and the exponent of the smallest normal value of each type. */
static int type_digits(char chType) { return chType == 'f' ? 24 : chType == 'd' ? 53 : 64; }
static int type_min_exp(char chType) { return chType == 'f' ? -126 : chType == 'd' ? -1022 : -16382; }

/* 2^e as a long double, for -16445 <= e <= 16383. */
static long double pow2_l(int e)
{
    if (e >= -16382)
        return l_bits((unsigned short)(e + 16383), 1ull << 63);
    return l_bits(0, 1ull << (e + 16445));
}

/* The exponent of |x| (x finite, not zero). */
static int exp_of_l(long double x)
{
    LBits u;
    u.e = x;
    int e = u.b.se & 0x7fff;
    if (e)
        return e - 16383;
    int k = 63;
    while (!((u.b.m >> k) & 1))
        k--;
    return -16382 - (63 - k);
}

/* The error of got in ulps of the type against the exact value of result k
   of v; 0 when got is the correctly rounded infinity or zero, 1e30 for a
   result of the wrong kind (NaN, infinity). */
static double acc_ulps(long double got, const MathVec *v, int k, char chType)
{
    long double want = v->rnd[k][0];
    if (is_nan_l(want) || is_inf_l(want) || is_nan_l(got) || is_inf_l(got))
        return same_value(got, want, chType, 0) ? 0.0 : 1e30;
    long double ref = v->ref[k];
    if (ref == 0 && v->lo[k] == 0)
        return got == 0 ? 0.0 : 1e30;
    int e = exp_of_l(ref);
    if (e < type_min_exp(chType))
        e = type_min_exp(chType);
    long double ulp = pow2_l(e - type_digits(chType) + 1);
    long double lo = v->lo[k];
    if (v->fFlags & (2 << k))
        lo = lo * pow2_l(exp_of_l(ref)) * 2;
    long double d = (got - ref) - lo;
    if (d < 0)
        d = -d;
    return (double)(d / ulp);
}

/* The error of got in ulps of max(|exact|, floor): the measure of functions
   that are only absolutely accurate near their zeros (floor 0: acc_ulps). */
static double acc_ulps_floor(long double got, const MathVec *v, int k, char chType, long double floor)
{
    long double ref = v->ref[k] < 0 ? -v->ref[k] : v->ref[k];
    if (ref >= floor || is_nan_l(got) || is_inf_l(got) || is_nan_l(v->rnd[k][0]) || is_inf_l(v->rnd[k][0]))
        return acc_ulps(got, v, k, chType);
    long double ulp = pow2_l(exp_of_l(floor) - type_digits(chType) + 1);
    long double d = (got - v->ref[k]) - (long double)v->lo[k];
    return (double)((d < 0 ? -d : d) / ulp);
}

/* The floor of the Bessel functions of order n at x: half their envelope
   sqrt(2/(pi |x|)) where they oscillate (|x| >= 2 and |x| > |n|), 1/8 for
   Y0 around its first zero at 0.89 (fY0), else 0. */
static long double bessel_floor(long double x, int n, int fY0)
{
    long double ax = x < 0 ? -x : x;
    if (ax >= 2 && ax > (n < 0 ? -n : n))
        return __builtin_sqrtl(2 / (3.14159265358979323846L * ax)) / 2;
    return fY0 && n == 0 && ax >= 0.5L ? 0.125L : 0;
}

#endif
