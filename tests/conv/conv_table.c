/* Integer text conversion where no host library is a peer: edge cases of strtol, the ltoa family, __digits and atoi. */
#include <errno.h>
#include <stdlib.h>
#include "harness.h"

/* Checks integer parsing and formatting against tables of expected results, then by round trips.
   main walks the tables in turn: strtol with its 64-bit twin, strtoul, the four formatting
   functions through format, and the atoi family. The expected values take long to be 32 bits wide.
   errno is cleared before the parsing calls, since they leave it alone on success and an old value
   would otherwise be taken for theirs. */
struct ParseCase {
    const char *psz;
    int         iBase;
    long        lValue;
    int         cchEnd;
    int         iErrno;
};

/* An "0x" with no hexadecimal digit after it counts as the number 0, so the end falls on the 'x'.
   Digits past the range are still consumed: the row with eleven nines ends at 12, after the sign
   and every nine. In radix 36 both cases of a letter have the same value, so "zZ" is 35 * 36 + 35
   = 1295. */
static const struct ParseCase g_aParse[] = {
    {"  -0x1A", 0, -26, 7, 0},
    {"0x", 16, 0, 1, 0},
    {"+0xg", 0, 0, 2, 0},
    {"08", 0, 0, 1, 0},
    {"0b1", 0, 0, 1, 0},                    /* no binary prefix */
    {"2147483648", 10, 2147483647L, 10, ERANGE},
    {"-2147483648", 10, -2147483647L - 1, 11, 0},
    {"-2147483649", 10, -2147483647L - 1, 11, ERANGE},
    {"-99999999999x", 10, -2147483647L - 1, 12, ERANGE},
    {"  +12", 1, 0, 3, EDOM},               /* bad radix: end after blanks and sign */
    {"  12", 37, 0, 2, EDOM},
    {"0x12", 1, 0, 0, EDOM},
    {"  ", 10, 0, 0, 0},                    /* no digits: end at the start, errno untouched */
    {"zZ", 36, 35 * 36 + 35, 2, 0},
};

struct UCase {
    const char   *psz;
    unsigned long ulValue;
    int           iErrno;
};

/* A minus sign negates modulo 2^32, so "-4294967295" gives 4294967296 - 4294967295 = 1 without an
   error. An error needs a magnitude that does not fit by itself. */
static const struct UCase g_aParseU[] = {
    {"-1", 4294967295UL, 0},
    {"4294967296", 4294967295UL, ERANGE},
    {"-4294967296", 4294967295UL, ERANGE},  /* the largest value whatever the sign */
    {"-4294967295", 1, 0},
};

struct FormatCase {
    /* Held in 64 bits for every row; format narrows it to long or unsigned long when f64 is 0. */
    long long   llValue;
    int         fUnsigned;
    int         f64;
    int         iRadix;
    const char *pszExpected;
};

/* A minus sign appears in radix 10 alone. Elsewhere the bits are written as unsigned: -255 in
   radix 16 is 4294967296 - 255, or ffffff01. A radix outside 2 to 36 gives an empty string. */
static const struct FormatCase g_aFormat[] = {
    {-255, 0, 0, 16, "ffffff01"},
    {-255, 0, 0, 10, "-255"},
    {-255, 0, 0, 1, ""},
    {-255, 0, 0, 37, ""},
    {0, 0, 0, 10, "0"},
    {0, 1, 1, 2, "0"},
    {-2147483647L - 1, 0, 0, 10, "-2147483648"},
    {-2147483647L - 1, 0, 0, 2, "10000000000000000000000000000000"},
    {4294967295LL, 1, 0, 36, "1z141z3"},
    {-1, 1, 1, 2, "1111111111111111111111111111111111111111111111111111111111111111"},
    {-1, 1, 1, 10, "18446744073709551615"},
    {-1, 0, 1, 16, "ffffffffffffffff"},
    {-9223372036854775807LL - 1, 0, 1, 10, "-9223372036854775808"},
    {-9223372036854775807LL - 1, 0, 1, 8, "1000000000000000000000"},
    {1234567890123456789LL, 0, 1, 36, "9do1sj396nf9"},
    {1234567890123456789LL, 1, 1, 7, "2132066345421132455505"},
};

static char *format(const struct FormatCase *pc, char *pszBuf)
{
    if (pc->f64)
        return pc->fUnsigned ? ulltoa((unsigned long long)pc->llValue, pszBuf, pc->iRadix)
                             : lltoa(pc->llValue, pszBuf, pc->iRadix);
    return pc->fUnsigned ? ultoa((unsigned long)pc->llValue, pszBuf, pc->iRadix)
                         : ltoa((long)pc->llValue, pszBuf, pc->iRadix);
}

struct AtoiCase {
    const char *psz;
    long long   llAtoi;     /* what atoi and atol give (32 bits) */
    long long   llAtoll;
};

