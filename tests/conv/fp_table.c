/*
 * The correctly rounded conversions where no host library is a peer: NaN
 * payloads, the result codes and flags of the general parser, brackets,
 * the pool's routines, the wide forms, nan, the locale's radix character
 * and the multibyte wrappers.
 */
#include <errno.h>
#include <locale.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <sys/fpconv.h>
#include <HalvornLIBC/locale.h>
#include "harness.h"

/* Checks the floating-point conversions against expected bit patterns, result codes, end offsets
   and errno. dbits and fbits turn results into integers, because comparing values would miss the
   sign of a zero and could never match a NaN. The test functions run one after another from main,
   once under each of two x87 control words, and must give the same results both times. They share
   errno, the locale's radix character and the control word, so a test that changes the radix
   character has to put it back for the ones after it. */
static unsigned long long dbits(double d)
{
    unsigned long long u;
    memcpy(&u, &d, 8);
    return u;
}

/* The copy fills the whole of u because unsigned long has 4 bytes here. */
static unsigned long fbits(float f)
{
    unsigned long u;
    memcpy(&u, &f, 4);
    return u;
}

/* ---- NaNs: payloads keep the quiet bit, ISO C's n-char-sequences ------------ */

struct NanCase {
    const char        *psz;
    unsigned long long ullDouble;
    unsigned long      ulFloat;
    unsigned long long ullX87;     /* significand; the exponent is 0x7fff */
    /* Offset of the expected end pointer, the same for the double, float and long double parsers. */
    int                cchEnd;
};

/* The quiet bit is added to the payload, and a payload of 0 becomes 1. A blank starts a new 32-bit
   word, so "1 2" puts 1 in the high word and 2 in the low one. Digits beyond the format's words
   are dropped: the float of "123456789" keeps 12345678, cut to 23 bits. A sequence that is not
   hexadecimal gives the default NaN, and is consumed only if it is made of letters, digits and
   underscores and is closed. */
static const struct NanCase g_aNan[] = {
    {"nan", 0x7ff8000000000000ull, 0x7fffffff, 0xffffffffffffffffull, 3},
    {"nan(12)", 0x7ff8000000000012ull, 0x7fc00012, 0xc000000000000012ull, 7},
    {"NaN(0)", 0x7ff8000000000001ull, 0x7fc00001, 0xc000000000000001ull, 6},
    {"nan(1 2)", 0x7ff8000100000002ull, 0x7fc00001, 0xc000000100000002ull, 8},
    {"nan(123456789)", 0x7ff8000123456789ull, 0x7ff45678, 0xc000000123456789ull, 14},
    {"nan(fffffffffffffffff1)", 0x7fffffffffffffffull, 0x7fffffff, 0xffffffffffffffffull, 23},
    {"nan(12", 0x7ff8000000000012ull, 0x7fc00012, 0xc000000000000012ull, 3},  /* no ')': the end stays */
    {"nan()", 0x7ff8000000000000ull, 0x7fffffff, 0xffffffffffffffffull, 5},
    {"nan(zz)", 0x7ff8000000000000ull, 0x7fffffff, 0xffffffffffffffffull, 7},
    {"nan(_1a_Z9)", 0x7ff8000000000000ull, 0x7fffffff, 0xffffffffffffffffull, 11},
    {"nan(1,2)", 0x7ff8000000000000ull, 0x7fffffff, 0xffffffffffffffffull, 3},
    {"nan(zz", 0x7ff8000000000000ull, 0x7fffffff, 0xffffffffffffffffull, 3},
    {"nan(1 z)", 0x7ff8000000000000ull, 0x7fffffff, 0xffffffffffffffffull, 3},
    {"nanny", 0x7ff8000000000000ull, 0x7fffffff, 0xffffffffffffffffull, 3},
};

