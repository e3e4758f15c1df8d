/* The byte-string families: length, search, comparison, copying, filling, duplication, tokens, ffs, swab. */
#include <string.h>
#include <strings.h>
#include "strtest.h"

/* Exercises the byte-string functions of the C library on two shared buffers and on small local
   arrays, and main returns what test_done reports. The sweeps build strings at many lengths and
   alignments, plant a byte, check the functions and put the old byte back before the next plant.
   They pass a local counter to SWEEP_FAIL at each mismatch and check once at the end that it is 0.
   The other tests walk tables of inputs and expected results. Each test writes the buffer contents
   it needs before reading them, so none depends on what an earlier one left behind. */
#define CB_BUF (8192 + 128)
static char g_ach1[CB_BUF] __attribute__((aligned(64)));
static char g_ach2[CB_BUF] __attribute__((aligned(64)));

/* A string of n non-NUL bytes at alignment a of the buffer. */
static char *make_string(char *pchBuf, unsigned a, unsigned n)
{
    /* The caller must leave room for a + n + 1 bytes. The largest use, 15 + 4097 + 1, fits well
       within CB_BUF. */
    char *psz = pchBuf + a;
    test_fill_nonzero((unsigned char *)psz, n);
    psz[n] = '\0';
    return psz;
}

/* Sweeps the table lengths at 16 alignments. The values 0x01 and 0xc1 are first removed from the
   random string, so a search for them can only hit a byte planted on purpose. */
static void test_length_and_search(void)
{
    unsigned cBad = 0;
    for (unsigned iLen = 0; iLen < LENGTH_COUNT; iLen++) {
        unsigned n = g_acbLengths[iLen];
        for (unsigned a = 0; a < 16; a++) {
            char *psz = make_string(g_ach1, a, n);
            /* A byte that occurs nowhere in the string, then plants of it. */
            for (unsigned i = 0; i < n; i++)
                if (psz[i] == 0x01 || psz[i] == (char)0xc1)
                    psz[i] = 0x02;
            /* The three bounds cover a limit behind the NUL, which must not count, and a limit
               inside the string, which must be returned itself. */
            if (strlen(psz) != n || strnlen(psz, n + 5) != n || strnlen(psz, n / 2) != n / 2)
                SWEEP_FAIL(cBad, "strlen/strnlen", n, a, 0);
            if (strchr(psz, 0x01) || strrchr(psz, 0x01) || index(psz, 0x01) || rindex(psz, 0x01))
                SWEEP_FAIL(cBad, "strchr absent", n, a, 0);
            /* The terminator counts as part of the string, so a search for 0 finds it at offset n.
               strchrnul gives that same place for an absent byte, where strchr gives NULL. */
            if (strchr(psz, 0) != psz + n || strrchr(psz, 0) != psz + n || strchrnul(psz, 0x01) != psz + n)
                SWEEP_FAIL(cBad, "strchr of NUL / strchrnul at end", n, a, 0);
            if (rawmemchr(psz, 0) != psz + n)
                SWEEP_FAIL(cBad, "rawmemchr of NUL", n, a, 0);
            /* An empty string has no place for a plant, and n - 1 would wrap around to a huge
               unsigned index. */
            if (!n)
                continue;
            /* First, middle and last byte. Short strings repeat places: n = 1 gives 0, 0, 0 and n
               = 2 gives 0, 1, 1. */
            unsigned aiPos[3] = {0, n / 2, n - 1};
            for (unsigned ip = 0; ip < 3; ip++) {
                unsigned k = aiPos[ip];
                psz[k] = 0x01;
                /* The only 0x01 is at k, so searches from both ends must agree. The argument 0x101
                   tests that the int is cut to a byte: its low eight bits are 0x01. */
                if (strchr(psz, 0x01) != psz + k || strrchr(psz, 0x01) != psz + k
                    || strchrnul(psz, 0x101) != psz + k)
                    SWEEP_FAIL(cBad, "strchr found (b=position index)", n, a, ip);
                psz[k] = (char)0xc1;
                /* 0xc1 is 193 and -0x3f is -63, which differ by 256 and so name the same byte.
                   Both must match, whether char is signed or not. */
                if (strchr(psz, 0xc1) != psz + k || strchr(psz, -0x3f) != psz + k || strrchr(psz, 0xc1) != psz + k)
                    SWEEP_FAIL(cBad, "strchr high byte", n, a, ip);
                /* Back to a value that none of the searches look for, so the next place starts
                   with no plant. */
                psz[k] = 0x02;
            }
            /* Two plants tell the first hit from the last. With n = 1 both are the same byte and
               both searches return psz. */
            psz[0] = psz[n - 1] = 0x01;
            if (strrchr(psz, 0x01) != psz + n - 1 || strchr(psz, 0x01) != psz)
                SWEEP_FAIL(cBad, "strrchr last of two", n, a, 0);
        }
    }
    CHECK_EQ(cBad, 0);
}

