/* The locale-aware string functions under real locales: case-insensitive comparison, case mapping and collation in IBM-850, UTF-8 and IBM-943, narrow and wide. */
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <wchar.h>
#include "harness.h"

static int sign(int i)
{
    return i < 0 ? -1 : i > 0;
}

struct case_compare {
    const char *pszLocale;
    const char *psz1, *psz2;
    int iSign;
};

static const struct case_compare s_aCompare[] = {
    {"de_DE", "\x8e" "RGER", "\x84" "rger", 0},                     /* ÄRGER, ärger */
    {"de_DE", "\x99", "\x94", 0},                                   /* Ö, ö */
    {"de_DE", "\x84", "\x94", -1},                                  /* ä before ö by code */
    {"de_DE", "\xe1", "SS", 1},                                     /* ß has no one-byte upper form */
    {"de_DE.UTF-8", "\xc3\x84RGER", "\xc3\xa4rger", 0},
    {"de_DE.UTF-8", "Stra\xc3\x9f" "e", "STRA\xc3\x9f" "E", 0},
    {"de_DE.UTF-8", "\xce\xa3\xce\x9f", "\xcf\x83\xce\xbf", 0},     /* ΣΟ, σο */
    {"de_DE.UTF-8", "\xc3\xa4", "\xc3\xb6", -1},
    {"de_DE.UTF-8", "\xc3\xa4x", "\xc3\xa4", 1},
    {"de_DE.UTF-8", "a\xff", "A\xff", 0},                           /* a byte of no character */
    {"ja_JP.IBM-943", "\x82\x60" "B", "\x82\x81" "b", 0},           /* fullwidth A, a */
    {"ja_JP.IBM-943", "\x82\xa0", "\x82\xa2", -1},                  /* あ, い */
    {"ja_JP.IBM-943", "x\x82\xa0", "X\x82\xa0", 0},
    {"C", "\x8e", "\x84", 1},
};

static void test_case_compare(void)
{
    for (unsigned i = 0; i < sizeof(s_aCompare) / sizeof(s_aCompare[0]); i++) {
        const struct case_compare *pc = &s_aCompare[i];
        if (!CHECK(setlocale(LC_ALL, pc->pszLocale) != NULL))
            continue;
        size_t cb = strlen(pc->psz1) + 1;
        int fOk = CHECK_EQ(sign(stricmp(pc->psz1, pc->psz2)), pc->iSign);
        fOk &= CHECK_EQ(sign(stricmp(pc->psz2, pc->psz1)), -pc->iSign);
        fOk &= CHECK_EQ(sign(strnicmp(pc->psz1, pc->psz2, 100)), pc->iSign);
        fOk &= CHECK_EQ(sign(strcasecmp(pc->psz1, pc->psz2)), pc->iSign);
        if (cb <= strlen(pc->psz2) + 1)
            fOk &= CHECK_EQ(sign(memicmp(pc->psz1, pc->psz2, cb)), pc->iSign);
        if (!fOk)
            test_write(pc->pszLocale), test_write(" (compare case "), test_write_num(i, 0, 10), test_write(")\n");
    }
    setlocale(LC_ALL, "C");
}

struct case_map {
    const char *pszLocale;
    const char *psz, *pszUpper, *pszLower;
};

static const struct case_map s_aMap[] = {
    {"de_DE", "\x84\x94\x81 Stra\xe1" "e", "\x8e\x99\x9a STRA\xe1" "E", "\x84\x94\x81 stra\xe1" "e"},
    {"de_DE", "\x98", "\x98", "\x98"},                              /* ÿ: its upper form is not in IBM-850 */
    {"fr_FR.ISO-8859-1", "\xe9t\xe9", "\xc9T\xc9", "\xe9t\xe9"},
    {"de_DE.UTF-8", "\xc3\xa4\xc3\xb6\xc3\xbc", "\xc3\x84\xc3\x96\xc3\x9c", "\xc3\xa4\xc3\xb6\xc3\xbc"},
    {"de_DE.UTF-8", "x\xce\xb1\xce\xb2y", "X\xce\x91\xce\x92Y", "x\xce\xb1\xce\xb2y"},
    /* U+0250 has the three-byte upper form U+2C6F: the text would grow, so
       it stays as it was; the ASCII before it is mapped alone. */
    {"de_DE.UTF-8", "ab\xc9\x90", "AB\xc9\x90", "ab\xc9\x90"},
    /* A byte that is no character leaves the rest as it was. */
    {"de_DE.UTF-8", "a\xff" "b", "A\xff" "b", "a\xff" "b"},
    {"ja_JP.IBM-943", "\x82\x81" "b\x82\xa0", "\x82\x60" "B\x82\xa0", "\x82\x81" "b\x82\xa0"},
    {"C", "a\x84", "A\x84", "a\x84"},
};