static void test_nans(void)
{
    unsigned i;
    for (i = 0; i < sizeof(g_aNan) / sizeof(g_aNan[0]); i++) {
        const struct NanCase *p = &g_aNan[i];
        /* Lays the significand over the low 8 bytes of the long double, and the sign and exponent
           over the next two. */
        union { long double e; struct { unsigned long long m; unsigned short se; } b; } u;
        char *pszEnd;
        CHECK_EQ(dbits(strtod(p->psz, &pszEnd)), p->ullDouble);
        CHECK_EQ(pszEnd - p->psz, p->cchEnd);
        CHECK_EQ(fbits(strtof(p->psz, &pszEnd)), p->ulFloat);
        CHECK_EQ(pszEnd - p->psz, p->cchEnd);
        u.e = strtold(p->psz, &pszEnd);
        CHECK_EQ(u.b.m, p->ullX87);
        /* The full exponent with a clear top bit, so this also checks that the sign is positive. */
        CHECK_EQ(u.b.se, 0x7fff);
        CHECK_EQ(pszEnd - p->psz, p->cchEnd);
    }
    CHECK_EQ(dbits(strtod("-nan(5)", 0)), 0xfff8000000000005ull);
    /* The hexadecimal payload reader itself takes nothing but digits. */
    {
        /* A format of 52 bits, which takes two words of au. */
        static FPI s_fpi = {52, -1074, 971, 1, 0};
        unsigned int au[2];
        const char *psz = "(12)", *p = psz;
        CHECK_EQ(__hexnan_D2A(&p, &s_fpi, au), _FPC_NANBITS);
        /* The reader starts at the parenthesis and moves past the closing one. When it refuses the
           text, as with "(zz)" below, it leaves the pointer where it was. */
        CHECK_EQ(p - psz, 4);
        CHECK_EQ(au[0], 0x12);
        psz = p = "(zz)";
        CHECK_EQ(__hexnan_D2A(&p, &s_fpi, au), _FPC_NAN);
        CHECK(p == psz);
    }
}

/* ---- The general parser's codes, exponents and flags ------------------------ */

struct CodeCase {
    const char *psz;
    /* In the rows below, 0 rounds toward zero, 1 to nearest, 2 up and 3 down. */
    int         iRounding;
    int         iCode;
    /* The weight of the lowest bit, so the value is the significand times 2^lExp: for "1" that is
       2^52 * 2^-52. */
    long        lExp;
    /* Low word first. */
    unsigned    auBits[2];
    int         iErrno;
};

/* Infinities and NaNs have the exponent 972, one above the format's largest. Overflow sets ERANGE
   even when rounding toward zero gives the largest finite number, while underflow is told by its
   flag and leaves errno alone. 0x1p-1075 is exactly half the smallest subnormal and goes to the
   even neighbour, 0; 0x1.8p-1075 is three quarters of it and goes up to 1. */
static const struct CodeCase g_aCodes[] = {
    {"1", 1, _FPC_NORMAL, -52, {0, 0x100000}, 0},
    {"-0", 1, _FPC_ZERO | _FPC_NEG, 0, {0, 0}, 0},
    {"", 1, _FPC_NONUMBER, 0, {0, 0}, 0},
    {"nan", 1, _FPC_NAN, 972, {0, 0}, 0},
    {"-inf", 1, _FPC_INFINITE | _FPC_NEG, 972, {0, 0}, 0},
    {"0.1", 1, _FPC_NORMAL | _FPC_INEXHI, -56, {0x9999999a, 0x199999}, 0},
    {"0.1", 0, _FPC_NORMAL | _FPC_INEXLO, -56, {0x99999999, 0x199999}, 0},
    {"0x1p99999", 1, _FPC_INFINITE | _FPC_INEXHI | _FPC_OVERFLOW, 972, {0, 0}, ERANGE},
    {"0x1p99999", 0, _FPC_NORMAL | _FPC_INEXLO | _FPC_OVERFLOW, 971, {0xffffffff, 0x1fffff}, ERANGE},
    {"0x1p-1080", 1, _FPC_ZERO | _FPC_INEXLO | _FPC_UNDERFLOW, -1074, {0, 0}, 0},
    {"0x1p-1080", 2, _FPC_DENORMAL | _FPC_INEXHI | _FPC_UNDERFLOW, -1074, {1, 0}, 0},
    {"-0x1p-1080", 3, _FPC_DENORMAL | _FPC_INEXHI | _FPC_UNDERFLOW | _FPC_NEG, -1074, {1, 0}, 0},
    {"0x1p-1074", 1, _FPC_DENORMAL, -1074, {1, 0}, 0},
    {"0x1p-1075", 1, _FPC_ZERO | _FPC_INEXLO | _FPC_UNDERFLOW, -1074, {0, 0}, 0},
    {"0x1.8p-1075", 1, _FPC_DENORMAL | _FPC_INEXHI | _FPC_UNDERFLOW, -1074, {1, 0}, 0},
    {"1e-99999", 1, _FPC_ZERO | _FPC_INEXLO | _FPC_UNDERFLOW, -1074, {0, 0}, 0},
    {"0x1.fffffffffffff8p0", 7, _FPC_NORMAL | _FPC_INEXHI, -51, {0, 0x100000}, 0},
    /* Exponents beyond an int saturate: they overflow or underflow. */
    {"0x1p99999999999999999999", 1, _FPC_INFINITE | _FPC_INEXHI | _FPC_OVERFLOW, 972, {0, 0}, ERANGE},
    {"0x1p-99999999999999999999", 1, _FPC_ZERO | _FPC_INEXLO | _FPC_UNDERFLOW, -1074, {0, 0}, 0},
    {"1e-99999999999999999999", 1, _FPC_ZERO | _FPC_INEXLO | _FPC_UNDERFLOW, -1074, {0, 0}, 0},
    {"1e99999999999999999999", 1, _FPC_INFINITE | _FPC_INEXHI | _FPC_OVERFLOW, 972, {0, 0}, ERANGE},
};

