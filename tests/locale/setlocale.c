/* setlocale: names, composites, the all-or-nothing commit, the environment, code-set names and the categories it builds. */
#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>
#include <HalvornLIBC/locale.h>
#include "harness.h"

extern int _nl_msg_cat_cntr;

static const char *const s_apszVars[] = {"LC_ALL", "LC_COLLATE", "LC_CTYPE", "LC_NUMERIC", "LC_MONETARY",
                                         "LC_TIME", "LC_MESSAGES", "LANG"};

static void clear_env(void)
{
    for (unsigned i = 0; i < sizeof(s_apszVars) / sizeof(s_apszVars[0]); i++)
        unsetenv(s_apszVars[i]);
}

/* Returns the name or "(null)" so that failures print. */
static const char *name_of(const char *psz)
{
    return psz ? psz : "(null)";
}

static void test_start_and_categories(void)
{
    CHECK_STR(name_of(setlocale(LC_ALL, NULL)), "C");
    for (int i = LC_COLLATE; i <= LC_MESSAGES; i++)
        CHECK_STR(name_of(setlocale(i, NULL)), "C");
    static const int s_aiBad[] = {6, -2, 100, -100};
    for (unsigned i = 0; i < sizeof(s_aiBad) / sizeof(s_aiBad[0]); i++) {
        errno = 0;
        CHECK(setlocale(s_aiBad[i], NULL) == NULL);
        CHECK_EQ(errno, EINVAL);
        errno = 0;
        CHECK(setlocale(s_aiBad[i], "C") == NULL);
        CHECK_EQ(errno, EINVAL);
    }
    CHECK_STR(nl_langinfo(CODESET), "US-ASCII");
}

/* Names the service gives: the base, a full stop and the code page's name
   (never the caller's spelling), the modifier behind an at sign. */
static void test_names(void)
{
    static const struct {
        int iCategory;
        const char *pszLocale, *pszName;
    } s_a[] = {
        {LC_CTYPE, "de_DE", "de_DE.IBM-850"},
        {LC_CTYPE, "de_DE.UTF-8", "de_DE.UTF-8"},
        {LC_CTYPE, "de_DE.UTF8", "de_DE.UTF-8"},
        {LC_CTYPE, "de_DE.utf-8", "de_DE.UTF-8"},
        {LC_CTYPE, "de_DE.IBM-1208", "de_DE.UTF-8"},
        {LC_CTYPE, "de_DE.ibm-1208", "de_DE.UTF-8"},
        {LC_CTYPE, "en_US.UCS-2", "en_US.UCS-2"},
        {LC_CTYPE, "en_US.UCS-2LE", "en_US.IBM-1200@endian=little"},
        {LC_CTYPE, "en_US.cp437", "en_US.IBM-437"},
        {LC_CTYPE, "en_US.CP850", "en_US.IBM-850"},
        {LC_CTYPE, "fr_FR.ISO-8859-1", "fr_FR.ISO8859-1"},
        {LC_CTYPE, "fr_FR.iso-8859-15", "fr_FR.ISO8859-15"},
        {LC_CTYPE, "ja_JP", "ja_JP.IBM-850"},
        {LC_CTYPE, "ja_JP.IBM-943", "ja_JP.IBM-943"},
        {LC_CTYPE, "ja_JP.EUC-JP", "ja_JP.IBM-954"},
        {LC_CTYPE, "en_US.ASCII", "en_US.IBM-367"},
        {LC_CTYPE, "en_US.EUC-TW", "en_US.IBM-964"},
        {LC_CTYPE, "en_US.EUC-KR", "en_US.IBM-970"},
        {LC_CTYPE, "en_US.EUC-CN", "en_US.IBM-1383"},
        {LC_CTYPE, "en_US.BIG5", "en_US.IBM-950"},
        /* The service's default code page goes by its own name. */
        {LC_CTYPE, "en_US.SYSTEM", "en_US.IBM-850"},
        {LC_CTYPE, "C.SYSTEM", "C.IBM-850"},
        {LC_MONETARY, "de_DE.UTF-8@euro", "de_DE.UTF-8@euro"},
        {LC_TIME, "de_DE@x", "de_DE.IBM-850@x"},
        {LC_CTYPE, "C.UTF-8", "C.UTF-8"},
        {LC_CTYPE, "POSIX", "POSIX"},
        {LC_CTYPE, "POSIX.IBM-850", "POSIX.IBM-850"},
        {LC_CTYPE, "C", "C"},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        const char *psz = setlocale(s_a[i].iCategory, s_a[i].pszLocale);
        if (!CHECK_STR(name_of(psz), s_a[i].pszName))
            test_write(s_a[i].pszLocale), test_write(" (name case)\n");
        CHECK_STR(name_of(setlocale(s_a[i].iCategory, NULL)), s_a[i].pszName);
        /* The code set of a character record is the one its name gives
           (a "C" base keeps the "C" record whatever its code set). */
        const char *pszDot = strchr(s_a[i].pszName, '.');
        if (s_a[i].iCategory == LC_CTYPE && pszDot && s_a[i].pszName[0] != 'C' && s_a[i].pszName[0] != 'P')
            if (!CHECK_STR(nl_langinfo(CODESET), pszDot + 1))
                test_write(s_a[i].pszLocale), test_write(" (code set case)\n");
    }
    setlocale(LC_ALL, "C");
}

