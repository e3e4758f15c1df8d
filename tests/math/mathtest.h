/*
 * Helpers of the mathematics tests.
 *
 * The x87 state: fpu_set(mode, precision) loads a control word (every
 * exception masked) and an MXCSR with the same rounding field;
 * fpu_flags() reads the exception flags of the status word.
 *
 * Special-value tables (spec_run): each row names a function, its
 * signature class, the arguments and the expected result, compared by the
 * bits of the result's type (the sign of zero counts; any NaN matches a
 * NaN unless W_NANSIGN asks for its sign), the exact set of exception
 * flags it raises (inexact is checked only when the row says I_CHECK), and
 * the expected errno (0: untouched; errno holds a sentinel before each
 * call).  Every row runs under 64- and 53-bit precision and in the four
 * rounding modes: after each call the control word and MXCSR must be as
 * they were and the register stack empty once the result is stored; the
 * result, flags and errno are compared in the modes the row names (to
 * nearest when it names none).
 *
 * Accuracy sweeps (MATH_VECTORS, acc_*): vector files written by
 * oracle/vectors.c (MPFR) are included whole; acc_ulps measures a result's
 * error in ulps of its type against the exact value.
 *
 * ABI (abi_call): calls a function on a copy of an argument block and
 * reports EAX, EDX, how far ESP moved, the 80-bit st(0) and the number of
 * x87 registers in use on return.
 */
#ifndef ZARVO_TEST_MATHTEST_H
#define ZARVO_TEST_MATHTEST_H

#include <errno.h>
#include <fenv.h>
#include <math.h>
#include "harness.h"
#include "accuracy.h"

/* ---- The x87 and MXCSR ------------------------------------------------------ */

#define PC53 0x0200
#define PC64 0x0300

static const unsigned short g_aMode[4] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};
static const char *const g_apszMode[4] = {"nearest", "downward", "upward", "toward zero"};

static int fpu_has_sse(void)
{
    return __FENV_HAS_SSE();
}

static void fpu_set(unsigned short usMode, unsigned short usPrec)
{
    unsigned short cw = (unsigned short)(0x107f | usMode | usPrec);
    unsigned mx = 0x1f80u | (unsigned)usMode << 3;
    __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(cw) : "memory");
    if (fpu_has_sse())
        __asm__ __volatile__("ldmxcsr %0" : : "m"(mx) : "memory");
}

static unsigned short fpu_cw(void)
{
    unsigned short cw;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw));
    return cw;
}

static unsigned fpu_mxcsr(void)
{
    unsigned mx = 0;
    if (fpu_has_sse())
        __asm__ __volatile__("stmxcsr %0" : "=m"(mx));
    return mx;
}

static unsigned fpu_flags(void)
{
    unsigned short sw;
    __asm__ __volatile__("fnstsw %0" : "=m"(sw));
    return sw & (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT);
}

static void fpu_clear(void)
{
    __asm__ __volatile__("fnclex" : : : "memory");
}

/* The number of x87 registers in use. */
static int fpu_depth(void)
{
    struct { unsigned short cw, r0, sw, r1, tag, r2; unsigned a[4]; } env;
    __asm__ __volatile__("fnstenv %0\n\tfldenv %0" : "=m"(env) : : "memory");
    int c = 0;
    for (int i = 0; i < 8; i++)
        c += ((env.tag >> (2 * i)) & 3) != 3;
    return c;
}

/* Writes a value as the hexadecimal bits of its type. */
static void put_bits(long double x, char chType)
{
    if (chType == 'f')
        test_write_num(bits_f((float)x), 0, 16);
    else if (chType == 'd')
        test_write_num(bits_d((double)x), 0, 16);
    else {
        LBits u;
        u.e = x;
        test_write_num(u.b.se, 0, 16);
        test_write(":");
        test_write_num(u.b.m, 0, 16);
    }
}

