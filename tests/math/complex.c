/*
 * The complex functions in the three precisions: special values (the bits
 * of each part, the sign of zero counts; the exception flags; errno
 * untouched; the control word, MXCSR and the register stack kept in four
 * rounding modes at 64- and 53-bit precision), the calling convention of
 * each result class, and sweeps against MPC, each part of the result held
 * to its bound in ulps of its own type.
 */
#include "mathtest.h"
#include <complex.h>

#define INF     __builtin_infl()
#define QNAN    __builtin_nanl("")
#define NNAN    (-__builtin_nanl(""))
#define NV      FE_INVALID
#define ZD      FE_DIVBYZERO
#define OV      FE_OVERFLOW
#define UN      FE_UNDERFLOW
#define EX      I_CHECK                 /* exact: not even inexact */
#define W_NEAR  0x800                   /* a finite part within 2 ulps of the expected value */
#define PI_L    0xc.90fdaa22168c235p-2L
#define PI2_L   0xc.90fdaa22168c235p-3L
#define PI4_L   0xc.90fdaa22168c235p-4L
#define PI34_L  0x9.6cbe3f9990e91a8p-2L
#define LOG10E  0xd.e5bd8a937287195p-5L

/* The classes of function: complex to complex (C), complex to real (R),
   two complex arguments (P). */
typedef enum { K_C, K_R, K_P } CKind;

typedef struct {
    const char *pszName;
    char chType;                /* f, d, l */
    CKind kind;
    void *pfn;
    long double x, y, x2, y2;   /* z (and c of cpow) */
    long double re, im;         /* the expected result (re only for K_R) */
    unsigned fFlags;            /* FE_*, I_CHECK, W_NANSIGN, W_NEAR */
    unsigned fModes;            /* M_*; 0 for to nearest only */
    int iErrno;                 /* 0: errno untouched */
} CRow;

/* Calls the row's function on its arguments; *pIm receives the imaginary
   part (0 for a real result). */
static long double crow_call(const CRow *r, long double *pIm)
{
    *pIm = 0;
    if (r->chType == 'f') {
        float _Complex z = CMPLXF(r->x, r->y), c = CMPLXF(r->x2, r->y2), w;
        if (r->kind == K_R) {
            volatile float v = ((float (*)(float _Complex))r->pfn)(z);
            return v;
        }
        w = r->kind == K_P ? ((float _Complex (*)(float _Complex, float _Complex))r->pfn)(z, c)
                           : ((float _Complex (*)(float _Complex))r->pfn)(z);
        *pIm = cimagf(w);
        return crealf(w);
    }
    if (r->chType == 'd') {
        double _Complex z = CMPLX(r->x, r->y), c = CMPLX(r->x2, r->y2), w;
        if (r->kind == K_R) {
            volatile double v = ((double (*)(double _Complex))r->pfn)(z);
            return v;
        }
        w = r->kind == K_P ? ((double _Complex (*)(double _Complex, double _Complex))r->pfn)(z, c)
                           : ((double _Complex (*)(double _Complex))r->pfn)(z);
        *pIm = cimag(w);
        return creal(w);
    }
    long double _Complex z = CMPLXL(r->x, r->y), c = CMPLXL(r->x2, r->y2), w;
    if (r->kind == K_R)
        return ((long double (*)(long double _Complex))r->pfn)(z);
    w = r->kind == K_P ? ((long double _Complex (*)(long double _Complex, long double _Complex))r->pfn)(z, c)
                       : ((long double _Complex (*)(long double _Complex))r->pfn)(z);
    *pIm = cimagl(w);
    return creall(w);
}

/* A part as expected: the same bits, or within 2 ulps of a finite value
   for a W_NEAR row. */
static int part_ok(long double got, long double want, char chType, unsigned fFlags)
{
    if ((fFlags & W_NEAR) && !is_nan_l(want) && !is_inf_l(want) && want != 0) {
        if (is_nan_l(got) || is_inf_l(got) || sign_l(got) != sign_l(want))
            return 0;
        long double ulp = pow2_l(exp_of_l(want) - type_digits(chType) + 1);
        long double d = got - want;
        return (d < 0 ? -d : d) <= 2 * ulp;
    }
    return same_value(got, want, chType, (fFlags & W_NANSIGN) != 0);
}

static void crow_fail(const CRow *r, int iMode, unsigned short usPrec, const char *pszWhat, long double re,
                      long double im)
{
    test_write("    row ");
    test_write(r->pszName);
    test_write("(");
    put_bits(r->x, r->chType);
    test_write(", ");
    put_bits(r->y, r->chType);
    test_write(") ");
    test_write(g_apszMode[iMode]);
    test_write(usPrec == PC53 ? ", 53-bit: " : ", 64-bit: ");
    test_write(pszWhat);
    test_write(": got (");
    put_bits(re, r->chType);
    test_write(", ");
    put_bits(im, r->chType);
    test_write(")\n");
}

static void crow_run(const CRow *paRows, unsigned cRows)
{
    static const unsigned short s_aPrec[2] = {PC64, PC53};
    for (unsigned i = 0; i < cRows; i++) {
        const CRow *r = &paRows[i];
        for (int p = 0; p < 2; p++)
            for (int m = 0; m < 4; m++) {
                unsigned fModes = r->fModes ? r->fModes : M_RN;
                fpu_set(g_aMode[m], s_aPrec[p]);
                unsigned short cw = fpu_cw();
                unsigned mx = fpu_mxcsr();
                errno = ERRNO_SENTINEL;
                long double im, re = crow_call(r, &im);
                unsigned fGot = fpu_flags();
                int iErrno = errno;
                int cDepth = fpu_depth();
                if (!CHECK_EQ(fpu_cw(), cw) || !CHECK_EQ(fpu_mxcsr() & ~0x3fu, mx) || !CHECK_EQ(cDepth, 0))
                    crow_fail(r, m, s_aPrec[p], "control word, MXCSR or register stack changed", re, im);
                if (!CHECK_EQ(iErrno, r->iErrno ? r->iErrno : ERRNO_SENTINEL))
                    crow_fail(r, m, s_aPrec[p], "errno", re, im);
                if (!((fModes >> m) & 1))
                    continue;
                if (!CHECK(part_ok(re, r->re, r->chType, r->fFlags)) ||
                    !CHECK(r->kind == K_R || part_ok(im, r->im, r->chType, r->fFlags)))
                    crow_fail(r, m, s_aPrec[p], "result", re, im);
                unsigned fMask = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW;
                if (r->fFlags & I_CHECK)
                    fMask |= FE_INEXACT;
                if (!CHECK_EQ(fGot & fMask, r->fFlags & fMask))
                    crow_fail(r, m, s_aPrec[p], "exception flags", re, im);
            }
    }
    fpu_set(FE_TONEAREST, PC64);
}