/* An unknown locale, code set or category fails with errno and changes
   nothing; neither does a failing entry of a composite, even after LC_ALL
   named a good one. */
static void test_failures(void)
{
    static const struct {
        int iCategory;
        const char *pszLocale;
        int iErrno;
    } s_a[] = {
        {LC_ALL, "xx_YY", EINVAL},
        {LC_CTYPE, "de_DE.NO-SUCH-SET", EINVAL},
        {LC_CTYPE, "de_DE.IBM-99999", EINVAL},
        {LC_NUMERIC, "de_DE.", 0},
        {LC_ALL, "LC_ALL=fr_FR;LC_TIME=xx_YY;", EINVAL},
        {LC_ALL, "LC_CTYPE=de_DE;LC_COLLATE=de_DE.NONE;", EINVAL},
        /* A code set longer than any code-page name. */
        {LC_ALL, "de_DE.IBM-0000000000000000000000000000000000000000000000000000000000000000850", EINVAL},
    };
    setlocale(LC_ALL, "en_US");
    const char *pszBefore = setlocale(LC_ALL, NULL);
    char szBefore[300];
    strcpy(szBefore, pszBefore);
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        errno = 0;
        const char *psz = setlocale(s_a[i].iCategory, s_a[i].pszLocale);
        if (s_a[i].iErrno) {
            if (!(CHECK(psz == NULL) & CHECK_EQ(errno, s_a[i].iErrno)))
                test_write(s_a[i].pszLocale), test_write(" (failure case)\n");
        } else {
            CHECK(psz != NULL);
            setlocale(s_a[i].iCategory, "en_US");
        }
        CHECK_STR(setlocale(LC_ALL, NULL), szBefore);
        CHECK_STR(nl_langinfo(YESSTR), "yes");
        CHECK_STR(localeconv()->currency_symbol, "$");
        CHECK_EQ(MB_CUR_MAX, 1);
    }
    setlocale(LC_ALL, "C");
}

/* The bytes wcrtomb gives for 'A' and U+00E9 in the current locale. */
static size_t sample_bytes(char *pch)
{
    mbstate_t st;
    memset(&st, 0, sizeof(st));
    size_t cb = wcrtomb(pch, L'A', &st);
    size_t cb2 = wcrtomb(pch + cb, 0xe9, &st);
    return cb == (size_t)-1 || cb2 == (size_t)-1 ? 0 : cb + cb2;
}

/* Every name setlocale gives back makes the same locale again, alone and
   inside a composite: the same name and the same conversion. */
