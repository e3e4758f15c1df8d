/* Locale objects: names accepted, numeric and monetary conventions, locale items, countries. */
#include "unicommon.h"

/* Decodes one UTF-8 character per round and compares it with one 16-bit unit. The terminator is
   compared like any other character, so a string that is only a prefix of the other does not
   match. */
static int ucs_eq(const UniChar *puc, const char *psz)
{
    /* psz is UTF-8 of BMP characters. */
    const unsigned char *pb = (const unsigned char *)psz;
    for (;;) {
        unsigned u = *pb++;
        /* Lead bytes of three-byte sequences are also at least 0xC0, so this test has to come
           first. For E2 82 AC it gives 0x2000 | 0x80 | 0x2C = 0x20AC, the euro sign. */
        if (u >= 0xE0) {
            u = (u & 0x0F) << 12 | (pb[0] & 0x3F) << 6 | (pb[1] & 0x3F);
            pb += 2;
        } else if (u >= 0xC0) {
            /* Two-byte form: C3 A4 gives 0xC0 | 0x24 = 0xE4, the a with diaeresis in the German
               month name. */
            u = (u & 0x1F) << 6 | (pb[0] & 0x3F);
            pb++;
        }
        if (*puc != u)
            return 0;
        /* The units are known to be equal here, so a zero means that both strings end at the same
           place. */
        if (!u)
            return 1;
        puc++;
    }
}

/* One creation attempt. pszName is kept as ASCII and is widened by test_objects when iSpec asks
   for a UCS name; rc is the exact code expected. */
struct name_case {
    int iSpec;
    const char *pszName;
    int rc;
};

/* The empty name stands for the default locale and must succeed. A known locale with a code set
   appended is not found, and the last row pairs a valid name with an unknown name type, so that
   only the type can cause its error. */
static const struct name_case s_aNames[] = {
    {UNI_MBS_STRING_POINTER, "C", UNI_SUCCESS},
    {UNI_MBS_STRING_POINTER, "POSIX", UNI_SUCCESS},
    {UNI_MBS_STRING_POINTER, "en_US", UNI_SUCCESS},
    {UNI_MBS_STRING_POINTER, "de_DE", UNI_SUCCESS},
    {UNI_MBS_STRING_POINTER, "fr_FR", UNI_SUCCESS},
    {UNI_MBS_STRING_POINTER, "ja_JP", UNI_SUCCESS},
    {UNI_UCS_STRING_POINTER, "de_DE", UNI_SUCCESS},
    {UNI_MBS_STRING_POINTER, "en_GB", UNI_SUCCESS},
    {UNI_MBS_STRING_POINTER, "xx_YY", UNI_NOT_FOUND},
    {UNI_MBS_STRING_POINTER, "", UNI_SUCCESS},
    {UNI_MBS_STRING_POINTER, "de_DE.IBM-850", UNI_NOT_FOUND},
    {UNI_MBS_STRING_POINTER, "en_US_and_then_a_name_too_long_to_hold", UNI_NOT_FOUND},
    {7, "C", UNI_INVALID_ARGUMENT},
};

static void test_objects(void)
{
    for (unsigned i = 0; i < sizeof(s_aNames) / sizeof(s_aNames[0]); i++) {
        UniChar auc[64];
        const void *pvName = s_aNames[i].pszName;
        if (s_aNames[i].iSpec == UNI_UCS_STRING_POINTER)
            pvName = uni_ucs(s_aNames[i].pszName, auc);
        /* Starts at 0 in each round, so a row whose creation stores no handle skips the free
           below. */
        LocaleObject lobj = 0;
        CHECK_EQ(lu.CreateLocaleObject(s_aNames[i].iSpec, pvName, &lobj), s_aNames[i].rc);
        if (lobj)
            CHECK_EQ(lu.FreeLocaleObject(lobj), UNI_SUCCESS);
    }
    LocaleObject lobj;
    CHECK_EQ(lu.CreateLocaleObject(UNI_MBS_STRING_POINTER, NULL, &lobj), UNI_INVALID_ARGUMENT);
    CHECK_EQ(lu.CreateLocaleObject(UNI_MBS_STRING_POINTER, "C", &lobj), UNI_SUCCESS);
    CHECK_EQ(lu.FreeLocaleObject(lobj), UNI_SUCCESS);
    /* The handle is passed by value, so lobj still holds the freed value. A second free, and the
       query below, must recognise it as stale and answer with an error. */
    CHECK_EQ(lu.FreeLocaleObject(lobj), UNI_BAD_OBJECT);
    UniLconv *pLconv;
    UniChar *puc;
    CHECK_EQ(lu.QueryLocaleInfo(lobj, &pLconv), UNI_BAD_OBJECT);
    /* The address of a local variable is readable memory but was never made by CreateLocaleObject,
       so this asks for a real check of the handle and not just a test for zero. */
    CHECK_EQ(lu.QueryLocaleItem((LocaleObject)&lobj, 1, &puc), UNI_BAD_OBJECT);
}

