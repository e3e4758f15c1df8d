/* strstr, strnstr and wcsstr against a plain search: every short text and
   needle over two letters, random ones over three, and texts on which the
   comparisons of a plain search would cost the product of the lengths (the
   search then changes its algorithm part way through the text). */
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include "harness.h"

/* The plain search, and the answer as an offset (-1: not found). */
static long plain(const char *pszText, size_t cchMax, const char *pszFind)
{
    size_t cchText = strlen(pszText), cchFind = strlen(pszFind);
    if (cchText > cchMax)
        cchText = cchMax;
    for (size_t j = 0; j + cchFind <= cchText; j++)
        if (!memcmp(pszText + j, pszFind, cchFind))
            return (long)j;
    return -1;
}

static long offset(const void *pv, const void *pvBase, size_t cbUnit)
{
    return pv ? (long)(((const char *)pv - (const char *)pvBase) / cbUnit) : -1;
}

/* Widened copies; the odd one starts at an odd address. */
static wchar_t g_awText[8200], g_awFind[1100];
static char g_abOdd[2 * 8200 + 2];
static void widen(wchar_t *pw, const char *psz)
{
    while ((*pw++ = (unsigned char)*psz++) != 0)
        ;
}

/* One case through all three functions (strnstr with limits around the
   answer); 0 after the first disagreement. */
static int check(const char *pszText, const char *pszFind)
{
    long iWant = plain(pszText, (size_t)-1, pszFind);
    if (!CHECK_EQ(offset(strstr(pszText, pszFind), pszText, 1), iWant)) {
        test_write(pszText);
        test_write(" / ");
        test_write(pszFind);
        test_write("\n");
        return 0;
    }
    size_t cchFind = strlen(pszFind), cchText = strlen(pszText);
    size_t acchLimit[] = {0, cchFind, cchText / 2, cchText, cchText + 5, (size_t)-1,
                          iWant >= 0 ? (size_t)iWant + cchFind : 0, iWant >= 0 ? (size_t)iWant + cchFind - 1 : 1};
    for (unsigned i = 0; i < sizeof(acchLimit) / sizeof(acchLimit[0]); i++)
        if (!CHECK_EQ(offset(strnstr(pszText, pszFind, acchLimit[i]), pszText, 1),
                      plain(pszText, acchLimit[i], pszFind)))
            return 0;
    widen(g_awText, pszText);
    widen(g_awFind, pszFind);
    if (!CHECK_EQ(offset(wcsstr(g_awText, g_awFind), g_awText, sizeof(wchar_t)), iWant))
        return 0;
    /* The same text at an odd address. */
    wchar_t *pwOdd = (wchar_t *)(g_abOdd + 1);
    memcpy(pwOdd, g_awText, (cchText + 1) * sizeof(wchar_t));
    return CHECK_EQ(offset(wcsstr(pwOdd, g_awFind), pwOdd, sizeof(wchar_t)), iWant);
}

/* Every text up to 9 letters and needle up to 5 over "ab". */
static void test_exhaustive(void)
{
    char szText[16], szFind[8];
    for (unsigned cchText = 0; cchText <= 9; cchText++)
        for (unsigned uText = 0; uText < (1u << cchText); uText++) {
            for (unsigned i = 0; i < cchText; i++)
                szText[i] = "ab"[(uText >> i) & 1];
            szText[cchText] = 0;
            for (unsigned cchFind = 0; cchFind <= 5; cchFind++)
                for (unsigned uFind = 0; uFind < (1u << cchFind); uFind++) {
                    for (unsigned i = 0; i < cchFind; i++)
                        szFind[i] = "ab"[(uFind >> i) & 1];
                    szFind[cchFind] = 0;
                    if (!check(szText, szFind))
                        return;
                }
        }
}

static unsigned long g_ulSeed = 12345;
static unsigned rnd(unsigned n)
{
    g_ulSeed = g_ulSeed * 1103515245UL + 12345UL;
    return (unsigned)(g_ulSeed >> 8) % n;
}

static void fill(char *pch, unsigned cch, const char *pszAlphabet)
{
    unsigned cLetters = (unsigned)strlen(pszAlphabet);
    for (unsigned i = 0; i < cch; i++)
        pch[i] = pszAlphabet[rnd(cLetters)];
    pch[cch] = 0;
}

