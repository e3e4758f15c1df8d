/* Case-insensitive comparison, case mapping and collation in the "C" locale. */
#include <string.h>
#include <strings.h>
#include "strtest.h"

/* Runs tables of string pairs through the case-insensitive comparisons, the case mappers, the
   substring search and the collation functions. Exact return values are checked except for
   strcoll, where only the sign counts. The last group also draws 500 random pairs to tie the order
   of strxfrm keys to the order strcoll gives. The four groups share no buffers, and main returns
   what test_done gives. */
static void test_case_compare(void)
{
    /* The result is the difference of the lower-cased bytes. */
    static const struct {
        const char *psz1, *psz2;
        int iWant;
    } s_a[] = {
        {"ABC", "abd", 'c' - 'd'},
        {"abc", "ABC", 0},
        {"Hello", "hELLO", 0},
        {"abc", "abcd", -'d'},
        {"abcd", "ABC", 'd'},
        {"", "", 0},
        {"[", "a", '[' - 'a'},   /* '[' sorts after 'A' but before 'a' */
        {"\xc4", "\xe4", 0xc4 - 0xe4},   /* no case outside ASCII in "C" */
        {"a\x80", "A\x01", 0x80 - 0x01},  /* unsigned */
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        /* For the last row 'a' and 'A' fold alike, so 0x80 - 0x01 = 127 decides; signed bytes
           would give -129. */
        CHECK_EQ(stricmp(s_a[i].psz1, s_a[i].psz2), s_a[i].iWant);
        CHECK_EQ(strcasecmp(s_a[i].psz1, s_a[i].psz2), s_a[i].iWant);
        /* The count of 100 is longer than any string in the table, so the NUL ends the comparison
           and the bounded form must agree with the others. */
        CHECK_EQ(strnicmp(s_a[i].psz1, s_a[i].psz2, 100), s_a[i].iWant);
    }
    CHECK_EQ(strnicmp("abcX", "ABCy", 3), 0);
    /* With a count of 3 the differing fourth byte stays outside; with 4 it is compared after
       lowering, which gives -1. */
    CHECK_EQ(strncasecmp("abcX", "ABCy", 4), 'x' - 'y');
    CHECK_EQ(strnicmp("abc", "xyz", 0), 0);

    /* strnicmp stops at a NUL, memicmp goes on past it. */
    CHECK_EQ(strnicmp("ab\0X", "AB\0Y", 4), 0);
    CHECK_EQ(memicmp("ab\0X", "AB\0Y", 4), 'x' - 'y');
    CHECK_EQ(memicmp("ab\0X", "AB\0x", 4), 0);
    CHECK_EQ(memicmp("abc", "xyz", 0), 0);
}

static void test_case_map(void)
{
    static const struct {
        const char *psz, *pszLower, *pszUpper;
    } s_a[] = {
        {"Hello, World!", "hello, world!", "HELLO, WORLD!"},
        {"", "", ""},
        {"@[`{", "@[`{", "@[`{"},
        {"\xc4\xe4z", "\xc4\xe4z", "\xc4\xe4Z"},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        char ach[32];
        strcpy(ach, s_a[i].psz);
        CHECK(strlwr(ach) == ach);
        CHECK_STR(ach, s_a[i].pszLower);
        /* The text is copied afresh because strlwr worked in place; strupr has to start from the
           mixed-case original. */
        strcpy(ach, s_a[i].psz);
        CHECK(strupr(ach) == ach);
        CHECK_STR(ach, s_a[i].pszUpper);
    }
}

static void test_case_find(void)
{
    static const struct {
        const char *psz, *pszFind;
        int iAt;
    } s_a[] = {
        {"xabc", "ABC", 1},
        {"XABC", "abc", 1},
        {"Hello World", "wORLD", 6},
        {"abc", "", 0},
        {"abc", "abcd", -1},
        {"aAaB", "AAB", 1},
        {"", "a", -1},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        const char *p = strcasestr(s_a[i].psz, s_a[i].pszFind);
        /* An iAt of -1 stands for NULL. In "aAaB" the try at 0 fails on the third byte, and the
           search must resume at 1, inside the partial match. */
        CHECK(p == (s_a[i].iAt < 0 ? NULL : s_a[i].psz + s_a[i].iAt));
    }
}

static void test_collation(void)
{
    static const struct {
        const char *psz1, *psz2;
        int iSign;
    } s_a[] = {
        {"abc", "abc", 0}, {"abc", "abd", -1}, {"b", "abc", 1}, {"ab", "abc", -1},
        {"", "", 0}, {"\x80", "\x7f", 1}, {"A", "a", -1},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++)
        CHECK_EQ(test_sign(strcoll(s_a[i].psz1, s_a[i].psz2)), s_a[i].iSign);

    /* The result is the length of src whatever the room; with room the key
       is terminated, without it nothing is written past n. */
    char ach[16];
    memset(ach, '#', sizeof(ach));
    CHECK_EQ(strxfrm(ach, "hello", 3), 5);
    /* With n = 3 this is the first byte outside the room, so it must keep its filler. */
    CHECK_EQ(ach[3], '#');
    CHECK_EQ(strxfrm(NULL, "hello", 0), 5);
    memset(ach, '#', sizeof(ach));
    /* Six bytes are the exact fit: five for the key and one for the NUL. */
    CHECK_EQ(strxfrm(ach, "hello", 6), 5);
    CHECK_EQ(ach[5], '\0');
    CHECK_EQ(strxfrm(ach, "", 1), 0);
    CHECK_EQ(ach[0], '\0');

    /* The keys order as the strings collate. */
    unsigned cBad = 0;
    for (unsigned i = 0; i < 500; i++) {
        /* Strings have at most 9 characters, and a key here is as long as its string, so 12 bytes
           hold either with its NUL. */
        char ach1[12], ach2[12], achK1[12], achK2[12];
        unsigned n1 = test_rand_byte() % 10, n2 = test_rand_byte() % 10;
        test_fill_nonzero((unsigned char *)ach1, n1);
        ach1[n1] = '\0';
        /* Odd rounds copy the first string and replace one byte; the | 1 keeps that byte nonzero,
           so the length stays n1. */
        if (i & 1) {   /* shared prefixes make the interesting pairs */
            memcpy(ach2, ach1, n1 + 1);
            if (n1)
                ach2[test_rand_byte() % n1] = (char)(test_rand_byte() | 1);
        } else {
            test_fill_nonzero((unsigned char *)ach2, n2);
            ach2[n2] = '\0';
        }
        strxfrm(achK1, ach1, sizeof(achK1));
        strxfrm(achK2, ach2, sizeof(achK2));
        if (test_sign(strcmp(achK1, achK2)) != test_sign(strcoll(ach1, ach2)))
            SWEEP_FAIL(cBad, "strxfrm order", i, n1, n2);
    }
    CHECK_EQ(cBad, 0);
}

int main(void)
{
    test_case_compare();
    test_case_map();
    test_case_find();
    test_collation();
    return test_done();
}
