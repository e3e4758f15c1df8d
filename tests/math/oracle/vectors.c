/*
 * The reference of the accuracy tests: a host program (built for the build
 * machine, on MPFR) that writes a file of test vectors for one function in
 * one type.  The 32-bit tests include the file whole (.incbin) and compare
 * the library's results with it.
 *
 *   vectors FUNCTION TYPE OUTPUT [COUNT]      TYPE f, d or l
 *
 * Arguments are drawn deterministically (the seed is the function's name):
 * random values over each argument's domains, subnormals among them, and
 * the special points of the function's table.  Every argument is a value
 * of TYPE.  For each vector the file holds, for up to two results (sincos
 * and modf have two):
 *   ref   the exact result rounded to 64 bits (to nearest, unbounded
 *         exponent), and lo, the rest (exact - ref) as a double, so that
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

enum { D_EXP, D_LIN, D_INT, D_ALL, D_END };

typedef struct {
    int kind;
    double a, b;        /* D_EXP: exponents; D_LIN: bounds; D_INT: bounds */
    int fSigned;        /* D_EXP: random sign */
} Domain;

#define EXP(lo, hi)     {D_EXP, lo, hi, 0}
#define SEXP(lo, hi)    {D_EXP, lo, hi, 1}
#define LIN(lo, hi)     {D_LIN, lo, hi, 0}
#define INT(lo, hi)     {D_INT, lo, hi, 0}
#define ALL             {D_ALL, 0, 0, 1}
#define DEND            {D_END, 0, 0, 0}

static void draw(mpfr_t r, const Domain *pDom)
{
    int c = 0;
    while (pDom[c].kind != D_END)
        c++;
    const Domain *d = &pDom[rnd64() % (uint64_t)c];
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
    default: {
        long e = min_sub_exp() + (long)(rnd64() % (uint64_t)(max_exp() - min_sub_exp() + 1));
        random_with_exp(r, rnd64() & 1, e);
        break;
    }
    }
}

/* ---- The functions -------------------------------------------------------- */

typedef mpfr_t Args[3];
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
    Domain aDom[3][6];          /* per argument */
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

#define ONE_ARG(...)    {{__VA_ARGS__, DEND}, {DEND}, {DEND}}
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
    unsigned char x[3][12];
    unsigned char ref[2][12];
    double lo[2];
    unsigned char rnd[2][4][12];
    int32_t aux;
    int32_t fFlags;             /* 1: the exact result of 0 is finite and exact in 64 bits */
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
    for (int i = 0; i < 3; i++)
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