/* Every start around a page boundary (the last 64 bytes of a page are
   scanned in aligned blocks, the others first with loads that may cross a
   64-byte boundary), every length up to a few groups of 64 bytes and every
   place of the byte looked for. */
static void test_scan_places(void)
{
    /* Rounding up to a page start can use up almost one page, so three pages leave at least two
       whole ones: the boundary lies between them. */
    static char s_achPages[3 * CB_PAGE];
    /* Adds a page less one, then clears the low bits, which needs CB_PAGE to be a power of two.
       With 4096-byte pages 0x5010 becomes 0x6000, and 0x6000 stays as it is. */
    char *pchPage = (char *)(((unsigned long)s_achPages + CB_PAGE - 1) & ~(unsigned long)(CB_PAGE - 1));
    unsigned cBad = 0;
    for (unsigned a = 0; a < 128; a++) {
        /* Starts run from 64 bytes before the page boundary (a = 0) through the boundary itself (a
           = 64) to 63 bytes behind it. */
        char *psz = pchPage + CB_PAGE - 64 + a;
        for (unsigned n = 0; n <= 200; n++) {
            memset(psz, 'x', n);
            psz[n] = '\0';
            /* A bait behind the terminator: a block scan that sees this byte but ignores the NUL
               before it would report a match. */
            psz[n + 1] = 'y';
            if (strlen(psz) != n || strchr(psz, 'y') || strchrnul(psz, 'y') != psz + n || strchr(psz, 0) != psz + n)
                SWEEP_FAIL(cBad, "scan to the end (a=start)", n, a, 0);
            for (unsigned k = 0; k < n; k++) {
                psz[k] = 'y';
                /* The plant must be found at k, while the length stays n because 'y' does not end
                   the string. */
                if (strchr(psz, 'y') != psz + k || strchrnul(psz, 'y') != psz + k || strlen(psz) != n)
                    SWEEP_FAIL(cBad, "scan to a byte (a=start, b=place)", n, a, k);
                /* Now the string ends at k. The bait at n + 1 is still in memory and must stay
                   unseen behind the new NUL. */
                psz[k] = '\0';
                if (strlen(psz) != k || strchr(psz, 'y') || strchrnul(psz, 'y') != psz + k)
                    SWEEP_FAIL(cBad, "scan to an early end (a=start, b=place)", n, a, k);
                /* Restores the run of 'x', so each k is tried with exactly one changed byte. */
                psz[k] = 'x';
            }
        }
    }
    CHECK_EQ(cBad, 0);
}

/* strcmp at starts around page boundaries for both strings (near a page
   end the first 64 bytes are not read at once), each place of a difference
   or an early end, lengths up to a few groups of 64 bytes. */