static void test_codes(void)
{
    unsigned i;
    for (i = 0; i < sizeof(g_aCodes) / sizeof(g_aCodes[0]); i++) {
        const struct CodeCase *p = &g_aCodes[i];
        /* The double format, with 53 bits and exponents of the lowest bit from -1074 to 971, and
           the rounding of the row. */
        FPI fpi = {53, -1074, 971, p->iRounding, 0};
        /* Values that no row expects, so a result that the parser leaves unset is noticed, also
           for text without a number. */
        unsigned int au[2] = {0xdead, 0xbeef};
        long lExp = 12345;
        errno = 0;
        CHECK_EQ(__strtodg(p->psz, 0, &fpi, &lExp, au), p->iCode);
        CHECK_EQ(errno, p->iErrno);
        CHECK_EQ(lExp, p->lExp);
        CHECK_EQ(au[0], p->auBits[0]);
        CHECK_EQ(au[1], p->auBits[1]);
    }
    /* A format without gradual underflow flushes what would be subnormal. */
    {
        /* The last field, 1, turns gradual underflow off. 2^-1074 then becomes zero, while
           2^-1022, the smallest normal number, is kept. */
        FPI fpi = {53, -1074, 971, 1, 1};
        unsigned int au[2];
        long lExp;
        CHECK_EQ(__strtodg("0x1p-1074", 0, &fpi, &lExp, au), _FPC_ZERO | _FPC_INEXLO | _FPC_UNDERFLOW);
        CHECK(au[0] == 0 && au[1] == 0);
        CHECK_EQ(__strtodg("0x1p-1022", 0, &fpi, &lExp, au), _FPC_NORMAL);
    }
    /* The hexadecimal reader's significand as a Bigint and its code. */
    {
        static FPI s_fpi = {53, -1074, 971, 1, 0};
        const char *psz = "0x1.8p1!", *p = psz;
        Bigint *b = 0;
        long lExp;
        CHECK_EQ(__gethex_D2A(&p, &s_fpi, &lExp, &b, 0), _FPC_NORMAL);
        /* Reading stops at the '!', after the seven characters of the number. */
        CHECK_EQ(p - psz, 7);
        /* 1.5 * 2^52 * 2^-51 is 3, the value of 0x1.8p1. */
        CHECK(b && b->wds == 2 && b->x[1] == 0x180000 && b->x[0] == 0 && lExp == -51);
        __Bfree_D2A(b);
        psz = p = "0xg";
        CHECK_EQ(__gethex_D2A(&p, &s_fpi, &lExp, &b, 0), _FPC_ZERO);
        /* The zero alone is consumed. b still holds the pointer freed above, so finding it null
           shows that the call itself stored the null. */
        CHECK(p == psz + 1 && !b);
    }
    /* Layouts of other formats: quad, the to-nearest double's NaN, the
       x87 infinity with its integer bit. */
    {
        unsigned int au[4];
        unsigned short as[5];
        CHECK_EQ(__strtopQ("1", 0, au), _FPC_NORMAL);
        /* The words run from low to high; the top one holds the sign, the exponent bias 0x3fff and
           the first bits of the fraction. */
        CHECK(au[0] == 0 && au[1] == 0 && au[2] == 0 && au[3] == 0x3fff0000);
        CHECK_EQ(__strtopQ("-nan(5)", 0, au), _FPC_NANBITS | _FPC_NEG);
        CHECK(au[0] == 5 && au[1] == 0 && au[2] == 0 && au[3] == 0xffff8000);
        CHECK_EQ(__strtopd("nan", 0, (double *)au), _FPC_NAN);
        /* This default NaN has its whole fraction set, unlike the one that strtod gives in the
           table above. */
        CHECK(au[0] == 0xffffffff && au[1] == 0x7fffffff);
        CHECK_EQ(__strtopx("-inf", 0, as), _FPC_INFINITE | _FPC_NEG);
        CHECK(as[0] == 0 && as[1] == 0 && as[2] == 0 && as[3] == 0x8000 && as[4] == 0xffff);
        /* The mask takes off the flags, as the number is also inexact. It lies below the smallest
           normal x87 number, hence the exponent field of 0 checked next. */
        CHECK_EQ(__strtopx("1e-4940", 0, as) & _FPC_KINDMASK, _FPC_DENORMAL);
        CHECK_EQ(as[4], 0);
        CHECK(isinf(strtold("infinity", 0)) && isinf(atofl("-inf")));
    }
}