/* Expected conventions of one locale. asGrouping serves for both the plain and the monetary
   grouping, and asNums holds the eight numeric fields in the order in which UniLconv has them,
   from int_frac_digits on. */
struct lconv_case {
    const char *pszName;
    const char *pszDecimal, *pszThousands, *pszIntCurr, *pszCurr, *pszMonDecimal, *pszMonThousands;
    const char *pszPositive, *pszNegative;
    short asGrouping[3];
    short asNums[8];
};

/* The C row expects 0xFF, which is 255 in a short, in all eight numeric fields, while its grouping
   list holds -1 at once. */
static const struct lconv_case s_aLconv[] = {
    {"C", ".", "", "", "", "", "", "", "", {-1},
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"en_US", ".", ",", "USD ", "$", ".", ",", "", "-", {3, 0}, {2, 2, 1, 0, 1, 0, 1, 1}},
    {"de_DE", ",", ".", "EUR ", "\xE2\x82\xAC", ",", ".", "", "-", {3, 0}, {2, 2, 0, 1, 0, 1, 1, 1}},
    {"ja_JP", ".", ",", "JPY ", "\xEF\xBF\xA5", ".", ",", "", "-", {3, 0}, {0, 0, 1, 0, 1, 0, 1, 4}},
};

static void test_conventions(void)
{
    for (unsigned i = 0; i < sizeof(s_aLconv) / sizeof(s_aLconv[0]); i++) {
        const struct lconv_case *p = &s_aLconv[i];
        LocaleObject lobj = 0;
        CHECK_EQ(lu.CreateLocaleObject(UNI_MBS_STRING_POINTER, p->pszName, &lobj), UNI_SUCCESS);
        UniLconv *pL = NULL;
        CHECK_EQ(lu.QueryLocaleInfo(lobj, &pL), UNI_SUCCESS);
        /* Without the structure there is nothing to compare, and the check above has already seen
           the missing result. */
        if (!pL)
            continue;
        CHECK(ucs_eq(pL->decimal_point, p->pszDecimal));
        CHECK(ucs_eq(pL->thousands_sep, p->pszThousands));
        CHECK(ucs_eq(pL->int_curr_symbol, p->pszIntCurr));
        CHECK(ucs_eq(pL->currency_symbol, p->pszCurr));
        CHECK(ucs_eq(pL->mon_decimal_point, p->pszMonDecimal));
        CHECK(ucs_eq(pL->mon_thousands_sep, p->pszMonThousands));
        CHECK(ucs_eq(pL->positive_sign, p->pszPositive));
        CHECK(ucs_eq(pL->negative_sign, p->pszNegative));
        for (unsigned j = 0; j < 3; j++) {
            CHECK_EQ(pL->grouping[j], p->asGrouping[j]);
            CHECK_EQ(pL->mon_grouping[j], p->asGrouping[j]);
            /* A value of 0 or less ends the list, and it is itself compared before the loop stops.
               {3, 0} compares two elements and {-1} just one; what lies after the end is not
               looked at. */
            if (p->asGrouping[j] <= 0)
                break;
        }
        /* Reads eight fields through one pointer, which relies on int_frac_digits being followed
           directly by seven more shorts in UniLconv. A change of order there needs the same change
           in asNums. */
        const short *ps = &pL->int_frac_digits;
        for (unsigned j = 0; j < 8; j++)
            CHECK_EQ(ps[j], p->asNums[j]);
        CHECK_EQ(lu.FreeLocaleInfo(pL), UNI_SUCCESS);
        lu.FreeLocaleObject(lobj);
    }
    CHECK_EQ(lu.FreeLocaleInfo(NULL), UNI_INVALID_ARGUMENT);
}