static void test_compare_places(void)
{
    /* Lengths on both sides of multiples of 16 and 64, where a comparison in blocks passes from
       one block to the next. */
    static const unsigned s_acb[] = {0, 1, 15, 16, 17, 31, 47, 63, 64, 65, 66, 80, 127, 128, 129, 150, 200, 300};
    /* The second string takes only these ten offsets, while the first takes all 128. That still
       mixes equal and different alignments without the full product. */
    static const unsigned s_aOff2[] = {0, 1, 15, 16, 17, 63, 64, 65, 100, 127};
    static char s_achPages1[3 * CB_PAGE], s_achPages2[3 * CB_PAGE];
    char *pchPage1 = (char *)(((unsigned long)s_achPages1 + CB_PAGE - 1) & ~(unsigned long)(CB_PAGE - 1));
    char *pchPage2 = (char *)(((unsigned long)s_achPages2 + CB_PAGE - 1) & ~(unsigned long)(CB_PAGE - 1));
    unsigned cBad = 0;
    for (unsigned a1 = 0; a1 < 128; a1++)
        for (unsigned i2 = 0; i2 < sizeof(s_aOff2) / sizeof(s_aOff2[0]); i2++)
            for (unsigned iLen = 0; iLen < sizeof(s_acb) / sizeof(s_acb[0]); iLen++) {
                unsigned n = s_acb[iLen];
                char *psz1 = pchPage1 + CB_PAGE - 64 + a1, *psz2 = pchPage2 + CB_PAGE - 64 + s_aOff2[i2];
                memset(psz1, 'x', n);
                memset(psz2, 'x', n);
                psz1[n] = psz2[n] = '\0';
                /* Different bytes behind equal terminators: a comparison that went on past the NUL
                   would report a difference. */
                psz1[n + 1] = 'a';
                psz2[n + 1] = 'b';
                if (strcmp(psz1, psz2))
                    SWEEP_FAIL(cBad, "strcmp equal (a=first start, b=second start)", n, a1, s_aOff2[i2]);
                for (unsigned k = 0; k < n; k++) {
                    /* 'y' is greater than 'x', so the first string must be less, and swapping the
                       arguments must turn the sign around. */
                    psz2[k] = 'y';
                    if (strcmp(psz1, psz2) >= 0 || strcmp(psz2, psz1) <= 0)
                        SWEEP_FAIL(cBad, "strcmp differing (a=first start, b=place)", n, a1, k);
                    /* Here the second string is a proper prefix of the first and so the lesser
                       one, which reverses both signs. */
                    psz2[k] = '\0';
                    if (strcmp(psz1, psz2) <= 0 || strcmp(psz2, psz1) >= 0)
                        SWEEP_FAIL(cBad, "strcmp early end (a=first start, b=place)", n, a1, k);
                    psz2[k] = 'x';
                }
            }
    CHECK_EQ(cBad, 0);
}

/* Compares random strings at mixed alignments: every third one for the first string (0, 3, up to
   15) and all 16 for the second. */
static void test_compare_sweep(void)
{
    unsigned cBad = 0;
    for (unsigned iLen = 0; iLen < LENGTH_COUNT; iLen++) {
        unsigned n = g_acbLengths[iLen];
        for (unsigned a1 = 0; a1 < 16; a1 += 3)
            for (unsigned a2 = 0; a2 < 16; a2++) {
                char *psz1 = make_string(g_ach1, a1, n);
                char *psz2 = g_ach2 + a2;
                /* Copies the NUL as well, so the two strings are equal up to and including their
                   end. */
                memcpy(psz2, psz1, n + 1);
                /* Bytes behind the NULs differ: they must not count. */
                psz1[n + 1] = 'a';
                psz2[n + 1] = 'b';
                /* The limit n + 10 lies behind the NULs, so strncmp must stop at them. The limit n
                   ends just before them. */
                if (strcmp(psz1, psz2) || strncmp(psz1, psz2, n + 10) || strncmp(psz1, psz2, n))
                    SWEEP_FAIL(cBad, "strcmp equal", n, a1, a2);
                if (!n)
                    continue;
                unsigned aiPos[3] = {0, n / 2, n - 1};
                for (unsigned ip = 0; ip < 3; ip++) {
                    unsigned k = aiPos[ip];
                    /* Both strings hold the same byte at k, so one saved value is enough to
                       restore both. */
                    char ch = psz1[k];
                    /* The pair is chosen for its sign: 0x01 is less than 0xf0 as unsigned bytes,
                       but as signed ones 0xf0 would be -16 and the order would turn around. */
                    psz1[k] = (char)0x01;
                    psz2[k] = (char)0xf0;
                    /* Bytes compare unsigned. */
                    if (strcmp(psz1, psz2) >= 0 || strcmp(psz2, psz1) <= 0 || strncmp(psz1, psz2, k + 1) >= 0)
                        SWEEP_FAIL(cBad, "strcmp differing (b=position index)", n, a2, ip);
                    /* A limit of k leaves out the differing byte, so the result is 0. At k = 0
                       nothing is compared at all. */
                    if (strncmp(psz1, psz2, k) != 0)
                        SWEEP_FAIL(cBad, "strncmp before the difference", n, a2, ip);
                    /* One string ends where the other goes on. */
                    psz1[k] = '\0';
                    /* ch is never 0, since make_string writes only nonzero bytes, so the second
                       string really goes on where the first ends. */
                    psz2[k] = ch;
                    if (strcmp(psz1, psz2) >= 0 || strcmp(psz2, psz1) <= 0)
                        SWEEP_FAIL(cBad, "strcmp prefix", n, a2, ip);
                    psz1[k] = psz2[k] = ch;
                }
            }
    }
    CHECK_EQ(cBad, 0);
}

