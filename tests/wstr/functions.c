/* Wide-string functions against tables of expected results: search, span, comparison, copying, tokens. */
#include <wchar.h>
#include "harness.h"

/* Runs wide-string functions on short literal inputs and compares each result with a value worked
   out by hand. Each test walks a table of cases and then adds checks that don't fit its columns.
   Returned pointers are turned into indexes or compared with the buffer's address, and written
   text is compared as memory. The copy checks share one buffer that is prefilled with '#' where
   untouched units matter, so their order counts; the five test functions share no data with one
   another. */
#define COUNT(a) (sizeof(a) / sizeof((a)[0]))
/* Compares through the terminator of b, so a result that goes on past the expected text fails too:
   for L"abc" four units are compared. b is evaluated twice and must have no side effects. */
#define CHECK_WSTR(a, b) CHECK_MEM((a), (b), (wcslen(b) + 1) * sizeof(wchar_t))

static void test_search(void)
{
    static const struct {
        const wchar_t *pwsz;
        wchar_t wc;
        int iFirst, iLast;   /* -1: not found */
    } s_aCases[] = {
        {L"", L'a', -1, -1},
        {L"", 0, 0, 0},
        {L"abcabc", L'c', 2, 5},
        {L"abcabc", 0, 6, 6},
        {L"abcabc", L'x', -1, -1},
        {L"\xffff\x0001\xffff", 0xffff, 0, 2},
        {L"\x0101\x0001", 0x0001, 1, 1},   /* high byte differs, low byte equal */
        {L"\x0100\x0001", 0x0001, 1, 1},   /* a zero low byte is no terminator */
    };
    for (unsigned i = 0; i < COUNT(s_aCases); i++) {
        const wchar_t *pw = s_aCases[i].pwsz;
        /* A search for 0 must find the terminator itself, so L"abcabc" gives index 6 from both
           ends. */
        wchar_t *pwFirst = wcschr(pw, s_aCases[i].wc), *pwLast = wcsrchr(pw, s_aCases[i].wc);
        CHECK_EQ(pwFirst ? pwFirst - pw : -1, s_aCases[i].iFirst);
        CHECK_EQ(pwLast ? pwLast - pw : -1, s_aCases[i].iLast);
    }
    CHECK_EQ(wcslen(L""), 0);
    CHECK_EQ(wcslen(L"\x0100\x8000\xffff"), 3);

    /* The 0 in the middle shows that wmemchr goes by the count alone: 0x1234 is found at index 3,
       behind it, but not with a count of 3, which covers indexes 0 to 2. 0x34 must not match the
       low byte of 0x1234. */
    static const wchar_t s_awData[] = {1, 2, 0, 0x1234, 5, 0x1234};
    CHECK(wmemchr(s_awData, 0x1234, 6) == s_awData + 3);
    CHECK(wmemchr(s_awData, 0x1234, 3) == NULL);
    CHECK(wmemchr(s_awData, 0, 6) == s_awData + 2);
    CHECK(wmemchr(s_awData, 0x34, 6) == NULL);
    CHECK(wmemchr(s_awData, 1, 0) == NULL);
}

static void test_span(void)
{
    static const struct {
        const wchar_t *pwsz, *pwszSet;
        unsigned cSpn, cCspn;
    } s_aCases[] = {
        {L"", L"ab", 0, 0},
        {L"abcabc", L"", 0, 6},
        {L"aabbcc", L"ab", 4, 0},
        {L"xyzab", L"ab", 0, 3},
        {L"\x4e00\x4e01-x", L"\x4e01\x4e00", 2, 0},   /* a set beyond the byte range */
        {L"ab\x4e00", L"\x4e00", 0, 2},
        {L"\x0161z", L"a", 0, 2},                      /* 0x161: low byte 'a' */
    };
    for (unsigned i = 0; i < COUNT(s_aCases); i++) {
        const wchar_t *pw = s_aCases[i].pwsz, *pwSet = s_aCases[i].pwszSet;
        CHECK_EQ(wcsspn(pw, pwSet), s_aCases[i].cSpn);
        CHECK_EQ(wcscspn(pw, pwSet), s_aCases[i].cCspn);
        wchar_t *pwBrk = wcspbrk(pw, pwSet);
        /* The expected pointer follows from the wcscspn count, which stops at a member of the set
           or at the terminator. L"xyzab" with L"ab" stops at 3, giving pw + 3; L"abcabc" with an
           empty set stops at 6, the terminator, giving NULL. */
        CHECK(pwBrk == (pw[s_aCases[i].cCspn] ? pw + s_aCases[i].cCspn : NULL));
    }

    /* L"aaab" needs a fresh start one unit on after a partial match: "aa" fits at 0, the third
       unit fails, and the match is at 1. */
    static const struct {
        const wchar_t *pwsz, *pwszSub;
        int iAt;
    } s_aSub[] = {
        {L"abc", L"", 0},
        {L"", L"", 0},
        {L"", L"a", -1},
        {L"abcabd", L"abd", 3},
        {L"aaab", L"aab", 1},
        {L"ab", L"abc", -1},
        {L"\x0161\x0162", L"ab", -1},
        {L"x\xffff\x0001", L"\xffff\x0001", 1},
    };
    for (unsigned i = 0; i < COUNT(s_aSub); i++) {
        wchar_t *pw = wcsstr(s_aSub[i].pwsz, s_aSub[i].pwszSub);
        CHECK_EQ(pw ? pw - s_aSub[i].pwsz : -1, s_aSub[i].iAt);
    }
}

