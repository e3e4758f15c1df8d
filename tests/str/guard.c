/* No primitive reads past a string or area that ends at a committed page next to an uncommitted one. */
#include <os2.h>
#include <string.h>
#include <strings.h>
#include "strtest.h"


static const unsigned g_acch[] = {0, 1, 2, 3, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 255, 1000, 4094, 4095};

int main(void)
{
    unsigned char *pbA = alloc_island(), *pbB = alloc_island();
    if (!pbA || !pbB)
        return test_done();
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
        if (strcpy(s_achDst, psz) != s_achDst || strlen(s_achDst) != n || strlcpy(s_achDst, psz, 8) != n
            || strxfrm(s_achDst, psz, sizeof(s_achDst)) != n)
            SWEEP_FAIL(cBad, "copy from a page end", n, 0, 0);
        s_achDst[0] = '\0';
        strncat(s_achDst, psz, n + 100);
        if (strlen(s_achDst) != n)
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
        memcpy(s_achDst, pbEnd, n);
        memcpy(pbEnd2, s_achDst, n);
        memmove(pbA, pbA + 1, n - 1);
        memmove(pbEnd + 1, pbEnd, n - 1);
        memset(pbEnd, 'b', n);
        memset(pbA, 'b', n);
        if (!ref_all(pbEnd, 'b', n) || !ref_all(pbA, 'b', n) || _memcpy_amd(pbEnd2, pbA, n) != pbEnd2)
            SWEEP_FAIL(cBad, "area copy and fill at page edges", n, 0, 0);
    }
    CHECK_EQ(cBad, 0);
    return test_done();
}
