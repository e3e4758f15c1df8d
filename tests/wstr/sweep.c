/* Wide-string functions over lengths around the vector and word widths, at every byte alignment (odd ones included), against unit-by-unit expectations. */
#include <wchar.h>
#include "wtest.h"

#define CW_MAX 2049
#define CB_AREA ((CW_MAX + 16) * 2 + 32)

static unsigned char g_abA[CB_AREA], g_abB[CB_AREA], g_abC[CB_AREA];

/* Lengths, search and comparison of a string at byte offset offA against
   an equal copy at offset offB. */
static void sweep_read(unsigned n, unsigned offA, unsigned offB, unsigned *pcBad)
{
    wchar_t *pwA = (wchar_t *)(g_abA + offA), *pwB = (wchar_t *)(g_abB + offB);
    fill_string(pwA, n);
    if (n)
        set_unit(pwA, n - 1, 0x7777);   /* a marker found only at the end */
    copy_units(pwB, pwA, n + 1);

    if (wcslen(pwA) != n)
        SWEEP_FAIL(pcBad[0], "wcslen", n, offA, 0);
    wchar_t *pwLastExp = n ? pwA + n - 1 : NULL;
    if (wcschr(pwA, 0x7777) != pwLastExp || wcsrchr(pwA, 0x7777) != pwLastExp || wcschr(pwA, 0) != pwA + n
        || wcsrchr(pwA, 0) != pwA + n || wcschr(pwA, 0x2a2a) || wcsrchr(pwA, 0x2a2a))
        SWEEP_FAIL(pcBad[1], "wcschr/wcsrchr", n, offA, 0);
    if (wmemchr(pwA, 0x7777, n) != pwLastExp || (n && wmemchr(pwA, 0x7777, n - 1)) || wmemchr(pwA, 0, n)
        || wmemchr(pwA, 0, n + 1) != pwA + n)
        SWEEP_FAIL(pcBad[2], "wmemchr", n, offA, 0);
    if (n && (wcsrchr(pwA, get_unit(pwA, 0)) < pwA || wcschr(pwA, get_unit(pwA, 0)) != pwA))
        SWEEP_FAIL(pcBad[1], "wcschr of the first unit", n, offA, 0);

    if (wcscmp(pwA, pwB) || wcsncmp(pwA, pwB, n) || wcsncmp(pwA, pwB, n + 5) || wmemcmp(pwA, pwB, n + 1))
        SWEEP_FAIL(pcBad[3], "equal strings", n, offA, offB);
    /* A difference at the first, a middle and the last unit, either way. */
    unsigned aiAt[3] = {0, n / 2, n ? n - 1 : 0};
    for (unsigned k = 0; n && k < 3; k++) {
        unsigned i = aiAt[k], uOld = get_unit(pwB, i);
        set_unit(pwB, i, 0xfffe);   /* above every unit of the pattern but 0xffff */
        int iExp = get_unit(pwA, i) < 0xfffe ? -1 : 1;
        int iDiff = (int)get_unit(pwA, i) - 0xfffe;
        if (wcscmp(pwA, pwB) != iExp || wcscmp(pwB, pwA) != -iExp || wcsncmp(pwA, pwB, n) != iExp
            || wcsncmp(pwA, pwB, i) != 0 || wmemcmp(pwA, pwB, n) != iDiff || wmemcmp(pwB, pwA, n) != -iDiff
            || wmemcmp(pwA, pwB, i) != 0)
            SWEEP_FAIL(pcBad[4], "strings differing in one unit", n, offA, i);
        set_unit(pwB, i, uOld);
    }
    /* A shorter string against the longer one. */
    if (n) {
        set_unit(pwB, n - 1, 0);
        if (wcscmp(pwA, pwB) != 1 || wcscmp(pwB, pwA) != -1 || wcsncmp(pwB, pwA, n - 1) != 0)
            SWEEP_FAIL(pcBad[4], "prefix against string", n, offA, offB);
    }
}

/* Copies and fills at byte offset offDst from offSrc; the bytes around the
   destination must stay untouched. */
static void sweep_write(unsigned n, unsigned offDst, unsigned offSrc, unsigned *pcBad)
{
    wchar_t *pwSrc = (wchar_t *)(g_abA + offSrc), *pwDst = (wchar_t *)(g_abC + offDst);
    fill_string(pwSrc, n);
    for (unsigned i = 0; i < CB_AREA; i++)
        g_abC[i] = 0xa5;
    unsigned cbEnd = offDst + 2 * (n + 1);

    int fBad = wcscpy(pwDst, pwSrc) != pwDst;
    for (unsigned i = 0; i <= n; i++)
        fBad |= get_unit(pwDst, i) != get_unit(pwSrc, i);
    fBad |= g_abC[offDst - 1] != 0xa5 || g_abC[cbEnd] != 0xa5;
    if (fBad)
        SWEEP_FAIL(pcBad[5], "wcscpy", n, offDst, offSrc);

    for (unsigned i = 0; i < CB_AREA; i++)
        g_abC[i] = 0xa5;
    fBad = wmemcpy(pwDst, pwSrc, n) != pwDst;
    for (unsigned i = 0; i < n; i++)
        fBad |= get_unit(pwDst, i) != get_unit(pwSrc, i);
    fBad |= g_abC[offDst - 1] != 0xa5 || g_abC[offDst + 2 * n] != 0xa5;
    if (fBad)
        SWEEP_FAIL(pcBad[6], "wmemcpy", n, offDst, offSrc);

    fBad = wmemset(pwDst, 0x12fe, n) != pwDst;
    for (unsigned i = 0; i < n; i++)
        fBad |= get_unit(pwDst, i) != 0x12fe;
    fBad |= g_abC[offDst - 1] != 0xa5 || g_abC[offDst + 2 * n] != 0xa5;
    if (fBad)
        SWEEP_FAIL(pcBad[7], "wmemset", n, offDst, 0);

    /* Overlapping moves by one unit and by an odd byte count, both ways. */
    fill_string(g_abC + 16, n + 3);
    copy_units(g_abB, g_abC + 16, n + 3);
    wmemmove((wchar_t *)(g_abC + 16 + 2), (wchar_t *)(g_abC + 16), n);
    fBad = 0;
    for (unsigned i = 0; i < n; i++)
        fBad |= get_unit(g_abC + 18, i) != get_unit(g_abB, i);
    wmemmove((wchar_t *)(g_abC + 16), (wchar_t *)(g_abC + 18), n);
    for (unsigned i = 0; i < n; i++)
        fBad |= get_unit(g_abC + 16, i) != get_unit(g_abB, i);
    if (fBad)
        SWEEP_FAIL(pcBad[8], "wmemmove", n, 0, 0);
}

int main(void)
{
    unsigned acBad[9] = {0};
    for (unsigned i = 0; i < WLENGTH_COUNT; i++) {
        unsigned n = g_acwLengths[i];
        for (unsigned offA = 0; offA < 18; offA++) {
            sweep_read(n, offA, (offA * 7 + 3) % 18, acBad);
            sweep_read(n, offA, offA, acBad);
            sweep_write(n, 1 + offA, (offA * 5 + 1) % 18, acBad);
        }
    }
    static const char *const s_apszWhat[] = {"wcslen", "wcschr/wcsrchr", "wmemchr", "equal strings",
                                             "differing strings", "wcscpy", "wmemcpy", "wmemset", "wmemmove"};
    for (unsigned i = 0; i < 9; i++) {
        test_write("  ");
        test_write(s_apszWhat[i]);
        test_write(" over lengths and alignments\n");
        CHECK_EQ(acBad[i], 0);
    }
    return test_done();
}
