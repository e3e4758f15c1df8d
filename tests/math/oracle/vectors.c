/*
 * The reference of the accuracy tests: a host program (built for the build
 * machine, on MPFR) that writes a file of test vectors for one function in
 * one type.  The 32-bit tests include the file whole (.incbin) and compare
 * the library's results with it.
 *
 *   vectors FUNCTION TYPE OUTPUT [COUNT]      TYPE f, d or l
 *
 * A complex function (MPC) takes its argument z as x[0] + i x[1] (cpow: z
 * and c = x[2] + i x[3]); its two results are the real and the imaginary
 * part of the value.
 *
 * Arguments are drawn deterministically (the seed is the function's name):
 * random values over each argument's domains, subnormals among them, and
 * the special points of the function's table.  Every argument is a value
 * of TYPE.  For each vector the file holds, for up to two results (sincos
 * and modf have two):
 *   ref   the exact result rounded to 64 bits (to nearest, unbounded
 *         exponent), and lo, the rest (exact - ref) as a double (divided
 *         by 2^E, ref = m 2^E with 1/2 <= |m| < 1, where ref lies beyond
 *         2^+-900, flag 2 for result 0 and 4 for result 1), so that
 *         the test measures errors far below an ulp of any type;
 *   rnd   the exact result correctly rounded to TYPE in each rounding mode
 *         (to nearest, downward, upward, toward zero), subnormals and
 *         overflow as TYPE has them;
 *   aux   an integer result (the quotient bits of remquo, the exponent of
 *         frexp, ilogb, the n of the reduction modulo pi/2).
 *
 * Record layout (little-endian, as the i386 test reads it, 4-byte aligned,
 * long double values in 12-byte slots): see struct MathVec in
 * tests/math/accuracy.h, which must agree.
 */
#include <stdint.h>
#include <stdio.h>
#include <gmp.h>
#include <mpfr.h>
#include <mpc.h>
#include <stdlib.h>
#include <string.h>

#define WORK_PREC 256

typedef struct {
    int prec;                   /* significand bits */
    mpfr_exp_t emin, emax;      /* MPFR's exponent range of the format */
} Format;

static const Format s_fmtFloat = {24, -148, 128};
static const Format s_fmtDouble = {53, -1073, 1024};
static const Format s_fmtLong = {64, -16444, 16384};

/* ---- Random numbers (splitmix64) ---------------------------------------- */