/* ---- Brackets of doubles ------------------------------------------------------ */

struct PairCase {
    const char        *psz;
    /* Bit patterns of the lower and the upper bound by value, so for a negative number the lower
       one has the larger magnitude. */
    unsigned long long ullLo, ullHi;
};

/* An exact number has equal bounds, and others get the two neighbouring doubles. Beyond the range
   these are the largest finite number and infinity, and near zero they are 0 and the smallest
   subnormal. */
static const struct PairCase g_aPairs[] = {
    {"0.1", 0x3fb9999999999999ull, 0x3fb999999999999aull},
    {"-0.1", 0xbfb999999999999aull, 0xbfb9999999999999ull},
    {"0.5", 0x3fe0000000000000ull, 0x3fe0000000000000ull},
    {"1.00000000000000001", 0x3ff0000000000000ull, 0x3ff0000000000001ull},
    {"0.99999999999999999", 0x3fefffffffffffffull, 0x3ff0000000000000ull},  /* half a unit below */
    {"1e400", 0x7fefffffffffffffull, 0x7ff0000000000000ull},
    {"-1e400", 0xfff0000000000000ull, 0xffefffffffffffffull},
    {"1e-400", 0, 1},
    {"inf", 0x7ff0000000000000ull, 0x7ff0000000000000ull},
    {"nan", 0x7fffffffffffffffull, 0x7fffffffffffffffull},
};

static void test_pairs(void)
{
    unsigned i;
    for (i = 0; i < sizeof(g_aPairs) / sizeof(g_aPairs[0]); i++) {
        double ad[2];
        __strtodI(g_aPairs[i].psz, 0, ad);
        CHECK_EQ(dbits(ad[0]), g_aPairs[i].ullLo);
        CHECK_EQ(dbits(ad[1]), g_aPairs[i].ullHi);
    }
}

/* ---- The pool's routines --------------------------------------------------------- */

static Bigint *big(unsigned int uHi, unsigned int uLo)
{
    Bigint *b = __i2b_D2A((int)uLo);
    /* A second word is added only when it is not zero, because the pool's arithmetic requires a
       nonzero top word. */
    if (uHi) {
        b = __multadd_D2A(b, 1, 0);
        b->x[1] = uHi;
        b->wds = 2;
    }
    return b;
}