static void test_case_map(void)
{
    for (unsigned i = 0; i < sizeof(s_aMap) / sizeof(s_aMap[0]); i++) {
        const struct case_map *pc = &s_aMap[i];
        if (!CHECK(setlocale(LC_ALL, pc->pszLocale) != NULL))
            continue;
        char szUpper[64], szLower[64];
        strcpy(szUpper, pc->psz);
        strcpy(szLower, pc->pszUpper);
        int fOk = CHECK(strupr(szUpper) == szUpper) & CHECK_STR(szUpper, pc->pszUpper);
        fOk &= CHECK(strlwr(szLower) == szLower) & CHECK_STR(szLower, pc->pszLower);
        if (!fOk)
            test_write(pc->pszLocale), test_write(" (case map "), test_write_num(i, 0, 10), test_write(")\n");
    }
    setlocale(LC_ALL, "C");
}

/* Strings in the order the locale collates them; strcoll and the keys of
   strxfrm must agree with it, and the wide forms too. */
struct collation {
    const char *pszLocale;
    const char *apsz[8];
};

static const struct collation s_aCollations[] = {
    {"de_DE", {"", "a", "A", "\x8e", "\x84", "b", "z", NULL}},
    {"de_DE", {"1", "9", "a", "\x87", "d", "\x82", "f", NULL}},             /* ç after c, é after e */
    {"de_DE.UTF-8", {"", "a", "A", "\xc3\x84", "\xc3\xa4", "b", "z", NULL}},
    {"de_DE.UTF-8", {"ab", "\xc3\xa4" "b", "az", "ba", NULL}},
    {"fr_FR.ISO-8859-1", {"cote", "c\xf4te", "d", NULL}},
    {"ja_JP.IBM-943", {"a", "b", "\x82\xa0", "\x82\xa2", NULL}},
    {"C", {"", "A", "Z", "a", "\x84", NULL}},
};

static void test_collation(void)
{
    for (unsigned i = 0; i < sizeof(s_aCollations) / sizeof(s_aCollations[0]); i++) {
        const struct collation *pc = &s_aCollations[i];
        if (!CHECK(setlocale(LC_ALL, pc->pszLocale) != NULL))
            continue;
        int fOk = 1;
        for (unsigned j = 0; pc->apsz[j]; j++)
            for (unsigned k = 0; pc->apsz[k]; k++) {
                int iWant = j < k ? -1 : j > k;
                char achKey1[200], achKey2[200];
                fOk &= CHECK_EQ(sign(strcoll(pc->apsz[j], pc->apsz[k])), iWant);
                size_t cb1 = strxfrm(achKey1, pc->apsz[j], sizeof(achKey1));
                size_t cb2 = strxfrm(achKey2, pc->apsz[k], sizeof(achKey2));
                fOk &= CHECK(cb1 < sizeof(achKey1) && cb2 < sizeof(achKey2));
                fOk &= CHECK_EQ(sign(strcmp(achKey1, achKey2)), iWant);
                fOk &= CHECK_EQ(strxfrm(NULL, pc->apsz[j], 0), cb1);
                /* The wide forms of the same strings. */
                wchar_t awc1[32], awc2[32], awcKey1[200], awcKey2[200];
                if (mbstowcs(awc1, pc->apsz[j], 32) == (size_t)-1 || mbstowcs(awc2, pc->apsz[k], 32) == (size_t)-1)
                    continue;
                int iWide = sign(wcscoll(awc1, awc2));
                wcsxfrm(awcKey1, awc1, 200);
                wcsxfrm(awcKey2, awc2, 200);
                fOk &= CHECK_EQ(sign(wcscmp(awcKey1, awcKey2)), iWide);
                /* A single-byte code set collates wide text as its bytes;
                   a multibyte one by code value. */
                if (MB_CUR_MAX == 1)
                    fOk &= CHECK_EQ(iWide, iWant);
                else
                    fOk &= CHECK_EQ(iWide, sign(wcscmp(awc1, awc2)));
            }
        if (!fOk)
            test_write(pc->pszLocale), test_write(" (collation "), test_write_num(i, 0, 10), test_write(")\n");
    }
    setlocale(LC_ALL, "C");
}

/* Collation follows LC_COLLATE alone, case mapping LC_CTYPE alone. */
static void test_categories(void)
{
    setlocale(LC_ALL, "C");
    setlocale(LC_COLLATE, "de_DE");
    CHECK(strcoll("\x84", "b") < 0);
    CHECK(stricmp("\x8e", "\x84") != 0);
    setlocale(LC_COLLATE, "C");
    setlocale(LC_CTYPE, "de_DE");
    CHECK(strcoll("\x84", "b") > 0);
    CHECK_EQ(stricmp("\x8e", "\x84"), 0);
    setlocale(LC_ALL, "C");
}

int main(void)
{
    test_case_compare();
    test_case_map();
    test_collation();
    test_categories();
    return test_done();
}
