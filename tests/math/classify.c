/*
 * Classification of float, double and long double by their bits, through
 * the header's macros, against a table of encodings (the non-canonical x87
 * ones included), under 64-bit and 53-bit precision; FXAM's codes; the
 * exported constants byte for byte.
 */
#include <math.h>
#include "harness.h"

/* Every table row is a raw bit pattern written through the integer side of a union and read back
   as a floating value, so encodings that no C literal can spell still reach the macros. The
   answers go to check_want, which compares them with the row's Want. main walks the three tables
   once under each of two x87 control words, then compares the library's constants as bytes and
   returns the harness's verdict. The control word is the state shared between these steps: what
   main loads stays in force for the calls after it. */
typedef union { float f; unsigned u; } F;
typedef union { double d; unsigned long long u; } D;
typedef union {
    long double e;
    struct { unsigned long long m; unsigned short se, pad; } b;
} L;

/* Fields are compared for equality, not truth, so a macro must return exactly 1 for yes; iInf
   carries the sign, -1 for negative infinity. */
typedef struct {
    int iClass, iInf, fNan, fFinite, fNormal, fSign, iFxam;   /* iFxam -1: not checked */
} Want;

static void check_want(const char *pszName, int iClass, int iInf, int fNan, int fFinite, int fNormal, int fSign,
                       int iFxam, const Want *pw)
{
    /* The single | evaluates all seven checks, where || would stop at the first mismatch and hide
       the rest; the row's name is then printed once. A negative expected iFxam turns both sides
       into -1, so that check passes. */
    if (!CHECK_EQ(iClass, pw->iClass) | !CHECK_EQ(iInf, pw->iInf) | !CHECK_EQ(fNan, pw->fNan)
        | !CHECK_EQ(fFinite, pw->fFinite) | !CHECK_EQ(fNormal, pw->fNormal) | !CHECK_EQ(fSign, pw->fSign)
        | !CHECK_EQ(pw->iFxam < 0 ? -1 : iFxam, pw->iFxam)) {
        test_write("    in: ");
        test_write(pszName);
        test_write("\n");
    }
}

#define ZERO(s, fx)     {FP_ZERO, 0, 0, 1, 0, s, fx}
#define SUB(s, fx)      {FP_SUBNORMAL, 0, 0, 1, 0, s, fx}
#define NORM(s, fx)     {FP_NORMAL, 0, 0, 1, 1, s, fx}
/* INF(1, 7) becomes {FP_INFINITE, -1, 0, 0, 0, 1, 7}: the sign argument feeds both iInf and fSign. */
#define INF(s, fx)      {FP_INFINITE, (s) ? -1 : 1, 0, 0, 0, s, fx}
#define QNAN(s, fx)     {FP_NAN, 0, 1, 0, 0, s, fx}

static const struct { const char *pszName; unsigned u; Want w; } s_aFloat[] = {
    {"+0", 0x00000000, ZERO(0, -1)},
    {"-0", 0x80000000, ZERO(1, -1)},
    {"smallest subnormal", 0x00000001, SUB(0, -1)},
    {"largest subnormal, negative", 0x807fffff, SUB(1, -1)},
    {"smallest normal", 0x00800000, NORM(0, -1)},
    {"largest finite", 0x7f7fffff, NORM(0, -1)},
    {"+infinity", 0x7f800000, INF(0, -1)},
    {"-infinity", 0xff800000, INF(1, -1)},
    {"quiet NaN", 0x7fc00000, QNAN(0, -1)},
    {"signalling NaN", 0x7f800001, QNAN(0, -1)},
    {"negative quiet NaN", 0xffc00000, QNAN(1, -1)},
};

/* The last number is FXAM's C3 C2 C1 C0 read as 8, 4, 2, 1, with C1 the sign: +0 gives 8 and -0
   gives 8 + 2 = 10. In the last row the high word equals infinity's, so only a test that includes
   the low word finds the NaN. */