static void test_copy_functions(void)
{
    char ach[32];
    /* strcpy, stpcpy, strcat */
    CHECK(strcpy(ach, "abc") == ach);
    CHECK_STR(ach, "abc");
    /* stpcpy returns the address of the NUL it wrote, here offset 5, and not the start as strcpy
       does. */
    CHECK(stpcpy(ach, "hello") == ach + 5);
    CHECK(strcat(ach, ", world") == ach);
    CHECK_STR(ach, "hello, world");
    CHECK(stpcpy(ach, "") == ach);
    CHECK_EQ(ach[0], 0);

    /* strncpy pads with NULs, stpncpy points at the first pad (or the end). */
    static const struct {
        const char *pszSrc;
        unsigned n;
        /* Only the first 10 bytes are compared. The '#' bytes among them prove that nothing was
           written beyond n. */
        const char *pbWant;   /* 10 bytes */
        int iRet;             /* stpncpy result offset */
    } s_aNcpy[] = {
        {"abc", 6, "abc\0\0\0######", 3},
        {"abcdef", 3, "abc#######", 3},
        {"abc", 3, "abc#######", 3},
        {"", 2, "\0\0########", 0},
        {"abc", 0, "##########", 0},
    };
    for (unsigned i = 0; i < sizeof(s_aNcpy) / sizeof(s_aNcpy[0]); i++) {
        /* Refilled before each call, so stpncpy cannot pass on bytes that strncpy left behind. */
        memset(ach, '#', 10);
        CHECK(strncpy(ach, s_aNcpy[i].pszSrc, s_aNcpy[i].n) == ach);
        CHECK_MEM(ach, s_aNcpy[i].pbWant, 10);
        memset(ach, '#', 10);
        CHECK(stpncpy(ach, s_aNcpy[i].pszSrc, s_aNcpy[i].n) == ach + s_aNcpy[i].iRet);
        CHECK_MEM(ach, s_aNcpy[i].pbWant, 10);
    }

    /* strncat appends at most n and always terminates. */
    static const struct {
        const char *pszDst, *pszSrc;
        unsigned n;
        const char *pszWant;
    } s_aNcat[] = {
        {"ab", "cdef", 2, "abcd"}, {"ab", "cd", 10, "abcd"}, {"", "xyz", 3, "xyz"}, {"ab", "cd", 0, "ab"},
    };
    for (unsigned i = 0; i < sizeof(s_aNcat) / sizeof(s_aNcat[0]); i++) {
        /* No NUL remains behind the copied text, so a missing terminator would let the result run
           on into the '#' bytes and fail the comparison. */
        memset(ach, '#', sizeof(ach));
        strcpy(ach, s_aNcat[i].pszDst);
        CHECK(strncat(ach, s_aNcat[i].pszSrc, s_aNcat[i].n) == ach);
        CHECK_STR(ach, s_aNcat[i].pszWant);
    }

    /* strlcpy and strlcat return the length they tried to make. */
    static const struct {
        const char *pszDst, *pszSrc;
        unsigned cb;
        int fCat;
        /* For strlcpy this is the source length. For strlcat it is the source length plus the
           smaller of the old length and cb: "abcd" with cb 3 gives 3 + 2 = 5, and with cb 0 it
           gives 0 + 2 = 2. */
        unsigned uRet;
        const char *pszWant;
    } s_aL[] = {
        {"", "hello", 10, 0, 5, "hello"},
        {"", "hello", 5, 0, 5, "hell"},
        {"", "hello", 1, 0, 5, ""},
        {"xyz", "hello", 0, 0, 5, "xyz"},
        {"ab", "cde", 10, 1, 5, "abcde"},
        {"ab", "cde", 5, 1, 5, "abcd"},
        {"ab", "cde", 3, 1, 5, "ab"},
        {"abcd", "ef", 3, 1, 5, "abcd"},   /* no NUL within 3: left alone */
        {"abcd", "ef", 0, 1, 2, "abcd"},
    };
    for (unsigned i = 0; i < sizeof(s_aL) / sizeof(s_aL[0]); i++) {
        memset(ach, 0, sizeof(ach));
        strcpy(ach, s_aL[i].pszDst);
        unsigned u = s_aL[i].fCat ? strlcat(ach, s_aL[i].pszSrc, s_aL[i].cb) : strlcpy(ach, s_aL[i].pszSrc, s_aL[i].cb);
        CHECK_EQ(u, s_aL[i].uRet);
        CHECK_STR(ach, s_aL[i].pszWant);
    }

    /* swab: pairs swapped, an odd last byte and a negative count ignored. */
    char abSw[8];
    memset(abSw, '#', sizeof(abSw));
    /* Of 7 bytes three pairs are swapped, and the seventh place in the target must keep its '#'. */
    swab("abcdefg", abSw, 7);
    CHECK_MEM(abSw, "badcfe##", 8);
    memset(abSw, '#', sizeof(abSw));
    swab("abcd", abSw, -2);
    CHECK_MEM(abSw, "########", 8);
}

