/* The process's code page and country, set by the system's knobs nls.cp and nls.country, as DosQueryCp, DosQueryCtryInfo, UniMapCtryToLocale, the default conversion object "" and the default locale object "" answer them, and setlocale names them.
   Arguments: the code page and country the run was given, and the locale of that country. */
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include "unicommon.h"

/* Answers expected for each country. Every pszLocale has five characters, which the fixed 12-byte
   comparison in test_countries relies on. */
static const struct {
    ULONG ulCountry;
    const char *pszLocale;
    ULONG fsDateFmt;
    const char *pszDecimal, *pszThousands;
    UCHAR cDecimalPlace, fsTimeFmt;
} s_aCountries[] = {
    {1, "en_US", 0, ".", ",", 2, 0},
    {33, "fr_FR", 1, ",", " ", 2, 1},
    {44, "en_GB", 1, ".", ",", 2, 1},
    {49, "de_DE", 1, ",", ".", 2, 1},
    {81, "ja_JP", 2, ".", ",", 0, 1},
};

static void test_code_pages(ULONG ulCp)
{
    ULONG aul[5] = {0}, cb = 0;
    CHECK_EQ(DosQueryCp(sizeof(aul), aul, &cb), NO_ERROR);
    /* Three ULONGs of 4 bytes: the current code page followed by the two prepared ones, 850 and
       437. The array has room for five, so a longer list would show in this count. */
    CHECK_EQ(cb, 12);
    CHECK_EQ(aul[0], ulCp);
    CHECK_EQ(aul[1], 850);
    CHECK_EQ(aul[2], 437);
    /* The default conversion object is the process code page's. */
    UniChar aucName[32], aucWant[32];
    char szWant[32] = "IBM-";
    /* Writes the digits after the four characters of the prefix, so 850 gives "IBM-850". */
    ultoa(ulCp, szWant + 4, 10);
    CHECK_EQ(uc.MapCpToUcsCp(0, aucName, 32), UNI_SUCCESS);
    /* Compares the terminator too, at 2 bytes a character: "IBM-850" takes (7 + 1) * 2 = 16 bytes. */
    CHECK_MEM(aucName, uni_ucs(szWant, aucWant), (strlen(szWant) + 1) * 2);
    UconvObject uobjDefault = uni_open(""), uobjNamed = uni_open(szWant);
    CHECK(uobjDefault && uobjNamed);
    uconv_attribute_t a1, a2;
    unsigned char ab1[256], ab2[256];
    CHECK_EQ(uc.QueryUconvObject(uobjDefault, &a1, sizeof(a1), ab1), UNI_SUCCESS);
    CHECK_EQ(uc.QueryUconvObject(uobjNamed, &a2, sizeof(a2), ab2), UNI_SUCCESS);
    /* The two objects are separate handles, so their sameness is judged by the attributes and the
       whole 256-byte array that the query returns for each. */
    CHECK_EQ(a1.esid, a2.esid);
    CHECK_EQ(a1.mb_max_len, a2.mb_max_len);
    CHECK_MEM(ab1, ab2, 256);
    uc.FreeUconvObject(uobjDefault);
    uc.FreeUconvObject(uobjNamed);
}