static uint64_t s_uSeed;
static uint64_t rnd64(void)
{
    uint64_t z = (s_uSeed += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

/* ---- Values of each format ----------------------------------------------- */

static const Format *s_pFmt;
static char s_chType;

/* Sets r (at the format's precision) from sign, exponent and significand
   bits: e is the exponent of the leading bit, man the bits below it. */
static void make_value(mpfr_t r, int fNeg, long e, uint64_t man)
{
    int p = s_pFmt->prec;
    mpfr_set_prec(r, p);
    mpfr_set_ui_2exp(r, 1, 0, MPFR_RNDN);
    mpfr_t m;
    mpfr_init2(m, 128);
    mpfr_set_uj(m, man & ((1ull << (p - 1)) - 1), MPFR_RNDN);
    mpfr_div_2si(m, m, p - 1, MPFR_RNDN);
    mpfr_add(r, r, m, MPFR_RNDN);           /* exact: p bits */
    mpfr_mul_2si(r, r, e, MPFR_RNDN);
    if (fNeg)
        mpfr_neg(r, r, MPFR_RNDN);
    mpfr_clear(m);
}

/* The smallest exponent of a normal value and of a subnormal one. */
static long min_normal_exp(void) { return s_pFmt->emin + s_pFmt->prec - 2; }
static long min_sub_exp(void) { return s_pFmt->emin - 1; }
static long max_exp(void) { return s_pFmt->emax - 1; }

/* A value with a random significand whose leading bit has exponent e; in
   the subnormal range the bits below the format's smallest ulp are
   dropped. */
static void random_with_exp(mpfr_t r, int fNeg, long e)
{
    if (e < min_sub_exp())
        e = min_sub_exp();
    if (e > max_exp())
        e = max_exp();
    make_value(r, fNeg, e, rnd64());
    if (e < min_normal_exp()) {
        long ulpExp = min_sub_exp();
        mpfr_t q;
        mpfr_init2(q, 256);
        mpfr_div_2si(q, r, ulpExp, MPFR_RNDN);
        mpfr_trunc(q, q);
        mpfr_mul_2si(q, q, ulpExp, MPFR_RNDN);
        mpfr_set(r, q, MPFR_RNDN);
        mpfr_clear(q);
        if (mpfr_zero_p(r))
            make_value(r, fNeg, e, 0);
    }
}

/* ---- Domains of the arguments --------------------------------------------- */

enum { D_EXP, D_LIN, D_INT, D_ALL, D_ONE, D_END };

typedef struct {
    int kind;
    double a, b;        /* D_EXP: exponents; D_LIN: bounds; D_INT: bounds; D_ONE: exponents */
    int fSigned;        /* D_EXP, D_ONE: random sign */
    const char *pszTypes;   /* the types it is drawn for (NULL: all) */
} Domain;

#define EXP(lo, hi)     {D_EXP, lo, hi, 0}
#define SEXP(lo, hi)    {D_EXP, lo, hi, 1}
#define LIN(lo, hi)     {D_LIN, lo, hi, 0}
#define INT(lo, hi)     {D_INT, lo, hi, 0}
#define ALL             {D_ALL, 0, 0, 1}
#define DEND            {D_END, 0, 0, 0}
/* LIN for the types named only (for ranges that scale with the type). */
#define LINT(lo, hi, t) {D_LIN, lo, hi, 0, t}
#define SEXPT(lo, hi, t) {D_EXP, lo, hi, 1, t}
/* 1 + d, d with a random sign and its exponent in lo..hi, rounded to the
   type (arguments of logarithms and powers near 1). */
#define ONE(lo, hi)     {D_ONE, lo, hi, 1}

static void draw(mpfr_t r, const Domain *pDom)
{
    const Domain *apUse[8];
    int c = 0;
    for (; pDom->kind != D_END; pDom++)
        if (!pDom->pszTypes || strchr(pDom->pszTypes, s_chType))
            apUse[c++] = pDom;
    const Domain *d = apUse[rnd64() % (uint64_t)c];
    switch (d->kind) {
    case D_EXP: {
        long lo = (long)d->a, hi = (long)d->b;
        if (lo < min_sub_exp())
            lo = min_sub_exp();
        if (hi > max_exp())
            hi = max_exp();
        long e = lo + (long)(rnd64() % (uint64_t)(hi - lo + 1));
        random_with_exp(r, d->fSigned && (rnd64() & 1), e);
        break;
    }
    case D_LIN: {
        mpfr_t t;
        mpfr_init2(t, 64);
        mpfr_set_uj(t, rnd64(), MPFR_RNDN);
        mpfr_div_2ui(t, t, 64, MPFR_RNDN);
        mpfr_mul_d(t, t, d->b - d->a, MPFR_RNDN);
        mpfr_add_d(t, t, d->a, MPFR_RNDN);
        mpfr_set_prec(r, s_pFmt->prec);
        mpfr_set(r, t, MPFR_RNDN);
        mpfr_clear(t);
        break;
    }
    case D_INT: {
        long lo = (long)d->a, hi = (long)d->b;
        mpfr_set_prec(r, s_pFmt->prec);
        mpfr_set_si(r, lo + (long)(rnd64() % (uint64_t)(hi - lo + 1)), MPFR_RNDN);
        break;
    }
    case D_ONE: {
        mpfr_t t;
        mpfr_init2(t, 128);
        random_with_exp(t, d->fSigned && (rnd64() & 1), (long)d->a + (long)(rnd64() % (uint64_t)(d->b - d->a + 1)));
        mpfr_add_ui(t, t, 1, MPFR_RNDN);
        mpfr_set_prec(r, s_pFmt->prec);
        mpfr_set(r, t, MPFR_RNDN);
        mpfr_clear(t);
        break;
    }
    default: {
        long e = min_sub_exp() + (long)(rnd64() % (uint64_t)(max_exp() - min_sub_exp() + 1));
        random_with_exp(r, rnd64() & 1, e);
        break;
    }
    }
}

/* ---- The functions -------------------------------------------------------- */

typedef mpfr_t Args[4];
/* Computes result k (0 or 1) into r in mode rnd; returns the ternary value;
   *pAux receives an integer result. */
typedef int (*RefFn)(mpfr_t r, int k, Args a, mpfr_rnd_t rnd, long *pAux);

static int f_ceil(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_rint(r, a[0], MPFR_RNDU); }
static int f_floor(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_rint(r, a[0], MPFR_RNDD); }
static int f_trunc(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_rint(r, a[0], MPFR_RNDZ); }
static int f_rint(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_rint(r, a[0], m); }
static int f_round(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_round(r, a[0]); }
static int f_fmod(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_fmod(r, a[0], a[1], m); }
static int f_remainder(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_remquo(r, x, a[0], a[1], m); }
static int f_fma(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_fma(r, a[0], a[1], a[2], m); }
static int f_sin(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_sin(r, a[0], m); }
static int f_cos(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_cos(r, a[0], m); }
static int f_tan(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_tan(r, a[0], m); }
static int f_sincos(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x)
{
    return k ? mpfr_cos(r, a[0], m) : mpfr_sin(r, a[0], m);
}
static int f_asin(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_asin(r, a[0], m); }
static int f_acos(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_acos(r, a[0], m); }
static int f_atan(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_atan(r, a[0], m); }
static int f_atan2(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_atan2(r, a[0], a[1], m); }

static int f_exp(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_exp(r, a[0], m); }
static int f_exp2(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_exp2(r, a[0], m); }
static int f_exp10(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_exp10(r, a[0], m); }
static int f_expm1(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_expm1(r, a[0], m); }
static int f_log(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_log(r, a[0], m); }
static int f_log2(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_log2(r, a[0], m); }
static int f_log10(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_log10(r, a[0], m); }
static int f_log1p(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_log1p(r, a[0], m); }
static int f_sqrt(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_sqrt(r, a[0], m); }
static int f_cosh(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_cosh(r, a[0], m); }
static int f_sinh(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_sinh(r, a[0], m); }
static int f_tanh(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_tanh(r, a[0], m); }
static int f_acosh(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_acosh(r, a[0], m); }
static int f_asinh(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_asinh(r, a[0], m); }
static int f_atanh(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_atanh(r, a[0], m); }
static int f_cbrt(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_cbrt(r, a[0], m); }
static int f_hypot(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_hypot(r, a[0], a[1], m); }
static int f_pow(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_pow(r, a[0], a[1], m); }

static int f_erf(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_erf(r, a[0], m); }
static int f_erfc(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_erfc(r, a[0], m); }
static int f_tgamma(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_gamma(r, a[0], m); }
/* log|G(x)|, and the sign of G as the integer result. */
static int f_lgamma(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x)
{
    int iSign = 1;
    int inex = mpfr_lgamma(r, &iSign, a[0], m);
    *x = iSign;
    return inex;
}
static int f_j0(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_j0(r, a[0], m); }
static int f_j1(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_j1(r, a[0], m); }
static int f_y0(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_y0(r, a[0], m); }
static int f_y1(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_y1(r, a[0], m); }
/* Orders n and arguments x: the first argument is n.  A negative order is
   taken as (-1)^n times the positive one (MPFR trips over some). */
static int f_order(int (*pfn)(mpfr_t, long, const mpfr_t, mpfr_rnd_t), mpfr_t r, Args a, mpfr_rnd_t m)
{
    long n = mpfr_get_si(a[0], MPFR_RNDN);
    if (n >= 0 || !(n & 1))
        return pfn(r, n < 0 ? -n : n, a[1], m);
    mpfr_rnd_t mNeg = m == MPFR_RNDD ? MPFR_RNDU : m == MPFR_RNDU ? MPFR_RNDD : m;
    int inex = pfn(r, -n, a[1], mNeg);
    mpfr_neg(r, r, MPFR_RNDN);
    return -inex;
}
static int f_jn(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return f_order(mpfr_jn, r, a, m); }
static int f_yn(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return f_order(mpfr_yn, r, a, m); }

/* A complex function of z = a[0] + i a[1] (and c = a[2] + i a[3]): part k
   of its value rounded to r's precision in mode m, computed in the widest
   exponent range (the caller rounds it into the format's range). */
typedef int (*MpcFn1)(mpc_ptr, mpc_srcptr, mpc_rnd_t);
static int complex_part(mpfr_t r, int k, Args a, mpfr_rnd_t m, MpcFn1 pfn1,
                        int (*pfn2)(mpc_ptr, mpc_srcptr, mpc_srcptr, mpc_rnd_t))
{
    mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
    mpfr_prec_t p = mpfr_get_prec(r);
    mpc_t z, c, w;
    mpc_init3(z, mpfr_get_prec(a[0]), mpfr_get_prec(a[1]));
    mpc_set_fr_fr(z, a[0], a[1], MPC_RNDNN);
    mpc_init2(w, p);
    int inex;
    if (pfn2) {
        mpc_init3(c, mpfr_get_prec(a[2]), mpfr_get_prec(a[3]));
        mpc_set_fr_fr(c, a[2], a[3], MPC_RNDNN);
        inex = pfn2(w, z, c, MPC_RND(m, m));
        mpc_clear(c);
    } else
        inex = pfn1(w, z, MPC_RND(m, m));
    mpfr_set(r, k ? mpc_imagref(w) : mpc_realref(w), MPFR_RNDN);
    mpc_clear(z);
    mpc_clear(w);
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    return k ? MPC_INEX_IM(inex) : MPC_INEX_RE(inex);
}

#define C1(name, mpcfn) \
    static int f_##name(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return complex_part(r, k, a, m, mpcfn, NULL); }
C1(cexp, mpc_exp)
C1(clog, mpc_log)
C1(clog10, mpc_log10)
C1(csqrt, mpc_sqrt)
C1(csin, mpc_sin)
C1(ccos, mpc_cos)
C1(ctan, mpc_tan)
C1(csinh, mpc_sinh)
C1(ccosh, mpc_cosh)
C1(ctanh, mpc_tanh)
C1(casin, mpc_asin)
C1(cacos, mpc_acos)
C1(catan, mpc_atan)
C1(casinh, mpc_asinh)
C1(cacosh, mpc_acosh)
C1(catanh, mpc_atanh)
static int f_cpow(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return complex_part(r, k, a, m, NULL, mpc_pow); }
/* |z| and arg z (one result). */
static int f_cabs(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_hypot(r, a[0], a[1], m); }
static int f_carg(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x) { return mpfr_atan2(r, a[1], a[0], m); }

/* The reduction modulo pi/2: x - n*pi/2 with n the nearest integer to
   x*2/pi, and n mod 8 (in 0..7) as the integer result. */
static int f_rem_pio2(mpfr_t r, int k, Args a, mpfr_rnd_t m, long *x)
{
    long prec = mpfr_get_exp(a[0]) + WORK_PREC + 64;
    if (prec < WORK_PREC)
        prec = WORK_PREC;
    mpfr_t t, pio2, n;
    mpfr_inits2(prec, t, pio2, n, (mpfr_ptr)0);
    mpfr_const_pi(pio2, MPFR_RNDN);
    mpfr_div_2ui(pio2, pio2, 1, MPFR_RNDN);
    mpfr_div(n, a[0], pio2, MPFR_RNDN);
    mpfr_rint(n, n, MPFR_RNDN);
    mpfr_mul(t, n, pio2, MPFR_RNDN);
    mpfr_sub(t, a[0], t, MPFR_RNDN);
    mpfr_t q;
    mpfr_init2(q, prec);
    mpfr_div_2ui(q, n, 3, MPFR_RNDN);
    mpfr_floor(q, q);
    mpfr_mul_2ui(q, q, 3, MPFR_RNDN);
    mpfr_sub(q, n, q, MPFR_RNDN);
    *x = mpfr_get_si(q, MPFR_RNDN);
    int inex = mpfr_set(r, t, m);
    mpfr_clears(t, pio2, n, q, (mpfr_ptr)0);
    return inex;
}

/* The arguments of fma's hard cases: products that are midpoints or near
   them, exact cancellation, z at every spread around the product (the
   limits of 53, 64, 106 and 128 bits among them), z a power of two below
   a product of the other sign, and subnormal results. */
static void fma_hard_args(Args a)
{
    int p = s_pFmt->prec;
    long ex = (long)(rnd64() % 60) - 30, ey = (long)(rnd64() % 60) - 30;
    int kind = (int)(rnd64() % 6);
    if (kind == 5) {
        ex = min_normal_exp() / 2 - (long)(rnd64() % 30);
        ey = min_normal_exp() - ex + (long)(rnd64() % 8) - 4;
    }
    if (kind == 0) {
        /* 1 + i·ulp and 1 + j·ulp: the product's low bits are i·j·ulp^2. */
        make_value(a[0], rnd64() & 1, ex, rnd64() % 16);
        make_value(a[1], rnd64() & 1, ey, rnd64() % 16);
    } else {
        random_with_exp(a[0], rnd64() & 1, ex);
        random_with_exp(a[1], rnd64() & 1, ey);
    }
    mpfr_t prod;
    mpfr_init2(prod, 256);
    mpfr_mul(prod, a[0], a[1], MPFR_RNDN);
    long eProd = mpfr_get_exp(prod) - 1;
    mpfr_set_prec(a[2], p);
    switch (kind) {
    case 1:     /* cancellation: z = -RN(x·y), then a few ulps off */
        mpfr_set(a[2], prod, MPFR_RNDN);
        mpfr_neg(a[2], a[2], MPFR_RNDN);
        for (int i = (int)(rnd64() % 3); i > 0; i--)
            (rnd64() & 1) ? mpfr_nextabove(a[2]) : mpfr_nextbelow(a[2]);
        break;
    case 2: {   /* z at a spread around the limits */
        static const int s_aSpread[] = {-130, -128, -127, -106, -105, -66, -65, -64, -63, -55, -54, -53, -52,
                                        -30, -1, 0, 1, 30, 52, 53, 54, 63, 64, 65, 105, 106, 107, 127, 128, 129};
        long spread = s_aSpread[rnd64() % (sizeof(s_aSpread) / sizeof(s_aSpread[0]))];
        random_with_exp(a[2], rnd64() & 1, eProd + spread);
        break;
    }
    case 3: {   /* a power of two above a product of the other sign */
        long e = eProd + 1 + (long)(rnd64() % 140);
        make_value(a[2], !mpfr_signbit(prod), e > max_exp() ? max_exp() : e, 0);
        break;
    }
    default:    /* tiny z of either sign (midpoints), or a subnormal region */
        random_with_exp(a[2], rnd64() & 1, kind == 5 ? min_sub_exp() + (long)(rnd64() % 80)
                                                      : eProd - p - 1 - (long)(rnd64() % 1100));
        break;
    }
    mpfr_clear(prod);
}

typedef struct {
    const char *pszName;
    int cArgs, cResults;
    RefFn pfn;
    Domain aDom[4][8];          /* per argument */
    const double *pSpecial;     /* first arguments to include, NaN-ended */
    void (*pfnArgs)(Args a);    /* draws the random arguments instead of aDom */
} Func;

static const double s_aRoundSpecial[] = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994,
                                         -0.49999999999999994, 4503599627370495.5, 4503599627370496.0,
                                         9007199254740991.0, 1e300, -1e300, 5e-324, -5e-324, __builtin_nan("")};
static const double s_aTrigSpecial[] = {0.0, -0.0, 0.78539816339744828, 1.5707963267948966, 3.1415926535897931,
                                        6.2831853071795862, 1e22, -1e22, 9223372036854775807.0,
                                        1e-310, 3.1415926535897931e10, 0x1.921fb54442d18p+1023,
                                        0x16ac5b262ca1ffp+797, __builtin_nan("")};
static const double s_aInvSpecial[] = {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 0.975, -0.975, 1e-310,
                                       0.4375, 1.1875, 2.4375, 1e20, -1e20, __builtin_nan("")};

/* Thresholds of the exponentials (overflow, underflow, the ends of their
   reduction ranges) and of the logarithms (near 1, the extremes). */
static const double s_aExpSpecial[] = {0.0, -0.0, 1.0, -1.0, 0.34657359027997264, 0.5, 1.0397207708399179,
                                       709.782712893384, 709.7827128933841, -708.3964185322641, -745.1332191019411,
                                       -745.1332191019412, 88.72283935546875, 88.7216796875, -87.33654022216797,
                                       -103.97208404541016, 11356.523406294143, -11355.137111933024, -11399.498531488,
                                       38.81624, 1e-20, -1e-20, 3e-300, 56.0, -56.0, 22.0, __builtin_nan("")};
static const double s_aExp2Special[] = {0.0, -0.0, 0.5, -0.5, 1023.9999999999999, 1024.0, -1022.0, -1074.0,
                                        -1074.5, -1075.0, 127.99999, 128.0, -126.0, -149.0, -150.0, 16383.9999,
                                        -16382.5, -16445.0, 1e-20, 0.001953125, -0.001953125, __builtin_nan("")};
static const double s_aExp10Special[] = {0.0, -0.0, 1.0, 2.0, -1.0, 22.0, 308.2547155599167, -307.6526555685888,
                                         -323.3062153431158, 38.53183944498959, -37.92977945366163, -44.85, 4932.0,
                                         -4931.0, 1e-20, __builtin_nan("")};
static const double s_aLogSpecial[] = {1.0, 2.0, 0.5, 0.70710678118654757, 1.4142135623730951, 1.29, 0.71, 1.3,
                                       1.0000000000000002, 0.99999999999999989, 10.0, 1e300, 1e-300, 5e-324,
                                       1.7976931348623157e308, 1.25, 1.5, 3.0, __builtin_nan("")};
static const double s_aLog1pSpecial[] = {0.0, -0.0, 1e-20, -1e-20, 0.29, 0.3, -0.29, -0.3, 0.41421356237309503,
                                         -0.29289321881345254, -0.5, -0.999, 1.0, 1e300, 2.2e-308, 5e-324,
                                         __builtin_nan("")};

/* The hyperbolic functions' thresholds (tiny, ln2/2, 1, 22, the overflow
   of cosh and sinh in each type) and the roots' exact cubes and extremes. */
static const double s_aHyperSpecial[] = {0.0, -0.0, 1e-300, 3.7e-9, -3.7e-9, 0.34657359027997264, 0.5, 1.0, -1.0,
                                         22.0, -22.0, 23.0, 709.782712893384, 710.4758600739439, -710.4758600739439,
                                         710.476, 89.41598510742188, -89.41598510742188, 89.4160, 11356.8,
                                         11357.21, -11357.21, 5678.3, 2.5e-308, __builtin_nan("")};
static const double s_aInvHyperSpecial[] = {1.0, 1.0000000000000002, 2.0, 2.0000000000000004, 4.0, 268435456.0,
                                            1e300, 0.5, -0.5, 0.49999999999999994, 0.9999999999999999, -1e-10,
                                            3.7e-9, 1e-300, 1.1, __builtin_nan("")};
static const double s_aCbrtSpecial[] = {27.0, -27.0, 8.0, 0.125, -0.125, 1.0, 2.0, 1e-300, 5e-324, -5e-324,
                                        2.2250738585072014e-308, 1.7976931348623157e308, 3.375, 1000.0,
                                        9.261e-6, 1.4e-45, __builtin_nan("")};

/* hypot's arguments: near 1, anywhere, and at the ends of each range. */
#define HYPOT_ARG SEXP(-30, 30), ALL, SEXPT(-16445, -16300, "l"), SEXPT(16300, 16383, "l"), \
    SEXPT(-1074, -1000, "d"), SEXPT(1000, 1023, "d"), DEND

/* pow's arguments: bases near 1, over a few binades, small integers and
   anywhere; exponents small, integral, moderate and large (where only a
   base near 1 keeps the result in range). */
#define POW_X EXP(-20, 20), LIN(0.5, 2), ONE(-60, -1), INT(-10, 10), ALL, DEND
#define POW_Y SEXP(-20, 8), INT(-70, 70), LIN(-60, 60), SEXP(20, 66), ALL, DEND

/* The thresholds of the error functions, of log-gamma's cases and of the
gamma function, its poles and its ends; the Bessel functions' regions. */
static const double s_aErfSpecial[] = {0.0, -0.0, 0.84375, -0.84375, 0.84374999999999989, 1.25, -1.25,
                                       1.2499999999999998, 2.8571428571428572, -2.8571434020996094, 0.25, 0.24999999999999997,
                                       6.0, -6.0, 5.9999999999999991, 6.625, -6.625, 28.0, -28.0, 27.5, 10.0, 9.5,
                                       26.5, 106.5, 106.75, 3.7252902984619141e-09, 1.3877787807814457e-17,
                                       1e-300, 2.2250738585072014e-308, __builtin_nan("")};
static const double s_aLgammaSpecial[] = {1.0, 2.0, 0.5, -0.5, -1.5, -2.5, 3.0, 1.4616321449683622, 0.9, 0.73159,
                                          0.23164, 1.23163, 1.73163, 8.0, 7.9999999999999991, 2.0000000000000004,
                                          0.99999999999999989, 2.8823037615171174e17, 8.4703294725430034e-22,
                                          -8.4703294725430034e-22, 1e-300, 1e300, -2.4570247, -3.1435761,
                                          -1e10 - 0.5, 4.5e15, __builtin_nan("")};
static const double s_aTgammaSpecial[] = {0.5, 1.0, 2.0, 3.0, 5.0, 6.0, 10.0, 1.0661243324683625, 1.066, 2.066,
                                          0.0661, 1e-17, 2e-17, -1e-17, -2e-17, -0.5, -1.5, -2.5, -170.5, -171.5,
                                          -185.5, -189.9, 171.6, 171.62, 35.04, 34.9, 1754.0, 1755.4, 1e-300,
                                          __builtin_nan("")};
static const double s_aBesselSpecial[] = {0.0, -0.0, 1.0, -1.0, 2.0, 1.9999999999999998, 2.4048255576957727,
                                          0.8935769662791675, 3.8317059702075125, 2.1971413260310170, 2.857, 4.5454,
                                          4.7271, 7.7222, 8.0, 1e-20, 7.4505805969238281e-09, 1e-310, 1e10, 1e100,
                                          6.8056473384187693e38, 1e300, __builtin_nan("")};

/* The parts of complex arguments: moderate, tiny and huge, near 1, and
   anywhere; the real part of an exponential (and the imaginary part of a
   sine) over the range where its parts stay finite somewhere. */
/* (Tiny parts go down to 2^-1100 only: MPC takes seconds for the
   exponentials and sines of smaller ones.) */
#define CPART SEXP(-30, 30), SEXP(-5, 3), ONE(-60, -1), SEXP(-1100, -30), SEXP(30, 16383), SEXP(-1100, 16383), DEND
/* The parts of the inverse functions' arguments: huge ones only about
   where long double squares overflow (MPC takes a second for each beyond). */
#define CINV SEXP(-30, 30), SEXP(-5, 3), ONE(-60, -1), SEXP(-300, -30), SEXP(30, 1100), \
    DEND
/* An argument of sine and cosine: up to 2^100 (the reduction of larger ones
   is the real functions' business, and costs MPFR dearly). */
#define CTRIG SEXP(-30, 30), SEXP(-5, 3), SEXP(-1100, -30), SEXP(30, 100), DEND
#define CEXP_RE SEXP(-30, 4), LINT(-120, 200, "f"), LINT(-760, 1500, "d"), LINT(-11400, 22800, "l"), \
    SEXP(-1100, -30), DEND
/* The part of a tangent's argument that goes into the hyperbolic functions:
   up to where the other part of the value underflows. */
#define CTAN_HY SEXP(-30, 4), LINT(-60, 60, "f"), LINT(-400, 400, "d"), LINT(-5800, 5800, "l"), \
    SEXP(-1100, -30), DEND
#define CSMALL SEXP(-10, 3), LIN(-4, 4), DEND

#define ONE_ARG(...)    {{__VA_ARGS__, DEND}, {DEND}, {DEND}, {DEND}}
static const Func s_aFunc[] = {
    {"ceil", 1, 1, f_ceil, ONE_ARG(SEXP(-20, 70), ALL), s_aRoundSpecial},
    {"floor", 1, 1, f_floor, ONE_ARG(SEXP(-20, 70), ALL), s_aRoundSpecial},
    {"trunc", 1, 1, f_trunc, ONE_ARG(SEXP(-20, 70), ALL), s_aRoundSpecial},
    {"rint", 1, 1, f_rint, ONE_ARG(SEXP(-20, 70), ALL), s_aRoundSpecial},
    {"round", 1, 1, f_round, ONE_ARG(SEXP(-20, 70), ALL), s_aRoundSpecial},
    {"fmod", 2, 1, f_fmod, {{SEXP(-30, 30), ALL, DEND}, {SEXP(-30, 30), ALL, DEND}, {DEND}}, NULL},
    {"remainder", 2, 1, f_remainder, {{SEXP(-30, 30), ALL, DEND}, {SEXP(-30, 30), ALL, DEND}, {DEND}}, NULL},
    {"fma", 3, 1, f_fma, {{SEXP(-60, 60), ALL, DEND}, {SEXP(-60, 60), ALL, DEND}, {SEXP(-130, 130), ALL, DEND}}, NULL},
    {"fma_hard", 3, 1, f_fma, {{DEND}, {DEND}, {DEND}}, NULL, fma_hard_args},
    {"sin", 1, 1, f_sin, ONE_ARG(SEXP(-30, 3), SEXP(-5, 62), SEXP(-1074, 1023)), s_aTrigSpecial},
    {"cos", 1, 1, f_cos, ONE_ARG(SEXP(-30, 3), SEXP(-5, 62), SEXP(-1074, 1023)), s_aTrigSpecial},
    {"tan", 1, 1, f_tan, ONE_ARG(SEXP(-30, 3), SEXP(-5, 62), SEXP(-1074, 1023)), s_aTrigSpecial},
    {"sincos", 1, 2, f_sincos, ONE_ARG(SEXP(-30, 3), SEXP(-5, 62), SEXP(-1074, 1023)), s_aTrigSpecial},
    {"rem_pio2", 1, 1, f_rem_pio2, ONE_ARG(SEXP(-3, 22), SEXP(-1, 1023)), s_aTrigSpecial},
    {"asin", 1, 1, f_asin, ONE_ARG(LIN(-1, 1), SEXP(-70, -1)), s_aInvSpecial},
    {"acos", 1, 1, f_acos, ONE_ARG(LIN(-1, 1), SEXP(-70, -1)), s_aInvSpecial},
    {"atan", 1, 1, f_atan, ONE_ARG(SEXP(-40, 3), SEXP(-3, 70), ALL), s_aInvSpecial},
    {"exp", 1, 1, f_exp, ONE_ARG(SEXP(-70, 3), LINT(-104, 89, "f"), LINT(-746, 710, "d"), LINT(-11400, 11357, "l")),
     s_aExpSpecial},
    {"exp2", 1, 1, f_exp2, ONE_ARG(SEXP(-70, 3), LINT(-151, 129, "f"), LINT(-1076, 1025, "d"),
                                   LINT(-16446, 16385, "l")), s_aExp2Special},
    {"exp10", 1, 1, f_exp10, ONE_ARG(SEXP(-70, 3), LINT(-46, 39, "f"), LINT(-324, 309, "d"), LINT(-4951, 4933, "l")),
     s_aExp10Special},
    {"expm1", 1, 1, f_expm1, ONE_ARG(SEXP(-70, 0), SEXP(-5, 6), LINT(-104, 89, "f"), LINT(-746, 710, "d"),
                                     LINT(-11400, 11357, "l")), s_aExpSpecial},
    {"log", 1, 1, f_log, ONE_ARG(EXP(-16445, 16383), ONE(-70, -1), LIN(0.5, 2)), s_aLogSpecial},
    {"log2", 1, 1, f_log2, ONE_ARG(EXP(-16445, 16383), ONE(-70, -1), LIN(0.5, 2)), s_aLogSpecial},
    {"log10", 1, 1, f_log10, ONE_ARG(EXP(-16445, 16383), ONE(-70, -1), LIN(0.5, 2)), s_aLogSpecial},
    {"log1p", 1, 1, f_log1p, ONE_ARG(SEXP(-70, 0), EXP(-16445, 16383), LIN(-1, 0), LIN(-0.3, 0.42)),
     s_aLog1pSpecial},
    {"sqrt", 1, 1, f_sqrt, ONE_ARG(EXP(-16445, 16383), LIN(0.5, 4)), s_aLogSpecial},
    {"cosh", 1, 1, f_cosh, ONE_ARG(SEXP(-70, 3), SEXP(-5, 6), LINT(-90, 90, "f"), LINT(-711, 711, "d"),
                                   LINT(-11358, 11358, "l")), s_aHyperSpecial},
    {"sinh", 1, 1, f_sinh, ONE_ARG(SEXP(-70, 3), SEXP(-5, 6), LINT(-90, 90, "f"), LINT(-711, 711, "d"),
                                   LINT(-11358, 11358, "l")), s_aHyperSpecial},
    {"tanh", 1, 1, f_tanh, ONE_ARG(SEXP(-70, 3), SEXP(-5, 5), LIN(-25, 25), ALL), s_aHyperSpecial},
    {"acosh", 1, 1, f_acosh, ONE_ARG(ONE(-70, -1), EXP(0, 16383), LIN(1, 3), LIN(1, 1.01)), s_aInvHyperSpecial},
    {"asinh", 1, 1, f_asinh, ONE_ARG(SEXP(-70, 3), SEXP(-3, 40), ALL), s_aInvHyperSpecial},
    {"atanh", 1, 1, f_atanh, ONE_ARG(SEXP(-70, -1), LIN(-1, 1), LIN(0.9, 1), LIN(-1, -0.99)), s_aInvHyperSpecial},
    {"cbrt", 1, 1, f_cbrt, ONE_ARG(ALL, SEXP(-30, 30), LIN(1, 8), INT(-1000, 1000)), s_aCbrtSpecial},
    {"hypot", 2, 1, f_hypot, {{HYPOT_ARG}, {HYPOT_ARG}, {DEND}}, NULL},
    {"pow", 2, 1, f_pow, {{POW_X}, {POW_Y}, {DEND}}, NULL},
    {"erf", 1, 1, f_erf, ONE_ARG(SEXP(-1074, 3), LIN(-7, 7), SEXP(-5, 3)), s_aErfSpecial},
    {"erfc", 1, 1, f_erfc, ONE_ARG(SEXP(-1074, 3), LIN(-7, 7), LINT(-7, 28, "d"), LINT(-7, 11, "f"),
                                   LINT(-7, 107, "l")), s_aErfSpecial},
    {"lgamma", 1, 1, f_lgamma, ONE_ARG(EXP(-80, 2), LIN(0, 10), LIN(-20, 0), EXP(3, 16383), SEXP(-80, 1),
                                       LIN(-200, -20)), s_aLgammaSpecial},
    {"tgamma", 1, 1, f_tgamma, ONE_ARG(LINT(0, 172, "d"), LINT(0, 36, "f"), LINT(0, 1756, "l"), LIN(-30, 0),
                                       LINT(-190, -30, "d"), LINT(-42, -30, "f"), LINT(-1800, -30, "l")),
     s_aTgammaSpecial},
    {"j0", 1, 1, f_j0, ONE_ARG(LIN(0, 2), LIN(2, 40), SEXP(-60, 1), EXP(5, 16383), SEXP(-1074, 8)), s_aBesselSpecial},
    {"j1", 1, 1, f_j1, ONE_ARG(LIN(0, 2), LIN(2, 40), SEXP(-60, 1), EXP(5, 16383), SEXP(-1074, 8)), s_aBesselSpecial},
    {"y0", 1, 1, f_y0, ONE_ARG(LIN(0, 2), LIN(2, 40), EXP(-60, 1), EXP(5, 16383), EXP(-1074, 8)), s_aBesselSpecial},
    {"y1", 1, 1, f_y1, ONE_ARG(LIN(0, 2), LIN(2, 40), EXP(-60, 1), EXP(5, 16383), EXP(-1074, 8)), s_aBesselSpecial},
    {"jn", 2, 1, f_jn, {{INT(-12, 40), DEND}, {LIN(0, 40), SEXP(-30, 6), EXP(5, 16383), DEND}, {DEND}, {DEND}}, NULL},
    {"yn", 2, 1, f_yn, {{INT(-12, 40), DEND}, {LIN(0, 40), EXP(-10, 6), EXP(5, 16383), DEND}, {DEND}, {DEND}}, NULL},
    /* Complex functions: the parts of z over small and wide exponents and
       near the unit circle's axes; cpow's c small. */
    {"cabs", 2, 1, f_cabs, {{CPART}, {CPART}, {DEND}, {DEND}}, NULL},
    {"carg", 2, 1, f_carg, {{CPART}, {CPART}, {DEND}, {DEND}}, NULL},
    {"cexp", 2, 2, f_cexp, {{CEXP_RE}, {CTRIG}, {DEND}, {DEND}}, NULL},
    {"clog", 2, 2, f_clog, {{CPART}, {CPART}, {DEND}, {DEND}}, NULL},
    {"clog10", 2, 2, f_clog10, {{CPART}, {CPART}, {DEND}, {DEND}}, NULL},
    {"csqrt", 2, 2, f_csqrt, {{CPART}, {CPART}, {DEND}, {DEND}}, NULL},
    {"cpow", 4, 2, f_cpow, {{CSMALL}, {CSMALL}, {CSMALL}, {CSMALL}}, NULL},
    {"csin", 2, 2, f_csin, {{CTRIG}, {CEXP_RE}, {DEND}, {DEND}}, NULL},
    {"ccos", 2, 2, f_ccos, {{CTRIG}, {CEXP_RE}, {DEND}, {DEND}}, NULL},
    {"ctan", 2, 2, f_ctan, {{CTRIG}, {CTAN_HY}, {DEND}, {DEND}}, NULL},
    {"csinh", 2, 2, f_csinh, {{CEXP_RE}, {CTRIG}, {DEND}, {DEND}}, NULL},
    {"ccosh", 2, 2, f_ccosh, {{CEXP_RE}, {CTRIG}, {DEND}, {DEND}}, NULL},
    {"ctanh", 2, 2, f_ctanh, {{CTAN_HY}, {CTRIG}, {DEND}, {DEND}}, NULL},
    {"casin", 2, 2, f_casin, {{CINV}, {CINV}, {DEND}, {DEND}}, NULL},
    {"cacos", 2, 2, f_cacos, {{CINV}, {CINV}, {DEND}, {DEND}}, NULL},
    {"catan", 2, 2, f_catan, {{CINV}, {CINV}, {DEND}, {DEND}}, NULL},
    {"casinh", 2, 2, f_casinh, {{CINV}, {CINV}, {DEND}, {DEND}}, NULL},
    {"cacosh", 2, 2, f_cacosh, {{CINV}, {CINV}, {DEND}, {DEND}}, NULL},
    {"catanh", 2, 2, f_catanh, {{CINV}, {CINV}, {DEND}, {DEND}}, NULL},
    {"atan2", 2, 1, f_atan2, {{SEXP(-40, 40), ALL, DEND}, {SEXP(-40, 40), ALL, DEND}, {DEND}}, NULL},
};

/* ---- Rounding and output ---------------------------------------------------- */

/* A value of at most 64 bits within the 80-bit range, as 12 bytes. */
static void put_ld(unsigned char *pb, mpfr_t v)
{
    long double e = mpfr_get_ld(v, MPFR_RNDN);
    memset(pb, 0, 12);
    memcpy(pb, &e, 10);
}

/* Result k of the function rounded to the format (subnormals, overflow) in
   mode rnd. */
static void rounded(mpfr_t r, const Func *pf, int k, Args a, mpfr_rnd_t rnd, const Format *pFmt, long *pAux)
{
    mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
    mpfr_set_emin(pFmt->emin);
    mpfr_set_emax(pFmt->emax);
    mpfr_set_prec(r, pFmt->prec);
    int inex = pf->pfn(r, k, a, rnd, pAux);
    inex = mpfr_check_range(r, inex, rnd);
    mpfr_subnormalize(r, inex, rnd);
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
}

#pragma pack(push, 4)
typedef struct {
    unsigned char x[4][12];
    unsigned char ref[2][12];
    double lo[2];
    unsigned char rnd[2][4][12];
    int32_t aux;
    int32_t fFlags;             /* 1: the exact result of 0 is finite and exact in 64 bits;
                                   2, 4: lo of result 0, 1 is relative to 2^E */
} MathVec;
#pragma pack(pop)

static void write_vec(FILE *pf, const Func *pfn, Args a)
{
    static const mpfr_rnd_t s_aMode[4] = {MPFR_RNDN, MPFR_RNDD, MPFR_RNDU, MPFR_RNDZ};
    MathVec v;
    memset(&v, 0, sizeof(v));
    for (int i = 0; i < pfn->cArgs; i++)
        put_ld(v.x[i], a[i]);
    mpfr_t r, exact;
    mpfr_init2(r, 64);
    mpfr_init2(exact, WORK_PREC);
    for (int k = 0; k < pfn->cResults; k++) {
        long aux = 0;
        mpfr_set_prec(r, 64);
        pfn->pfn(r, k, a, MPFR_RNDN, &aux);
        /* A quotient beyond 32 bits keeps its sign and low 30 bits. */
        v.aux = (int32_t)(aux < 0 ? -(-aux & 0x3fffffff) : aux & 0x3fffffff);
        put_ld(v.ref[k], r);
        if (mpfr_number_p(r) && mpfr_get_exp(r) <= 16384 && (mpfr_zero_p(r) || mpfr_get_exp(r) >= -16381)) {
            mpfr_set_prec(exact, WORK_PREC);
            pfn->pfn(exact, k, a, MPFR_RNDN, &aux);
            mpfr_sub(exact, exact, r, MPFR_RNDN);
            if (!mpfr_zero_p(r) && (mpfr_get_exp(r) > 900 || mpfr_get_exp(r) < -900)) {
                mpfr_div_2si(exact, exact, mpfr_get_exp(r), MPFR_RNDN);
                v.fFlags |= 2 << k;
            }
            v.lo[k] = mpfr_get_d(exact, MPFR_RNDN);
            if (k == 0)
                v.fFlags |= 1;
        }
        for (int m = 0; m < 4; m++) {
            rounded(r, pfn, k, a, s_aMode[m], s_pFmt, &aux);
            put_ld(v.rnd[k][m], r);
        }
    }
    mpfr_clear(r);
    mpfr_clear(exact);
    fwrite(&v, sizeof(v), 1, pf);
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: vectors FUNCTION TYPE OUTPUT [COUNT]\n");
        return 2;
    }
    const Func *pfn = NULL;
    for (size_t i = 0; i < sizeof(s_aFunc) / sizeof(s_aFunc[0]); i++)
        if (!strcmp(s_aFunc[i].pszName, argv[1]))
            pfn = &s_aFunc[i];
    if (!pfn) {
        fprintf(stderr, "vectors: unknown function %s\n", argv[1]);
        return 2;
    }
    s_chType = argv[2][0];
    s_pFmt = s_chType == 'f' ? &s_fmtFloat : s_chType == 'd' ? &s_fmtDouble : &s_fmtLong;
    long cRandom = argc > 4 ? atol(argv[4]) : 4000;
    s_uSeed = 0x5eed;
    for (const char *p = argv[1]; *p; p++)
        s_uSeed = s_uSeed * 131 + (unsigned char)*p;
    s_uSeed = s_uSeed * 131 + (unsigned char)s_chType;

    FILE *pf = fopen(argv[3], "wb");
    if (!pf) {
        perror(argv[3]);
        return 1;
    }
    Args a;
    for (int i = 0; i < 4; i++)
        mpfr_init2(a[i], 64);
    /* The special points as first argument (the others drawn), rounded to
       the type; those beyond its range are left out. */
    for (const double *pd = pfn->pSpecial; pd && !__builtin_isnan(*pd); pd++) {
        mpfr_set_prec(a[0], s_pFmt->prec);
        mpfr_set_d(a[0], *pd, MPFR_RNDN);
        if (s_chType == 'f' && (mpfr_get_exp(a[0]) > 128 || (!mpfr_zero_p(a[0]) && mpfr_get_exp(a[0]) < -148)))
            continue;
        for (int i = 1; i < pfn->cArgs; i++)
            draw(a[i], pfn->aDom[i]);
        write_vec(pf, pfn, a);
    }
    /* The boundaries of the format: the smallest subnormal, the largest
       subnormal, the smallest normal and the largest value, both signs. */
    for (int iSign = 0; iSign < 2 && pfn->cArgs == 1 && !pfn->pfnArgs; iSign++) {
        make_value(a[0], iSign, min_sub_exp(), 0);
        write_vec(pf, pfn, a);
        mpfr_set_prec(a[0], s_pFmt->prec);
        mpfr_set_uj_2exp(a[0], (1ull << (s_pFmt->prec - 1)) - 1, min_sub_exp(), MPFR_RNDN);
        if (iSign)
            mpfr_neg(a[0], a[0], MPFR_RNDN);
        write_vec(pf, pfn, a);
        make_value(a[0], iSign, min_normal_exp(), 0);
        write_vec(pf, pfn, a);
        make_value(a[0], iSign, max_exp(), ~0ull);
        write_vec(pf, pfn, a);
    }
    for (long n = 0; n < cRandom; n++) {
        if (pfn->pfnArgs)
            pfn->pfnArgs(a);
        else
            for (int i = 0; i < pfn->cArgs; i++)
                draw(a[i], pfn->aDom[i]);
        write_vec(pf, pfn, a);
    }
    fclose(pf);
    return 0;
}