/* Random texts over "abc" with the needle or pieces of it planted. */
static void test_random(void)
{
    static char s_szText[600], s_szFind[40];
    for (unsigned n = 0; n < 20000; n++) {
        unsigned cchFind = 1 + rnd(16), cchText = rnd(300);
        fill(s_szFind, cchFind, n & 1 ? "ab" : "abc");
        fill(s_szText, cchText, n & 1 ? "ab" : "abc");
        if (cchText > cchFind && rnd(2)) {
            unsigned cchCopy = cchFind - rnd(2);
            memcpy(s_szText + rnd(cchText - cchFind), s_szFind, cchCopy);
        }
        if (!check(s_szText, s_szFind))
            return;
    }
}

/* Texts that start with a group of letters repeated, and needles whose
   unit (the group repeated r times and a letter that breaks it) is
   repeated q times: a plain search compares some r groups at every
   position of the text's start, so the search changes its algorithm
   there.  A needle's tail taken from its unit keeps it periodic.  The
   rest of the text is random, or the needle's unit repeated with a letter
   changed here and there, so that matches of the needle's right part fail
   on its left part; copies of the needle are planted in it. */
static void test_costly(void)
{
    static char s_szText[8200], s_szFind[1100];
    static const char *const s_apszGroup[] = {"a", "ab", "aab", "abaab", "ba"};
    for (unsigned n = 0; n < 600; n++) {
        const char *pszGroup = s_apszGroup[n % 5];
        unsigned cchGroup = (unsigned)strlen(pszGroup);
        char szUnit[256];
        unsigned cchUnit = 0;
        for (unsigned i = 10 + rnd(40); i > 0 && cchUnit + cchGroup < 250; i--, cchUnit += cchGroup)
            memcpy(szUnit + cchUnit, pszGroup, cchGroup);
        szUnit[cchUnit++] = 'c';
        unsigned cchFind = 0;
        for (unsigned i = 1 + rnd(3); i > 0; i--, cchFind += cchUnit)
            memcpy(s_szFind + cchFind, szUnit, cchUnit);
        unsigned cchTail = rnd(cchUnit);
        for (unsigned i = 0; i < cchTail; i++)
            s_szFind[cchFind + i] = n % 3 ? szUnit[i % cchUnit] : "abc"[rnd(3)];
        cchFind += cchTail;
        s_szFind[cchFind] = 0;

        unsigned cchText = 0;
        while (cchText + cchGroup < 3000) {
            memcpy(s_szText + cchText, pszGroup, cchGroup);
            cchText += cchGroup;
        }
        unsigned cchRest = rnd(5000);
        for (unsigned i = 0; i < cchRest; i++)
            s_szText[cchText + i] = n & 1 ? "abc"[rnd(3)]
                                  : rnd(cchFind) ? szUnit[i % cchUnit]
                                                 : "abc"[rnd(3)];
        s_szText[cchText + cchRest] = 0;
        for (unsigned i = rnd(4); i > 0 && cchRest > cchFind; i--) {
            unsigned iAt = cchText + rnd(cchRest - cchFind);
            memcpy(s_szText + iAt, s_szFind, rnd(3) ? cchFind - rnd(2) : cchFind);
        }
        cchText += cchRest;
        if (n % 7 == 0 && cchText > cchFind)
            memcpy(s_szText + cchText - cchFind, s_szFind, cchFind);
        if (!check(s_szText, s_szFind))
            return;
    }
}

/* The plain search's worst case at full size: found only at the end. */
static void test_worst(void)
{
    static char s_szText[200002], s_szFind[2002];
    memset(s_szText, 'a', 200000);
    memset(s_szFind, 'a', 2000);
    s_szFind[1000] = 'b';
    CHECK(strstr(s_szText, s_szFind) == NULL);
    CHECK(strnstr(s_szText, s_szFind, 150000) == NULL);
    memcpy(s_szText + 200000 - 2000, s_szFind, 2000);
    CHECK(strstr(s_szText, s_szFind) == s_szText + 198000);
    CHECK(strnstr(s_szText, s_szFind, 200000) == s_szText + 198000);
    CHECK(strnstr(s_szText, s_szFind, 199999) == NULL);
}

int main(void)
{
    test_exhaustive();
    test_random();
    test_costly();
    test_worst();
    return test_done();
}