static void test_countries(ULONG ulCp, ULONG ulCountry, const char *pszLocale)
{
    /* Zero in both fields asks for the current country and code page, which must be the ones given
       as arguments. */
    COUNTRYCODE cc = {0, 0};
    COUNTRYINFO ci;
    ULONG cb = 0;
    CHECK_EQ(DosQueryCtryInfo(sizeof(ci), &cc, &ci, &cb), NO_ERROR);
    CHECK_EQ(ci.country, ulCountry);
    CHECK_EQ(ci.codepage, ulCp);
    /* Every country of the carried locales, in each of the prepared code
       pages. */
    for (unsigned i = 0; i < sizeof(s_aCountries) / sizeof(s_aCountries[0]); i++) {
        /* 0 again means the process's code page, so the expected value further down is ulCp for
           that entry and the number itself for the others. */
        static const ULONG s_aulCp[] = {0, 850, 437};
        for (unsigned j = 0; j < 3; j++) {
            COUNTRYCODE cc2 = {s_aCountries[i].ulCountry, s_aulCp[j]};
            /* Cleared each time, so a call that stores nothing cannot pass on the values of the
               round before. */
            memset(&ci, 0, sizeof(ci));
            int fOk = CHECK_EQ(DosQueryCtryInfo(sizeof(ci), &cc2, &ci, &cb), NO_ERROR);
            /* Combining with &= instead of && lets every check run even after one has failed; the
               locale is then named once for the whole case. */
            fOk &= CHECK_EQ(ci.country, s_aCountries[i].ulCountry);
            fOk &= CHECK_EQ(ci.codepage, s_aulCp[j] ? s_aulCp[j] : ulCp);
            fOk &= CHECK_EQ(ci.fsDateFmt, s_aCountries[i].fsDateFmt);
            fOk &= CHECK_STR(ci.szDecimal, s_aCountries[i].pszDecimal);
            fOk &= CHECK_STR(ci.szThousandsSeparator, s_aCountries[i].pszThousands);
            fOk &= CHECK_EQ(ci.cDecimalPlace, s_aCountries[i].cDecimalPlace);
            fOk &= CHECK_EQ(ci.fsTimeFmt, s_aCountries[i].fsTimeFmt);
            UniChar auc[16], aucWant[16];
            fOk &= CHECK_EQ(lu.MapCtryToLocale(s_aCountries[i].ulCountry, auc, 16), UNI_SUCCESS);
            /* Five characters and the terminator at 2 bytes each make 12. */
            fOk &= CHECK_MEM(auc, uni_ucs(s_aCountries[i].pszLocale, aucWant), 12);
            if (!fOk)
                test_write(s_aCountries[i].pszLocale), test_write(" (country case)\n");
        }
    }
    /* Two different faults with the same error expected: an unknown country, and a known country
       with a code page that it is not offered in. */
    COUNTRYCODE ccBad = {7, 0}, ccBadCp = {1, 1252};
    CHECK_EQ(DosQueryCtryInfo(sizeof(ci), &ccBad, &ci, &cb), ERROR_NLS_NO_CTRY_CODE);
    CHECK_EQ(DosQueryCtryInfo(sizeof(ci), &ccBadCp, &ci, &cb), ERROR_NLS_NO_CTRY_CODE);

    /* The default locale object is the country's. */
    LocaleObject lobjDefault = 0, lobjNamed = 0;
    CHECK_EQ(lu.CreateLocaleObject(UNI_MBS_STRING_POINTER, "", &lobjDefault), UNI_SUCCESS);
    CHECK_EQ(lu.CreateLocaleObject(UNI_MBS_STRING_POINTER, pszLocale, &lobjNamed), UNI_SUCCESS);
    /* A sample of a format, a word, a month name and the currency string is compared between the
       default object and the one opened by name. */
    static const int s_aiItems[] = {UNI_ITEM_D_T_FMT, UNI_ITEM_YESSTR, UNI_ITEM_MON_1, UNI_ITEM_CRNCYSTR};
    for (unsigned i = 0; i < sizeof(s_aiItems) / sizeof(s_aiItems[0]); i++) {
        UniChar *puc1 = 0, *puc2 = 0;
        CHECK_EQ(lu.QueryLocaleItem(lobjDefault, s_aiItems[i], &puc1), UNI_SUCCESS);
        CHECK_EQ(lu.QueryLocaleItem(lobjNamed, s_aiItems[i], &puc2), UNI_SUCCESS);
        if (puc1 && puc2)
            CHECK_MEM(puc1, puc2, (uni_ucslen(puc2) + 1) * 2);
        lu.FreeMem(puc1);
        lu.FreeMem(puc2);
    }
    lu.FreeLocaleObject(lobjDefault);
    lu.FreeLocaleObject(lobjNamed);
}

/* The library names a locale without a code set by the process's. */
static void test_setlocale(ULONG ulCp)
{
    /* The full name expected back is "de_DE.UTF-8" for 1208 and, for example, "de_DE.IBM-850" for
       850. */
    char szWant[32] = "de_DE.";
    if (ulCp == 1208)
        strcat(szWant, "UTF-8");
    else
        strcat(szWant, "IBM-"), ultoa(ulCp, szWant + strlen(szWant), 10);
    const char *psz = setlocale(LC_CTYPE, "de_DE");
    CHECK_STR(psz ? psz : "(null)", szWant);
    /* MB_CUR_MAX follows the current LC_CTYPE, so it has to be read before the locale is set back
       to "C". For 1208 the limit is 3, which is the longest UTF-8 form of a 16-bit character. */
    CHECK_EQ(MB_CUR_MAX, ulCp == 1208 ? 3 : ulCp == 943 ? 2 : 1);
    setlocale(LC_ALL, "C");
}

int main(int argc, char **argv)
{
    if (argc < 4)
        return test_skip("arguments: code page, country, locale");
    if (!uni_load())
        return test_skip("the Unicode modules do not load");
    /* Both numbers are read as decimal. They are only expectations: the code here does not set the
       code page or country, so they must match what the run was started with. */
    ULONG ulCp = strtoul(argv[1], NULL, 10), ulCountry = strtoul(argv[2], NULL, 10);
    test_code_pages(ulCp);
    test_countries(ulCp, ulCountry, argv[3]);
    test_setlocale(ulCp);
    return test_done();
}