struct item_case {
    const char *pszName;
    int iItem;
    const char *pszValue;
};

/* Names of days and months are reached by adding to the first item of a run: UNI_ITEM_DAY_1 is
   Sunday, so + 6 is Saturday. In the currency string the leading sign tells the place of the
   symbol, - before the amount and + after it, which agrees with the 1 and 0 in the third number of
   the en_US and de_DE rows of s_aLconv. */
static const struct item_case s_aItems[] = {
    {"C", 0, ""},
    {"C", UNI_ITEM_D_T_FMT, "%a %b %e %H:%M:%S %Y"},
    {"C", UNI_ITEM_D_FMT, "%m/%d/%y"},
    {"C", UNI_ITEM_T_FMT, "%H:%M:%S"},
    {"C", UNI_ITEM_AM_STR, "AM"},
    {"C", UNI_ITEM_ABDAY_1, "Sun"},
    {"C", UNI_ITEM_DAY_1 + 6, "Saturday"},
    {"C", UNI_ITEM_ABMON_1 + 11, "Dec"},
    {"C", UNI_ITEM_MON_1, "January"},
    {"C", UNI_ITEM_RADIXCHAR, "."},
    {"C", UNI_ITEM_THOUSEP, ""},
    {"C", UNI_ITEM_YESSTR, ""},
    {"C", UNI_ITEM_CRNCYSTR, ""},
    {"C", UNI_ITEM_CODESET, "ISO8859-1"},
    {"C", 52, ""},
    {"C", UNI_ITEM_T_FMT_AMPM, "%I:%M:%S %p"},
    {"C", UNI_ITEM_ALT_DIGITS, ""},
    {"C", UNI_ITEM_YESEXPR, "^[yY]"},
    {"C", UNI_ITEM_NOEXPR, "^[nN]"},
    {"C", UNI_ITEM_DATESEP, "/"},
    {"C", UNI_ITEM_TIMESEP, ":"},
    {"C", UNI_ITEM_LISTSEP, ""},
    {"POSIX", UNI_ITEM_MON_1 + 4, "May"},
    {"de_DE", UNI_ITEM_D_FMT, "%d.%m.%Y"},
    {"de_DE", UNI_ITEM_ABDAY_1 + 1, "Mo"},
    {"de_DE", UNI_ITEM_DAY_1, "Sonntag"},
    {"de_DE", UNI_ITEM_MON_1 + 2, "M\xC3\xA4rz"},
    {"de_DE", UNI_ITEM_ABMON_1 + 9, "Okt"},
    {"de_DE", UNI_ITEM_RADIXCHAR, ","},
    {"de_DE", UNI_ITEM_THOUSEP, "."},
    {"de_DE", UNI_ITEM_YESSTR, "ja"},
    {"de_DE", UNI_ITEM_NOSTR, "nein"},
    {"de_DE", UNI_ITEM_CRNCYSTR, "+\xE2\x82\xAC"},
    {"de_DE", UNI_ITEM_CODESET, "IBM-850"},
    {"de_DE", UNI_ITEM_YESEXPR, "^[jJyY]"},
    {"de_DE", UNI_ITEM_DATESEP, "."},
    {"de_DE", UNI_ITEM_LISTSEP, ";"},
    {"en_US", UNI_ITEM_CRNCYSTR, "-$"},
    {"en_US", UNI_ITEM_PM_STR, "PM"},
    {"fr_FR", UNI_ITEM_MON_1 + 1, "f\xC3\xA9vrier"},
    {"fr_FR", UNI_ITEM_THOUSEP, "\xC2\xA0"},
    {"ja_JP", UNI_ITEM_ABDAY_1, "\xE6\x97\xA5"},
    {"ja_JP", UNI_ITEM_AM_STR, "\xE5\x8D\x88\xE5\x89\x8D"},
    {"ja_JP", UNI_ITEM_CODESET, "IBM-943"},
};

static const char *const s_apszLocales[] = {"C", "en_US", "de_DE", "fr_FR", "ja_JP"};

/* Two passes: first exact texts for chosen items, then a sweep over the whole range of item
   numbers for each listed locale, which asks only that a string comes back. */
