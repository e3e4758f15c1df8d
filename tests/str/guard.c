/* No primitive reads past a string or area that ends at a committed page next to an uncommitted one. */
#include <os2.h>
#include <string.h>
#include <strings.h>
#include "strtest.h"


static const unsigned g_acch[] = {0, 1, 2, 3, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 255, 1000, 4094, 4095};

/* n bytes 'a', then a NUL. */
static int is_a_string(const char *psz, unsigned n)
{
    return ref_all(psz, 'a', n) && psz[n] == '\0';
}

/* A page of bytes 'a' to 'p' (never 'q'), different at neighbouring places. */
static void fill_pattern(unsigned char *pb)
{
    for (unsigned i = 0; i < CB_PAGE; i++)
        pb[i] = (unsigned char)('a' + (i * 7 + i / 16) % 16);
}

int main(void)
{
    unsigned char *pbA = alloc_island(), *pbB = alloc_island();
    if (!pbA || !pbB)
        return test_skip("no memory island (a committed page between reserved ones)");
    char *pszEndA = (char *)pbA + CB_PAGE, *pszEndB = (char *)pbB + CB_PAGE;
    unsigned cBad = 0;
    static char s_achDst[CB_PAGE + 16];

    /* Strings whose NUL is the last byte of the page. */
    for (unsigned i = 0; i < sizeof(g_acch) / sizeof(g_acch[0]); i++) {
        unsigned n = g_acch[i];
        char *psz = pszEndA - n - 1, *psz2 = pszEndB - n - 1;
        memset(pbA, 'a', CB_PAGE);
        memset(pbB, 'a', CB_PAGE);
        pszEndA[-1] = pszEndB[-1] = '\0';
        if (strlen(psz) != n || strnlen(psz, n + 100) != n || strchr(psz, 'q') || strrchr(psz, 'q')
            || strchr(psz, 0) != psz + n || strchrnul(psz, 'q') != psz + n || rawmemchr(psz, 0) != psz + n
            || index(psz, 'q') || rindex(psz, 'a') != (n ? psz + n - 1 : NULL))
            SWEEP_FAIL(cBad, "length and search at a page end", n, 0, 0);
        if (strspn(psz, "a") != n || strcspn(psz, "q") != n || strpbrk(psz, "q") || strstr(psz, "aq")
            || strcasestr(psz, "AQ") || strnstr(psz, "aq", n + 100))
            SWEEP_FAIL(cBad, "span and substring at a page end", n, 0, 0);
        /* Needles longer than two bytes are measured against the text and
           compared from their last byte. */
        if (strstr(psz, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab") || strstr(psz, "aaaaaaaa") != (n >= 8 ? psz : NULL)
            || strstr(psz + (n ? 1 : 0), "aaa") != (n >= 4 ? psz + 1 : NULL))
            SWEEP_FAIL(cBad, "long needles at a page end", n, 0, 0);
        /* Equal strings, both ending at page ends, at every relative alignment. */
        for (unsigned k = 0; k < 16 && k <= n; k++) {
            char *pszB = psz2 + k;
            if (strcmp(psz + k, pszB) || strcmp(psz, psz2) || strncmp(psz, psz2, n + 100) || stricmp(psz, psz2)
                || strnicmp(psz, psz2, n + 100) || strcoll(psz, psz2) || strverscmp(psz, psz2))
                SWEEP_FAIL(cBad, "comparison at page ends", n, k, 0);
            if (n && (strcmp(psz, pszB) <= 0 || strcmp(pszB, psz) >= 0) && k)
                SWEEP_FAIL(cBad, "longer against shorter at page ends", n, k, 0);
        }
        /* Only the first string at a page end, the second one far from
           its page's end: the scan of the first must stop at its page. */
        static char s_achMid[64 + 4096 + 64];
        for (unsigned k = 0; k < 16 && k <= n; k++) {
            char *pszMid = (char *)(((unsigned long)s_achMid + 63) & ~63ul) + k;
            memset(pszMid, 'a', n);
            pszMid[n] = '\0';
            if (strcmp(psz, pszMid) || strcmp(pszMid, psz) || strcmp(psz + k, pszMid + k))
                SWEEP_FAIL(cBad, "comparison with one string at a page end", n, k, 0);
        }
        if (strcpy(s_achDst, psz) != s_achDst || !is_a_string(s_achDst, n))
            SWEEP_FAIL(cBad, "strcpy from a page end", n, 0, 0);
        if (strlcpy(s_achDst, psz, 8) != n || !is_a_string(s_achDst, n < 7 ? n : 7))
            SWEEP_FAIL(cBad, "strlcpy from a page end", n, 0, 0);
        if (strxfrm(s_achDst, psz, sizeof(s_achDst)) != n || !is_a_string(s_achDst, n))
            SWEEP_FAIL(cBad, "strxfrm from a page end", n, 0, 0);
        s_achDst[0] = 'x';
        s_achDst[1] = '\0';
        if (strncat(s_achDst, psz, n + 100) != s_achDst || s_achDst[0] != 'x' || !is_a_string(s_achDst + 1, n))
            SWEEP_FAIL(cBad, "strncat from a page end", n, 0, 0);
    }

    /* Areas that end at the page end or start at the page start. */
    for (unsigned i = 0; i < sizeof(g_acch) / sizeof(g_acch[0]); i++) {
        unsigned n = g_acch[i] + 1;
        unsigned char *pbEnd = pbA + CB_PAGE - n, *pbEnd2 = pbB + CB_PAGE - n;
        memset(pbA, 'a', CB_PAGE);
        memset(pbB, 'a', CB_PAGE);
        if (memchr(pbEnd, 'q', n) || memrchr(pbEnd, 'q', n) || memchr(pbA, 'q', n) || memrchr(pbA, 'q', n)
            || memcmp(pbEnd, pbEnd2, n) || memcmp(pbA, pbB, n) || bcmp(pbEnd, pbB, n) || memicmp(pbEnd, pbB, n))
            SWEEP_FAIL(cBad, "area search and comparison at page edges", n, 0, 0);
        /* Copies of a pattern, each checked against a copy made byte by byte. */
        static unsigned char s_abRef[CB_PAGE];
        fill_pattern(pbA);
        for (unsigned k = 0; k < CB_PAGE; k++)
            s_abRef[k] = pbA[k];
        if (memcpy(s_achDst, pbEnd, n) != s_achDst || !ref_equal(s_achDst, s_abRef + CB_PAGE - n, n)
            || memcpy(pbEnd2, s_achDst, n) != pbEnd2 || !ref_equal(pbEnd2, s_abRef + CB_PAGE - n, n))
            SWEEP_FAIL(cBad, "memcpy at page edges", n, 0, 0);
        if (memmove(pbA, pbA + 1, n - 1) != pbA || !ref_equal(pbA, s_abRef + 1, n - 1)
            || !ref_equal(pbA + n - 1, s_abRef + n - 1, CB_PAGE - n + 1))
            SWEEP_FAIL(cBad, "memmove down from the page start", n, 0, 0);
        fill_pattern(pbA);
        if (memmove(pbEnd + 1, pbEnd, n - 1) != pbEnd + 1 || !ref_equal(pbEnd + 1, s_abRef + CB_PAGE - n, n - 1)
            || !ref_equal(pbA, s_abRef, CB_PAGE - n + 1))
            SWEEP_FAIL(cBad, "memmove up to the page end", n, 0, 0);
        fill_pattern(pbA);
        if (memset(pbEnd, 'b', n) != pbEnd || !ref_all(pbEnd, 'b', n) || !ref_equal(pbA, s_abRef, CB_PAGE - n))
            SWEEP_FAIL(cBad, "memset to the page end", n, 0, 0);
        fill_pattern(pbA);
        if (memset(pbA, 'b', n) != pbA || !ref_all(pbA, 'b', n) || !ref_equal(pbA + n, s_abRef + n, CB_PAGE - n))
            SWEEP_FAIL(cBad, "memset from the page start", n, 0, 0);
        if (_memcpy_amd(pbEnd2, pbA, n) != pbEnd2 || !ref_all(pbEnd2, 'b', n))
            SWEEP_FAIL(cBad, "_memcpy_amd to the page end", n, 0, 0);
    }
    /* Empty areas right behind the committed page: nothing is read there. */
    unsigned char *pbPast = pbA + CB_PAGE;
    CHECK(memchr(pbPast, 'a', 0) == NULL);
    CHECK(memrchr(pbPast, 'a', 0) == NULL);
    CHECK_EQ(memcmp(pbPast, pbB + CB_PAGE, 0), 0);
    CHECK(memcpy(pbPast, pbB, 0) == pbPast);
    CHECK(memcpy(pbA, pbPast, 0) == pbA);
    CHECK(memmove(pbPast, pbA, 0) == pbPast);
    CHECK(memset(pbPast, 'b', 0) == pbPast);
    CHECK_EQ(strnlen((char *)pbPast, 0), 0);
    CHECK_EQ(cBad, 0);
    return test_done();
}