static void test_compare(void)
{
    static const struct {
        const wchar_t *pwsz1, *pwsz2;
        unsigned cw;        /* for wcsncmp */
        int iCmp, iNCmp;
    } s_aCases[] = {
        {L"", L"", 5, 0, 0},
        {L"abc", L"abc", 5, 0, 0},
        {L"abc", L"abd", 2, -1, 0},
        {L"abd", L"abc", 3, 1, 1},
        {L"ab", L"abc", 3, -1, -1},
        {L"abc", L"ab", 2, 1, 0},
        {L"\xffff", L"\x0001", 1, 1, 1},     /* units are unsigned */
        {L"\x8000", L"\x7fff", 1, 1, 1},
        {L"a", L"b", 0, -1, 0},
    };
    for (unsigned i = 0; i < COUNT(s_aCases); i++) {
        /* Demands exactly -1, 0 or 1, which is stricter than the C standard, where only the sign
           counts. */
        CHECK_EQ(wcscmp(s_aCases[i].pwsz1, s_aCases[i].pwsz2), s_aCases[i].iCmp);
        CHECK_EQ(wcsncmp(s_aCases[i].pwsz1, s_aCases[i].pwsz2, s_aCases[i].cw), s_aCases[i].iNCmp);
    }

    /* The arrays agree up to and including the 0 at index 1, so a comparison that stopped there
       would return 0. s_aw1 and s_aw2 differ only at index 3, hence equality for a count of 3. */
    static const wchar_t s_aw1[] = {1, 0, 0xffff, 7}, s_aw2[] = {1, 0, 0xffff, 9}, s_aw3[] = {1, 0, 0x0001, 7};
    CHECK_EQ(wmemcmp(s_aw1, s_aw1, 4), 0);
    CHECK_EQ(wmemcmp(s_aw1, s_aw2, 4), 7 - 9);          /* the difference, past a 0 unit */
    CHECK_EQ(wmemcmp(s_aw1, s_aw3, 4), 0xffff - 1);
    CHECK_EQ(wmemcmp(s_aw3, s_aw1, 4), 1 - 0xffff);
    CHECK_EQ(wmemcmp(s_aw1, s_aw2, 3), 0);
    CHECK_EQ(wmemcmp(s_aw1, s_aw3, 0), 0);
}

