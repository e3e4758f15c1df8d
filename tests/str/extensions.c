/* The library's own string and memory functions, strverscmp and strmode. */
#include <string.h>
#include <HalvornLIBC/locale.h>
#include "strtest.h"

/* The size passed to _strncpy counts the NUL, and the result points at that NUL. With "abc" and 3,
   two characters are copied, the NUL lands at offset 2 and the last three bytes keep their '#'. */
static void test_strncpy_own(void)
{
    static const struct {
        const char *psz;
        unsigned n;
        const char *pbWant;   /* 6 bytes */
        int iRet;             /* offset of the result, the NUL */
    } s_a[] = {
        {"abc", 1, "\0#####", 0},   /* only a NUL */
        {"abc", 0, "######", 0},    /* untouched */
        {"abc", 3, "ab\0###", 2},
        {"abc", 4, "abc\0##", 3},
        {"abc", 6, "abc\0##", 3},   /* no padding */
        {"", 6, "\0#####", 0},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        char ach[6];
        /* The filler makes padding or a write beyond the NUL visible; with strncpy's padding the
           size 6 rows would fail. */
        memset(ach, '#', sizeof(ach));
        CHECK(_strncpy(ach, s_a[i].psz, s_a[i].n) == ach + s_a[i].iRet);
        CHECK_MEM(ach, s_a[i].pbWant, 6);
    }
}

static void test_small_extensions(void)
{
    static const struct {
        const char *psz, *pszWant;
    } s_aRev[] = {{"", ""}, {"a", "a"}, {"ab", "ba"}, {"abc", "cba"}, {"hello!", "!olleh"}};
    for (unsigned i = 0; i < sizeof(s_aRev) / sizeof(s_aRev[0]); i++) {
        char ach[16];
        strcpy(ach, s_aRev[i].psz);
        CHECK(strrev(ach) == ach);
        CHECK_STR(ach, s_aRev[i].pszWant);
    }

    CHECK_EQ(_memcount("abcabca", 'a', 7), 3);
    /* The third 'a' is at index 6, so it counts with a length of 7 but not with 6. */
    CHECK_EQ(_memcount("abcabca", 'a', 6), 2);
    CHECK_EQ(_memcount("a\0a\0", 0, 4), 2);
    /* The value is compared as a byte, so -1 matches 0xff. */
    CHECK_EQ(_memcount("\xff\xff", -1, 2), 2);
    CHECK_EQ(_memcount("abc", 'a', 0), 0);

    /* The result is the index of the first difference. Equal areas give _MEMDIF_EQ, which reads as
       -1 when taken as an int, and so does a length of 0. */
    CHECK_EQ((int)_memdif("abcd", "abcd", 4), -1);
    CHECK_EQ(_memdif("abcd", "abcd", 4), _MEMDIF_EQ);
    CHECK_EQ(_memdif("xbcd", "abcd", 4), 0);
    CHECK_EQ(_memdif("abcx", "abcd", 4), 3);
    CHECK_EQ((int)_memdif("abcx", "abcd", 3), -1);
    CHECK_EQ((int)_memdif("a", "b", 0), -1);

    static const unsigned s_acb[] = {0, 1, 3, 4, 5, 17, 100};
    for (unsigned i = 0; i < sizeof(s_acb) / sizeof(s_acb[0]); i++) {
        unsigned char ab1[104], ab2[104], abW1[104], abW2[104];
        test_fill_random(ab1, sizeof(ab1));
        test_fill_random(ab2, sizeof(ab2));
        /* The expected images are built with memcpy before the swap, since _memswap overwrites the
           contents they are taken from. The swapped area starts at index 1 and ends at index 100
           at the latest, so comparing all 104 bytes also covers neighbours on both sides. */
        memcpy(abW1, ab1, sizeof(ab1));
        memcpy(abW2, ab2, sizeof(ab2));
        unsigned n = s_acb[i];
        memcpy(abW1 + 1, ab2 + 1, n);
        memcpy(abW2 + 1, ab1 + 1, n);
        _memswap(ab1 + 1, ab2 + 1, n);
        CHECK_MEM(ab1, abW1, sizeof(ab1));
        CHECK_MEM(ab2, abW2, sizeof(ab2));
    }
}