/* Rows of one function in one precision or in all three. */
#define ROW(fn, t, k, x, y, re, im, fl, m) {#fn, t, k, (void *)(fn), x, y, 0, 0, re, im, fl, m, 0}
#define C3(fn, x, y, re, im, fl, m) \
    ROW(fn, 'd', K_C, x, y, re, im, fl, m), ROW(fn##f, 'f', K_C, x, y, re, im, fl, m), \
    ROW(fn##l, 'l', K_C, x, y, re, im, fl, m)
#define R3(fn, x, y, re, fl, m) \
    ROW(fn, 'd', K_R, x, y, re, 0, fl, m), ROW(fn##f, 'f', K_R, x, y, re, 0, fl, m), \
    ROW(fn##l, 'l', K_R, x, y, re, 0, fl, m)
#define CD(fn, x, y, re, im, fl, m) ROW(fn, 'd', K_C, x, y, re, im, fl, m)
#define CF(fn, x, y, re, im, fl, m) ROW(fn##f, 'f', K_C, x, y, re, im, fl, m)
#define CL(fn, x, y, re, im, fl, m) ROW(fn##l, 'l', K_C, x, y, re, im, fl, m)
#define CFL(fn, x, y, re, im, fl, m) CF(fn, x, y, re, im, fl, m), CL(fn, x, y, re, im, fl, m)

static const CRow s_aParts[] = {
    /* The parts as stored; the conjugate flips the sign bit only. */
    R3(cimag, INF, 2.0, 2.0, EX, MODES_ALL),
    R3(cimag, QNAN, -0.0, -0.0, EX, MODES_ALL),
    R3(creal, 3.0, QNAN, 3.0, EX, MODES_ALL),
    R3(creal, -0.0, 1.0, -0.0, EX, 0),
    C3(conj, -0.0, -1.0, -0.0, 1.0, EX, MODES_ALL),
    C3(conj, 1.0, INF, 1.0, -INF, EX, 0),
    C3(conj, 1.0, QNAN, 1.0, NNAN, EX | W_NANSIGN, 0),
    C3(conj, NNAN, NNAN, NNAN, QNAN, EX | W_NANSIGN, 0),
    /* The absolute value is hypot (an infinite part wins over a NaN). */
    R3(cabs, 3.0, -4.0, 5.0, EX, MODES_ALL),
    R3(cabs, -0.0, -0.0, 0.0, EX, MODES_ALL),
    /* (cabsl is hypotl, which sets ERANGE for an infinite result.) */
    ROW(cabs, 'd', K_R, INF, QNAN, INF, 0, EX, 0), ROW(cabsf, 'f', K_R, QNAN, -INF, INF, 0, EX, 0),
    {"cabsl", 'l', K_R, (void *)cabsl, INF, QNAN, 0, 0, INF, 0, EX, 0, 34},
    R3(cabs, QNAN, 1.0, QNAN, 0, 0),
    /* The argument: atan2 of the imaginary and the real part. */
    R3(carg, -1.0, 0.0, PI_L, 0, 0),
    R3(carg, -1.0, -0.0, -PI_L, 0, 0),
    R3(carg, 0.0, 0.0, 0.0, EX, MODES_ALL),
    R3(carg, -0.0, 0.0, PI_L, 0, 0),
    R3(carg, 0.0, -0.0, -0.0, EX, 0),
    R3(carg, INF, INF, PI4_L, 0, 0),
    R3(carg, 0.0, -2.0, -PI2_L, 0, 0),
    /* The projection: any infinite part gives (+inf, +-0). */
    C3(cproj, 1.0, 2.0, 1.0, 2.0, EX, MODES_ALL),
    C3(cproj, QNAN, 1.0, QNAN, 1.0, EX, 0),
    C3(cproj, QNAN, -INF, INF, -0.0, EX, 0),
    C3(cproj, -INF, 5.0, INF, 0.0, EX, 0),
    C3(cproj, -INF, QNAN, INF, 0.0, EX, 0),
    C3(cproj, 0x1p100, -0x1p100, 0x1p100, -0x1p100, EX, 0),
};

static const CRow s_aExpLog[] = {
    /* The exponential: exact at 0; a NaN x quietly for double, with
       invalid for float and long double; a finite x with an infinite or
       NaN y invalid; the infinite x rows. */
    C3(cexp, 0.0, 0.0, 1.0, 0.0, EX, MODES_ALL),
    C3(cexp, -0.0, -0.0, 1.0, -0.0, EX, MODES_ALL),
    CD(cexp, QNAN, 0.0, QNAN, QNAN, 0, 0),
    CFL(cexp, QNAN, 0.0, QNAN, QNAN, NV, 0),
    C3(cexp, QNAN, QNAN, QNAN, QNAN, 0, 0),
    CD(cexp, QNAN, INF, QNAN, QNAN, 0, 0),
    CFL(cexp, QNAN, INF, QNAN, QNAN, NV, 0),
    CFL(cexp, QNAN, 2.0, QNAN, QNAN, NV, 0),
    C3(cexp, 1.0, INF, QNAN, QNAN, NV, 0),
    C3(cexp, 1.0, QNAN, QNAN, QNAN, NV, 0),
    C3(cexp, INF, 0.0, INF, 0.0, EX, 0),
    C3(cexp, INF, -0.0, INF, -0.0, EX, 0),
    C3(cexp, -INF, 0.0, 0.0, 0.0, EX, 0),
    C3(cexp, -INF, -0.0, 0.0, -0.0, EX, 0),
    C3(cexp, INF, 2.0, -INF, INF, 0, 0),          /* cos 2 < 0, sin 2 > 0 */
    C3(cexp, INF, -1.0, INF, -INF, 0, 0),
    C3(cexp, -INF, 2.0, -0.0, 0.0, 0, 0),
    C3(cexp, INF, -INF, INF, QNAN, NV, 0),
    C3(cexp, INF, QNAN, INF, QNAN, 0, 0),
    C3(cexp, -INF, -INF, 0.0, -0.0, 0, 0),
    C3(cexp, -INF, QNAN, 0.0, 0.0, 0, 0),
    /* The angle reduced from far out; parts that overflow only where
       their value does, an exact zero y kept. */
    CD(cexp, 1.0, 1e300, -0xc8332bc144f7f7e3p-63L, -0x8e497553e9b5deaep-62L, W_NEAR, 0),
    C3(cexp, 12000.0, 0.0, INF, 0.0, OV, 0),
    C3(cexp, 12000.0, -0.0, INF, -0.0, OV, 0),
    C3(cexp, -12000.0, 0.0, 0.0, 0.0, UN, 0),
    CF(cexp, 100.0, 0.0, INF, 0.0, OV, 0),
    CF(cexp, 100.0, 0x1.4484cp-100, INF, 0xc396156dc95ceb4ep-19L, OV | W_NEAR, 0),
    CF(cexp, 100.0, 0.5, INF, INF, OV, 0),
    CD(cexp, 800.0, 0.5, INF, INF, OV, 0),
    CD(cexp, 1000.0, 1e-300, INF, 0x8ac69c3c517c1ddep+383L, OV | W_NEAR, 0),
    CD(cexp, 800.0, 0.0, INF, 0.0, OV, 0),

    /* The logarithm: the pole at zero, the NaN rows, the infinities, and
       |z| = 1 exactly. */
    C3(clog, -0.0, 0.0, -INF, PI_L, ZD, 0),
    C3(clog, 0.0, -0.0, -INF, -0.0, ZD | EX, MODES_ALL),
    C3(clog, -0.0, -0.0, -INF, -PI_L, ZD, 0),
    C3(clog, INF, QNAN, INF, QNAN, 0, 0),
    C3(clog, QNAN, -INF, INF, QNAN, 0, 0),
    C3(clog, QNAN, 1.0, QNAN, QNAN, 0, 0),
    C3(clog, 1.0, QNAN, QNAN, QNAN, 0, 0),
    C3(clog, -INF, 1.0, INF, PI_L, 0, 0),
    C3(clog, INF, -1.0, INF, -0.0, 0, 0),
    C3(clog, INF, INF, INF, PI4_L, 0, 0),
    C3(clog, -INF, -INF, INF, -PI34_L, 0, 0),
    C3(clog, 1.0, 0.0, 0.0, 0.0, EX, MODES_ALL),
    C3(clog, -1.0, -0.0, 0.0, -PI_L, 0, 0),
    C3(clog, 0.0, 1.0, 0.0, PI2_L, 0, 0),
    /* Beyond the largest value, and near the unit circle. */
    CD(clog, 1e308, 1e308, 0xb162bcf1b04d28fbp-54L, PI4_L, W_NEAR, 0),
    CL(clog, 0x1p16383L, 0x1p16383L, 0xb170b513a1dfd60dp-50L, PI4_L, W_NEAR, 0),
    CD(clog, 0.6, 0.8, 0xccccccccccccceb8p-119L, 0xed63382b0dda7e79p-64L, W_NEAR, 0),
    C3(clog10, -0.0, -0.0, -INF, -PI_L * LOG10E, ZD | W_NEAR, 0),
    C3(clog10, 0.0, 0.0, -INF, 0.0, ZD, 0),
    C3(clog10, QNAN, INF, INF, QNAN, 0, 0),
    C3(clog10, 100.0, 0.0, 2.0, 0.0, W_NEAR, 0),

    /* The square root: the right half-plane, the sign of y kept. */
    C3(csqrt, -4.0, 0.0, 0.0, 2.0, EX, MODES_ALL),
    C3(csqrt, -4.0, -0.0, 0.0, -2.0, EX, MODES_ALL),
    C3(csqrt, 0.0, -2.0, 1.0, -1.0, EX, MODES_ALL),
    C3(csqrt, 3.0, 4.0, 2.0, 1.0, EX, MODES_ALL),
    C3(csqrt, -3.0, -4.0, 1.0, -2.0, EX, MODES_ALL),
    C3(csqrt, 0.0, 0.0, 0.0, 0.0, EX, MODES_ALL),
    C3(csqrt, -0.0, -0.0, 0.0, -0.0, EX, MODES_ALL),
    C3(csqrt, 4.0, -0.0, 2.0, -0.0, EX, 0),
    C3(csqrt, -INF, QNAN, QNAN, INF, 0, 0),
    C3(csqrt, -INF, NNAN, QNAN, -INF, W_NANSIGN, 0),
    C3(csqrt, QNAN, 1.0, QNAN, QNAN, 0, 0),
    C3(csqrt, 1.0, INF, INF, INF, 0, 0),
    C3(csqrt, QNAN, -INF, INF, -INF, 0, 0),
    C3(csqrt, INF, QNAN, INF, QNAN, 0, 0),
    C3(csqrt, INF, -1.0, INF, -0.0, 0, 0),
    C3(csqrt, -INF, 1.0, 0.0, INF, 0, 0),
    /* Parts near the ends of the range. */
    CL(csqrt, 0x1p16383L, 0.0, 0x1p8191L * 0xb504f333f9de6484p-63L, 0.0, W_NEAR, 0),
    CL(csqrt, -0x1p16383L, 0x1p16383L, 0xa4c297cc1f7eeabep-63L * 0x1p8190L, 0xc6e210c9eae015f9p-64L * 0x1p8192L,
       W_NEAR, 0),
    CD(csqrt, 0x1p-1074, 0.0, 0x1p-537, 0.0, EX, 0),
    CL(csqrt, 0x1p-16445L, 0x1p-16445L, 0xc6e210c9eae015f9p-63L * 0x1p-8223L, 0xa4c297cc1f7eeabep-62L * 0x1p-8225L,
       W_NEAR, 0),
};

#define SIN1_L  0xd76aa47848677021p-64L
#define COSH1_L 0xc583aa8ecfaa8261p-63L

static const CRow s_aTrig[] = {
    /* The sine: signs of zero, the infinite and NaN rows (sin 1 and cos 1
       are positive). */
    C3(csin, -0.0, 0.0, -0.0, 0.0, EX, MODES_ALL),
    C3(csin, -1.0, 0.0, -SIN1_L, 0.0, W_NEAR, 0),
    C3(csin, 1.0, INF, INF, INF, 0, 0),
    C3(csin, -1.0, -INF, -INF, -INF, 0, 0),
    C3(csin, INF, 0.0, QNAN, 0.0, NV, 0),
    C3(csin, QNAN, 0.0, QNAN, 0.0, 0, 0),
    C3(csin, INF, 1.0, QNAN, QNAN, NV, 0),
    C3(csin, -0.0, INF, -0.0, INF, 0, 0),
    C3(csin, INF, INF, QNAN, INF, NV, 0),
    C3(csin, -0.0, QNAN, -0.0, QNAN, 0, 0),
    C3(csin, 1.0, QNAN, QNAN, QNAN, 0, 0),
    /* The hyperbolic sine and cosine. */
    C3(csinh, -INF, 0.0, -INF, 0.0, 0, 0),
    C3(csinh, 0.0, INF, 0.0, QNAN, NV, 0),
    C3(csinh, -0.0, QNAN, -0.0, QNAN, 0, 0),
    C3(csinh, QNAN, -0.0, QNAN, -0.0, 0, 0),
    C3(csinh, 1.0, INF, QNAN, QNAN, NV, 0),
    C3(csinh, -INF, 2.0, INF, INF, 0, 0),         /* cos 2 < 0, sin 2 > 0 */
    C3(csinh, INF, QNAN, INF, QNAN, 0, 0),
    C3(csinh, INF, INF, INF, QNAN, NV, 0),
    C3(csinh, QNAN, 1.0, QNAN, QNAN, 0, 0),
    C3(ccosh, -INF, 0.0, INF, -0.0, 0, 0),
    C3(ccosh, 0.0, QNAN, QNAN, 0.0, 0, 0),
    C3(ccosh, INF, 2.0, -INF, INF, 0, 0),
    C3(ccosh, -INF, 2.0, -INF, -INF, 0, 0),
    C3(ccosh, 1.0, INF, QNAN, QNAN, NV, 0),
    C3(ccosh, 0.0, INF, QNAN, 0.0, NV, 0),
    C3(ccosh, INF, INF, INF, QNAN, NV, 0),
    C3(ccosh, QNAN, 0.0, QNAN, 0.0, 0, 0),
    C3(ccosh, QNAN, 1.0, QNAN, QNAN, 0, 0),
    C3(ccosh, 0.0, 0.0, 1.0, 0.0, EX, MODES_ALL),
    C3(ccosh, -0.0, 0.0, 1.0, -0.0, EX, 0),
    /* The cosine is ccosh(-y + ix). */
    C3(ccos, 0.0, 1.0, COSH1_L, -0.0, W_NEAR, 0),
    C3(ccos, INF, 0.0, QNAN, 0.0, NV, 0),
    C3(ccos, QNAN, 0.0, QNAN, 0.0, 0, 0),
    C3(ccos, 1.0, INF, INF, -INF, 0, 0),
    C3(ccos, 1.0, QNAN, QNAN, QNAN, 0, 0),
    C3(ccos, INF, INF, INF, QNAN, NV, 0),
    C3(ccos, INF, 1.0, QNAN, QNAN, NV, 0),
    C3(ccos, QNAN, QNAN, QNAN, QNAN, 0, 0),
    /* Parts that overflow where their value does, a zero factor giving a
       zero part, not infinity times zero. */
    CD(csinh, 800.0, 0.0, INF, 0.0, OV, 0),
    CD(csinh, -800.0, -0.0, -INF, -0.0, OV, 0),
    CD(ccosh, 800.0, 0.0, INF, 0.0, OV, 0),
    CD(csinh, 800.0, 1e-300, INF, 0xbf05f213be6d2d1dp+93L, OV | W_NEAR, 0),
    C3(csinh, 12000.0, 0.0, INF, 0.0, OV, 0),
    CD(csin, 0.0, 800.0, 0.0, INF, OV, 0),
    CD(ccos, 0.0, 800.0, INF, -0.0, OV, 0),
    CF(ccos, 0.0, 100.0, INF, -0.0, OV, 0),
    CL(ccos, 0.0, 800.0, 0x8e9eb9b1ff732921p+1090L, -0.0, W_NEAR, 0),

    /* The tangents. */
    C3(ctan, 0.0, QNAN, 0.0, QNAN, 0, 0),
    C3(ctan, QNAN, INF, 0.0, 1.0, 0, 0),
    C3(ctan, -1.0, -INF, -0.0, -1.0, 0, 0),
    C3(ctan, INF, 1.0, QNAN, QNAN, NV, 0),
    C3(ctan, QNAN, 1.0, QNAN, QNAN, 0, 0),
    C3(ctan, 0.0, 0.0, 0.0, 0.0, EX, MODES_ALL),
    C3(ctan, -0.0, -0.0, -0.0, -0.0, EX, MODES_ALL),
    C3(ctanh, INF, 5.0, 1.0, 0.0, 0, 0),
    C3(ctanh, -INF, -5.0, -1.0, -0.0, 0, 0),
    C3(ctanh, INF, QNAN, 1.0, 0.0, 0, 0),
    C3(ctanh, QNAN, 0.0, QNAN, 0.0, 0, 0),
    C3(ctanh, 1.0, INF, QNAN, QNAN, NV, 0),
    C3(ctanh, QNAN, 1.0, QNAN, QNAN, 0, 0),
    C3(ctanh, 0.0, -0.0, 0.0, -0.0, EX, MODES_ALL),
    C3(ctanh, 1.0, 0.0, 0xc2f7d5a8a79ca2acp-64L, 0.0, W_NEAR, 0),
    C3(ctan, 0.0, 1.0, 0.0, 0xc2f7d5a8a79ca2acp-64L, W_NEAR, 0),
    /* Far from the axis: +-1 and a part that underflows gracefully. */
    C3(ctanh, 400.0, 0.0, 1.0, 0.0, 0, 0),
    C3(ctan, 0.0, 400.0, 0.0, 1.0, 0, 0),
    CD(ctan, 1.0, -400.0, 0.0, -1.0, UN, 0),
    CF(ctan, 1.0, -400.0, 0.0, -1.0, UN, 0),
    CL(ctanh, 5000.0, 1.0, 1.0, 0xf0ebbb185e5685c0p-14490L, W_NEAR, 0),
    CD(ctanh, -1e300, 1.0, -1.0, 0.0, UN, 0),
    /* Near the poles of tan: no cancellation in the denominator. */
    CD(ctan, 0x1.921fb54442d18p+0, 0.0, 0xe814b3e18e6da706p-10L, 0.0, W_NEAR, 0),
};

#define ACOSH2_L 0xa892138cc021a4dfp-63L
#define ASINH1E10_L 0xbdc08214d3e152eap-59L

static const CRow s_aInverse[] = {
    /* Annex G's special values, and those documented for this library. */
    C3(casinh, 0.0, 0.0, 0.0, 0.0, EX, MODES_ALL),
    C3(casinh, -0.0, -0.0, -0.0, -0.0, EX, MODES_ALL),
    C3(casinh, 1.0, INF, INF, PI2_L, 0, 0),
    C3(casinh, -INF, INF, -INF, PI4_L, 0, 0),
    C3(casinh, INF, -1.0, INF, -0.0, 0, 0),
    C3(casinh, QNAN, 0.0, QNAN, 0.0, 0, 0),
    C3(casinh, QNAN, INF, INF, QNAN, 0, 0),
    C3(casinh, 1.0, QNAN, QNAN, QNAN, 0, 0),
    C3(cacosh, 0.0, -0.0, 0.0, -PI2_L, 0, 0),
    C3(cacosh, -INF, 1.0, INF, PI_L, 0, 0),
    C3(cacosh, -INF, INF, INF, PI34_L, 0, 0),
    C3(cacosh, INF, -INF, INF, -PI4_L, 0, 0),
    C3(cacosh, 1.0, INF, INF, PI2_L, 0, 0),
    C3(cacosh, QNAN, INF, INF, QNAN, 0, 0),
    C3(cacosh, INF, QNAN, INF, QNAN, 0, 0),
    C3(cacosh, 1.0, QNAN, QNAN, QNAN, 0, 0),
    C3(cacosh, 1.0, 0.0, 0.0, 0.0, EX, MODES_ALL),
    C3(cacosh, -2.0, 0.0, ACOSH2_L, PI_L, W_NEAR, 0),
    C3(cacosh, -2.0, -0.0, ACOSH2_L, -PI_L, W_NEAR, 0),
    C3(catanh, 1.0, 0.0, INF, 0.0, ZD, 0),
    C3(catanh, -1.0, -0.0, -INF, -0.0, ZD, 0),
    C3(catanh, INF, 2.0, 0.0, PI2_L, 0, 0),
    C3(catanh, -0.0, -INF, -0.0, -PI2_L, 0, 0),
    C3(catanh, 0.0, QNAN, 0.0, QNAN, 0, 0),
    C3(catanh, QNAN, 1.0, QNAN, QNAN, 0, 0),
    C3(catanh, -0.0, 0.0, -0.0, 0.0, EX, MODES_ALL),
    C3(catan, INF, QNAN, PI2_L, 0.0, 0, 0),
    C3(catan, QNAN, 0.0, QNAN, 0.0, 0, 0),
    C3(catan, QNAN, -INF, QNAN, -0.0, 0, 0),
    C3(catan, 0.0, 1.0, 0.0, INF, ZD, 0),
    C3(catan, 0.0, 0.0, 0.0, 0.0, EX, MODES_ALL),
    C3(casin, 0.0, QNAN, 0.0, QNAN, 0, 0),
    C3(casin, QNAN, INF, QNAN, INF, 0, 0),
    C3(casin, 2.0, 0.0, PI2_L, ACOSH2_L, W_NEAR, 0),
    C3(casin, -0.0, -0.0, -0.0, -0.0, EX, MODES_ALL),
    C3(cacos, 0.0, 0.0, PI2_L, -0.0, 0, 0),
    C3(cacos, -INF, 1.0, PI_L, -INF, 0, 0),
    C3(cacos, 1.0, 0.0, 0.0, -0.0, EX, MODES_ALL),
    C3(cacos, INF, QNAN, QNAN, -INF, 0, 0),
    /* No cancellation for negative x, no overflow of the squares, small
       parts kept. */
    C3(casinh, -1e10, 0.0, -ASINH1E10_L, 0.0, W_NEAR, 0),
    CD(casinh, 1e200, 0.0, 0xe69ae6b6569074a0p-55L, 0.0, W_NEAR, 0),
    C3(casin, 0.0, 1e10, 0.0, ASINH1E10_L, W_NEAR, 0),
    C3(cacos, 0.0, -1e10, PI2_L, ASINH1E10_L, W_NEAR, 0),
    C3(catanh, 0x1p-70, 0.0, 0x1p-70, 0.0, 0, 0),
    C3(catan, 0.0, 0x1p-70, 0.0, 0x1p-70, 0, 0),
    CD(catanh, 0x1p1000, 0.0, 0x1p-1000, PI2_L, W_NEAR, 0),
    CL(catanh, 0x1p16000L, -0.0, 0x1p-16000L, -PI2_L, W_NEAR, 0),
    CD(cacosh, 1e300, 1e300, 0xacf42d08c0ec5779p-54L, PI4_L, W_NEAR, 0),
    CL(casinh, 0x1p9000L, 1.0, 0xc2f82465c2ffbee8p-51L, 0x1p-9000L, W_NEAR, 0),
    CL(cacos, -0x1p9000L, 0x1p9000L, PI34_L, -0xc2faea2e22df0626p-51L, W_NEAR, 0),
};

MATH_VECTORS(v_cabs_f, "cabs_f.bin");
MATH_VECTORS(v_cabs_d, "cabs_d.bin");
MATH_VECTORS(v_cabs_l, "cabs_l.bin");
MATH_VECTORS(v_carg_f, "carg_f.bin");
MATH_VECTORS(v_carg_d, "carg_d.bin");
MATH_VECTORS(v_carg_l, "carg_l.bin");
MATH_VECTORS(v_cexp_f, "cexp_f.bin");
MATH_VECTORS(v_cexp_d, "cexp_d.bin");
MATH_VECTORS(v_cexp_l, "cexp_l.bin");
MATH_VECTORS(v_clog_f, "clog_f.bin");
MATH_VECTORS(v_clog_d, "clog_d.bin");
MATH_VECTORS(v_clog_l, "clog_l.bin");
MATH_VECTORS(v_clog10_f, "clog10_f.bin");
MATH_VECTORS(v_clog10_d, "clog10_d.bin");
MATH_VECTORS(v_clog10_l, "clog10_l.bin");
MATH_VECTORS(v_csqrt_f, "csqrt_f.bin");
MATH_VECTORS(v_csqrt_d, "csqrt_d.bin");
MATH_VECTORS(v_csqrt_l, "csqrt_l.bin");
MATH_VECTORS(v_csin_f, "csin_f.bin");
MATH_VECTORS(v_csin_d, "csin_d.bin");
MATH_VECTORS(v_csin_l, "csin_l.bin");
MATH_VECTORS(v_ccos_f, "ccos_f.bin");
MATH_VECTORS(v_ccos_d, "ccos_d.bin");
MATH_VECTORS(v_ccos_l, "ccos_l.bin");
MATH_VECTORS(v_ctan_f, "ctan_f.bin");
MATH_VECTORS(v_ctan_d, "ctan_d.bin");
MATH_VECTORS(v_ctan_l, "ctan_l.bin");
MATH_VECTORS(v_csinh_f, "csinh_f.bin");
MATH_VECTORS(v_csinh_d, "csinh_d.bin");
MATH_VECTORS(v_csinh_l, "csinh_l.bin");
MATH_VECTORS(v_ccosh_f, "ccosh_f.bin");
MATH_VECTORS(v_ccosh_d, "ccosh_d.bin");
MATH_VECTORS(v_ccosh_l, "ccosh_l.bin");
MATH_VECTORS(v_ctanh_f, "ctanh_f.bin");
MATH_VECTORS(v_ctanh_d, "ctanh_d.bin");
MATH_VECTORS(v_ctanh_l, "ctanh_l.bin");
MATH_VECTORS(v_casin_f, "casin_f.bin");
MATH_VECTORS(v_casin_d, "casin_d.bin");
MATH_VECTORS(v_casin_l, "casin_l.bin");
MATH_VECTORS(v_cacos_f, "cacos_f.bin");
MATH_VECTORS(v_cacos_d, "cacos_d.bin");
MATH_VECTORS(v_cacos_l, "cacos_l.bin");
MATH_VECTORS(v_catan_f, "catan_f.bin");
MATH_VECTORS(v_catan_d, "catan_d.bin");
MATH_VECTORS(v_catan_l, "catan_l.bin");
MATH_VECTORS(v_casinh_f, "casinh_f.bin");
MATH_VECTORS(v_casinh_d, "casinh_d.bin");
MATH_VECTORS(v_casinh_l, "casinh_l.bin");
MATH_VECTORS(v_cacosh_f, "cacosh_f.bin");
MATH_VECTORS(v_cacosh_d, "cacosh_d.bin");
MATH_VECTORS(v_cacosh_l, "cacosh_l.bin");
MATH_VECTORS(v_catanh_f, "catanh_f.bin");
MATH_VECTORS(v_catanh_d, "catanh_d.bin");
MATH_VECTORS(v_catanh_l, "catanh_l.bin");
MATH_VECTORS(v_cpow_f, "cpow_f.bin");
MATH_VECTORS(v_cpow_d, "cpow_d.bin");
MATH_VECTORS(v_cpow_l, "cpow_l.bin");

/* Calls a complex function of a vector's argument (cArgs 2: z; 4: z and
   c), the parts stored in the type. */
static void cvec_call(void *pfn, char chType, int cArgs, const long double *x, long double *pRe, long double *pIm)
{
    if (chType == 'f') {
        float _Complex z = CMPLXF(x[0], x[1]), c = CMPLXF(x[2], x[3]);
        float _Complex w = cArgs == 4 ? ((float _Complex (*)(float _Complex, float _Complex))pfn)(z, c)
                                      : ((float _Complex (*)(float _Complex))pfn)(z);
        *pRe = crealf(w);
        *pIm = cimagf(w);
    } else if (chType == 'd') {
        double _Complex z = CMPLX(x[0], x[1]), c = CMPLX(x[2], x[3]);
        double _Complex w = cArgs == 4 ? ((double _Complex (*)(double _Complex, double _Complex))pfn)(z, c)
                                       : ((double _Complex (*)(double _Complex))pfn)(z);
        *pRe = creal(w);
        *pIm = cimag(w);
    } else {
        long double _Complex z = CMPLXL(x[0], x[1]), c = CMPLXL(x[2], x[3]);
        long double _Complex w =
            cArgs == 4 ? ((long double _Complex (*)(long double _Complex, long double _Complex))pfn)(z, c)
                       : ((long double _Complex (*)(long double _Complex))pfn)(z);
        *pRe = creall(w);
        *pIm = cimagl(w);
    }
}

/* One complex sweep: each part's largest error in ulps of its type,
   reported and checked against the bound of its precision (below 0:
   measured only). */
typedef struct {
    const char *pszName;
    void *pfn;
    char chType;
    int cArgs;
    const MathVec *pBegin, *pEnd;
    double dBound64, dBound53;
} CSweep;

static void csweep(const CSweep *ps)
{
    static const char *const s_apszPart[2] = {" re", " im"};
    for (int p = 0; p < 2; p++) {
        unsigned short usPrec = p ? PC53 : PC64;
        AccStat st[2] = {{0, {0, 0, 0, 0}, 0}, {0, {0, 0, 0, 0}, 0}};
        fpu_set(FE_TONEAREST, usPrec);
        for (const MathVec *v = ps->pBegin; v < ps->pEnd; v++) {
            long double w[2];
            cvec_call(ps->pfn, ps->chType, ps->cArgs, v->x, &w[0], &w[1]);
            for (int k = 0; k < 2; k++)
                acc_note(&st[k], acc_ulps(w[k], v, k, ps->chType), v);
        }
        fpu_set(FE_TONEAREST, PC64);
        for (int k = 0; k < 2; k++) {
            char szName[32];
            unsigned n = 0;
            for (const char *s = ps->pszName; *s && n < 24; s++)
                szName[n++] = *s;
            for (const char *s = s_apszPart[k]; *s; s++)
                szName[n++] = *s;
            szName[n] = 0;
            acc_report(szName, ps->chType, usPrec, &st[k], p ? ps->dBound53 : ps->dBound64);
            test_write("    (imaginary part of the worst argument ");
            put_bits(st[k].xWorst[1], ps->chType);
            test_write(")\n");
        }
    }
}

/* The bounds: float and double parts within 1 ulp (computed in long
   double and rounded once); long double 3 at 64-bit precision (the
   tangents and the inverse functions 4), measured at 53.  cpow rounds
   c log z in long double, which a part near a zero of its cosine or sine
   magnifies: double 8, long double measured only. */
static const CSweep s_aSweeps[] = {
    {"cexp", (void *)cexp, 'd', 2, v_cexp_d, v_cexp_d_end, 1.0, 1.0},
    {"cexpf", (void *)cexpf, 'f', 2, v_cexp_f, v_cexp_f_end, 1.0, 1.0},
    {"cexpl", (void *)cexpl, 'l', 2, v_cexp_l, v_cexp_l_end, 3.0, -1},
    {"clog", (void *)clog, 'd', 2, v_clog_d, v_clog_d_end, 1.0, 1.0},
    {"clogf", (void *)clogf, 'f', 2, v_clog_f, v_clog_f_end, 1.0, 1.0},
    {"clogl", (void *)clogl, 'l', 2, v_clog_l, v_clog_l_end, 3.0, -1},
    {"clog10", (void *)clog10, 'd', 2, v_clog10_d, v_clog10_d_end, 1.0, 1.0},
    {"clog10f", (void *)clog10f, 'f', 2, v_clog10_f, v_clog10_f_end, 1.0, 1.0},
    {"clog10l", (void *)clog10l, 'l', 2, v_clog10_l, v_clog10_l_end, 3.0, -1},
    {"csqrt", (void *)csqrt, 'd', 2, v_csqrt_d, v_csqrt_d_end, 1.0, 1.0},
    {"csqrtf", (void *)csqrtf, 'f', 2, v_csqrt_f, v_csqrt_f_end, 1.0, 1.0},
    {"csqrtl", (void *)csqrtl, 'l', 2, v_csqrt_l, v_csqrt_l_end, 3.0, -1},
    {"csin", (void *)csin, 'd', 2, v_csin_d, v_csin_d_end, 1.0, 1.0},
    {"csinf", (void *)csinf, 'f', 2, v_csin_f, v_csin_f_end, 1.0, 1.0},
    {"csinl", (void *)csinl, 'l', 2, v_csin_l, v_csin_l_end, 3.0, -1},
    {"ccos", (void *)ccos, 'd', 2, v_ccos_d, v_ccos_d_end, 1.0, 1.0},
    {"ccosf", (void *)ccosf, 'f', 2, v_ccos_f, v_ccos_f_end, 1.0, 1.0},
    {"ccosl", (void *)ccosl, 'l', 2, v_ccos_l, v_ccos_l_end, 3.0, -1},
    {"ctan", (void *)ctan, 'd', 2, v_ctan_d, v_ctan_d_end, 1.0, 1.0},
    {"ctanf", (void *)ctanf, 'f', 2, v_ctan_f, v_ctan_f_end, 1.0, 1.0},
    {"ctanl", (void *)ctanl, 'l', 2, v_ctan_l, v_ctan_l_end, 4.0, -1},
    {"csinh", (void *)csinh, 'd', 2, v_csinh_d, v_csinh_d_end, 1.0, 1.0},
    {"csinhf", (void *)csinhf, 'f', 2, v_csinh_f, v_csinh_f_end, 1.0, 1.0},
    {"csinhl", (void *)csinhl, 'l', 2, v_csinh_l, v_csinh_l_end, 3.0, -1},
    {"ccosh", (void *)ccosh, 'd', 2, v_ccosh_d, v_ccosh_d_end, 1.0, 1.0},
    {"ccoshf", (void *)ccoshf, 'f', 2, v_ccosh_f, v_ccosh_f_end, 1.0, 1.0},
    {"ccoshl", (void *)ccoshl, 'l', 2, v_ccosh_l, v_ccosh_l_end, 3.0, -1},
    {"ctanh", (void *)ctanh, 'd', 2, v_ctanh_d, v_ctanh_d_end, 1.0, 1.0},
    {"ctanhf", (void *)ctanhf, 'f', 2, v_ctanh_f, v_ctanh_f_end, 1.0, 1.0},
    {"ctanhl", (void *)ctanhl, 'l', 2, v_ctanh_l, v_ctanh_l_end, 4.0, -1},
    {"casin", (void *)casin, 'd', 2, v_casin_d, v_casin_d_end, 1.0, 1.0},
    {"casinf", (void *)casinf, 'f', 2, v_casin_f, v_casin_f_end, 1.0, 1.0},
    {"casinl", (void *)casinl, 'l', 2, v_casin_l, v_casin_l_end, 4.0, -1},
    {"cacos", (void *)cacos, 'd', 2, v_cacos_d, v_cacos_d_end, 1.0, 1.0},
    {"cacosf", (void *)cacosf, 'f', 2, v_cacos_f, v_cacos_f_end, 1.0, 1.0},
    {"cacosl", (void *)cacosl, 'l', 2, v_cacos_l, v_cacos_l_end, 4.0, -1},
    {"catan", (void *)catan, 'd', 2, v_catan_d, v_catan_d_end, 1.0, 1.0},
    {"catanf", (void *)catanf, 'f', 2, v_catan_f, v_catan_f_end, 1.0, 1.0},
    {"catanl", (void *)catanl, 'l', 2, v_catan_l, v_catan_l_end, 4.0, -1},
    {"casinh", (void *)casinh, 'd', 2, v_casinh_d, v_casinh_d_end, 1.0, 1.0},
    {"casinhf", (void *)casinhf, 'f', 2, v_casinh_f, v_casinh_f_end, 1.0, 1.0},
    {"casinhl", (void *)casinhl, 'l', 2, v_casinh_l, v_casinh_l_end, 4.0, -1},
    {"cacosh", (void *)cacosh, 'd', 2, v_cacosh_d, v_cacosh_d_end, 1.0, 1.0},
    {"cacoshf", (void *)cacoshf, 'f', 2, v_cacosh_f, v_cacosh_f_end, 1.0, 1.0},
    {"cacoshl", (void *)cacoshl, 'l', 2, v_cacosh_l, v_cacosh_l_end, 4.0, -1},
    {"catanh", (void *)catanh, 'd', 2, v_catanh_d, v_catanh_d_end, 1.0, 1.0},
    {"catanhf", (void *)catanhf, 'f', 2, v_catanh_f, v_catanh_f_end, 1.0, 1.0},
    {"catanhl", (void *)catanhl, 'l', 2, v_catanh_l, v_catanh_l_end, 4.0, -1},
    {"cpow", (void *)cpow, 'd', 4, v_cpow_d, v_cpow_d_end, 8.0, 8.0},
    {"cpowf", (void *)cpowf, 'f', 4, v_cpow_f, v_cpow_f_end, 1.0, 1.0},
    {"cpowl", (void *)cpowl, 'l', 4, v_cpow_l, v_cpow_l_end, -1, -1},
};

/* cabs and carg are hypot and atan2 (cargf within atan2f's 1.2 ulp);
   they take their argument as two parts on the stack, as a
   function of two reals would. */
static const AccSweep s_aRealSweeps[] = {
    {"cabs", (void *)cabs, 'd', 2, v_cabs_d, v_cabs_d_end, 1.0, 1.0},
    {"cabsf", (void *)cabsf, 'f', 2, v_cabs_f, v_cabs_f_end, 1.0, 1.0},
    {"cabsl", (void *)cabsl, 'l', 2, v_cabs_l, v_cabs_l_end, 2.0, -1},
    {"carg", (void *)carg, 'd', 2, v_carg_d, v_carg_d_end, 1.0, 1.0},
    {"cargf", (void *)cargf, 'f', 2, v_carg_f, v_carg_f_end, 1.5, 1.5},
    {"cargl", (void *)cargl, 'l', 2, v_carg_l, v_carg_l_end, 2.0, -1},
};

/* The calling convention of each result class: a float complex in
   EAX:EDX with nothing popped; a double and long double complex stored
   at the hidden first argument, whose address comes back in EAX, with
   that one argument popped; a real result in st(0); nothing else left on
   the register stack. */
static void test_abi(void)
{
    static const struct {
        float re, im;
    } s_fArgs = {-0.0f, 2.5f};
    AbiResult r;
    abi_call((void *)conjf, &s_fArgs, sizeof(s_fArgs), &r);
    CHECK_EQ(r.uEax, 0x80000000u);
    CHECK_EQ(r.uEdx, 0xc0200000u);
    CHECK_EQ(r.iEspDelta, 0);
    CHECK_EQ(r.cDepth, 0);

    double adOut[2] = {7, 7};
    struct {
        double *p;
        double re, im;
    } dArgs = {adOut, 3.0, -4.0};
    abi_call((void *)conj, &dArgs, sizeof(dArgs), &r);
    CHECK_EQ(r.uEax, (unsigned)(unsigned long)adOut);
    CHECK_EQ(r.iEspDelta, 4);
    CHECK_EQ(r.cDepth, 0);
    CHECK(adOut[0] == 3.0 && adOut[1] == 4.0);

    long double alOut[2] = {7, 7};
    struct {
        long double *p;
        long double re, im;
    } __attribute__((packed)) lArgs = {alOut, 3.0L, -4.0L};
    abi_call((void *)cexpl, &lArgs, sizeof(lArgs), &r);
    CHECK_EQ(r.uEax, (unsigned)(unsigned long)alOut);
    CHECK_EQ(r.iEspDelta, 4);
    CHECK_EQ(r.cDepth, 0);
    CHECK(alOut[0] != 7 && alOut[1] != 7);

    struct {
        double *p;
        double re, im, re2, im2;
    } pArgs = {adOut, 2.0, 0.0, 2.0, 0.0};
    abi_call((void *)cpow, &pArgs, sizeof(pArgs), &r);
    CHECK_EQ(r.uEax, (unsigned)(unsigned long)adOut);
    CHECK_EQ(r.iEspDelta, 4);
    CHECK_EQ(r.cDepth, 0);
    CHECK(adOut[0] > 3.9999 && adOut[0] < 4.0001);

    /* The absolute value: 80 bits in st(0), the one register in use. */
    struct {
        long double re, im;
    } __attribute__((packed)) lAbs = {3.0L, 4.0L};
    abi_call((void *)cabsl, &lAbs, sizeof(lAbs), &r);
    CHECK_EQ(r.iEspDelta, 0);
    CHECK_EQ(r.cDepth, 1);
    long double lSt0;
    __builtin_memcpy(&lSt0, r.abSt0, 10);
    ((unsigned short *)&lSt0)[5] = 0;
    CHECK(lSt0 == 5.0L);

    /* Nine calls in a row leave the register stack empty. */
    for (int i = 0; i < 9; i++) {
        volatile double _Complex w = cexp(CMPLX(1.0, 1.0 + i));
        (void)w;
    }
    CHECK_EQ(fpu_depth(), 0);

    static const double s_ad[2] = {-3.0, 4.0}, s_adInf[2] = {__builtin_nan(""), -__builtin_inf()};
    CHECK(z_abs(s_ad) == 5.0);
    CHECK(z_abs(s_adInf) == __builtin_inf());
}

int main(void)
{
    test_abi();
    crow_run(s_aParts, sizeof(s_aParts) / sizeof(s_aParts[0]));
    crow_run(s_aExpLog, sizeof(s_aExpLog) / sizeof(s_aExpLog[0]));
    crow_run(s_aTrig, sizeof(s_aTrig) / sizeof(s_aTrig[0]));
    crow_run(s_aInverse, sizeof(s_aInverse) / sizeof(s_aInverse[0]));
    ACC_SWEEPS(s_aRealSweeps);
    for (unsigned i = 0; i < sizeof(s_aSweeps) / sizeof(s_aSweeps[0]); i++)
        csweep(&s_aSweeps[i]);
    return test_done();
}
