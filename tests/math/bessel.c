/*
 * The Bessel functions J0, J1, Jn, Y0, Y1 and Yn in the three precisions:
 * special values (bits, flags, errno untouched), the symmetries, the
 * control word and MXCSR kept in four modes and both precisions, and
 * sweeps against MPFR.
 *
 * Near their zeros the functions are only absolutely accurate, so an error
 * is counted in ulps of max(|result|, s): s is half the envelope
 * sqrt(2/(pi |x|)) where they oscillate (and 1/8 for Y0 around its first
 * zero at 0.89), 0 elsewhere (bessel_floor in accuracy.h).  The double functions take sin and cos of the
 * x87, whose reduction by a 66-bit pi costs about |x| 2^-66 absolutely,
 * and the long double ones its sincosl, the same below 2^63: the bound is
 * checked where that costs less than an ulp (|x| <= 2^8 for double, 8 for
 * long double); over all vectors the error is measured.
 */
#include "mathtest.h"

#define INF         __builtin_infl()
#define QNAN        __builtin_nanl("")
#define NV          FE_INVALID
#define ZD          FE_DIVBYZERO
#define EX          I_CHECK
#define IX          (I_CHECK | FE_INEXACT)

#define R(fn, s, x, w, fl) SPEC(fn, s, x, 0, 0, w, 0, fl, 0, 0)
#define T3(fn, x, w, fl) R(fn, S_D_D, x, w, fl), R(fn##f, S_F_F, x, w, fl), R(fn##l, S_L_L, x, w, fl)

static const SpecRow s_aRows[] = {
    T3(j0, 0.0, 1.0, EX),
    T3(j0, -0.0, 1.0, EX),
    T3(j0, INF, 0.0, EX),
    T3(j0, -INF, 0.0, EX),
    T3(j0, QNAN, QNAN, 0),
    T3(j0, 1e-30, 1.0, IX),
    T3(j1, 0.0, 0.0, EX),
    T3(j1, -0.0, -0.0, EX),
    T3(j1, INF, 0.0, EX),
    T3(j1, -INF, -0.0, EX),
    T3(j1, QNAN, QNAN, 0),
    T3(j1, 0x1p-40, 0x1p-41, IX),
    T3(y0, 0.0, -INF, ZD),
    T3(y0, -0.0, -INF, ZD),
    T3(y0, -1.0, QNAN, NV),
    T3(y0, INF, 0.0, EX),
    T3(y0, -INF, QNAN, NV),
    T3(y0, QNAN, QNAN, 0),
    T3(y1, 0.0, -INF, ZD),
    T3(y1, -2.0, QNAN, NV),
    T3(y1, INF, 0.0, EX),
    T3(y1, -INF, QNAN, NV),
};

/* Jn and Yn of (n, x) against a value, and the relations the orders obey. */
typedef struct {
    const char *pszName;
    char ch;
    void *pfn;
    int n;
    long double x, want;
    unsigned fFlags;            /* the exact flags (inexact not compared) */
} OrderRow;

static const OrderRow s_aOrders[] = {
    {"jn", 'd', (void *)jn, 40, 1e-10, 0.0, 0},
    {"jnf", 'f', (void *)jnf, 40, 1e-10, 0.0, 0},
    {"jnl", 'l', (void *)jnl, 400, 1e-12L, 0.0, 0},
    {"jn", 'd', (void *)jn, 5, INF, 0.0, 0},
    {"jn", 'd', (void *)jn, 3, 0.0, 0.0, 0},
    {"jn", 'd', (void *)jn, 3, -0.0, -0.0, 0},
    {"jnl", 'l', (void *)jnl, 2, QNAN, QNAN, 0},
    {"yn", 'd', (void *)yn, 2, INF, 0.0, 0},
    {"ynf", 'f', (void *)ynf, 2, INF, 0.0, 0},
    {"ynl", 'l', (void *)ynl, 2, INF, 0.0, 0},
    {"yn", 'd', (void *)yn, 2, 0.0, -INF, ZD},
    {"yn", 'd', (void *)yn, 2, -1.0, QNAN, NV},
    {"ynl", 'l', (void *)ynl, 3, -1.0, QNAN, NV},
    /* The forward recurrence reaches -infinity and stops there. */
    {"yn", 'd', (void *)yn, 1000, 1.0, -INF, FE_OVERFLOW},
    {"ynf", 'f', (void *)ynf, 1000, 1.0, -INF, FE_OVERFLOW},
    {"ynl", 'l', (void *)ynl, 3000, 1.0, -INF, FE_OVERFLOW},
};