/* Every size around the switches of the copy loop, at odd alignments. */
static unsigned char g_abAmdSrc[3152 * 64 + 128 * 64 + 256];
static unsigned char g_abAmdDst[3152 * 64 + 128 * 64 + 256];

/* Each size is copied at five pairs of source and destination offsets. Failures are gathered in
   cBad, so one bad combination does not end the sweep. */
static void test_memcpy_amd(void)
{
    static const unsigned s_acb[] = {
        0, 1, 3, 4, 7, 63, 64, 65, 127, 1000, 32 * 1024, 32 * 1024 + 1, 48 * 1024 + 5, 64 * 1024,
        64 * 1024 + 1, 1023 * 64 + 63, 1024 * 64, 1024 * 64 + 17, 3151 * 64 + 60, 3152 * 64,
        3152 * 64 + 128 * 64 + 77,
    };
    static const unsigned s_aAlign[][2] = {{0, 0}, {1, 0}, {0, 3}, {5, 7}, {8, 1}};
    unsigned cBad = 0;
    test_fill_random(g_abAmdSrc, sizeof(g_abAmdSrc));
    for (unsigned i = 0; i < sizeof(s_acb) / sizeof(s_acb[0]); i++)
        for (unsigned j = 0; j < sizeof(s_aAlign) / sizeof(s_aAlign[0]); j++) {
            unsigned n = s_acb[i];
            unsigned char *pd = g_abAmdDst + 32 + s_aAlign[j][1];
            const unsigned char *ps = g_abAmdSrc + 32 + s_aAlign[j][0];
            /* The filled window covers 32 guard bytes in front, an offset of up to 7, the n bytes
               and 32 guard bytes behind, at most n + 71 of the n + 96. The buffers' spare 256
               bytes must keep covering this if sizes or offsets grow. */
            memset(g_abAmdDst, 0xee, n + 96);
            if (_memcpy_amd(pd, ps, n) != pd || !ref_equal(pd, ps, n) || !ref_all(pd - 32, 0xee, 32)
                || !ref_all(pd + n, 0xee, 32))
                SWEEP_FAIL(cBad, "_memcpy_amd", n, s_aAlign[j][0], s_aAlign[j][1]);
        }
    CHECK_EQ(cBad, 0);
    /* The x87 registers are usable again afterwards (emms ran). */
    volatile double d = 1.5;
    /* The volatile operand keeps the multiplication at run time, after the copies; a folded
       constant would prove nothing about the registers. */
    CHECK(d * 2.0 == 3.0);
}

/* Only the sign is compared, and each pair is also tried in reverse. A longer number is greater,
   so "a9" comes before "a10", but runs with leading zeros order like fractions: "000", "00", "01",
   "010", "09", "0". */
static void test_strverscmp(void)
{
    static const struct {
        const char *psz1, *psz2;
        int iSign;
    } s_a[] = {
        {"abc", "abc", 0},     {"a1", "a2", -1},      {"a9", "a10", -1},     {"a10", "a9", 1},
        {"000", "00", -1},     {"00", "01", -1},      {"01", "010", -1},     {"010", "09", -1},
        {"09", "0", -1},       {"1.0.9", "1.0.10", -1}, {"item#99", "item#100", -1},
        {"alpha", "beta", -1}, {"a001", "a01", -1},   {"a01", "a1", -1},     {"1.01", "1.1", -1},
        {"x0", "x", 1},        {"x", "x0", -1},       {"abc2", "abc10z", -1}, {"0.9", "0.10", -1},
        {"10", "9a", 1},       {"", "1", -1},         {"12a", "12b", -1},    {"a0", "a00", 1},
        {"99", "099", 1},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        CHECK_EQ(test_sign(strverscmp(s_a[i].psz1, s_a[i].psz2)), s_a[i].iSign);
        CHECK_EQ(test_sign(strverscmp(s_a[i].psz2, s_a[i].psz1)), -s_a[i].iSign);
    }
}