/* A value in decimal with 6 digits after the point, for ulp figures. */
static void put_fixed(double d)
{
    if (d != d) {
        test_write("nan");
        return;
    }
    if (d < 0) {
        test_write("-");
        d = -d;
    }
    if (d >= 1e18) {
        test_write("huge");
        return;
    }
    unsigned long long ip = (unsigned long long)d;
    test_write_num(ip, 0, 10);
    test_write(".");
    unsigned long long frac = (unsigned long long)((d - (double)ip) * 1e6 + 0.5);
    if (frac >= 1000000)
        frac = 999999;
    char sz[7];
    for (int i = 5; i >= 0; i--) {
        sz[i] = (char)('0' + frac % 10);
        frac /= 10;
    }
    sz[6] = 0;
    test_write(sz);
}

/* ---- Special-value tables ------------------------------------------------------- */

typedef enum {
    S_D_D, S_F_F, S_L_L,                /* T f(T) */
    S_D_DD, S_F_FF, S_L_LL,             /* T f(T, T) */
    S_D_DDD, S_F_FFF, S_L_LLL,          /* T f(T, T, T) */
    S_I_D, S_I_F, S_I_L,                /* int f(T) */
    S_LL_D, S_LL_F, S_LL_L,             /* long long f(T) */
    S_D_DI, S_F_FI, S_L_LI,             /* T f(T, int) */
    S_D_DPI, S_F_FPI, S_L_LPI,          /* T f(T, int *) */
    S_D_DDPI, S_F_FFPI, S_L_LLPI,       /* T f(T, T, int *) */
    S_D_DPD, S_F_FPF, S_L_LPL,          /* T f(T, T *) */
    S_D_DL, S_F_FL,                     /* T f(T, long double) */
    S_V_DPP, S_V_FPP, S_V_LPP,          /* void f(T, T *, T *) */
} Sig;

/* The result's type of each class (i int, I long long) and its first
   argument's. */
static char sig_type(Sig s)
{
    static const char s_ach[] = "dfldfldfliiiIIIdfldfldfldfldfdfl";
    return s_ach[s];
}
static char sig_arg_type(Sig s)
{
    static const char s_ach[] = "dfldfldfldfldfldfldfldfldfldfdfl";
    return s_ach[s];
}

#define I_CHECK     0x100       /* the row's flags include the inexact decision */
#define W_NANSIGN   0x200       /* a NaN result must have the expected sign */
#define W_PC64      0x400       /* the result is compared under 64-bit precision only (an
                                   inexact long double result rounds to 53 bits there) */
#define MODES_ALL   0xf         /* compared in every rounding mode */
#define M_RN 1
#define M_RD 2
#define M_RU 4
#define M_RZ 8
#define ERRNO_SENTINEL 12345

typedef struct {
    const char *pszName;
    Sig sig;
    void *pfn;
    long double a[3];
    long double want, want2;    /* want2: the second result (pointer or int) */
    unsigned fFlags;            /* FE_* raised, I_CHECK, W_NANSIGN */
    int iErrno;                 /* 0: errno untouched */
    unsigned fModes;            /* M_*; 0 for to nearest only */
} SpecRow;