static void test_pool(void)
{
    unsigned int u = 0;
    int e, nbits;
    Bigint *a, *b, *c;
    const char *psz = "INFINITY", *p = psz;
    __Bfree_D2A(0);
    CHECK_EQ(__lo0bits_D2A(&u), 32);
    CHECK_EQ(u, 0);
    /* 0x50 ends in four zero bits; the routine returns that count and also shifts them out of u,
       leaving 5. */
    u = 0x50;
    CHECK_EQ(__lo0bits_D2A(&u), 4);
    CHECK_EQ(u, 5);
    CHECK_EQ(__hi0bits_D2A(0), 32);
    CHECK_EQ(__hi0bits_D2A(1), 31);
    /* Matching begins after the character p points to, so "nf" is compared with the second and
       third letters, ignoring case. Success leaves p past the match, and failure does not move it. */
    CHECK(__match_D2A(&p, "nf") && p == psz + 3);
    p = psz;
    CHECK(!__match_D2A(&p, "nx") && p == psz);
    /* Equal values differ by a one-word zero of sign 0. */
    a = big(7, 9);
    b = big(7, 9);
    c = __diff_D2A(a, b);
    CHECK(c->wds == 1 && c->x[0] == 0 && c->sign == 0);
    __Bfree_D2A(c);
    c = __diff_D2A(__i2b_D2A(3), a);
    /* The difference is a magnitude and a separate sign, set because the first operand is the
       smaller: 7 * 2^32 + 9 - 3 leaves the words 7 and 6. */
    CHECK(c->sign == 1 && c->wds == 2 && c->x[1] == 7 && c->x[0] == 6);
    __Bfree_D2A(c);
    /* A carry past the block's capacity moves the value to the next class. */
    c = __set_ones_D2A(__i2b_D2A(0), 64);
    /* Class k has room for 2^k words, so 64 one bits fill a block of class 1 completely. */
    CHECK(c->wds == 2 && c->x[0] == 0xffffffff && c->x[1] == 0xffffffff && c->k == 1);
    /* The result must be assigned, since the value may now be in another block. */
    c = __increment_D2A(c);
    CHECK(c->wds == 3 && c->x[2] == 1 && c->x[1] == 0 && c->x[0] == 0 && c->k == 2);
    __decrement_D2A(c);
    CHECK(c->wds == 2 && c->x[0] == 0xffffffff && c->x[1] == 0xffffffff);
    CHECK(__any_on_D2A(c, 1) && __trailz_D2A(c) == 0);
    __Bfree_D2A(c);
    c = __sum_D2A(a, b);
    CHECK(c->wds == 2 && c->x[1] == 14 && c->x[0] == 18);
    __Bfree_D2A(c);
    c = __lshift_D2A(big(0, 1), 70);
    /* Bit 70 is bit 6 of the third word, 0x40. __any_on_D2A looks at the bits below its count, so
       70 misses it and 71 finds it. */
    CHECK(c->wds == 3 && c->x[2] == 0x40 && __trailz_D2A(c) == 70 && !__any_on_D2A(c, 70) && __any_on_D2A(c, 71));
    __rshift_D2A(c, 71);
    /* Shifting everything out leaves a zero with no words, whereas the zero from __diff_D2A has
       one. */
    CHECK(c->wds == 0 && c->x[0] == 0);
    __Bfree_D2A(c);
    /* Digits with the radix character after the third. */
    c = __s2b_D2A("123.4567890123", 3, 13, 123456789);
    CHECK(c->wds == 2 && ((unsigned long long)c->x[1] << 32 | c->x[0]) == 1234567890123ull);
    __Bfree_D2A(c);
    c = __pow5mult_D2A(__i2b_D2A(3), 26);   /* 3 * 5^26 */
    CHECK(c->wds == 2 && ((unsigned long long)c->x[1] << 32 | c->x[0]) == 4470348358154296875ull);
    __Bfree_D2A(c);
    c = __d2b_D2A(1.0, &e, &nbits);
    /* Trailing zero bits are moved into the exponent, so 1.0 comes back as 1 * 2^0 with one
       significant bit. */
    CHECK(c->wds == 1 && c->x[0] == 1 && e == 0 && nbits == 1);
    __Bfree_D2A(c);
    c = __d2b_D2A(-0x1.8p-1070, &e, &nbits);
    /* The sign is dropped and a subnormal is handled alike: 0x1.8p-1070 is 3 * 2^-1071, with two
       significant bits. */
    CHECK(c->wds == 1 && c->x[0] == 3 && e == -1071 && nbits == 2);
    __Bfree_D2A(c);
    CHECK_EQ(dbits(__ulp_D2A(1.0)), dbits(0x1p-52));
    /* Among the subnormals the spacing no longer shrinks with the number but stays at 2^-1074. */
    CHECK_EQ(dbits(__ulp_D2A(0x1p-1060)), dbits(0x1p-1074));
    CHECK_EQ(dbits(__ratio_D2A(a, __i2b_D2A(7))), dbits((7.0 * 4294967296.0 + 9.0) / 7.0));
    /* The number is scaled to lie from 1 up to 2: the top word 7 is 1.75 * 4, and the low word is
       divided by the same 4. e receives 3, the number of significant bits in the top word. */
    CHECK_EQ(dbits(__b2d_D2A(a, &e)), dbits(1.75 + 9.0 / 4294967296.0 / 4.0));
    CHECK_EQ(e, 3);
    /* A quotient digit, the remainder left in place. */
    c = __i2b_D2A(100);
    /* The quotient has to be a single decimal digit: 100 is 9 * 11 + 1, and the 1 replaces the
       value in c. */
    CHECK_EQ(__quorem_D2A(c, __i2b_D2A(11)), 9);
    CHECK(c->x[0] == 1);
    __Bfree_D2A(c);
    __Bfree_D2A(a);
    __Bfree_D2A(b);
    /* Classes above the free lists come from the heap and go back to it. */
    c = __Balloc_D2A(17);
    CHECK(c && c->maxwds == 1 << 17 && c->wds == 0);
    if (c) {
        /* Writing the last word shows that the block really has the size it claims. */
        c->x[(1 << 17) - 1] = 1;
        __Bfree_D2A(c);
    }
    {
        char *s = __rv_alloc_D2A(600000), *se;
        CHECK(s != 0);
        if (s) {
            /* With the terminator this uses every byte that was asked for. */
            memset(s, '7', 599999);
            s[599999] = 0;
            __freedtoa(s);
        }
        s = __nrv_alloc_D2A("Infinity", &se, 8);
        CHECK_STR(s, "Infinity");
        /* The second argument receives the end of the copied text. */
        CHECK(se == s + 8);
        __freedtoa(s);
    }
}