static void test_items(void)
{
    for (unsigned i = 0; i < sizeof(s_aItems) / sizeof(s_aItems[0]); i++) {
        LocaleObject lobj = 0;
        lu.CreateLocaleObject(UNI_MBS_STRING_POINTER, s_aItems[i].pszName, &lobj);
        UniChar *puc = NULL;
        CHECK_EQ(lu.QueryLocaleItem(lobj, s_aItems[i].iItem, &puc), UNI_SUCCESS);
        if (!puc)
            continue;
        /* Name and value differ in every row, so the check below is bound to fail once it is
           reached, and thereby reports both strings. */
        if (!ucs_eq(puc, s_aItems[i].pszValue))
            CHECK_STR(s_aItems[i].pszName, s_aItems[i].pszValue);  /* shows which row */
        /* The query hands over a string that the caller has to release with FreeMem, apart from
           the locale object itself. */
        CHECK_EQ(lu.FreeMem(puc), UNI_SUCCESS);
        lu.FreeLocaleObject(lobj);
    }

    /* Every item number from 0 to the last answers in every locale; others do not. */
    for (unsigned i = 0; i < sizeof(s_apszLocales) / sizeof(s_apszLocales[0]); i++) {
        LocaleObject lobj = 0;
        CHECK_EQ(lu.CreateLocaleObject(UNI_MBS_STRING_POINTER, s_apszLocales[i], &lobj), UNI_SUCCESS);
        /* Failures are counted, so a locale yields one check result however many of its items
           fail. */
        unsigned cFailed = 0;
        for (int iItem = 0; iItem <= UNI_ITEM_LAST; iItem++) {
            UniChar *puc = NULL;
            if (lu.QueryLocaleItem(lobj, iItem, &puc) != UNI_SUCCESS || !puc)
                cFailed++;
            lu.FreeMem(puc);
        }
        CHECK_EQ(cFailed, 0);
        UniChar *puc = NULL;
        CHECK_EQ(lu.QueryLocaleItem(lobj, UNI_ITEM_LAST + 1, &puc), UNI_NOT_SUPPORTED);
        CHECK_EQ(lu.QueryLocaleItem(lobj, -1, &puc), UNI_NOT_SUPPORTED);
        CHECK_EQ(lu.QueryLocaleItem(lobj, 1, NULL), UNI_INVALID_ARGUMENT);
        /* Neither of the two refused item numbers may have stored a pointer; the call with NULL
           never had access to puc. */
        CHECK(puc == NULL);
        lu.FreeLocaleObject(lobj);
    }
}

static void test_countries(void)
{
    /* The name is compared only for rows that expect success, so the empty names of countries 0
       and 999 are placeholders. */
    static const struct { ULONG ulCountry; const char *pszName; int rc; } s_a[] = {
        {1, "en_US", UNI_SUCCESS}, {49, "de_DE", UNI_SUCCESS}, {33, "fr_FR", UNI_SUCCESS},
        {81, "ja_JP", UNI_SUCCESS}, {44, "en_GB", UNI_SUCCESS}, {0, "", UNI_NOT_FOUND},
        {999, "", UNI_NOT_FOUND},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        UniChar auc[16] = {0};
        CHECK_EQ(lu.MapCtryToLocale(s_a[i].ulCountry, auc, 16), s_a[i].rc);
        if (s_a[i].rc == UNI_SUCCESS)
            CHECK(ucs_eq(auc, s_a[i].pszName));
    }
    UniChar auc[8];
    /* The size counts characters including the terminator. "de_DE" needs 5 + 1 = 6, so 5 is one
       too few and 6 fits exactly. */
    CHECK_EQ(lu.MapCtryToLocale(49, auc, 5), UNI_BUFFER_FULL);
    CHECK_EQ(lu.MapCtryToLocale(49, auc, 6), UNI_SUCCESS);
    CHECK_EQ(lu.MapCtryToLocale(49, NULL, 6), UNI_INVALID_ARGUMENT);
}

int main(void)
{
    CHECK(uni_load());
    /* uni_load fills uc before lu, and this is the first entry of lu. It is null when a module did
       not load or an entry of uc was not found, and the tests would then call through null
       pointers. */
    if (!lu.CreateLocaleObject)
        return test_done();
    test_objects();
    test_conventions();
    test_items();
    test_countries();
    return test_done();
}