static void test_round_trip(void)
{
    static const char *const s_apsz[] = {
        "de_DE", "de_DE.UTF-8", "ja_JP.EUC-JP", "en_US.SYSTEM", "en_US.UCS-2BE", "en_US.UCS-2LE",
        "en_US.UCS-2", "en_US.IBM-1200@endian=big@euro", "C.UTF-8",
    };
    for (unsigned i = 0; i < sizeof(s_apsz) / sizeof(s_apsz[0]); i++) {
        char szName[100] = "", szAll[400] = "", ach[16], achAgain[16];
        const char *psz = setlocale(LC_CTYPE, s_apsz[i]);
        int fOk = CHECK(psz != NULL && strlen(psz) < sizeof(szName));
        if (fOk) {
            strcpy(szName, psz);
            strcpy(szAll, setlocale(LC_ALL, NULL));
        }
        size_t cb = sample_bytes(ach);
        fOk &= CHECK(cb != 0);
        setlocale(LC_ALL, "C");
        fOk &= CHECK_STR(name_of(setlocale(LC_CTYPE, szName)), szName);
        fOk &= CHECK_EQ(sample_bytes(achAgain), cb) & CHECK_MEM(achAgain, ach, cb);
        setlocale(LC_ALL, "C");
        fOk &= CHECK_STR(name_of(setlocale(LC_ALL, szAll)), szAll);
        fOk &= CHECK_EQ(sample_bytes(achAgain), cb) & CHECK_MEM(achAgain, ach, cb);
        if (!fOk)
            test_write(s_apsz[i]), test_write(" (round trip case)\n");
        setlocale(LC_ALL, "C");
    }
}

static void test_composites(void)
{
    CHECK_STR(name_of(setlocale(LC_CTYPE, "de_DE")), "de_DE.IBM-850");
    const char *pszAll = setlocale(LC_ALL, NULL);
    CHECK_STR(pszAll, "LC_COLLATE=C;LC_CTYPE=de_DE.IBM-850;LC_NUMERIC=C;LC_MONETARY=C;LC_TIME=C;LC_MESSAGES=C;");
    char szAll[300];
    strcpy(szAll, pszAll);
    /* Each category from its entry; the composite given back restores all. */
    setlocale(LC_ALL, "fr_FR");
    CHECK_STR(setlocale(LC_ALL, NULL), "fr_FR.IBM-850");
    CHECK_STR(name_of(setlocale(LC_ALL, szAll)), szAll);
    CHECK_STR(setlocale(LC_CTYPE, NULL), "de_DE.IBM-850");
    CHECK_STR(setlocale(LC_TIME, NULL), "C");
    CHECK_STR(nl_langinfo(MON_1), "January");
    /* LC_ALL inside a composite sets everything; later entries win; a
       segment naming no category is passed over. */
    CHECK_STR(name_of(setlocale(LC_ALL, "LC_ALL=de_DE;LC_TIME=fr_FR;junk;LC_XYZ=en_US;;")),
              "LC_COLLATE=de_DE.IBM-850;LC_CTYPE=de_DE.IBM-850;LC_NUMERIC=de_DE.IBM-850;"
              "LC_MONETARY=de_DE.IBM-850;LC_TIME=fr_FR.IBM-850;LC_MESSAGES=de_DE.IBM-850;");
    CHECK_STR(nl_langinfo(MON_1), "janvier");
    CHECK_STR(nl_langinfo(YESSTR), "ja");
    /* All six equal again: the plain name. */
    CHECK_STR(name_of(setlocale(LC_TIME, "de_DE")), "de_DE.IBM-850");
    CHECK_STR(setlocale(LC_ALL, NULL), "de_DE.IBM-850");
    /* The same name again changes nothing and gives the same string. */
    const char *pszCtype = setlocale(LC_CTYPE, NULL);
    int cCommits = _nl_msg_cat_cntr;
    CHECK(setlocale(LC_CTYPE, "de_DE.IBM-850") == pszCtype);
    CHECK_EQ(_nl_msg_cat_cntr, cCommits);
    setlocale(LC_ALL, "C");
}

/* Every commit counts, so that cached translations are looked up again;
   a failure does not. */
static void test_commit_counter(void)
{
    int c = _nl_msg_cat_cntr;
    setlocale(LC_MESSAGES, "de_DE");
    CHECK_EQ(_nl_msg_cat_cntr, c + 1);
    setlocale(LC_MESSAGES, "C");
    CHECK_EQ(_nl_msg_cat_cntr, c + 2);
    setlocale(LC_NUMERIC, "POSIX");
    CHECK_EQ(_nl_msg_cat_cntr, c + 3);
    setlocale(LC_MESSAGES, "xx_YY");
    CHECK_EQ(_nl_msg_cat_cntr, c + 3);
    setlocale(LC_ALL, "C");
}

/* What "" asks for: LC_ALL when set and not empty, then the category's own
   variable (set even to ""), then LANG, then "C". */