/* ---- The locale's radix character ------------------------------------------------ */

static void test_radix(void)
{
    /* The radix character belongs to the whole program's locale, so the pointer is kept and
       restored at the end; test_wide, which runs next, reads numbers with a '.'. */
    char *pszSaved = __libc_gLocaleLconv.s.decimal_point, *pszEnd;
    static char s_szComma[] = ",";
    static const wchar_t s_wsz[] = {'1', ',', '5', 0};
    wchar_t *pwszEnd;
    __libc_gLocaleLconv.s.decimal_point = s_szComma;
    CHECK_EQ(dbits(strtod("1,5", &pszEnd)), dbits(1.5));
    CHECK_EQ(pszEnd[0], 0);
    /* While the comma is in force the '.' is an ordinary character, so the number ends before it. */
    CHECK_EQ(dbits(strtod("1.5", &pszEnd)), dbits(1.0));
    CHECK_EQ(*pszEnd, '.');
    CHECK_EQ(dbits(strtod("0x1,8", 0)), dbits(1.5));
    CHECK_EQ(fbits(strtof("2,25", 0)), fbits(2.25f));
    CHECK_EQ(dbits(wcstod(s_wsz, &pwszEnd)), dbits(1.5));
    CHECK_EQ(pwszEnd - s_wsz, 3);
    __libc_gLocaleLconv.s.decimal_point = pszSaved;
}

/* ---- Wide text --------------------------------------------------------------------- */

static void widen(wchar_t *pwsz, const char *psz)
{
    /* The cast keeps bytes above 0x7f from becoming negative. The terminator is copied before it
       is tested, so the destination needs room for it. */
    while ((*pwsz++ = (unsigned char)*psz++) != 0)
        ;
}

