/* Case-insensitive comparison, case mapping and collation in a multibyte code page without the Unicode services. */
#include <string.h>
#include <strings.h>
#include <HalvornLIBC/locale.h>
#include "strtest.h"

/* The records are made to look like a double-byte code page whose lead
   bytes are 0x81 to 0x84; every other byte stays a character by itself.
   No conversion object exists, so every conversion fails and the
   functions take their fallbacks. */
static __libc_LocaleCtype g_ctypeSaved;
static __libc_LocaleCollate g_collateSaved;

static void set_class(unsigned char *pau2, unsigned char b, unsigned uClass)
{
    unsigned uShift = 2 * (3 - (b & 3));
    pau2[b >> 2] = (unsigned char)((pau2[b >> 2] & ~(3u << uShift)) | (uClass << uShift));
}

static void mb_enter(void)
{
    memcpy(&g_ctypeSaved, &__libc_GLocaleCtype, sizeof(g_ctypeSaved));
    memcpy(&g_collateSaved, &__libc_gLocaleCollate, sizeof(g_collateSaved));
    __libc_GLocaleCtype.mbcs = 2;
    __libc_gLocaleCollate.mbcs = 2;
    for (unsigned b = 0x81; b <= 0x84; b++) {
        set_class(__libc_GLocaleCtype.au2MBCSPrefixs, (unsigned char)b, 2);
        set_class(__libc_gLocaleCollate.au2MBCSPrefixs, (unsigned char)b, 2);
    }
}

static void mb_leave(void)
{
    memcpy(&__libc_GLocaleCtype, &g_ctypeSaved, sizeof(g_ctypeSaved));
    memcpy(&__libc_gLocaleCollate, &g_collateSaved, sizeof(g_collateSaved));
}

static void test_compare(void)
{
    /* One-byte characters still go through the case map; a lead byte that
       does not convert counts as its byte value, not lowered, and takes
       one byte, so the byte after it is compared on its own. */
    static const struct {
        const char *psz1, *psz2;
        int iWant;
    } s_a[] = {
        {"abc", "ABC", 0},
        {"ABC", "abd", 'c' - 'd'},
        {"\x81" "x", "\x81" "X", 0},
        {"\x81" "B", "\x81" "c", 'b' - 'c'},
        {"\x81\x81", "\x81\x82", 0x81 - 0x82},
        {"A\x83", "a\x83", 0},
        {"A", "\x81", 'A' - 0x81},
        {"\x84", "d", 0x84 - 'd'},
        {"\x81", "", 0x81},
        {"", "\x82", -0x82},
        {"x\x81", "X", 0x81},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        size_t cb1 = strlen(s_a[i].psz1), cb2 = strlen(s_a[i].psz2);
        CHECK_EQ(stricmp(s_a[i].psz1, s_a[i].psz2), s_a[i].iWant);
        CHECK_EQ(strnicmp(s_a[i].psz1, s_a[i].psz2, 100), s_a[i].iWant);
        /* Up to the shorter string's NUL, where every case is decided. */
        CHECK_EQ(memicmp(s_a[i].psz1, s_a[i].psz2, (cb1 < cb2 ? cb1 : cb2) + 1), s_a[i].iWant);
    }

    /* The count ends the bounded forms; strnicmp stops at a NUL, memicmp
       does not. */
    CHECK_EQ(strnicmp("\x81" "AB", "\x81" "aC", 2), 0);
    CHECK_EQ(strnicmp("\x81" "AB", "\x81" "aC", 3), 'b' - 'c');
    CHECK_EQ(strnicmp("\x81" "AB", "\x82" "aC", 0), 0);
    CHECK_EQ(strnicmp("\x81\0X", "\x81\0Y", 3), 0);
    CHECK_EQ(memicmp("\x81\0X", "\x81\0Y", 3), 'x' - 'y');
    CHECK_EQ(memicmp("\x81\0X", "\x81\0x", 3), 0);
    CHECK_EQ(memicmp("\x82", "\x81", 0), 0);
}

/* A lead byte as the last byte before unreadable memory: nothing past the
   string (or the count) is read. */