static long double call_order(void *pfn, char ch, int n, long double x)
{
    if (ch == 'f') {
        volatile float v = ((float (*)(int, float))pfn)(n, (float)x);
        return v;
    }
    if (ch == 'd') {
        volatile double v = ((double (*)(int, double))pfn)(n, (double)x);
        return v;
    }
    return ((long double (*)(int, long double))pfn)(n, x);
}

static void check_orders(void)
{
    for (unsigned i = 0; i < sizeof(s_aOrders) / sizeof(s_aOrders[0]); i++) {
        const OrderRow *r = &s_aOrders[i];
        fpu_set(FE_TONEAREST, PC64);
        errno = ERRNO_SENTINEL;
        long double got = call_order(r->pfn, r->ch, r->n, r->x);
        unsigned fl = fpu_flags() & (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
        int fOk = CHECK(same_value(got, r->want, r->ch, 0)) & CHECK_EQ(fl, r->fFlags & ~FE_INEXACT)
                & CHECK_EQ(errno, ERRNO_SENTINEL) & CHECK_EQ(fpu_depth(), 0);
        if (!fOk) {
            test_write("    ");
            test_write(r->pszName);
            test_write("(");
            test_write_num((unsigned long long)(long long)r->n, 1, 10);
            test_write(", ");
            put_bits(r->x, r->ch);
            test_write("): got ");
            put_bits(got, r->ch);
            test_write("\n");
        }
    }
    /* jn(0, x) and jn(1, x) are j0 and j1, negative orders and arguments
       follow the parity of the order, yn of a negative order likewise. */
    static const double s_ax[] = {0.3, 2.0, 7.5, 30.0};
    for (unsigned i = 0; i < sizeof(s_ax) / sizeof(s_ax[0]); i++) {
        double x = s_ax[i];
        volatile double a, b;
        a = jn(0, x), b = j0(x);
        CHECK(a == b);
        a = jn(1, x), b = j1(x);
        CHECK(a == b);
        a = jn(-1, x), b = -j1(x);
        CHECK(a == b);
        a = jn(3, -x), b = -jn(3, x);
        CHECK(a == b);
        a = jn(-4, x), b = jn(4, x);
        CHECK(a == b);
        a = yn(-3, x), b = -yn(3, x);
        CHECK(a == b);
        a = yn(-2, x), b = yn(2, x);
        CHECK(a == b);
        a = j0(-x), b = j0(x);
        CHECK(a == b);
        a = j1(-x), b = -j1(x);
        CHECK(a == b);
        volatile long double la = j1l(-(long double)x), lb = -j1l(x);
        CHECK(la == lb);
        volatile float fa = jnf(3, -(float)x), fb = -jnf(3, (float)x);
        CHECK(fa == fb);
    }
    /* Near the largest long double 2|x| overflows: no cos 2x is formed, so
       nothing but inexact is raised. */
    fpu_clear();
    long double r = y1l(0xf.fffffffffffffffp+16380L);
    CHECK_EQ(fpu_flags() & (FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO), 0);
    CHECK(!is_nan_l(r) && r < 1e-2000L && r > -1e-2000L);
    fpu_clear();
    r = j0l(0xf.fffffffffffffffp+16380L);
    CHECK_EQ(fpu_flags() & (FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO), 0);
    fpu_set(FE_TONEAREST, PC64);
}

MATH_VECTORS(v_j0_d, "j0_d.bin");
MATH_VECTORS(v_j0_f, "j0_f.bin");
MATH_VECTORS(v_j0_l, "j0_l.bin");
MATH_VECTORS(v_j1_d, "j1_d.bin");
MATH_VECTORS(v_j1_f, "j1_f.bin");
MATH_VECTORS(v_j1_l, "j1_l.bin");
MATH_VECTORS(v_y0_d, "y0_d.bin");
MATH_VECTORS(v_y0_f, "y0_f.bin");
MATH_VECTORS(v_y0_l, "y0_l.bin");
MATH_VECTORS(v_y1_d, "y1_d.bin");
MATH_VECTORS(v_y1_f, "y1_f.bin");
MATH_VECTORS(v_y1_l, "y1_l.bin");
MATH_VECTORS(v_jn_d, "jn_d.bin");
MATH_VECTORS(v_jn_f, "jn_f.bin");
MATH_VECTORS(v_jn_l, "jn_l.bin");
MATH_VECTORS(v_yn_d, "yn_d.bin");
MATH_VECTORS(v_yn_f, "yn_f.bin");
MATH_VECTORS(v_yn_l, "yn_l.bin");

/* The bounds (in ulps of the scale below, for the bounded part at 64-bit
   precision; float and double at 53 too): double 2 and float 3, whose
   sinf and cosf round; long double 4, its sincosl erring by |x| 2^-66;
   the recurrences of jn and yn 3, and for long double, which has no
   wider type to run them in, measured only. */

typedef struct {
    const char *psz;
    void *pfn;
    char ch;
    int fOrder;                 /* f(int n, T x): the vector's x[0] is n */
    int fY0;
    const MathVec *p, *e;
    double dBound;              /* for the bounded part, at 64-bit precision */
} BesselSweep;

#define BS3(fn, ord, y0, bd, bf, bl)                                                   \
    {#fn, (void *)fn, 'd', ord, y0, v_##fn##_d, v_##fn##_d_end, bd},                   \
    {#fn "f", (void *)fn##f, 'f', ord, y0, v_##fn##_f, v_##fn##_f_end, bf},            \
    {#fn "l", (void *)fn##l, 'l', ord, y0, v_##fn##_l, v_##fn##_l_end, bl}

static const BesselSweep s_aSweeps[] = {
    BS3(j0, 0, 0, 2, 3, 4), BS3(j1, 0, 0, 2, 3, 4), BS3(y0, 0, 1, 2, 3, 4), BS3(y1, 0, 0, 2, 3, 4),
    BS3(jn, 1, 0, 3, 3, -1), BS3(yn, 1, 1, 3, 3, -1),
};

static void sweep(const BesselSweep *ps)
{
    long double xBounded = ps->ch == 'd' ? 256.0L : ps->ch == 'l' ? 8.0L : 1e40L;
    for (int p = 0; p < 2; p++) {
        unsigned short usPrec = p ? PC53 : PC64;
        AccStat stBounded = {0, {0, 0, 0, 0}, 0}, stAll = {0, {0, 0, 0, 0}, 0};
        fpu_set(FE_TONEAREST, usPrec);
        for (const MathVec *v = ps->p; v < ps->e; v++) {
            long double x = ps->fOrder ? v->x[1] : v->x[0];
            long double got = ps->fOrder ? call_order(ps->pfn, ps->ch, (int)v->x[0], x)
                                         : acc_call(ps->pfn, ps->ch, 1, v->x);
            int n = ps->fOrder ? (int)v->x[0] : 0;
            double d = acc_ulps_floor(got, v, 0, ps->ch, bessel_floor(x, n, ps->fY0));
            acc_note(&stAll, d, v);
            if (x <= xBounded && x >= -xBounded)
                acc_note(&stBounded, d, v);
        }
        fpu_set(FE_TONEAREST, PC64);
        char szAll[32];
        unsigned i = 0;
        for (const char *q = ps->psz; *q; q++)
            szAll[i++] = *q;
        for (const char *q = " (all)"; *q; q++)
            szAll[i++] = *q;
        szAll[i] = 0;
        acc_report(ps->psz, ps->ch, usPrec, &stBounded, p && ps->ch == 'l' ? -1 : ps->dBound);
        if (ps->fOrder) {
            test_write("    (order, argument) ");
            test_write_num((unsigned long long)(long long)stBounded.xWorst[0], 1, 10);
            test_write(", ");
            put_bits(stBounded.xWorst[1], ps->ch);
            test_write("\n");
        }
        acc_report(szAll, ps->ch, usPrec, &stAll, -1);
    }
}

int main(void)
{
    SPEC_RUN(s_aRows);
    check_orders();
    for (unsigned i = 0; i < sizeof(s_aSweeps) / sizeof(s_aSweeps[0]); i++)
        sweep(&s_aSweeps[i]);
    return test_done();
}