static void test_fill_functions(void)
{
    char ach[16];
    strcpy(ach, "abcdef");
    CHECK(strset(ach, 'x') == ach);
    CHECK_STR(ach, "xxxxxx");
    static const struct {
        unsigned n;
        const char *pszWant;
    } s_a[] = {{0, "abcdef"}, {3, "zzzdef"}, {6, "zzzzzz"}, {100, "zzzzzz"}};
    /* A count of 100 checks that strnset ends at the string's NUL and does not fill up to the
       count. */
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        memset(ach, '#', sizeof(ach));
        strcpy(ach, "abcdef");
        CHECK(strnset(ach, 'z', s_a[i].n) == ach);
        CHECK_STR(ach, s_a[i].pszWant);
        CHECK_EQ(ach[7], '#');   /* stops at the NUL */
    }
}

static void test_span_and_substring(void)
{
    static const struct {
        const char *psz, *pszSet;
        unsigned cSpn, cCspn;
    } s_aSpan[] = {
        {"abcabcxyz", "abc", 6, 0},
        {"xyzabc", "abc", 0, 3},
        {"hello", "", 0, 5},
        {"", "abc", 0, 0},
        {"xyz", "z", 0, 2},
        {"\x80\xff" "a", "\xff\x80", 2, 0},
        {"a-b", "-", 0, 1},
    };
    for (unsigned i = 0; i < sizeof(s_aSpan) / sizeof(s_aSpan[0]); i++) {
        CHECK_EQ(strspn(s_aSpan[i].psz, s_aSpan[i].pszSet), s_aSpan[i].cSpn);
        CHECK_EQ(strcspn(s_aSpan[i].psz, s_aSpan[i].pszSet), s_aSpan[i].cCspn);
        const char *p = strpbrk(s_aSpan[i].psz, s_aSpan[i].pszSet);
        /* strpbrk stops where strcspn does, so its expected result comes from the same count. If
           that place holds the NUL, no byte of the set occurs and NULL is due. */
        unsigned c = s_aSpan[i].cCspn;
        CHECK(p == (s_aSpan[i].psz[c] ? s_aSpan[i].psz + c : NULL));
    }

    static const struct {
        const char *psz, *pszFind;
        int iAt;        /* -1: not found */
        /* A match must lie wholly within the limit: "world" at 6 ends at 6 + 5 = 11, so it is
           found with 11 and not with 10. */
        unsigned cchMax;
        int iAtN;       /* strnstr within cchMax */
    } s_aFind[] = {
        {"hello world", "world", 6, 11, 6},
        {"hello world", "world", 6, 10, -1},
        {"hello world", "", 0, 0, 0},
        {"aaab", "aab", 1, 4, 1},
        {"abc", "abcd", -1, 10, -1},
        {"abc", "c", 2, 3, 2},
        {"ab\0cd", "cd", -1, 5, -1},   /* the NUL ends the search */
        {"", "a", -1, 1, -1},
    };
    for (unsigned i = 0; i < sizeof(s_aFind) / sizeof(s_aFind[0]); i++) {
        const char *p = strstr(s_aFind[i].psz, s_aFind[i].pszFind);
        CHECK(p == (s_aFind[i].iAt < 0 ? NULL : s_aFind[i].psz + s_aFind[i].iAt));
        p = strnstr(s_aFind[i].psz, s_aFind[i].pszFind, s_aFind[i].cchMax);
        CHECK(p == (s_aFind[i].iAtN < 0 ? NULL : s_aFind[i].psz + s_aFind[i].iAtN));
    }
    /* A needle that repeats many partial matches in a long haystack. */
    memset(g_ach1, 'a', 5000);
    g_ach1[5000] = '\0';
    memset(g_ach2, 'a', 99);
    g_ach2[99] = 'b';
    g_ach2[100] = '\0';
    CHECK(strstr(g_ach1, g_ach2) == NULL);
    /* The needle's 'b' is at its offset 99, so the only match starts at 4999 - 99 = 4900. */
    g_ach1[4999] = 'b';
    CHECK(strstr(g_ach1, g_ach2) == g_ach1 + 4900);
}