/* Values wrap instead of saturating: 4294967297 is 2^32 + 1 and gives 1 in 32 bits, and
   18446744073709551617 is 2^64 + 1 and gives 1 even in 64. */
static const struct AtoiCase g_aAtoi[] = {
    {"\n42", 42, 42},
    {"  -17x", -17, -17},
    {"+8", 8, 8},
    {"2147483648", -2147483647LL - 1, 2147483648LL},        /* wraps */
    {"4294967297", 1, 4294967297LL},
    {"18446744073709551617", 1, 1},
    {"0x10", 0, 0},
    {"- 1", 0, 0},
    {"", 0, 0},
};

int main(void)
{
    unsigned i;
    for (i = 0; i < sizeof(g_aParse) / sizeof(g_aParse[0]); i++) {
        const struct ParseCase *pc = &g_aParse[i];
        char *pszEnd;
        errno = 0;
        long l = strtol(pc->psz, &pszEnd, pc->iBase);
        CHECK_EQ(l, pc->lValue);
        CHECK_EQ(pszEnd - pc->psz, pc->cchEnd);
        CHECK_EQ(errno, pc->iErrno);
        /* The 64-bit twin agrees on everything but the range. */
        errno = 0;
        long long ll = strtoll(pc->psz, &pszEnd, pc->iBase);
        /* Text that overflows 32 bits is in range for strtoll, so those rows have no common answer
           to compare. */
        if (pc->iErrno != ERANGE) {
            CHECK_EQ(ll, pc->lValue);
            CHECK_EQ(pszEnd - pc->psz, pc->cchEnd);
            CHECK_EQ(errno, pc->iErrno);
        }
    }
    for (i = 0; i < sizeof(g_aParseU) / sizeof(g_aParseU[0]); i++) {
        errno = 0;
        CHECK_EQ(strtoul(g_aParseU[i].psz, NULL, 10), g_aParseU[i].ulValue);
        CHECK_EQ(errno, g_aParseU[i].iErrno);
    }

    for (i = 0; i < sizeof(g_aFormat) / sizeof(g_aFormat[0]); i++) {
        /* The longest text is 64 binary digits and the terminator. */
        char sz[80];
        /* The rows with a bad radix expect an empty string, so this shows whether the function
           really stored one. */
        sz[0] = 'X';
        CHECK(format(&g_aFormat[i], sz) == sz);
        CHECK_STR(sz, g_aFormat[i].pszExpected);
    }

    /* The digit set is read at every call. */
    {
        char sz[40];
        const char *pszSaved = __digits;
        __digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        CHECK_STR(ltoa(-255, sz, 16), "FFFFFF01");
        CHECK_STR(ulltoa(0xdeadbeefcafeULL, sz, 16), "DEADBEEFCAFE");
        /* __digits is shared by the whole program, and the next check and the round trips need the
           saved set back. */
        __digits = pszSaved;
        CHECK_STR(ultoa(0xabcU, sz, 16), "abc");
    }

    for (i = 0; i < sizeof(g_aAtoi) / sizeof(g_aAtoi[0]); i++) {
        errno = 0;
        CHECK_EQ(atoi(g_aAtoi[i].psz), (int)g_aAtoi[i].llAtoi);
        CHECK_EQ(atol(g_aAtoi[i].psz), (long)g_aAtoi[i].llAtoi);
        CHECK_EQ(atoll(g_aAtoi[i].psz), g_aAtoi[i].llAtoll);
        /* errno must stay 0 even for the rows that wrap. */
        CHECK_EQ(errno, 0);
    }

    /* Round trip through every radix. */
    {
        static const unsigned long long aull[] = {1, 35, 36, 0x7fffffffULL, 0x80000000ULL, 0xffffffffULL,
                                                  0x123456789abcdefULL, 0xffffffffffffffffULL};
        int iRadix;
        for (i = 0; i < sizeof(aull) / sizeof(aull[0]); i++)
            for (iRadix = 2; iRadix <= 36; iRadix++) {
                char sz[80], *pszEnd;
                ulltoa(aull[i], sz, iRadix);
                /* Cleared once for both parses, so the check at the end of the loop covers
                   strtoull as well as strtoul. */
                errno = 0;
                CHECK_EQ(strtoull(sz, &pszEnd, iRadix), aull[i]);
                CHECK_EQ(*pszEnd, 0);
                /* The cast keeps the low 32 bits, so 0x123456789abcdef makes the trip as
                   0x89abcdef. */
                ultoa((unsigned long)aull[i], sz, iRadix);
                CHECK_EQ(strtoul(sz, &pszEnd, iRadix), (unsigned long)aull[i]);
                CHECK_EQ(errno, 0);
            }
    }
    return test_done();
}