static const struct { const char *pszName; unsigned long long u; Want w; } s_aDouble[] = {
    {"+0", 0x0000000000000000ull, ZERO(0, 8)},
    {"-0", 0x8000000000000000ull, ZERO(1, 10)},
    {"smallest subnormal", 0x0000000000000001ull, SUB(0, 4)},   /* normal once widened */
    {"largest subnormal, negative", 0x800fffffffffffffull, SUB(1, 6)},
    {"smallest normal", 0x0010000000000000ull, NORM(0, 4)},
    {"-1", 0xbff0000000000000ull, NORM(1, 6)},
    {"largest finite", 0x7fefffffffffffffull, NORM(0, 4)},
    {"+infinity", 0x7ff0000000000000ull, INF(0, 5)},
    {"-infinity", 0xfff0000000000000ull, INF(1, 7)},
    {"quiet NaN", 0x7ff8000000000000ull, QNAN(0, 1)},
    {"signalling NaN", 0x7ff0000000000001ull, QNAN(0, 1)},
    {"negative NaN", 0xfff8000000000000ull, QNAN(1, 3)},
    {"NaN, only the low word", 0x7ff0000000000100ull, QNAN(0, 1)},
};

/* The class expected for the non-canonical rows follows the exponent and the bits below the
   integer bit, while FXAM reports them as unsupported: 0, or 2 when negative. */
static const struct { const char *pszName; unsigned long long m; unsigned short se; Want w; } s_aLong[] = {
    {"+0", 0, 0x0000, ZERO(0, 8)},
    {"-0", 0, 0x8000, ZERO(1, 10)},
    {"smallest subnormal", 1, 0x0000, SUB(0, 12)},
    {"pseudo-denormal: exponent 0, integer bit set", 0x8000000000000000ull, 0x0000, SUB(0, 12)},
    {"negative subnormal", 0x7fffffffffffffffull, 0x8000, SUB(1, 14)},
    {"1", 0x8000000000000000ull, 0x3fff, NORM(0, 4)},
    {"-2", 0x8000000000000000ull, 0xc000, NORM(1, 6)},
    {"unnormal: exponent 1, integer bit clear", 0x4000000000000000ull, 0x0001, NORM(0, 0)},
    {"unnormal with a zero significand", 0, 0x3fff, NORM(0, 0)},
    {"largest finite", 0xffffffffffffffffull, 0x7ffe, NORM(0, 4)},
    {"+infinity", 0x8000000000000000ull, 0x7fff, INF(0, 5)},
    {"-infinity", 0x8000000000000000ull, 0xffff, INF(1, 7)},
    {"pseudo-infinity: integer bit clear", 0, 0x7fff, INF(0, 0)},
    {"negative pseudo-infinity", 0, 0xffff, INF(1, 2)},
    {"pseudo-NaN: integer bit clear", 0x4000000000000000ull, 0x7fff, QNAN(0, 0)},
    {"quiet NaN", 0xc000000000000000ull, 0x7fff, QNAN(0, 1)},
    {"signalling NaN", 0x8000000000000001ull, 0x7fff, QNAN(0, 1)},
    {"negative quiet NaN", 0xc000000000000000ull, 0xffff, QNAN(1, 3)},
};