static void test_environment(void)
{
    static const struct {
        const char *pszAll, *pszNumeric, *pszMonetary, *pszLang;
        int iCategory;
        const char *pszName;
    } s_a[] = {
        {NULL, NULL, NULL, NULL, LC_NUMERIC, "C"},
        {NULL, NULL, NULL, "fr_FR", LC_NUMERIC, "fr_FR.IBM-850"},
        {NULL, "de_DE", "fr_FR", "en_US", LC_NUMERIC, "de_DE.IBM-850"},
        {NULL, "de_DE", "fr_FR", "en_US", LC_MONETARY, "fr_FR.IBM-850"},
        {NULL, NULL, "fr_FR", "en_US", LC_NUMERIC, "en_US.IBM-850"},
        {"ja_JP", "de_DE", "fr_FR", "en_US", LC_NUMERIC, "ja_JP.IBM-850"},
        {"ja_JP.IBM-943", "de_DE", NULL, NULL, LC_ALL, "ja_JP.IBM-943"},
        /* An empty LC_ALL counts as unset. */
        {"", "de_DE", NULL, "fr_FR", LC_NUMERIC, "de_DE.IBM-850"},
        /* LC_ALL: each category's variable where set, else LANG. */
        {NULL, "de_DE", NULL, "fr_FR", LC_ALL,
         "LC_COLLATE=fr_FR.IBM-850;LC_CTYPE=fr_FR.IBM-850;LC_NUMERIC=de_DE.IBM-850;"
         "LC_MONETARY=fr_FR.IBM-850;LC_TIME=fr_FR.IBM-850;LC_MESSAGES=fr_FR.IBM-850;"},
        /* A variable set to "" names the service's default locale (the
           system's country, 1: en_US) with the process code page. */
        {NULL, "", NULL, "fr_FR", LC_NUMERIC, ".IBM-850"},
        {"", NULL, NULL, "fr_FR", LC_ALL, ".IBM-850"},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        clear_env();
        const char *apsz[] = {s_a[i].pszAll, s_a[i].pszNumeric, s_a[i].pszMonetary, s_a[i].pszLang};
        const char *apszVar[] = {"LC_ALL", "LC_NUMERIC", "LC_MONETARY", "LANG"};
        for (unsigned j = 0; j < 4; j++)
            if (apsz[j])
                setenv(apszVar[j], apsz[j], 1);
        setlocale(LC_ALL, "POSIX");
        if (!CHECK_STR(name_of(setlocale(s_a[i].iCategory, "")), s_a[i].pszName))
            test_write_num(i, 0, 10), test_write(" (environment case)\n");
    }
    /* The default locale of the service is the country's. */
    CHECK_STR(nl_langinfo(YESSTR), "yes");
    clear_env();
    /* A code set from the environment longer than any code-page name. */
    setenv("LANG", "de_DE.IBM-8500000000000000000000000000000000000000000000000000000000000000000000000", 1);
    setlocale(LC_ALL, "C");
    errno = 0;
    CHECK(setlocale(LC_ALL, "") == NULL);
    CHECK_EQ(errno, EINVAL);
    CHECK_STR(setlocale(LC_ALL, NULL), "C");
    clear_env();
    setlocale(LC_ALL, "C");
}

/* The character category: the record, the conversion functions and the
   wide tables' mask. */
