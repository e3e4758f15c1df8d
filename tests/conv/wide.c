/* The wcstol family on 16-bit wide text: bases, prefixes, overflow, EINVAL for a bad radix or no digits, end positions. */
#include <errno.h>
#include <inttypes.h>
#include <wchar.h>
#include "harness.h"

/* Checks six wide string-to-integer functions against a table of expected results. main walks the
   table, convert calls the function that the row's fn selects, and the value, end offset and errno
   are compared with the row. Each case then runs again with a null end pointer, where only the
   value is checked. */
enum { FN_L, FN_LL, FN_UL, FN_ULL, FN_IMAX, FN_UMAX };

struct WideCase {
    int                fn;
    const wchar_t     *pwsz;
    int                iBase;
    unsigned long long ullValue;    /* the result's bits */
    /* Counted in wide characters from the start of the text, blanks and sign included; 0 when
       nothing was converted. */
    int                cchEnd;
    int                iErrno;
};

/* The limits assume a 32-bit long. A prefix with no hexadecimal digit after it counts as a plain
   zero: "  0Xz" gives 0 and ends at 3, after two blanks and the 0. */
static const struct WideCase g_aCases[] = {
    {FN_L, L"-0x10", 0, (unsigned long long)-16LL, 5, 0},
    {FN_L, L"0x", 16, 0, 1, 0},
    {FN_L, L"  0Xz", 0, 0, 3, 0},
    {FN_L, L"z", 10, 0, 0, EINVAL},
    {FN_L, L"  -", 10, 0, 0, EINVAL},
    {FN_L, L"", 0, 0, 0, EINVAL},
    {FN_L, L"  12", 40, 0, 0, EINVAL},
    {FN_L, L"12", 1, 0, 0, EINVAL},
    {FN_L, L"\t\n+077", 0, 63, 6, 0},
    {FN_L, L"2147483648", 10, 2147483647ULL, 10, ERANGE},
    {FN_L, L"-2147483648", 10, (unsigned long long)(-2147483647LL - 1), 11, 0},
    {FN_L, L"-2147483649", 10, (unsigned long long)(-2147483647LL - 1), 11, ERANGE},
    {FN_L, L"zik0zj", 36, 2147483647ULL, 6, 0},
    {FN_L, L"zik0zk", 36, 2147483647ULL, 6, ERANGE},
    {FN_UL, L"-1", 10, 4294967295ULL, 2, 0},
    {FN_UL, L"4294967296", 10, 4294967295ULL, 10, ERANGE},
    {FN_UL, L"11111111111111111111111111111111", 2, 4294967295ULL, 32, 0},
    {FN_LL, L"-9223372036854775808", 10, 0x8000000000000000ULL, 20, 0},
    {FN_LL, L"9223372036854775808", 10, 0x7fffffffffffffffULL, 19, ERANGE},
    {FN_ULL, L"0xFFFFFFFFFFFFFFFF", 0, 0xffffffffffffffffULL, 18, 0},
    {FN_ULL, L"0x10000000000000000", 0, 0xffffffffffffffffULL, 19, ERANGE},
    {FN_IMAX, L"-0777", 0, (unsigned long long)-511LL, 5, 0},
    {FN_IMAX, L"-99999999999999999999", 10, 0x8000000000000000ULL, 21, ERANGE},
    {FN_UMAX, L"18446744073709551616", 10, 0xffffffffffffffffULL, 20, ERANGE},
    {FN_UMAX, L"18446744073709551615", 10, 0xffffffffffffffffULL, 20, 0},
    /* Characters beyond the byte range are neither blanks nor digits. */
    {FN_L, L"\x3000" L"5", 10, 0, 0, EINVAL},
    {FN_L, L"5\xff15", 10, 5, 1, 0},
    {FN_L, L"1\x0131", 36, 1, 1, 0},
};

static unsigned long long convert(const struct WideCase *pc, wchar_t **ppwszEnd)
{
    switch (pc->fn) {
    /* Widening through long long keeps the sign, so -16 becomes 0xfffffffffffffff0 as in the
       table. The unsigned long of FN_UL is zero-extended instead: "-1" gives 4294967295. */
    case FN_L: return (unsigned long long)(long long)wcstol(pc->pwsz, ppwszEnd, pc->iBase);
    case FN_LL: return (unsigned long long)wcstoll(pc->pwsz, ppwszEnd, pc->iBase);
    case FN_UL: return wcstoul(pc->pwsz, ppwszEnd, pc->iBase);
    case FN_ULL: return wcstoull(pc->pwsz, ppwszEnd, pc->iBase);
    case FN_IMAX: return (unsigned long long)wcstoimax(pc->pwsz, ppwszEnd, pc->iBase);
    default: return wcstoumax(pc->pwsz, ppwszEnd, pc->iBase);
    }
}

int main(void)
{
    unsigned i;
    CHECK_EQ(sizeof(wchar_t), 2);
    for (i = 0; i < sizeof(g_aCases) / sizeof(g_aCases[0]); i++) {
        const struct WideCase *pc = &g_aCases[i];
        wchar_t *pwszEnd = NULL;
        /* Rows for successful conversions expect 0, which holds only if no error from an earlier
           case remains. */
        errno = 0;
        unsigned long long ull = convert(pc, &pwszEnd);
        /* The single | evaluates all three checks even after one fails; with || the first failure
           would hide the rest. */
        if (!CHECK_EQ(ull, pc->ullValue) | !CHECK_EQ(pwszEnd - pc->pwsz, pc->cchEnd)
            | !CHECK_EQ(errno, pc->iErrno)) {
            test_write("    in case ");
            test_write_num(i, 0, 10);
            test_write("\n");
        }
        errno = 0;
        CHECK_EQ(convert(pc, NULL), pc->ullValue);
    }
    return test_done();
}