static void check_constants(void)
{
    static const unsigned char s_abHuge[8] = {0, 0, 0, 0, 0, 0, 0xf0, 0x7f};
    /* Little-endian: eight significand bytes with the integer bit set, then 0x7fff, then two bytes
       of padding. */
    static const unsigned char s_abLHuge[12] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xff, 0x7f, 0, 0};
    static const unsigned char s_abNan[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f};
    static const unsigned char s_abOne[8] = {0, 0, 0, 0, 0, 0, 0xf0, 0x3f};
    static const unsigned char s_abZero[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    static const unsigned char s_abTwo[8] = {0, 0, 0, 0, 0, 0, 0, 0x40};
    static const unsigned char s_abHalf[8] = {0, 0, 0, 0, 0, 0, 0xe0, 0x3f};
    static const unsigned char s_abMinusOne[8] = {0, 0, 0, 0, 0, 0, 0xf0, 0xbf};
    static const unsigned char s_abFloatNan[4] = {0, 0, 0xc0, 0xff};
    D d;
    F f;
    L l;
    CHECK_MEM(&_HUGE_VAL, s_abHuge, 8);
    CHECK_MEM(&_LHUGE_VAL, s_abLHuge, 12);
    CHECK_MEM(&_const_NAN, s_abNan, 8);
    CHECK_MEM(&_const_ONE, s_abOne, 8);
    CHECK_MEM(&_const_ZERO, s_abZero, 8);
    CHECK_MEM(&_const_TWO, s_abTwo, 8);
    CHECK_MEM(&_const_HALF, s_abHalf, 8);
    CHECK_MEM(&_const_M_ONE, s_abMinusOne, 8);
    CHECK_MEM(__infinity, s_abHuge, 8);
    CHECK_MEM(__nan, s_abFloatNan, 4);

    /* The header's constants. */
    d.d = HUGE_VAL;
    CHECK_MEM(&d, s_abHuge, 8);
    l.e = HUGE_VALL;
    /* Ten bytes only, as storing an 80-bit value need not write the two padding bytes. */
    CHECK_MEM(&l, s_abLHuge, 10);
    f.f = HUGE_VALF;
    CHECK_EQ(f.u, 0x7f800000);
    f.f = INFINITY;
    CHECK_EQ(f.u, 0x7f800000);
    f.f = NAN;
    /* Only the exponent and the quiet bit are required; sign and payload are left free. */
    CHECK_EQ(f.u & 0x7fc00000, 0x7fc00000);
    CHECK_EQ(sizeof(float_t), 12);
    CHECK_EQ(sizeof(double_t), 12);
}

static void check_tables(void)
{
    unsigned i;
    for (i = 0; i < sizeof(s_aFloat) / sizeof(s_aFloat[0]); i++) {
        F x;
        x.u = s_aFloat[i].u;
        check_want(s_aFloat[i].pszName, fpclassify(x.f), isinf(x.f), isnan(x.f), isfinite(x.f), isnormal(x.f),
                   signbit(x.f), -1, &s_aFloat[i].w);
        /* Checked outside check_want, so a mismatch here does not print the row's name. */
        CHECK_EQ(finitef(x.f), s_aFloat[i].w.fFinite);
    }
    for (i = 0; i < sizeof(s_aDouble) / sizeof(s_aDouble[0]); i++) {
        D x;
        x.u = s_aDouble[i].u;
        check_want(s_aDouble[i].pszName, fpclassify(x.d), isinf(x.d), isnan(x.d), isfinite(x.d), isnormal(x.d),
                   signbit(x.d), _fxam(x.d), &s_aDouble[i].w);
        CHECK_EQ(finite(x.d), s_aDouble[i].w.fFinite);
    }
    for (i = 0; i < sizeof(s_aLong) / sizeof(s_aLong[0]); i++) {
        L x;
        x.b.m = s_aLong[i].m;
        x.b.se = s_aLong[i].se;
        x.b.pad = 0;
        check_want(s_aLong[i].pszName, fpclassify(x.e), isinf(x.e), isnan(x.e), isfinite(x.e), isnormal(x.e),
                   signbit(x.e), _fxaml(x.e), &s_aLong[i].w);
    }
}

int main(void)
{
    /* The two words differ only in the precision field, 3 for 64 bits and 2 for 53; both mask all
       exceptions, so signalling NaNs and unsupported encodings do not trap. */
    static const unsigned short s_acw[2] = {0x037f, 0x027f};
    unsigned i;
    for (i = 0; i < 2; i++) {
        __asm__ __volatile__("fldcw %0" : : "m"(s_acw[i]));
        check_tables();
    }
    check_constants();
    return test_done();
}