static void test_ctype(void)
{
    static const struct {
        const char *pszLocale, *pszCodeSet;
        int cbMax;
        unsigned uMask;
        int iAlphaE4;
    } s_a[] = {
        {"C", "US-ASCII", 1, 0xffffff80, 0},
        {"POSIX", "US-ASCII", 1, 0xffffff80, 0},
        {"C.UTF-8", "US-ASCII", 1, 0xffffff00, 1},
        {"de_DE", "IBM-850", 1, 0xffffff00, 1},
        {"de_DE.UTF-8", "UTF-8", 3, 0xffffff00, 1},
        {"ja_JP.IBM-943", "IBM-943", 2, 0xffffff00, 1},
        {"ja_JP.EUC-JP", "IBM-954", 3, 0xffffff00, 1},
        {"en_US.EUC-TW", "IBM-964", 4, 0xffffff00, 1},
        {"en_US.ISO-8859-1", "ISO8859-1", 1, 0xffffff00, 1},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        if (!CHECK(setlocale(LC_CTYPE, s_a[i].pszLocale) != NULL))
            continue;
        int fOk = CHECK_STR(nl_langinfo(CODESET), s_a[i].pszCodeSet);
        fOk &= CHECK_EQ(MB_CUR_MAX, s_a[i].cbMax);
        fOk &= CHECK_EQ(__libc_GLocaleWCtype.uMask, s_a[i].uMask);
        fOk &= CHECK_EQ(iswalpha(0xe4) != 0, s_a[i].iAlphaE4);
        fOk &= CHECK_EQ(towupper(0xe4), s_a[i].iAlphaE4 ? 0xc4 : 0xe4);
        if (!fOk)
            test_write(s_a[i].pszLocale), test_write(" (ctype case)\n");
    }
    /* Beyond the wide tables the Unicode services answer. */
    setlocale(LC_CTYPE, "de_DE");
    CHECK_EQ(towupper(0x101), 0x100);
    CHECK_EQ(towlower(0x3a3), 0x3c3);
    CHECK(iswalpha(0x3b1));
    CHECK(iswupper(0x391));
    CHECK(!iswalpha(0x2200));
    CHECK(iswideogram(0x4e00));
    /* ARABIC-INDIC DIGIT THREE: a number with its value, not a digit of
       the C sense. */
    CHECK(!iswdigit(0x663));
    CHECK(iswctype(0x663, wctype("number")));
    CHECK(!iswalpha(0xffff));
    CHECK(!iswalpha(0x10041));
    CHECK_EQ(towupper(0x10061), 0x10061);
    /* In "C" nothing beyond ASCII has a class or a case. */
    setlocale(LC_CTYPE, "C");
    CHECK_EQ(towupper(0x101), 0x101);
    CHECK(!iswalpha(0x3b1));
    CHECK(!iswalpha(0xe4));
}

static unsigned byte_class(const unsigned char *pau2, unsigned b)
{
    return (pau2[b >> 2] >> (2 * (3 - (b & 3)))) & 3;
}

/* What the records hold: the lead bytes of a double-byte code set, the
   weights of a single-byte one (a permutation, NUL first), the objects
   each keeps. */
static void test_records(void)
{
    setlocale(LC_ALL, "ja_JP.IBM-943");
    const __libc_LocaleCtype *pct = &__libc_GLocaleCtype;
    CHECK_EQ(pct->mbcs, 2);
    CHECK_EQ(__libc_gLocaleCollate.mbcs, 2);
    static const unsigned char s_abLead[] = {0x81, 0x82, 0x9f, 0xe0, 0xfc};
    for (unsigned i = 0; i < sizeof(s_abLead); i++) {
        unsigned b = s_abLead[i];
        CHECK_EQ(byte_class(pct->au2MBCSPrefixs, b), 2);
        CHECK_EQ(byte_class(__libc_gLocaleCollate.au2MBCSPrefixs, b), 2);
        CHECK_EQ(pct->aufType[b], 0);
        CHECK_EQ(pct->aucUnicode[b], 0xffff);
        CHECK_EQ(pct->auchUpper[b], b);
    }
    CHECK_EQ(byte_class(pct->au2MBCSPrefixs, 'A'), 1);
    CHECK_EQ(byte_class(pct->au2MBCSPrefixs, 0xb1), 1);
    CHECK_EQ(pct->aucUnicode[0xb1], 0xff71);
    CHECK(pct->uobj != NULL && pct->lobj != NULL);
    CHECK(__libc_gLocaleCollate.uobj != NULL && __libc_gLocaleCollate.lobj != NULL);

    setlocale(LC_ALL, "en_US.EUC-TW");
    CHECK_EQ(byte_class(__libc_GLocaleCtype.au2MBCSPrefixs, 0x8e), 3);
    CHECK_EQ(byte_class(__libc_GLocaleCtype.au2MBCSPrefixs, 0xa1), 2);
    CHECK_EQ(byte_class(__libc_GLocaleCtype.au2MBCSPrefixs, 0x80), 0);

    setlocale(LC_ALL, "de_DE");
    pct = &__libc_GLocaleCtype;
    CHECK_EQ(pct->mbcs, 0);
    CHECK(pct->uobj != NULL && pct->lobj == NULL);
    CHECK(__libc_gLocaleCollate.uobj == NULL && __libc_gLocaleCollate.lobj == NULL);
    unsigned char afSeen[256];
    memset(afSeen, 0, sizeof(afSeen));
    for (unsigned b = 0; b < 256; b++)
        afSeen[__libc_gLocaleCollate.auchWeight[b]]++;
    unsigned cDistinct = 0;
    for (unsigned w = 0; w < 256; w++)
        cDistinct += afSeen[w] == 1;
    CHECK_EQ(cDistinct, 256);
    CHECK_EQ(__libc_gLocaleCollate.auchWeight[0], 0);
    /* Controls and punctuation before digits before letters. */
    CHECK(__libc_gLocaleCollate.auchWeight[1] < __libc_gLocaleCollate.auchWeight[' ']);
    CHECK(__libc_gLocaleCollate.auchWeight['!'] < __libc_gLocaleCollate.auchWeight['0']);
    CHECK(__libc_gLocaleCollate.auchWeight['9'] < __libc_gLocaleCollate.auchWeight['a']);
    CHECK(__libc_gLocaleCollate.auchWeight[0x84] < __libc_gLocaleCollate.auchWeight['b']);   /* ä */
    /* The reverse map finds every character of the code page, through the
       ranges or the service. */
    for (unsigned b = 1; b < 256; b++) {
        unsigned uc = pct->aucUnicode[b];
        char ach[4];
        mbstate_t st;
        memset(&st, 0, sizeof(st));
        if (!(CHECK_EQ(wcrtomb(ach, (wchar_t)uc, &st), 1) & CHECK_EQ((unsigned char)ach[0], b)))
            test_write_num(b, 0, 16), test_write(" (reverse case)\n");
    }
    CHECK(pct->cSBCSs >= 1 && pct->cSBCSs <= 8);
    for (unsigned i = 0; i < pct->cSBCSs; i++)
        CHECK(pct->aSBCSs[i].cChars >= 1 && pct->aSBCSs[i].cChars <= 28 && pct->aSBCSs[i].usStart >= 0x80);
    setlocale(LC_ALL, "C");
    CHECK(__libc_GLocaleCtype.uobj == NULL);
}

