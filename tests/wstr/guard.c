/* No wide-string function reads past a string or area that ends at a committed page next to an uncommitted one, at even and odd addresses. */
#include <os2.h>
#include <stdlib.h>
#include <wchar.h>
#include "wtest.h"


static const unsigned g_acw[] = {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 1000, 2046};

/* n units u, then cZeros terminators (read bytewise: pw may be odd). */
static int is_run(const wchar_t *pw, unsigned u, unsigned n, unsigned cZeros)
{
    for (unsigned i = 0; i < n + cZeros; i++)
        if (get_unit(pw, i) != (i < n ? u : 0))
            return 0;
    return 1;
}

/* n units counting up from 0x100 at pw. */
static int is_count(const wchar_t *pw, unsigned n)
{
    for (unsigned i = 0; i < n; i++)
        if (get_unit(pw, i) != 0x100 + i)
            return 0;
    return 1;
}

/* A string of n units 'a' whose terminator ends at pbEnd - fOdd. */
static wchar_t *string_at_end(unsigned char *pbPage, unsigned n, int fOdd)
{
    for (unsigned i = 0; i < CB_PAGE; i++)
        pbPage[i] = 0x61 - (i & 1) * 0x61;   /* 'a' units at even addresses */
    unsigned char *pbStart = pbPage + CB_PAGE - fOdd - 2 * (n + 1);
    for (unsigned i = 0; i < n; i++)
        set_unit(pbStart, i, L'a');
    set_unit(pbStart, n, 0);
    return (wchar_t *)pbStart;
}

int main(void)
{
    unsigned char *pbA = alloc_island(), *pbB = alloc_island();
    if (!pbA || !pbB)
        return test_skip("no memory island (a committed page between reserved ones)");
    static wchar_t s_awDst[CB_PAGE];
    unsigned acBad[4] = {0};

    for (unsigned i = 0; i < sizeof(g_acw) / sizeof(g_acw[0]); i++) {
        unsigned n = g_acw[i];
        for (int fOdd = 0; fOdd < 2; fOdd++) {
            wchar_t *pw = string_at_end(pbA, n, fOdd);
            if (wcslen(pw) != n || wcschr(pw, L'q') || wcschr(pw, 0) != pw + n || wcsrchr(pw, L'q')
                || wcsrchr(pw, L'a') != (n ? pw + n - 1 : NULL) || wmemchr(pw, 0, (size_t)-1) != pw + n
                || wmemchr(pw, L'q', n + 1) || wcsspn(pw, L"a") != n || wcscspn(pw, L"q") != n
                || wcspbrk(pw, L"q\x4e00") || wcsstr(pw, L"aq") || wcswidth(pw, n + 100) != (int)n)
                SWEEP_FAIL(acBad[0], "search at a page end", n, fOdd, 0);
            if (wcscpy(s_awDst, pw) != s_awDst || !is_run(s_awDst, L'a', n, 1))
                SWEEP_FAIL(acBad[1], "wcscpy from a page end", n, fOdd, 0);
            if (wcslcpy(s_awDst, pw, 4) != n || !is_run(s_awDst, L'a', n < 3 ? n : 3, 1))
                SWEEP_FAIL(acBad[1], "wcslcpy from a page end", n, fOdd, 0);
            if (wcsxfrm(s_awDst, pw, CB_PAGE) != n || !is_run(s_awDst, L'a', n, 1))
                SWEEP_FAIL(acBad[1], "wcsxfrm from a page end", n, fOdd, 0);
            if (wcsncpy(s_awDst, pw, n + 3) != s_awDst || !is_run(s_awDst, L'a', n, 3))
                SWEEP_FAIL(acBad[1], "wcsncpy from a page end", n, fOdd, 0);
            wchar_t *pwDup = wcsdup(pw);
            if (!pwDup || !is_run(pwDup, L'a', n, 1))
                SWEEP_FAIL(acBad[1], "wcsdup from a page end", n, fOdd, 0);
            free(pwDup);

            /* Equal strings, both ending at page ends, at every relative alignment. */
            for (int fOddB = 0; fOddB < 2; fOddB++) {
                wchar_t *pwB = string_at_end(pbB, n, fOddB);
                for (unsigned k = 0; k < 12 && k <= n; k++) {
                    if (wcscmp(pw + k, pwB + k) || wcsncmp(pw, pwB, n + 100) || wcscoll(pw, pwB)
                        || wmemcmp(pw, pwB, n + 1))
                        SWEEP_FAIL(acBad[2], "comparison at page ends", n, fOdd, k);
                    if (k && (wcscmp(pw, pwB + k) != 1 || wcscmp(pwB + k, pw) != -1))
                        SWEEP_FAIL(acBad[2], "longer against shorter at page ends", n, fOdd, k);
                }
            }

            /* Areas that end at the page end: fill, copy and search there. */
            wchar_t *pwArea = (wchar_t *)(pbA + CB_PAGE - fOdd - 2 * (n + 1));
            if (wmemset(pwArea, L'z', n + 1) != pwArea || !is_run(pwArea, L'z', n + 1, 0)
                || wmemchr(pwArea, L'q', n + 1) || wmemchr(pwArea, L'z', n + 1) != pwArea)
                SWEEP_FAIL(acBad[3], "wmemset and wmemchr at a page end", n, fOdd, 0);
            for (unsigned k = 0; k <= n; k++)
                s_awDst[k] = (wchar_t)(0x100 + k);
            if (wmemcpy(pwArea, s_awDst, n + 1) != pwArea || wmemcmp(pwArea, s_awDst, n + 1))
                SWEEP_FAIL(acBad[3], "wmemcpy to a page end", n, fOdd, 0);
            /* One unit up, to the last unit of the page, and back down. */
            if (wmemmove(pwArea + 1, pwArea, n) != pwArea + 1 || get_unit(pwArea, 0) != 0x100
                || !is_count(pwArea + 1, n) || wmemmove(pwArea, pwArea + 1, n) != pwArea || !is_count(pwArea, n))
                SWEEP_FAIL(acBad[3], "wmemmove at a page end", n, fOdd, 0);
        }
    }
    static const char *const s_apszWhat[] = {"search", "copy", "comparison", "areas"};
    for (unsigned i = 0; i < 4; i++) {
        test_write("  ");
        test_write(s_apszWhat[i]);
        test_write(" at page ends\n");
        CHECK_EQ(acBad[i], 0);
    }
    return test_done();
}
