/*
 * Remainders, splitting and scaling, neighbours and the min/max and sign
 * family: special values in the three precisions (bits, flags, errno
 * untouched, control word and MXCSR kept), the 80-bit boundary encodings
 * of the neighbours, and sweeps of fmod and remainder against MPFR, which
 * must be exact.
 */
#include "mathtest.h"

/* Constants are long double because SpecRow keeps arguments and results in that type; spec_call
   casts the arguments down to the type each signature class takes. */
#define INF         __builtin_infl()
#define QNAN        __builtin_nanl("")
#define NV          FE_INVALID
#define ZD          FE_DIVBYZERO
/* The FE_INEXACT bit here has no effect by itself: spec_run adds inexact to its comparison mask
   only when the row also carries I_CHECK. A plain OVX or UNX row therefore tests overflow or
   underflow and leaves inexact open, while OVX | I_CHECK requires both. */
#define OVX         (FE_OVERFLOW | FE_INEXACT)
#define UNX         (FE_UNDERFLOW | FE_INEXACT)
/* With no FE_* bit beside it, this demands that all five flags stay clear. A row that passes 0
   instead still demands the other four clear but accepts inexact either way. */
#define EX          I_CHECK                 /* exact: no inexact either */
#define DMIN        0x1p-1022
#define DSUB        0x1p-1074
#define DMAX        0x1.fffffffffffffp1023
#define LMIN        0x1p-16382L
#define LSUB        0x1p-16445L
#define LMAX        0x1.fffffffffffffffep16383L
/* The integer bit is clear and the 63 bits below it are set, so this is LMIN - LSUB, the neighbour
   just below the smallest normal long double. */
#define LSUBMAX     0x0.fffffffffffffffep-16382L

/* The zeros fill the unused third argument, the second result and errno. An errno of 0 means that
   the sentinel must survive the call, so these rows also fail if the function writes errno. */
#define F2(fn, s, x, y, w, fl) SPEC(fn, s, x, y, 0, w, 0, fl, 0, MODES_ALL)
/* One row becomes three by pasting f and l onto the name. The same constants serve all three
   types, so arguments must be exact in float, or the float call would test a different input;
   values needing more range or precision get their own F2 or SPEC row. */