static void test_copy(void)
{
    wchar_t aw[16];

    CHECK(wcscpy(aw, L"abc") == aw);
    CHECK_WSTR(aw, L"abc");
    CHECK(wcscat(aw, L"\x4e00z") == aw);
    CHECK_WSTR(aw, L"abc\x4e00z");
    CHECK(wcscat(aw, L"") == aw);
    CHECK_WSTR(aw, L"abc\x4e00z");

    /* wcsncpy: cut without a terminator, or padded with terminators. */
    wmemset(aw, L'#', 16);
    /* The '#' at index 3 must survive: a terminator written after the cut would replace it. */
    CHECK(wcsncpy(aw, L"abcdef", 3) == aw);
    CHECK_MEM(aw, L"abc#", 4 * sizeof(wchar_t));
    wmemset(aw, L'#', 16);
    wcsncpy(aw, L"ab", 5);
    CHECK_MEM(aw, L"ab\0\0\0#", 6 * sizeof(wchar_t));
    wmemset(aw, L'#', 16);
    wcsncpy(aw, L"ab", 0);
    CHECK_EQ(aw[0], L'#');

    /* wcsncat: at most n units and always a terminator. */
    wcscpy(aw, L"ab");
    /* The count limits the units appended, not the size of the buffer: 2 existing units, 2 new
       ones and the terminator take 5. */
    CHECK(wcsncat(aw, L"cdef", 2) == aw);
    CHECK_WSTR(aw, L"abcd");
    wcsncat(aw, L"x", 5);
    CHECK_WSTR(aw, L"abcdx");
    wcsncat(aw, L"yz", 0);
    CHECK_WSTR(aw, L"abcdx");

    /* wcslcpy and wcslcat: the length they tried to make. */
    static const struct {
        /* cCpy is the source length. cCat is the smaller of the destination length and cw, plus
           the source length: size 4 gives 2 + 3 = 5 with only "xya" stored, size 1 gives 1 + 3 =
           4. */
        const wchar_t *pwszDst, *pwszSrc;
        unsigned cw;
        unsigned cCpy;
        const wchar_t *pwszCpy;
        unsigned cCat;
        const wchar_t *pwszCat;
    } s_aL[] = {
        {L"xy", L"abc", 8, 3, L"abc", 5, L"xyabc"},
        {L"xy", L"abc", 4, 3, L"abc", 5, L"xya"},
        {L"xy", L"abc", 3, 3, L"ab", 5, L"xy"},
        {L"xy", L"abc", 1, 3, L"", 4, L"xy"},    /* dst longer than the size: left alone */
        {L"", L"", 1, 0, L"", 0, L""},
    };
    for (unsigned i = 0; i < COUNT(s_aL); i++) {
        wmemset(aw, L'#', 16);
        CHECK_EQ(wcslcpy(aw, s_aL[i].pwszSrc, s_aL[i].cw), s_aL[i].cCpy);
        CHECK_WSTR(aw, s_aL[i].pwszCpy);
        wmemset(aw, L'#', 16);
        wcscpy(aw, s_aL[i].pwszDst);
        CHECK_EQ(wcslcat(aw, s_aL[i].pwszSrc, s_aL[i].cw), s_aL[i].cCat);
        CHECK_WSTR(aw, s_aL[i].pwszCat);
    }
    wmemset(aw, L'#', 16);
    CHECK_EQ(wcslcpy(aw, L"abc", 0), 3);
    CHECK_EQ(aw[0], L'#');
    /* aw holds 16 '#' and no terminator here, so with size 0 the destination must not be searched
       for its end; the result is 0 + 3. */
    CHECK_EQ(wcslcat(aw, L"abc", 0), 3);

    /* wmemcpy, wmemmove and wmemset return the destination, also for 0. */
    CHECK(wmemcpy(aw, L"zz", 0) == aw);
    CHECK(wmemmove(aw, L"zz", 0) == aw);
    CHECK(wmemset(aw, 0, 0) == aw);
    /* Still '#' only if none of the zero-size and zero-count calls since the last fill wrote
       anything. */
    CHECK_EQ(aw[0], L'#');
    wcscpy(aw, L"abcdefgh");
    /* The areas overlap with the destination higher, so a plain ascending copy would reread units
       it had just written and give "abababah". */
    CHECK(wmemmove(aw + 2, aw, 5) == aw + 2);
    CHECK_WSTR(aw, L"ababcdeh");
    /* The opposite overlap, which a plain descending copy would spoil. The last three units,
       "deh", lie outside the destination and stay. */
    CHECK(wmemmove(aw, aw + 3, 5) == aw);
    CHECK_WSTR(aw, L"bcdehdeh");
    CHECK(wmemset(aw, 0xfedc, 3) == aw);
    CHECK_EQ(aw[0], 0xfedc);
    CHECK_EQ(aw[2], 0xfedc);
    CHECK_EQ(aw[3], L'e');

    wchar_t *pwDup = wcsdup(L"d\x4e00p");
    CHECK(pwDup != NULL);
    if (pwDup)
        CHECK_WSTR(pwDup, L"d\x4e00p");
    /* An empty string still gets a block of its own, holding just the terminator. */
    pwDup = wcsdup(L"");
    CHECK(pwDup && !pwDup[0]);
}

static void test_tokens(void)
{
    /* The position starts as a non-null junk pointer because the first call, which passes a
       string, must set it without reading it. */
    wchar_t aw[32], *pwPos = (wchar_t *)1;
    /* The text is copied to an array because wcstok overwrites delimiters with terminators.
       Leading, adjacent and trailing delimiters must yield no empty tokens. */
    wcscpy(aw, L",,ab,c\x4e00;d,,");
    static const wchar_t *const s_apwszExpect[] = {L"ab", L"c", L"d"};
    wchar_t *pwTok = wcstok(aw, L",;\x4e00", &pwPos);
    for (unsigned i = 0; i < COUNT(s_apwszExpect); i++) {
        CHECK(pwTok != NULL);
        if (!pwTok)
            return;
        CHECK_WSTR(pwTok, s_apwszExpect[i]);
        /* NULL continues from pwPos. After "d" only delimiters remain, so the call in the last
           round returns NULL. */
        pwTok = wcstok(NULL, L",;\x4e00", &pwPos);
    }
    CHECK(pwTok == NULL);
    CHECK(wcstok(NULL, L",", &pwPos) == NULL);   /* stays at the end */

    /* A string of delimiters only; and a token that runs to the end. */
    wcscpy(aw, L";;;");
    CHECK(wcstok(aw, L";", &pwPos) == NULL);
    wcscpy(aw, L"word");
    /* No delimiter follows, so the token ends at the string's own terminator and the next call
       must find nothing rather than read beyond it. */
    CHECK(wcstok(aw, L";", &pwPos) == aw);
    CHECK(wcstok(NULL, L";", &pwPos) == NULL);
}

int main(void)
{
    test_search();
    test_span();
    test_compare();
    test_copy();
    test_tokens();
    return test_done();
}