static void test_compare_at_page_end(void)
{
    unsigned char *pb1 = alloc_island(), *pb2 = alloc_island();
    if (!pb1 || !pb2)
        return;
    char *psz1 = (char *)pb1 + CB_PAGE - 3, *psz2 = (char *)pb2 + CB_PAGE - 3;
    memcpy(psz1, "A\x81", 3);
    memcpy(psz2, "a\x81", 3);
    CHECK_EQ(stricmp(psz1, psz2), 0);
    CHECK_EQ(strnicmp(psz1, psz2, 10), 0);
    CHECK_EQ(memicmp(psz1 + 1, psz2 + 1, 2), 0);
    psz2[1] = '\x82';
    CHECK_EQ(memicmp(psz1 + 1, psz2 + 1, 2), 0x81 - 0x82);
    CHECK_EQ(stricmp(psz1, psz2), 0x81 - 0x82);
}

static void test_casestr(void)
{
    static const char s_sz[] = "xx\x81" "ABC" "\x82" "Q";
    CHECK(strcasestr(s_sz, "abc") == s_sz + 3);
    CHECK(strcasestr(s_sz, "bC\x82q") == s_sz + 4);
    CHECK(strcasestr(s_sz, "\x81" "a") == s_sz + 2);
    CHECK(strcasestr(s_sz, "\x82" "R") == NULL);
    CHECK(strcasestr(s_sz, "") == s_sz);
}

static void test_case_map(void)
{
    /* Bytes up to the first lead byte are mapped; the rest is text in the
       code page, which stays as it is when it cannot be converted. */
    static const struct {
        const char *pszIn, *pszLower, *pszUpper;
    } s_a[] = {
        {"HeLLo, World", "hello, world", "HELLO, WORLD"},
        {"AbC\x81" "DeF", "abc\x81" "DeF", "ABC\x81" "DeF"},
        {"\x82" "Xy", "\x82" "Xy", "\x82" "Xy"},
        {"", "", ""},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        char ach[32];
        strcpy(ach, s_a[i].pszIn);
        CHECK(strlwr(ach) == ach);
        CHECK_STR(ach, s_a[i].pszLower);
        strcpy(ach, s_a[i].pszIn);
        CHECK(strupr(ach) == ach);
        CHECK_STR(ach, s_a[i].pszUpper);
    }

    /* A rest longer than the on-stack scratch text. */
    static char s_achLong[5000];
    memset(s_achLong, 'x', sizeof(s_achLong) - 1);
    s_achLong[0] = 'A';
    s_achLong[1] = '\x83';
    strupr(s_achLong);
    CHECK_EQ(s_achLong[0], 'A');
    CHECK_EQ((unsigned char)s_achLong[1], 0x83);
    CHECK(ref_all(s_achLong + 2, 'x', sizeof(s_achLong) - 3));
    CHECK_EQ(s_achLong[sizeof(s_achLong) - 1], 0);
}