#define SPEC(fn, sig, a0, a1, a2, want, want2, flags, err, modes) \
    {#fn, sig, (void *)(fn), {a0, a1, a2}, want, want2, flags, err, modes}

/* Calls the row's function; *pWant2 receives the second result. */
static long double spec_call(const SpecRow *r, long double *pGot2)
{
    const long double *a = r->a;
    int i = 0;
    *pGot2 = 0;
    switch (r->sig) {
    case S_D_D: { volatile double v = ((double (*)(double))r->pfn)((double)a[0]); return v; }
    case S_F_F: { volatile float v = ((float (*)(float))r->pfn)((float)a[0]); return v; }
    case S_L_L: return ((long double (*)(long double))r->pfn)(a[0]);
    case S_D_DD: { volatile double v = ((double (*)(double, double))r->pfn)((double)a[0], (double)a[1]); return v; }
    case S_F_FF: { volatile float v = ((float (*)(float, float))r->pfn)((float)a[0], (float)a[1]); return v; }
    case S_L_LL: return ((long double (*)(long double, long double))r->pfn)(a[0], a[1]);
    case S_D_DDD: {
        volatile double v = ((double (*)(double, double, double))r->pfn)((double)a[0], (double)a[1], (double)a[2]);
        return v;
    }
    case S_F_FFF: {
        volatile float v = ((float (*)(float, float, float))r->pfn)((float)a[0], (float)a[1], (float)a[2]);
        return v;
    }
    case S_L_LLL: return ((long double (*)(long double, long double, long double))r->pfn)(a[0], a[1], a[2]);
    case S_I_D: return ((int (*)(double))r->pfn)((double)a[0]);
    case S_I_F: return ((int (*)(float))r->pfn)((float)a[0]);
    case S_I_L: return ((int (*)(long double))r->pfn)(a[0]);
    case S_LL_D: return ((long long (*)(double))r->pfn)((double)a[0]);
    case S_LL_F: return ((long long (*)(float))r->pfn)((float)a[0]);
    case S_LL_L: return ((long long (*)(long double))r->pfn)(a[0]);
    case S_D_DI: { volatile double v = ((double (*)(double, int))r->pfn)((double)a[0], (int)a[1]); return v; }
    case S_F_FI: { volatile float v = ((float (*)(float, int))r->pfn)((float)a[0], (int)a[1]); return v; }
    case S_L_LI: return ((long double (*)(long double, int))r->pfn)(a[0], (int)a[1]);
    case S_D_DPI: {
        i = 4242;
        volatile double v = ((double (*)(double, int *))r->pfn)((double)a[0], &i);
        *pGot2 = i;
        return v;
    }
    case S_F_FPI: {
        i = 4242;
        volatile float v = ((float (*)(float, int *))r->pfn)((float)a[0], &i);
        *pGot2 = i;
        return v;
    }
    case S_L_LPI: {
        i = 4242;
        long double v = ((long double (*)(long double, int *))r->pfn)(a[0], &i);
        *pGot2 = i;
        return v;
    }
    case S_D_DDPI: {
        i = 4242;
        volatile double v = ((double (*)(double, double, int *))r->pfn)((double)a[0], (double)a[1], &i);
        *pGot2 = i;
        return v;
    }
    case S_F_FFPI: {
        i = 4242;
        volatile float v = ((float (*)(float, float, int *))r->pfn)((float)a[0], (float)a[1], &i);
        *pGot2 = i;
        return v;
    }
    case S_L_LLPI: {
        i = 4242;
        long double v = ((long double (*)(long double, long double, int *))r->pfn)(a[0], a[1], &i);
        *pGot2 = i;
        return v;
    }
    case S_D_DPD: {
        double d2 = 0;
        volatile double v = ((double (*)(double, double *))r->pfn)((double)a[0], &d2);
        *pGot2 = d2;
        return v;
    }
    case S_F_FPF: {
        float f2 = 0;
        volatile float v = ((float (*)(float, float *))r->pfn)((float)a[0], &f2);
        *pGot2 = f2;
        return v;
    }
    case S_L_LPL: {
        long double l2 = 0;
        long double v = ((long double (*)(long double, long double *))r->pfn)(a[0], &l2);
        *pGot2 = l2;
        return v;
    }
    case S_D_DL: { volatile double v = ((double (*)(double, long double))r->pfn)((double)a[0], a[1]); return v; }
    case S_F_FL: { volatile float v = ((float (*)(float, long double))r->pfn)((float)a[0], a[1]); return v; }
    case S_V_DPP: {
        double s = 0, c = 0;
        ((void (*)(double, double *, double *))r->pfn)((double)a[0], &s, &c);
        *pGot2 = c;
        return s;
    }
    case S_V_FPP: {
        float s = 0, c = 0;
        ((void (*)(float, float *, float *))r->pfn)((float)a[0], &s, &c);
        *pGot2 = c;
        return s;
    }
    case S_V_LPP: {
        long double s = 0, c = 0;
        ((void (*)(long double, long double *, long double *))r->pfn)(a[0], &s, &c);
        *pGot2 = c;
        return s;
    }
    }
    return 0;
}

/* The type of the second result: the argument type for pointers to T, int
   for int pointers ('i'), none ('-'). */
static char sig_type2(Sig s)
{
    switch (s) {
    case S_D_DPI: case S_F_FPI: case S_L_LPI: case S_D_DDPI: case S_F_FFPI: case S_L_LLPI: return 'i';
    case S_D_DPD: case S_V_DPP: return 'd';
    case S_F_FPF: case S_V_FPP: return 'f';
    case S_L_LPL: case S_V_LPP: return 'l';
    default: return '-';
    }
}

static void spec_fail(const SpecRow *r, int iMode, unsigned short usPrec, const char *pszWhat)
{
    test_write("    row ");
    test_write(r->pszName);
    test_write("(");
    put_bits(r->a[0], sig_arg_type(r->sig));
    test_write(") ");
    test_write(g_apszMode[iMode]);
    test_write(usPrec == PC53 ? ", 53-bit: " : ", 64-bit: ");
    test_write(pszWhat);
    test_write("\n");
}

static void spec_run(const SpecRow *paRows, unsigned cRows)
{
    static const unsigned short s_aPrec[2] = {PC64, PC53};
    for (unsigned i = 0; i < cRows; i++) {
        const SpecRow *r = &paRows[i];
        char chType = sig_type(r->sig), chType2 = sig_type2(r->sig);
        int fInt = chType == 'i' || chType == 'I';
        for (int p = 0; p < 2; p++)
            for (int m = 0; m < 4; m++) {
                unsigned fModes = r->fModes ? r->fModes : M_RN;
                int fCompare = (fModes >> m) & 1;
                fpu_set(g_aMode[m], s_aPrec[p]);
                unsigned short cw = fpu_cw();
                unsigned mx = fpu_mxcsr();
                errno = ERRNO_SENTINEL;
                long double got2, got = spec_call(r, &got2);
                unsigned fGot = fpu_flags();
                int iErrno = errno;
                int cDepth = fpu_depth();
                unsigned short cwAfter = fpu_cw();
                unsigned mxAfter = fpu_mxcsr();
                if (!CHECK_EQ(cwAfter, cw) || !CHECK_EQ(mxAfter & ~0x3fu, mx) || !CHECK_EQ(cDepth, 0))
                    spec_fail(r, m, s_aPrec[p], "control word, MXCSR or register stack changed");
                if (!fCompare)
                    continue;
                if (!(r->fFlags & W_PC64) || s_aPrec[p] != PC53) {
                    int fOk;
                    if (fInt)
                        fOk = CHECK_EQ((long long)got, (long long)r->want);
                    else
                        fOk = CHECK(same_value(got, r->want, chType, (r->fFlags & W_NANSIGN) != 0));
                    if (!fOk) {
                        spec_fail(r, m, s_aPrec[p], "result");
                        test_write("      got ");
                        put_bits(got, fInt ? 'l' : chType);
                        test_write(", expected ");
                        put_bits(r->want, fInt ? 'l' : chType);
                        test_write("\n");
                    }
                    if (chType2 == 'i') {
                        if (!CHECK_EQ((long long)got2, (long long)r->want2))
                            spec_fail(r, m, s_aPrec[p], "integer result");
                    } else if (chType2 != '-' && !CHECK(same_value(got2, r->want2, chType2, 0))) {
                        spec_fail(r, m, s_aPrec[p], "second result");
                        test_write("      got ");
                        put_bits(got2, chType2);
                        test_write(", expected ");
                        put_bits(r->want2, chType2);
                        test_write("\n");
                    }
                }
                unsigned fMask = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW;
                if (r->fFlags & I_CHECK)
                    fMask |= FE_INEXACT;
                if (!CHECK_EQ(fGot & fMask, r->fFlags & fMask))
                    spec_fail(r, m, s_aPrec[p], "exception flags");
                if (!CHECK_EQ(iErrno, r->iErrno ? r->iErrno : ERRNO_SENTINEL))
                    spec_fail(r, m, s_aPrec[p], "errno");
            }
    }
    fpu_set(FE_TONEAREST, PC64);
}

#define SPEC_RUN(table) spec_run(table, sizeof(table) / sizeof(table[0]))

/* ---- Accuracy against the vector files: accuracy.h ------------------------------- */

/* Shows a sweep's failing case: "    NAME(args) MODE: got X, expected Y". */
static void sweep_case(const char *pszName, const MathVec *v, int cArgs, char chType, const char *pszMode,
                       long double got, long double want)
{
    test_write("    ");
    test_write(pszName);
    test_write("(");
    for (int k = 0; k < cArgs; k++) {
        put_bits(v->x[k], chType);
        test_write(k + 1 < cArgs ? ", " : ")");
    }
    test_write(pszMode ? " " : "");
    test_write(pszMode ? pszMode : "");
    test_write(": got ");
    put_bits(got, chType);
    test_write(", expected ");
    put_bits(want, chType);
    test_write("\n");
}

/* The largest error of one sweep, with its argument. */
typedef struct {
    double dMax;
    long double xWorst[4];
    unsigned cVec;
} AccStat;

static void acc_note(AccStat *ps, double dUlps, const MathVec *v)
{
    if (ps->cVec++ == 0 || dUlps > ps->dMax) {
        ps->dMax = dUlps;
        ps->xWorst[0] = v->x[0];
        ps->xWorst[1] = v->x[1];
        ps->xWorst[2] = v->x[2];
        ps->xWorst[3] = v->x[3];
    }
}

/* Prints "NAME TYPE PREC max N ulp at ARG" and checks the bound (a bound
   below 0 is only measured). */
static void acc_report(const char *pszName, char chType, unsigned short usPrec, const AccStat *ps, double dBound)
{
    test_write("accuracy ");
    test_write(pszName);
    test_write(chType == 'f' ? " float" : chType == 'd' ? " double" : " long-double");
    test_write(usPrec == PC53 ? " 53-bit: max " : " 64-bit: max ");
    put_fixed(ps->dMax);
    test_write(" ulp over ");
    test_write_num(ps->cVec, 0, 10);
    test_write(" vectors, worst at ");
    put_bits(ps->xWorst[0], chType);
    test_write("\n");
    if (dBound >= 0 && !CHECK(ps->dMax <= dBound)) {
        test_write("    bound ");
        put_fixed(dBound);
        test_write(" exceeded\n");
    }
}

/* Calls pfn, a function of cArgs (1 or 2) arguments of type chType, and
   stores its result in that type (a result left unrounded in st(0) is
   rounded as a caller that stores it would). */
static long double acc_call(void *pfn, char chType, int cArgs, const long double *x)
{
    if (chType == 'f') {
        volatile float v = cArgs == 1 ? ((float (*)(float))pfn)((float)x[0])
                                      : ((float (*)(float, float))pfn)((float)x[0], (float)x[1]);
        return v;
    }
    if (chType == 'd') {
        volatile double v = cArgs == 1 ? ((double (*)(double))pfn)((double)x[0])
                                       : ((double (*)(double, double))pfn)((double)x[0], (double)x[1]);
        return v;
    }
    return cArgs == 1 ? ((long double (*)(long double))pfn)(x[0])
                      : ((long double (*)(long double, long double))pfn)(x[0], x[1]);
}

/* The error of pfn over the vectors [pBegin, pEnd) to nearest, under 64-
   and 53-bit precision, reported and checked against dBound64 and dBound53
   (below 0: only measured). */
static void acc_sweep(const char *pszName, void *pfn, char chType, int cArgs, const MathVec *pBegin,
                      const MathVec *pEnd, double dBound64, double dBound53)
{
    for (int p = 0; p < 2; p++) {
        unsigned short usPrec = p ? PC53 : PC64;
        AccStat st = {0, {0, 0, 0}, 0};
        fpu_set(FE_TONEAREST, usPrec);
        for (const MathVec *v = pBegin; v < pEnd; v++)
            acc_note(&st, acc_ulps(acc_call(pfn, chType, cArgs, v->x), v, 0, chType), v);
        fpu_set(FE_TONEAREST, PC64);
        acc_report(pszName, chType, usPrec, &st, p ? dBound53 : dBound64);
    }
}

/* A table of sweeps: each row a function, its type and arity, its vectors
   and the bounds at 64 and 53 bits (below 0: measured only). */
typedef struct {
    const char *pszName;
    void *pfn;
    char chType;
    int cArgs;
    const MathVec *pBegin, *pEnd;
    double dBound64, dBound53;
} AccSweep;

static void acc_sweeps(const AccSweep *paRows, unsigned cRows)
{
    for (unsigned i = 0; i < cRows; i++)
        acc_sweep(paRows[i].pszName, paRows[i].pfn, paRows[i].chType, paRows[i].cArgs, paRows[i].pBegin,
                  paRows[i].pEnd, paRows[i].dBound64, paRows[i].dBound53);
}

#define ACC_SWEEPS(table) acc_sweeps(table, sizeof(table) / sizeof(table[0]))

/* ---- ABI ------------------------------------------------------------------------ */

typedef struct {
    unsigned uEax, uEdx;
    int iEspDelta;              /* how far ESP moved over the call (the callee's pops) */
    int cDepth;                 /* x87 registers in use on return */
    unsigned char abSt0[10];    /* st(0) on return, when in use */
    unsigned short usPad;
} AbiResult;

/* abi_call(pfn, pvArgs, cbArgs, pResult): pushes a copy of the cbArgs bytes
   at pvArgs (the first argument at the lowest address), calls pfn, and
   stores what the function left; st(0) is popped into abSt0. */
void abi_call(void *pfn, const void *pvArgs, unsigned cbArgs, AbiResult *pr);
__asm__(".text\n"
        "abi_call:\n\t"
        "pushl %ebp\n\tmovl %esp, %ebp\n\tpushl %esi\n\tpushl %edi\n\tpushl %ebx\n\t"
        "movl 16(%ebp), %ecx\n\tsubl %ecx, %esp\n\tmovl %esp, %edi\n\tmovl 12(%ebp), %esi\n\t"
        "cld\n\trep movsb\n\t"
        "movl %esp, %ebx\n\t"
        "call *8(%ebp)\n\t"
        "movl 20(%ebp), %edi\n\t"
        "movl %eax, 0(%edi)\n\tmovl %edx, 4(%edi)\n\t"
        "movl %esp, %ecx\n\tsubl %ebx, %ecx\n\tmovl %ecx, 8(%edi)\n\t"
        "subl $28, %esp\n\tfnstenv (%esp)\n\tfldenv (%esp)\n\t"
        "movl 8(%esp), %eax\n\txorl %ecx, %ecx\n\tmovl $8, %edx\n"
        "1:\n\tmovl %eax, %esi\n\tandl $3, %esi\n\tcmpl $3, %esi\n\tje 2f\n\tincl %ecx\n"
        "2:\n\tshrl $2, %eax\n\tdecl %edx\n\tjnz 1b\n\t"
        "movl %ecx, 12(%edi)\n\t"
        "testl %ecx, %ecx\n\tjz 3f\n\tfstpt 16(%edi)\n"
        "3:\n\tleal -12(%ebp), %esp\n\tpopl %ebx\n\tpopl %edi\n\tpopl %esi\n\tpopl %ebp\n\tret\n\t"
        ".previous");

#endif