static void test_wide(void)
{
    static const char *const s_apsz[] = {"  1.5x", "  x", "-1e999", "1e-999", "nan(1 2)", "nan(1 2", "0x1.8p1", "  +.5e1 ",
                                         "infinityx", "1e+", "nan(zz)"};
    wchar_t awc[64], *pwszEnd;
    char *pszEnd;
    unsigned i;
    for (i = 0; i < sizeof(s_apsz) / sizeof(s_apsz[0]); i++) {
        int iErrN, iErrW;
        double dN, dW;
        widen(awc, s_apsz[i]);
        errno = 0;
        dN = strtod(s_apsz[i], &pszEnd);
        /* Saved at once, because errno is cleared again for the wide call. */
        iErrN = errno;
        errno = 0;
        dW = wcstod(awc, &pwszEnd);
        iErrW = errno;
        CHECK_EQ(dbits(dW), dbits(dN));
        /* The wide end pointer must be as many characters in as the narrow one, also where nothing
           was converted and both stay at the start. */
        CHECK_EQ(pwszEnd - awc, pszEnd - s_apsz[i]);
        CHECK_EQ(iErrW, iErrN);
        CHECK_EQ(fbits(wcstof(awc, 0)), fbits(strtof(s_apsz[i], 0)));
    }
    /* A character without a single-byte form after the number does not
       stop the conversion. */
    widen(awc, "1.5 ");
    /* Takes the place of the terminator that widen stored, so a new one follows it. */
    awc[4] = 0x4e00;
    awc[5] = 0;
    CHECK_EQ(dbits(wcstod(awc, &pwszEnd)), dbits(1.5));
    CHECK_EQ(pwszEnd - awc, 3);
    awc[0] = 0x4e00;
    awc[1] = 0;
    CHECK_EQ(dbits(wcstod(awc, &pwszEnd)), 0);
    /* With nothing converted the result is 0 and the end is the start of the text. */
    CHECK(pwszEnd == awc);
    /* Leading wide blanks, and a number longer than the stack buffer. */
    {
        static wchar_t s_awcLong[3000];
        long double ld;
        for (i = 0; i < 2990; i++)
            s_awcLong[i] = '0';
        /* The tab and "1." replace the first three zeros, leaving 1 with 2987 zeros after the
           point. The end offset of 2990 counts the tab as well. */
        s_awcLong[0] = '\t';
        s_awcLong[1] = '1';
        s_awcLong[2] = '.';
        s_awcLong[2990] = 0;
        ld = wcstold(s_awcLong, &pwszEnd);
        CHECK(ld == 1.0L);
        CHECK_EQ(pwszEnd - s_awcLong, 2990);
    }
}

/* ---- nan, nanf, nanl --------------------------------------------------------------- */

static const char *g_pszBigTag;
/* Volatile because the main thread polls it while nan_thread sets it, so that the loop reads it
   afresh on every pass. */
static volatile int g_fThreadDone;
static unsigned long long g_ullThreadNan;

static void nan_thread(void *pv)
{
    (void)pv;
    g_ullThreadNan = dbits(nan(g_pszBigTag));
    /* Set after the result is stored, since the waiting thread reads g_ullThreadNan as soon as it
       sees the flag. */
    g_fThreadDone = 1;
}

static void test_nan_functions(void)
{
    static const char *const s_apszTags[] = {"", "12", "1 2", "zz", "0", "fffffffffffffffffffff", ")", "1)2", "12("};
    char achText[400];
    unsigned i;
    /* A null tag is accepted and gives the same bits on every call. */
    CHECK_EQ(dbits(nan(0)), dbits(nan(0)));
    CHECK_EQ(dbits(nan(0)), dbits(strtod("NAN", 0)));
    CHECK_EQ(fbits(nanf(0)), fbits(strtof("NAN", 0)));
    CHECK(isnan(nanl(0)));
    /* nan(tag) must equal what the parser makes of "NAN(tag)", also for tags that contain a
       parenthesis: "1)2" is read as far as its first ')', like "1". */
    for (i = 0; i < sizeof(s_apszTags) / sizeof(s_apszTags[0]); i++) {
        union { long double e; struct { unsigned long long m; unsigned short se; } b; } u1, u2;
        strcpy(achText, "NAN(");
        strcat(achText, s_apszTags[i]);
        strcat(achText, ")");
        CHECK_EQ(dbits(nan(s_apszTags[i])), dbits(strtod(achText, 0)));
        CHECK_EQ(fbits(nanf(s_apszTags[i])), fbits(strtof(achText, 0)));
        u1.e = nanl(s_apszTags[i]);
        u2.e = strtold(achText, 0);
        /* The two parts are compared instead of the whole union, whose padding bytes have no
           defined value. */
        CHECK(u1.b.m == u2.b.m && u1.b.se == u2.b.se);
    }
    CHECK_EQ(dbits(nan("12")), 0x7ff8000000000012ull);
    /* A tag of 300 characters, then one far larger than a thread's stack. */
    memset(achText, 'a', 300);
    /* The differing last digit must not reach the result, which is made of the leading digits. */
    achText[299] = '5';
    achText[300] = 0;
    CHECK_EQ(dbits(nan(achText)), 0x7ffaaaaaaaaaaaaaull);
    {
        static char s_achBig[4 << 20];
        /* The last byte of the static array stays 0 and ends the tag. */
        memset(s_achBig, '3', sizeof(s_achBig) - 1);
        g_pszBigTag = s_achBig;
        g_fThreadDone = 0;
        /* The thread has a 64 KB stack and the tag takes 4 MB, so nan cannot work on a stack copy
           of it. If the thread does not start, waiting for the flag would never end. */
        if (_beginthread(nan_thread, 0, 64 * 1024, 0) == -1)
            CHECK(!"thread started");
        else {
            while (!g_fThreadDone)
                DosSleep(1);
            /* The fraction of threes with the quiet bit added: the leading 3 becomes 3 + 8, or b. */
            CHECK_EQ(g_ullThreadNan, 0x7ffb333333333333ull);
        }
    }
}