static void test_coll(void)
{
    /* Equal one-byte characters are passed over (a multibyte code set has
       no byte weights); from the first difference or lead byte the rests
       must convert, and a failure on one side only says -1 on the first
       string, 1 on the second (an empty rest converts).  Here nothing but
       an empty rest converts; when neither does, their bytes decide. */
    static const struct {
        const char *psz1, *psz2;
        int iWant;
    } s_a[] = {
        {"abc", "abc", 0},
        {"abc", "abd", -1},
        {"b\x81", "a\x81", 1},
        {"", "a", 1},
        {"a", "", -1},
        {"", "\x82", 1},
        {"\x82", "", -1},
        {"ab", "ab\x84", 1},
        {"ab\x84", "ab", -1},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++)
        CHECK_EQ(test_sign(strcoll(s_a[i].psz1, s_a[i].psz2)), s_a[i].iWant);

    /* When neither rest converts their bytes decide: the order is the
       same both ways round and the same as that of the strxfrm keys. */
    static const struct {
        const char *psz1, *psz2;
        int iSign;
    } s_aBoth[] = {
        {"a\x81" "x", "a\x81" "x", 0},
        {"\x81" "a", "\x81" "b", -1},
        {"\x81", "zzz", 1},
        {"q\x82" "b", "q\x82" "a", 1},
        {"\x81", "\x81" "a", -1},
        {"\x84\xff", "\x84\x01", 1},
        {"\x83" "A", "\x84", -1},
    };
    for (unsigned i = 0; i < sizeof(s_aBoth) / sizeof(s_aBoth[0]); i++) {
        const char *psz1 = s_aBoth[i].psz1, *psz2 = s_aBoth[i].psz2;
        char achK1[32], achK2[32];
        CHECK_EQ(test_sign(strcoll(psz1, psz2)), s_aBoth[i].iSign);
        CHECK_EQ(test_sign(strcoll(psz2, psz1)), -s_aBoth[i].iSign);
        strxfrm(achK1, psz1, sizeof(achK1));
        strxfrm(achK2, psz2, sizeof(achK2));
        CHECK_EQ(test_sign(strcmp(achK1, achK2)), s_aBoth[i].iSign);
    }

    /* Rests longer than the on-stack scratch text. */
    static char s_ach1[6000], s_ach2[6000];
    memset(s_ach1, 'q', sizeof(s_ach1) - 1);
    memset(s_ach2, 'q', sizeof(s_ach2) - 1);
    s_ach1[10] = '\x81';
    s_ach2[10] = '\x81';
    CHECK_EQ(strcoll(s_ach1, s_ach2), 0);
    s_ach2[sizeof(s_ach2) - 2] = 'r';
    CHECK_EQ(test_sign(strcoll(s_ach1, s_ach2)), -1);
    CHECK_EQ(test_sign(strcoll(s_ach2, s_ach1)), 1);
}

static void test_xfrm(void)
{
    /* Text that cannot be converted is keyed by its byte values, three key
       bytes a character; the result is the full key's length in every
       call, a size query included. */
    static const char *const s_apsz[] = {"hello", "\x81" "A", "", "\xfe\xff"};
    for (unsigned i = 0; i < sizeof(s_apsz) / sizeof(s_apsz[0]); i++) {
        size_t cbKey = 3 * strlen(s_apsz[i]);
        char ach[32];
        CHECK_EQ(strxfrm(NULL, s_apsz[i], 0), cbKey);
        memset(ach, 0x55, sizeof(ach));
        CHECK_EQ(strxfrm(ach, s_apsz[i], sizeof(ach)), cbKey);
        CHECK_EQ(strlen(ach), cbKey);
        CHECK_EQ((unsigned char)ach[cbKey + 1], 0x55);
        /* Cut to n - 1 bytes and a NUL. */
        memset(ach, 0x55, sizeof(ach));
        CHECK_EQ(strxfrm(ach, s_apsz[i], 3), cbKey);
        CHECK_EQ(strlen(ach), cbKey < 2 ? cbKey : 2);
        CHECK_EQ((unsigned char)ach[3], 0x55);
    }

    /* strcmp of two keys orders them as their characters are ordered,
       including bytes next to each other at the top and bottom of the
       range and keys that are prefixes of others. */
    static const char *const s_apszOrder[] = {
        "", "\x01", "\x01\x01", "\x02", "a", "ab", "a\xff", "\x81", "\xfe", "\xfe\x01", "\xff",
    };
    unsigned cOrder = sizeof(s_apszOrder) / sizeof(s_apszOrder[0]);
    for (unsigned i = 0; i < cOrder; i++)
        for (unsigned j = 0; j < cOrder; j++) {
            char achK1[40], achK2[40];
            strxfrm(achK1, s_apszOrder[i], sizeof(achK1));
            strxfrm(achK2, s_apszOrder[j], sizeof(achK2));
            CHECK_EQ(test_sign(strcmp(achK1, achK2)), (i > j) - (i < j));
        }
}

int main(void)
{
    mb_enter();
    test_compare();
    test_compare_at_page_end();
    test_casestr();
    test_case_map();
    test_coll();
    test_xfrm();
    mb_leave();

    /* The single-byte paths are back once the records are. */
    CHECK_EQ(stricmp("\x81" "B", "\x81" "b"), 0);
    CHECK_EQ(strcoll("\x81", "\x82"), 0x81 - 0x82);
    CHECK_EQ(strxfrm(NULL, "hello", 0), 5);
    return test_done();
}