/* Digits are what the locale's table says: with byte 0xFD marked a digit
   it joins and starts runs; without the mark it is text, as in "C". */
static void test_strverscmp_locale(void)
{
    /* Take "a\xfd" against "a10": with the mark, a run of one digit is less than a run of two,
       giving -1; without it, byte 0xfd is simply greater than '1', giving 1. Literals are split
       where a following digit would extend the hex escape. */
    static const struct {
        const char *psz1, *psz2;
        int iSignDigit, iSignC;
    } s_a[] = {
        {"a1\xfd", "a19", 1, -1},          /* equal runs: the bytes decide */
        {"a\xfd", "a10", -1, 1},           /* the shorter run */
        {"\xfd" "9", "100", -1, 1},
        {"v\xfd" "1", "v\xfd" "09", -1, 1}, /* 0xFD in the common prefix */
        {"0\xfd", "0\xfd", 0, 0},
    };
    /* The table is global, so the entry is saved and restored after both passes. Only the digit
       bit changes; the other type bits of the byte stay. */
    unsigned fSaved = __libc_GLocaleCtype.aufType[0xfd];
    for (int fDigit = 1; fDigit >= 0; fDigit--) {
        __libc_GLocaleCtype.aufType[0xfd] = fDigit ? fSaved | __CT_DIGIT : fSaved & ~__CT_DIGIT;
        for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
            int iSign = fDigit ? s_a[i].iSignDigit : s_a[i].iSignC;
            CHECK_EQ(test_sign(strverscmp(s_a[i].psz1, s_a[i].psz2)), iSign);
            CHECK_EQ(test_sign(strverscmp(s_a[i].psz2, s_a[i].psz1)), -iSign);
        }
    }
    __libc_GLocaleCtype.aufType[0xfd] = fSaved;
}

/* An execute bit under set-user-ID or set-group-ID shows as s, and S means the execute bit is
   missing; the sticky bit gives t or T likewise. So 02745 has r-S for the group. */
static void test_strmode(void)
{
    static const struct {
        int iMode;
        const char *pszWant;
    } s_a[] = {
        {0x8000 | 0644, "-rw-r--r-- "},
        {0x4000 | 0755, "drwxr-xr-x "},
        {0x2000 | 0666, "crw-rw-rw- "},
        {0x6000 | 0660, "brw-rw---- "},
        {0xa000 | 0777, "lrwxrwxrwx "},
        {0xc000 | 0700, "srwx------ "},
        {0x1000 | 0600, "prw------- "},
        {0xe000, "w--------- "},
        {0xf000 | 0444, "?r--r--r-- "},
        {0x8000 | 04755, "-rwsr-xr-x "},
        {0x8000 | 04644, "-rwSr--r-- "},
        {0x8000 | 02755, "-rwxr-sr-x "},
        {0x8000 | 02745, "-rwxr-Sr-x "},
        {0x4000 | 01777, "drwxrwxrwt "},
        {0x4000 | 01776, "drwxrwxrwT "},
        {0x8000 | 07000, "---S--S--T "},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        char ach[16];
        memset(ach, '#', sizeof(ach));
        strmode(s_a[i].iMode, ach);
        CHECK_STR(ach, s_a[i].pszWant);
        /* The text is eleven characters and a NUL, filling indexes 0 to 11, so index 12 must still
           hold the filler. */
        CHECK_EQ(ach[12], '#');
    }
}

int main(void)
{
    test_strncpy_own();
    test_small_extensions();
    test_memcpy_amd();
    test_strverscmp();
    test_strverscmp_locale();
    test_strmode();
    return test_done();
}