/* ---- Multibyte wrappers in the "C" locale ------------------------------------------ */

static void test_multibyte(void)
{
    static const wchar_t s_awc[] = {'a', 'b', 'c', 0};
    const wchar_t *pwc = s_awc;
    char ach[8];
    wchar_t wc = 0;
    mbstate_t st;
    memset(&st, 0, sizeof(st));
    CHECK_EQ(mbsinit(0), 1);
    CHECK_EQ(mbsinit(&st), 1);
    CHECK_EQ(mbrtowc(&wc, "\xe4", 1, &st), 1);
    CHECK_EQ(wc, 0xe4);
    CHECK_EQ(mbrtowc(&wc, "", 1, 0), 0);
    /* No bytes to look at counts as an incomplete character, -2, and not as the end of the text. */
    CHECK_EQ(mbrtowc(&wc, "x", 0, 0), (size_t)-2);
    errno = 0;
    /* Characters above 0xff have no single-byte form in this locale. */
    CHECK_EQ(wcrtomb(ach, 0x100, 0), (size_t)-1);
    CHECK_EQ(errno, EILSEQ);
    CHECK_EQ(wcrtomb(ach, 0xe4, &st), 1);
    CHECK_EQ((unsigned char)ach[0], 0xe4);
    CHECK_EQ(btowc(-1), WEOF);
    CHECK_EQ(btowc('A'), 'A');
    CHECK_EQ(btowc(0xe4), 0xe4);
    CHECK_EQ(wcsrtombs(ach, &pwc, 2, 0), 2);
    /* The limit of 2 stops the copy before the terminator, and pwc is left at 'c' so that the next
       call can go on from there. */
    CHECK(pwc == s_awc + 2 && ach[0] == 'a' && ach[1] == 'b');
    CHECK_EQ(wcsrtombs(ach, &pwc, 8, &st), 1);
    /* Once the terminator is stored, pwc becomes null; the count of 1 leaves the terminator out. */
    CHECK(pwc == 0 && ach[0] == 'c' && ach[1] == 0);
    pwc = s_awc;
    /* Without a destination the length is ignored and the characters are counted. pwc had to be
       set again, as the call before made it null. */
    CHECK_EQ(wcsrtombs(0, &pwc, 0, 0), 3);
}

int main(void)
{
    static const unsigned short s_acw[2] = {0x037f, 0x027f};    /* 64-bit and 53-bit precision */
    int i;
    for (i = 0; i < 2; i++) {
        unsigned short cw;
        __asm__ __volatile__("fldcw %0" : : "m"(s_acw[i]));
        test_nans();
        test_codes();
        test_pairs();
        test_pool();
        test_radix();
        test_wide();
        if (!i)
            test_nan_functions();
        test_multibyte();
        /* A value that the library would not set, to show that successful conversions leave errno
           untouched. */
        errno = 12345;
        strtod("1.5e-300", 0);
        strtof("nan(12)", 0);
        CHECK_EQ(errno, 12345);
        __asm__ __volatile__("fnstcw %0" : "=m"(cw));
        /* The conversions must hand back the caller's precision and rounding, whatever they load
           while they work. */
        CHECK_EQ(cw, s_acw[i]);
    }
    return test_done();
}