/* The numeric and monetary categories: conventions from the service, the
   numbers narrowed (0xff to 127) and the euro modifier, exactly spelt. */
static void test_lconv(void)
{
    setlocale(LC_ALL, "de_DE.UTF-8");
    struct lconv *p = localeconv();
    CHECK_STR(p->decimal_point, ",");
    CHECK_STR(p->thousands_sep, ".");
    CHECK_STR(p->grouping, "\x03");
    CHECK_STR(p->currency_symbol, "\xe2\x82\xac");
    CHECK_STR(p->int_curr_symbol, "EUR ");
    CHECK_STR(p->mon_decimal_point, ",");
    CHECK_STR(p->negative_sign, "-");
    CHECK_EQ(p->frac_digits, 2);
    CHECK_EQ(p->p_cs_precedes, 0);
    CHECK_EQ(p->p_sep_by_space, 1);
    CHECK_EQ(p->int_p_sep_by_space, 1);
    CHECK_EQ(p->int_n_sign_posn, 1);
    CHECK_STR(nl_langinfo(RADIXCHAR), ",");
    CHECK_STR(nl_langinfo(CRNCYSTR), "+\xe2\x82\xac");
    static const struct {
        const char *pszLocale, *pszCurrency, *pszIntCurrency;
    } s_aEuro[] = {
        {"en_US@euro", "EUR", "EUR"},
        {"en_US@EURO", "EUR", "EUR"},
        {"en_US@Euro", "$", "USD "},
        {"en_US@EUROPE", "$", "USD "},
        {"en_US", "$", "USD "},
    };
    for (unsigned i = 0; i < sizeof(s_aEuro) / sizeof(s_aEuro[0]); i++) {
        CHECK(setlocale(LC_MONETARY, s_aEuro[i].pszLocale) != NULL);
        if (!(CHECK_STR(localeconv()->currency_symbol, s_aEuro[i].pszCurrency)
              & CHECK_STR(localeconv()->int_curr_symbol, s_aEuro[i].pszIntCurrency)))
            test_write(s_aEuro[i].pszLocale), test_write(" (euro case)\n");
    }
    /* "No further grouping" ends the service's array with -1. */
    setlocale(LC_ALL, "en_GB");
    CHECK_MEM(localeconv()->mon_grouping, "\x03\xff", 3);
    CHECK_EQ(localeconv()->int_frac_digits, 2);
    /* Back to "C": the built-in record. */
    setlocale(LC_ALL, "C");
    p = localeconv();
    CHECK_STR(p->decimal_point, ".");
    CHECK_STR(p->currency_symbol, "");
    CHECK_STR(p->grouping, "");
    CHECK_EQ(p->int_frac_digits, 127);
    CHECK_EQ(p->n_sign_posn, 127);
}