static void test_dup(void)
{
    char *p = strdup("duplicate me");
    CHECK(p != NULL);
    /* Keeps the string check from reading through a null result. */
    if (p)
        CHECK_STR(p, "duplicate me");
    static const struct {
        const char *psz;
        unsigned n;
        const char *pszWant;
    } s_a[] = {{"abcdef", 3, "abc"}, {"abc", 10, "abc"}, {"abc", 0, ""}};
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        char *q = strndup(s_a[i].psz, s_a[i].n);
        CHECK(q != NULL);
        if (q)
            CHECK_STR(q, s_a[i].pszWant);
    }
}

static void test_tokens(void)
{
    /* An array and not a pointer to a literal, because strtok writes NULs into the text. Leading
       delimiters are skipped and ";;" separates only once, so three tokens come out. */
    char ach[] = "  one,two;;three ";
    static const char *const s_apszWant[] = {"one", "two", "three"};
    char *p = strtok(ach, " ,;");
    for (unsigned i = 0; i < 3; i++) {
        CHECK(p != NULL);
        if (!p)
            return;
        CHECK_STR(p, s_apszWant[i]);
        p = strtok(NULL, " ,;");
    }
    CHECK(p == NULL);
    CHECK(strtok(NULL, " ,;") == NULL);

    /* Two interleaved walks with strtok_r. */
    char ach1[] = "a b c", ach2[] = "x:y";
    /* Each walk keeps its place in its own pointer, so the calls can alternate. strtok keeps one
       hidden place and could not do this. */
    char *pos1, *pos2;
    CHECK_STR(strtok_r(ach1, " ", &pos1), "a");
    CHECK_STR(strtok_r(ach2, ":", &pos2), "x");
    CHECK_STR(strtok_r(NULL, " ", &pos1), "b");
    CHECK_STR(strtok_r(NULL, ":", &pos2), "y");
    CHECK_STR(strtok_r(NULL, " ", &pos1), "c");
    CHECK(strtok_r(NULL, ":", &pos2) == NULL);
    CHECK(strtok_r(NULL, " ", &pos1) == NULL);
    char achDelims[] = ",,,";
    CHECK(strtok_r(achDelims, ",", &pos1) == NULL);

    /* strsep keeps empty fields. */
    char achSep[] = "a,,b";
    /* strsep moves ps behind each delimiter and sets it to NULL with the last field. A further
       call on that NULL returns NULL. */
    char *ps = achSep;
    static const char *const s_apszSep[] = {"a", "", "b"};
    for (unsigned i = 0; i < 3; i++) {
        char *pszTok = strsep(&ps, ",");
        CHECK(pszTok != NULL);
        if (pszTok)
            CHECK_STR(pszTok, s_apszSep[i]);
    }
    CHECK(ps == NULL);
    CHECK(strsep(&ps, ",") == NULL);
}

static void test_ffs(void)
{
    /* Bits count from 1 at the low end, and 0 means that no bit is set: 0x80 is bit 7 and gives 8,
       while 3 gives 1 for its lowest bit. */
    static const struct {
        int i, iWant;
    } s_a[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {0x80, 8}, {0x10000, 17}, {(int)0x80000000, 32}, {-1, 1}};
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++)
        CHECK_EQ(ffs(s_a[i].i), s_a[i].iWant);
}

int main(void)
{
    test_length_and_search();
    test_scan_places();
    test_compare_places();
    test_compare_sweep();
    test_copy_functions();
    test_fill_functions();
    test_span_and_substring();
    test_dup();
    test_tokens();
    test_ffs();
    return test_done();
}