#define T2(fn, x, y, w, fl) F2(fn, S_D_DD, x, y, w, fl), F2(fn##f, S_F_FF, x, y, w, fl), F2(fn##l, S_L_LL, x, y, w, fl)
#define T1(fn, x, w, fl)                                                              \
    SPEC(fn, S_D_D, x, 0, 0, w, 0, fl, 0, MODES_ALL), SPEC(fn##f, S_F_F, x, 0, 0, w, 0, fl, 0, MODES_ALL), \
    SPEC(fn##l, S_L_L, x, 0, 0, w, 0, fl, 0, MODES_ALL)
/* q lands in want2 and is compared as an integer. spec_call presets the int to 4242, so a function
   that never stores the quotient fails the row. */
#define TQ(fn, x, y, w, q, fl) \
    SPEC(fn, S_D_DDPI, x, y, 0, w, q, fl, 0, MODES_ALL), SPEC(fn##f, S_F_FFPI, x, y, 0, w, q, fl, 0, MODES_ALL), \
    SPEC(fn##l, S_L_LLPI, x, y, 0, w, q, fl, 0, MODES_ALL)
#define TI(fn, x, w)                                                                   \
    SPEC(fn, S_I_D, x, 0, 0, w, 0, EX, 0, MODES_ALL), SPEC(fn##f, S_I_F, x, 0, 0, w, 0, EX, 0, MODES_ALL), \
    SPEC(fn##l, S_I_L, x, 0, 0, w, 0, EX, 0, MODES_ALL)
#define TE(fn, x, w, e, fl) \
    SPEC(fn, S_D_DPI, x, 0, 0, w, e, fl, 0, MODES_ALL), SPEC(fn##f, S_F_FPI, x, 0, 0, w, e, fl, 0, MODES_ALL), \
    SPEC(fn##l, S_L_LPI, x, 0, 0, w, e, fl, 0, MODES_ALL)
/* ip is the integral part delivered through the pointer. It is compared by the bits of its type,
   so modf(-0.75) must store -0.0 there and not 0.0. */
#define TM(fn, x, w, ip, fl) \
    SPEC(fn, S_D_DPD, x, 0, 0, w, ip, fl, 0, MODES_ALL), SPEC(fn##f, S_F_FPF, x, 0, 0, w, ip, fl, 0, MODES_ALL), \
    SPEC(fn##l, S_L_LPL, x, 0, 0, w, ip, fl, 0, MODES_ALL)
/* n travels as a long double in a[1] and is cast back to int for the call. */
#define TS(fn, x, n, w, fl) \
    SPEC(fn, S_D_DI, x, n, 0, w, 0, fl, 0, MODES_ALL), SPEC(fn##f, S_F_FI, x, n, 0, w, 0, fl, 0, MODES_ALL), \
    SPEC(fn##l, S_L_LI, x, n, 0, w, 0, fl, 0, MODES_ALL)

/* Halfway quotients in remainder go to the even integer: 5/2 = 2.5 takes 2 and leaves 1, while 7/2
   = 3.5 takes 4 and leaves -1. remquo rows expect the low three quotient bits with the quotient's
   sign: 29/3 rounds to 10, and 10 & 7 = 2. ldexp(3, -1075) is 1.5 DSUB, a tie that goes to the
   even 2 * DSUB to nearest and also upward. Where rounding changes the answer, the row is split by
   M_* masks that together cover the modes. The nexttoward targets 1 ± 0x1p-63L would collapse to
   1.0 if narrowed to double, losing the direction. */
static const SpecRow s_aRows[] = {
    T2(fmod, 5.5, 2.0, 1.5, EX),
    T2(fmod, -5.5, 2.0, -1.5, EX),
    T2(fmod, -7.0, 2.0, -1.0, EX),
    T2(fmod, -4.0, 2.0, -0.0, EX),
    T2(fmod, 3.0, INF, 3.0, EX),
    T2(fmod, -0.0, 3.0, -0.0, EX),
    T2(fmod, 1.0, 0.0, QNAN, NV),
    T2(fmod, INF, 2.0, QNAN, NV),
    T2(fmod, QNAN, 2.0, QNAN, 0),
    T2(fmod, 0x1p100, 3.0, 1.0, EX),
    F2(fmod, S_D_DD, DMAX, DSUB, 0.0, EX),
    F2(fmod, S_D_DD, 0x1.8p-1070, DSUB * 3, DSUB * 0, EX),
    F2(fmodf, S_F_FF, 0x1.fffffep127f, 0x1p-149f, 0.0, EX),
    F2(fmodf, S_F_FF, 0x1.000004p-126f, 0x1.8p-148f, 0x1p-149f, EX),
    F2(fmodl, S_L_LL, LMAX, LSUB, 0.0, EX),
    T2(remainder, 5.5, 2.0, -0.5, EX),
    T2(remainder, 5.0, 2.0, 1.0, EX),
    T2(remainder, 7.0, 2.0, -1.0, EX),
    T2(remainder, -3.0, 2.0, 1.0, EX),
    T2(remainder, 1.0, 0.0, QNAN, NV),
    T2(remainder, -INF, 1.0, QNAN, NV),
    T2(remainder, 1.0, INF, 1.0, EX),
    F2(drem, S_D_DD, 5.5, 2.0, -0.5, EX),
    F2(dremf, S_F_FF, 5.5, 2.0, -0.5, EX),
    TQ(remquo, 5.5, 2.0, -0.5, 3, EX),
    TQ(remquo, -5.5, 2.0, 0.5, -3, EX),
    TQ(remquo, 29.0, 3.0, -1.0, 2, EX),
    TQ(remquo, 29.0, -3.0, -1.0, -2, EX),
    TQ(remquo, 0x1p60, 3.0, 1.0, 5, EX),

    TE(frexp, 8.0, 0.5, 4, EX),
    TE(frexp, -0.75, -0.75, 0, EX),
    TE(frexp, 0.0, 0.0, 0, EX),
    TE(frexp, -0.0, -0.0, 0, EX),
    TE(frexp, 0x1p-149, 0.5, -148, EX),
    SPEC(frexp, S_D_DPI, DSUB, 0, 0, 0.5, -1073, EX, 0, MODES_ALL),
    SPEC(frexp, S_D_DPI, -0x1.8p-1070, 0, 0, -0.75, -1069, EX, 0, MODES_ALL),
    SPEC(frexp, S_D_DPI, INF, 0, 0, INF, 0, EX, 0, MODES_ALL),
    SPEC(frexpf, S_F_FPI, QNAN, 0, 0, QNAN, 0, 0, 0, MODES_ALL),
    SPEC(frexpl, S_L_LPI, LSUB, 0, 0, 0.5L, -16444, EX, 0, MODES_ALL),
    SPEC(frexpl, S_L_LPI, LSUBMAX, 0, 0, 0x1.fffffffffffffffcp-1L, -16382, EX, 0, MODES_ALL),
    SPEC(frexpl, S_L_LPI, LMAX, 0, 0, 0x1.fffffffffffffffep-1L, 16384, EX, 0, MODES_ALL),
    /* frexpl leaves the exponent alone for an infinity or NaN. */
    SPEC(frexpl, S_L_LPI, INF, 0, 0, INF, 4242, EX, 0, MODES_ALL),

    TS(scalbn, 1.5, 4, 24.0, EX),
    TS(scalbn, -1.0, -149, -0x1p-149, 0),
    TS(scalbn, 0.0, 5000, 0.0, EX),
    TS(scalbn, INF, -5, INF, EX),
    SPEC(ldexp, S_D_DI, 1.0, -1074, 0, DSUB, 0, 0, 0, MODES_ALL),
    SPEC(ldexp, S_D_DI, 1.0, 1024, 0, INF, 0, OVX, 0, M_RN | M_RU),
    SPEC(ldexp, S_D_DI, 1.0, 1024, 0, DMAX, 0, OVX, 0, M_RD | M_RZ),
    SPEC(ldexp, S_D_DI, 1.0, -1080, 0, 0.0, 0, UNX, 0, M_RN | M_RD | M_RZ),
    SPEC(ldexp, S_D_DI, 1.0, -1080, 0, DSUB, 0, UNX, 0, M_RU),
    SPEC(ldexp, S_D_DI, 3.0, -1075, 0, 2 * DSUB, 0, UNX, 0, M_RN | M_RU),
    SPEC(ldexpf, S_F_FI, 1.0, 127, 0, 0x1p127, 0, EX, 0, MODES_ALL),
    SPEC(ldexpl, S_L_LI, 1.0L, 16383, 0, 0x1p16383L, 0, EX, 0, MODES_ALL),
    SPEC(ldexpl, S_L_LI, 1.0L, 16384, 0, INF, 0, OVX, 0, M_RN | M_RU),
    SPEC(scalbln, S_D_DI, 1.0, 3, 0, 8.0, 0, EX, 0, MODES_ALL),
    SPEC(scalblnf, S_F_FI, 1.0, 3, 0, 8.0, 0, EX, 0, MODES_ALL),
    SPEC(scalblnl, S_L_LI, 1.0, 3, 0, 8.0, 0, EX, 0, MODES_ALL),
    F2(scalb, S_D_DD, 1.0, 2.5, 4.0, EX),
    F2(scalbf, S_F_FF, 3.0, -1.0, 1.5, EX),
    F2(scalbl, S_L_LL, 1.0, 2.5, QNAN, NV),
    F2(scalbl, S_L_LL, INF, -INF, QNAN, NV),
    F2(scalbl, S_L_LL, -3.0, -INF, -0.0, EX),
    F2(scalbl, S_L_LL, 3.0, QNAN, QNAN, 0),
    F2(scalbl, S_L_LL, QNAN, 3.0, QNAN, 0),
    F2(scalbl, S_L_LL, 3.0, 4.0, 48.0, EX),
    F2(scalbl, S_L_LL, 3.0, -1.0, 1.5, EX),

    TI(ilogb, 0.0, FP_ILOGB0),
    TI(ilogb, -0.0, FP_ILOGB0),
    TI(ilogb, QNAN, FP_ILOGBNAN),
    TI(ilogb, INF, FP_ILOGBNAN),
    TI(ilogb, -INF, FP_ILOGBNAN),
    TI(ilogb, 0x1p-149, -149),
    TI(ilogb, -10.0, 3),
    SPEC(ilogb, S_I_D, DSUB, 0, 0, -1074, 0, EX, 0, MODES_ALL),
    SPEC(ilogb, S_I_D, 0x1.8p-1040, 0, 0, -1040, 0, EX, 0, MODES_ALL),
    SPEC(ilogbl, S_I_L, LSUB, 0, 0, -16445, 0, EX, 0, MODES_ALL),
    SPEC(ilogbl, S_I_L, LSUBMAX, 0, 0, -16383, 0, EX, 0, MODES_ALL),
    T1(logb, 0.0, -INF, ZD),
    T1(logb, -INF, INF, EX),
    T1(logb, QNAN, QNAN, 0),
    T1(logb, -12.0, 3.0, EX),
    T1(logb, 0x1p-149, -149.0, 0),
    SPEC(logb, S_D_D, DSUB, 0, 0, -1074.0, 0, 0, 0, MODES_ALL),
    SPEC(logbl, S_L_L, LSUB, 0, 0, -16445.0L, 0, 0, 0, MODES_ALL),
    T1(significand, -12.0, -1.5, EX),
    T1(significand, 0x1.8p-148, 1.5, 0),
    T1(significand, INF, INF, EX),

    TM(modf, -3.5, -0.5, -3.0, 0),
    TM(modf, 2.25, 0.25, 2.0, 0),
    TM(modf, -3.0, -0.0, -3.0, 0),
    TM(modf, 0.75, 0.75, 0.0, 0),
    TM(modf, -0.75, -0.75, -0.0, 0),
    TM(modf, INF, 0.0, INF, EX),
    TM(modf, -INF, -0.0, -INF, EX),
    TM(modf, QNAN, QNAN, QNAN, 0),
    TM(modf, 0x1p70, 0.0, 0x1p70, EX),
    TM(modf, -0.0, -0.0, -0.0, EX),

    F2(nextafter, S_D_DD, 0.0, -1.0, -DSUB, UNX | I_CHECK),
    F2(nextafterf, S_F_FF, 0.0, -1.0, -0x1p-149f, UNX | I_CHECK),
    F2(nextafterl, S_L_LL, 0.0, -1.0, -LSUB, UNX | I_CHECK),
    T2(nextafter, 1.0, 1.0, 1.0, EX),
    T2(nextafter, -0.0, 0.0, 0.0, EX),
    T2(nextafter, 0.0, -0.0, -0.0, EX),
    T2(nextafter, QNAN, 1.0, QNAN, 0),
    T2(nextafter, 1.0, QNAN, QNAN, 0),
    F2(nextafter, S_D_DD, 1.0, 2.0, 0x1.0000000000001p0, EX),
    F2(nextafter, S_D_DD, 1.0, 0.0, 0x1.fffffffffffffp-1, EX),
    F2(nextafter, S_D_DD, -1.0, -2.0, -0x1.0000000000001p0, EX),
    F2(nextafter, S_D_DD, DMAX, INF, INF, OVX | I_CHECK),
    F2(nextafter, S_D_DD, INF, 0.0, DMAX, EX),
    F2(nextafter, S_D_DD, DMIN, 0.0, DMIN - DSUB, UNX | I_CHECK),
    F2(nextafter, S_D_DD, DMIN - DSUB, 1.0, DMIN, EX),
    F2(nextafterf, S_F_FF, 0x1p-126f, 0.0, 0x0.fffffep-126f, UNX | I_CHECK),
    F2(nextafterf, S_F_FF, 0x1.fffffep127f, INF, INF, OVX | I_CHECK),
    F2(nextafterl, S_L_LL, 1.0L, 2.0L, 1.0L + 0x1p-63L, EX),
    F2(nextafterl, S_L_LL, 1.0L, 0.0L, 1.0L - 0x1p-64L, EX),
    F2(nextafterl, S_L_LL, LSUBMAX, 1.0L, LMIN, EX),
    F2(nextafterl, S_L_LL, LMIN, 0.0L, LSUBMAX, UNX | I_CHECK),
    F2(nextafterl, S_L_LL, -LSUBMAX, -1.0L, -LMIN, EX),
    F2(nextafterl, S_L_LL, LSUB, 0.0L, 0.0L, UNX | I_CHECK),
    F2(nextafterl, S_L_LL, LMAX, INF, INF, OVX | I_CHECK),
    F2(nextafterl, S_L_LL, INF, 0.0L, LMAX, EX),
    F2(nextafterl, S_L_LL, 0x1p-16381L, 0.0L, 0x1.fffffffffffffffep-16382L, EX),
    F2(nexttowardl, S_L_LL, LSUBMAX, 1.0L, LMIN, EX),
    SPEC(nexttoward, S_D_DL, 1.0, 1.0L + 0x1p-63L, 0, 0x1.0000000000001p0, 0, EX, 0, MODES_ALL),
    SPEC(nexttoward, S_D_DL, 1.0, 1.0L - 0x1p-63L, 0, 0x1.fffffffffffffp-1, 0, EX, 0, MODES_ALL),
    SPEC(nexttowardf, S_F_FL, 1.0, 1.0L, 0, 1.0, 0, EX, 0, MODES_ALL),
    SPEC(nexttowardf, S_F_FL, 0.0, -0x1p-16445L, 0, -0x1p-149, 0, UNX | I_CHECK, 0, MODES_ALL),

    T2(fmax, QNAN, 1.0, 1.0, EX),
    T2(fmax, 1.0, QNAN, 1.0, EX),
    T2(fmax, -0.0, 0.0, 0.0, EX),
    T2(fmax, 0.0, -0.0, 0.0, EX),
    T2(fmax, -3.0, -2.0, -2.0, EX),
    T2(fmax, -INF, 5.0, 5.0, EX),
    T2(fmin, -0.0, 0.0, -0.0, EX),
    T2(fmin, 0.0, -0.0, -0.0, EX),
    T2(fmin, QNAN, -1.0, -1.0, EX),
    T2(fmin, 3.0, 2.0, 2.0, EX),
    T2(fdim, 1.0, 3.0, 0.0, EX),
    T2(fdim, 3.0, 1.0, 2.0, EX),
    T2(fdim, QNAN, 1.0, QNAN, 0),
    T2(fdim, 1.0, QNAN, QNAN, 0),
    T2(fdim, INF, INF, 0.0, EX),
    SPEC(fdim, S_D_DD, DMAX, -DMAX, 0, INF, 0, OVX | I_CHECK, 0, M_RN | M_RU),
    SPEC(fdim, S_D_DD, DMAX, -DMAX, 0, DMAX, 0, OVX | I_CHECK, 0, M_RD | M_RZ),
    T2(copysign, 3.0, -0.0, -3.0, EX),
    T2(copysign, -3.0, 1.0, 3.0, EX),
    T2(copysign, INF, -1.0, -INF, EX),
    SPEC(copysign, S_D_DD, QNAN, -1.0, 0, -QNAN, 0, W_NANSIGN, 0, MODES_ALL),
    SPEC(copysignl, S_L_LL, -QNAN, 1.0, 0, QNAN, 0, W_NANSIGN, 0, MODES_ALL),
    T1(fabs, -0.0, 0.0, EX),
    T1(fabs, -INF, INF, EX),
    T1(fabs, -2.5, 2.5, EX),
    SPEC(fabsl, S_L_L, -QNAN, 0, 0, QNAN, 0, W_NANSIGN, 0, MODES_ALL),
};

/* nextafter from infinity toward 0 in float and long double. */
static const SpecRow s_aLargest[] = {
    F2(nextafterf, S_F_FF, INF, 0.0, 0x1.fffffep127f, EX),
    F2(nextafterl, S_L_LL, -INF, 0.0, -LMAX, EX),
};

/* Every step of nextafterl across the subnormal/normal boundary gives a
   canonical encoding: the integer bit is set exactly when the exponent
   field is not 0. */
static void check_long_boundary(void)
{
    /* This subnormal lies 16 steps below LMIN, since 0x8000000000000000 - 0x7ffffffffffffff0 = 16.
       The 32 steps up thus cross the boundary halfway and end 16 steps above it. */
    long double x = l_bits(0, 0x7ffffffffffffff0ull);
    for (int i = 0; i < 32; i++) {
        x = nextafterl(x, 1.0L);
        LBits u;
        u.e = x;
        /* Step 15 gives mantissa 0x7fffffffffffffff with exponent field 0; step 16 must give
           0x8000000000000000 with field 1. Leaving the field at 0 there would encode the same
           value, so a comparison of values could not catch it and the bits are examined instead.
           The 0x7fff mask drops the sign. */
        CHECK_EQ((u.b.m >> 63) != 0, (u.b.se & 0x7fff) != 0);
    }
    /* Spacing just above LMIN is still LSUB, because exponent fields 0 and 1 share one scale, so
       16 steps past the boundary add exactly 16 * LSUB. */
    CHECK(x > LMIN && x - LMIN == 16 * LSUB);
    /* The same number of steps downward must undo the climb and land on the starting encoding. */
    for (int i = 0; i < 32; i++)
        x = nextafterl(x, 0.0L);
    CHECK(same_value(x, l_bits(0, 0x7ffffffffffffff0ull), 'l', 0));
    /* Steps that produce subnormals raise underflow and inexact, as the nextafterl rows expect, so
       the flags are dropped before leaving. */
    fpu_clear();
}

/* Each use provides an array and a matching _end symbol, which check_sweeps takes as a half-open
   range. */
MATH_VECTORS(v_fmod_d, "fmod_d.bin");
MATH_VECTORS(v_fmod_f, "fmod_f.bin");
MATH_VECTORS(v_fmod_l, "fmod_l.bin");
MATH_VECTORS(v_rem_d, "remainder_d.bin");
MATH_VECTORS(v_rem_f, "remainder_f.bin");
MATH_VECTORS(v_rem_l, "remainder_l.bin");

/* fmod, remainder and remquo exact over the sweeps, under both
   precisions; the quotient bits of remquo are those of MPFR's quotient. */
static void check_sweeps(void)
{
    /* fRem selects the remquo call and the quotient check. The remainder vectors are run through
       remquo, so remainder itself is exercised only by the rows of s_aRows. */
    static const struct { const char *psz; char ch; const MathVec *p, *e; int fRem; } s_a[] = {
        {"fmod", 'd', v_fmod_d, v_fmod_d_end, 0}, {"fmodf", 'f', v_fmod_f, v_fmod_f_end, 0},
        {"fmodl", 'l', v_fmod_l, v_fmod_l_end, 0}, {"remquo", 'd', v_rem_d, v_rem_d_end, 1},
        {"remquof", 'f', v_rem_f, v_rem_f_end, 1}, {"remquol", 'l', v_rem_l, v_rem_l_end, 1},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        /* The count spans both precisions of one function. Only the first mismatch is printed,
           which keeps a broken function from flooding the output. */
        unsigned cBad = 0;
        for (int p = 0; p < 2; p++) {
            /* An exact remainder needs no rounding, so the same expected value must hold at 64-
               and 53-bit precision. */
            fpu_set(FE_TONEAREST, p ? PC53 : PC64);
            for (const MathVec *v = s_a[i].p; v < s_a[i].e; v++) {
                long double got;
                /* The mask is applied to the magnitude and the sign put back afterwards. For a
                   quotient of -10 this gives -(10 & 7) = -2, whereas -10 & 7 would give 6. */
                int q = 0, qWant = v->aux < 0 ? -(-v->aux & 7) : v->aux & 7;
                char ch = s_a[i].ch;
                if (!s_a[i].fRem)
                    got = ch == 'f' ? fmodf((float)v->x[0], (float)v->x[1])
                        : ch == 'd' ? fmod((double)v->x[0], (double)v->x[1]) : fmodl(v->x[0], v->x[1]);
                else
                    got = ch == 'f' ? remquof((float)v->x[0], (float)v->x[1], &q)
                        : ch == 'd' ? remquo((double)v->x[0], (double)v->x[1], &q) : remquol(v->x[0], v->x[1], &q);
                /* Quotient bits are not compared when the result is a NaN or zero. The increment
                   comes last in the condition, so it happens only on a mismatch. sweep_case prints
                   both quotients as bits of type ch, so a 3 in the float sweep appears as
                   40400000. */
                if (s_a[i].fRem && !is_nan_l(got) && got != 0 && q != qWant && cBad++ == 0)
                    sweep_case("quotient bits of remquo", v, 2, ch, 0, q, qWant);
                /* This test is independent of the quotient test, so one vector can add two to
                   cBad; if the quotient was reported first, the wrong value is counted but not
                   printed. */
                if (!same_value(got, v->rnd[0][0], ch, 0) && cBad++ == 0)
                    sweep_case(s_a[i].psz, v, 2, ch, 0, got, v->rnd[0][0]);
            }
        }
        /* One check per function turns its mismatches into a single recorded failure. */
        CHECK_EQ(cBad, 0);
    }
    /* The loop ends in 53-bit precision, so the 64-bit setting is put back for whatever runs next. */
    fpu_set(FE_TONEAREST, PC64);
}

int main(void)
{
    /* SPEC_RUN takes the row count from sizeof, so it needs the array itself and not a pointer.
       spec_run finishes in round to nearest with 64-bit precision, the state in which
       check_long_boundary then runs. */
    SPEC_RUN(s_aRows);
    SPEC_RUN(s_aLargest);
    check_long_boundary();
    check_sweeps();
    return test_done();
}