/* The time and messages categories from the locale's items, in its code
   set; the slip "%H:%H:%S" of a date and time format is put right. */
static void test_items(void)
{
    static const struct {
        const char *pszLocale;
        int iItem;
        const char *psz;
    } s_a[] = {
        {"de_DE.UTF-8", MON_3, "M\xc3\xa4rz"},
        {"de_DE", MON_3, "M\x84rz"},
        {"de_DE", ABDAY_1, "So"},
        {"de_DE", DAY_7, "Samstag"},
        {"de_DE", D_FMT, "%d.%m.%Y"},
        {"de_DE", YESEXPR, "^[jJyY]"},
        {"de_DE", NOSTR, "nein"},
        {"fr_FR.ISO-8859-1", ABMON_2, "f\xe9vr."},
        {"ja_JP.IBM-943", AM_STR, "\x8c\xdf\x91\x4f"},
        {"ja_JP.UTF-8", ABDAY_2, "\xe6\x9c\x88"},
        {"en_GB", D_T_FMT, "%a %e %b %H:%M:%S %Z %Y"},
        {"en_US", T_FMT_AMPM, "%I:%M:%S %p"},
        {"en_US", LISTSEP, ","},
        {"de_DE", DATESEP, "."},
        {"C", D_T_FMT, "%a %b %e %H:%M:%S %Y"},
        {"C", YESEXPR, "^[yY]"},
        {"C", YESSTR, ""},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        CHECK(setlocale(LC_ALL, s_a[i].pszLocale) != NULL);
        if (!CHECK_STR(nl_langinfo(s_a[i].iItem), s_a[i].psz))
            test_write(s_a[i].pszLocale), test_write(" (item case)\n");
    }
    setlocale(LC_ALL, "C");
}

/* Code-set names as the service names its code pages. */
static void test_translate(void)
{
    static const struct {
        const char *pszName, *pszWant;
    } s_a[] = {
        {"cp850", "IBM-850"},
        {"CP1252", "IBM-1252"},
        {"ISO-8859-1", "ISO8859-1"},
        {"iso-8859-2", "ISO8859-2"},
        {"UCS-2LE", "IBM-1200@endian=little"},
        {"UCS-2BE", "IBM-1200@endian=big"},
        {"UTF-8", "IBM-1208"},
        {"utf-8", "utf-8"},
        {"US-ASCII", "IBM-367"},
        {"ANSI_X3.4-1968", "IBM-367"},
        {"SYSTEM", ""},
        {"system", "system"},
        {"EUC-TW", "IBM-964"},
        {"IBM-943", "IBM-943"},
        {"", ""},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        unsigned short auc[64];
        char sz[64];
        unsigned j;
        memset(auc, 0x55, sizeof(auc));
        __libc_TranslateCodepage(s_a[i].pszName, auc);
        for (j = 0; auc[j] && auc[j] < 0x100 && j < 63; j++)
            sz[j] = (char)auc[j];
        sz[j] = '\0';
        if (!(CHECK_STR(sz, s_a[i].pszWant) & CHECK_EQ(auc[j], 0)))
            test_write(s_a[i].pszName), test_write(" (translate case)\n");
    }
}

int main(int argc, char **argv)
{
    clear_env();
    if (argc > 1 && !strcmp(argv[1], "oldstyle")) {
        /* With LIBC_SETLOCALE_OLDSTYLE "C" from an empty environment
           becomes the locale of the system's country (run with
           nls.country=49). */
        setenv("LIBC_SETLOCALE_OLDSTYLE", "", 1);
        CHECK_STR(name_of(setlocale(LC_ALL, "")), "de_DE.IBM-850");
        CHECK_STR(nl_langinfo(YESSTR), "ja");
        setenv("LANG", "fr_FR", 1);
        CHECK_STR(name_of(setlocale(LC_ALL, "")), "fr_FR.IBM-850");
        return test_done();
    }
    test_start_and_categories();
    test_names();
    test_failures();
    test_composites();
    test_round_trip();
    test_commit_counter();
    test_environment();
    test_ctype();
    test_records();
    test_lconv();
    test_items();
    test_translate();
    return test_done();
}
