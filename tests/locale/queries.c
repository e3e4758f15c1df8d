/* nl_langinfo by item number, the class names of wctype, the mappings of wctrans and towctrans, and wcsftime. */
#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <string.h>
#include <time.h>
#include <wchar.h>
#include <wctype.h>
#include "harness.h"

/* Checks the locale query calls against tables of expected answers, in "C" and in a few named
   locales. The groups share the process-wide locale: each one that switches it sets "C" again
   before it returns, and the next relies on that. The larger table loops also print the item, name
   or index of a failing row, because one check line serves many rows. main runs the groups in turn
   and returns what test_done gives. */
static void test_langinfo_c(void)
{
    /* Bare numbers probe the gaps and the ends: 66 lies just past LISTSEP at 65, and -1, 1000 and
       -100000 are far from any item. They must give an empty string, not NULL. */
    static const struct {
        nl_item item;
        const char *psz;
    } s_a[] = {
        {0, ""}, {D_T_FMT, "%a %b %e %H:%M:%S %Y"}, {D_FMT, "%m/%d/%y"}, {T_FMT, "%H:%M:%S"},
        {AM_STR, "AM"}, {PM_STR, "PM"}, {ABDAY_1, "Sun"}, {ABDAY_7, "Sat"}, {DAY_1, "Sunday"},
        {DAY_4, "Wednesday"}, {ABMON_1, "Jan"}, {ABMON_12, "Dec"}, {MON_1, "January"}, {MON_12, "December"},
        {RADIXCHAR, "."}, {THOUSEP, ""}, {YESSTR, ""}, {NOSTR, ""}, {CRNCYSTR, ""}, {CODESET, "US-ASCII"},
        {50, ""}, {54, ""}, {T_FMT_AMPM, "%I:%M:%S %p"}, {ERA, ""}, {ERA_D_FMT, ""}, {ERA_D_T_FMT, ""},
        {ERA_T_FMT, ""}, {ALT_DIGITS, ""}, {YESEXPR, "^[yY]"}, {NOEXPR, "^[nN]"}, {DATESEP, "/"},
        {TIMESEP, ":"}, {LISTSEP, ""}, {66, ""}, {-1, ""}, {1000, ""}, {-100000, ""},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++)
        if (!CHECK_STR(nl_langinfo(s_a[i].item), s_a[i].psz))
            test_write_num(s_a[i].item, 1, 10), test_write(" (item)\n");
    /* The numbers of the items. */
    CHECK_EQ(CODESET, 49);
    /* The numbers are pinned at both ends of a run: from ABMON_1 at 20 to MON_12 at 43 there are
       24 items, twelve short month names and twelve full ones. */
    CHECK_EQ(D_T_FMT, 1);
    CHECK_EQ(ABMON_1, 20);
    CHECK_EQ(MON_12, 43);
    CHECK_EQ(T_FMT_AMPM, 55);
    CHECK_EQ(LISTSEP, 65);
    /* Item 49 is the character record's array itself. */
    CHECK(nl_langinfo(CODESET) == nl_langinfo(CODESET));
    /* Only the character category changes here, which is enough to change CODESET. */
    setlocale(LC_CTYPE, "de_DE.UTF-8");
    CHECK_STR(nl_langinfo(CODESET), "UTF-8");
    setlocale(LC_ALL, "fr_FR.ISO-8859-1");
    CHECK_STR(nl_langinfo(THOUSEP), "\xa0");
    CHECK_STR(nl_langinfo(DAY_1), "dimanche");
    /* The euro sign has no byte in ISO 8859-1: the items keep the
       conversion's substitute. */
    CHECK_STR(nl_langinfo(CRNCYSTR), "+\x1a");
    setlocale(LC_ALL, "C");
}

static void test_wctype(void)
{
    /* Names must match whole and in lower case, so "alph", "alphax" and "Alpha" give 0. The values
       are bit masks: alnum 0x10400 is alpha 0x10000 with digit 0x400, and rune has every bit from
       0x100 up. */
    static const struct {
        const char *pszName;
        unsigned long uf;
    } s_a[] = {
        {"alnum", 0x10400}, {"alpha", 0x10000}, {"blank", 0x4000}, {"cntrl", 0x2000}, {"digit", 0x400},
        {"graph", 0x40000}, {"lower", 0x200}, {"print", 0x80000}, {"punct", 0x1000}, {"space", 0x800},
        {"upper", 0x100}, {"xdigit", 0x8000}, {"ascii", 0x800000}, {"ideogram", 0x400000},
        {"number", 0x100000}, {"rune", 0xffffff00}, {"symbol", 0x200000},
        {"", 0}, {"Alpha", 0}, {"ALPHA", 0}, {"alph", 0}, {"alphax", 0}, {"sym", 0}, {"x", 0},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++)
        if (!CHECK_EQ(wctype(s_a[i].pszName), s_a[i].uf))
            test_write(s_a[i].pszName), test_write(" (class)\n");
    CHECK(iswctype('$', wctype("symbol")));
    CHECK(!iswctype('a', wctype("symbol")));
    CHECK(iswctype('a', wctype("rune")));
    CHECK(!iswctype('a', wctype("")));
}

static void test_wctrans(void)
{
    CHECK_EQ(wctrans("tolower"), 1);
    CHECK_EQ(wctrans("toupper"), 2);
    static const char *const s_apszBad[] = {"", "ToLower", "tolowe", "toupperx", "totitle"};
    for (unsigned i = 0; i < sizeof(s_apszBad) / sizeof(s_apszBad[0]); i++) {
        /* Cleared first, so that an EINVAL left by the previous round cannot pass for this one. */
        errno = 0;
        CHECK_EQ(wctrans(s_apszBad[i]), 0);
        CHECK_EQ(errno, EINVAL);
    }
    CHECK_EQ(towctrans('A', wctrans("tolower")), 'a');
    CHECK_EQ(towctrans('a', wctrans("toupper")), 'A');
    /* 0 is what wctrans returns for an unknown name, and 3 is the first number past the two valid
       ones. The character must come back unchanged. */
    static const unsigned long s_aulBad[] = {0, 3, 0xffffffff};
    for (unsigned i = 0; i < sizeof(s_aulBad) / sizeof(s_aulBad[0]); i++) {
        errno = 0;
        CHECK_EQ(towctrans('a', s_aulBad[i]), 'a');
        CHECK_EQ(errno, EINVAL);
    }
    setlocale(LC_CTYPE, "de_DE");
    CHECK_EQ(towctrans(0xe4, 2), 0xc4);
    CHECK_EQ(towctrans(0x3a3, 1), 0x3c3);
    setlocale(LC_CTYPE, "C");
    CHECK_EQ(towctrans(0xe4, 2), 0xe4);
}

static void test_wcsftime(void)
{
    struct tm tm;
    memset(&tm, 0, sizeof(tm));
    /* tm_year counts from 1900 and tm_mon from 0, so this is 5 March 2024, a Tuesday; tm_wday is
       set by hand to agree, since %A reads it. */
    tm.tm_year = 124;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 13;
    tm.tm_min = 4;
    tm.tm_sec = 9;
    tm.tm_wday = 2;
    wchar_t awc[64];
    /* cwcMax counts wide characters with the NUL: "2024" fits in 5 but not in 4. The last row
       returns 0 as a success, which only the comparison of the buffer tells from a failure. */
    static const struct {
        const char *pszLocale;
        const wchar_t *pwszFormat;
        size_t cwcMax;
        size_t cWant;
        const wchar_t *pwszWant;
    } s_a[] = {
        {"C", L"%Y-%m-%d %H:%M:%S", 64, 19, L"2024-03-05 13:04:09"},
        {"C", L"%Y", 5, 4, L"2024"},
        {"C", L"%Y", 4, 0, NULL},                       /* no room for the NUL */
        {"de_DE.UTF-8", L"%B \x20ac %A", 64, 15, L"M\xe4rz \x20ac Dienstag"},
        {"de_DE.UTF-8", L"%B", 5, 4, L"M\xe4rz"},       /* five bytes, four characters */
        {"de_DE", L"%B", 5, 4, L"M\xe4rz"},
        {"ja_JP.IBM-943", L"%p", 3, 2, L"\x5348\x5f8c"},
        {"de_DE.UTF-8", L"", 4, 0, L""},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        if (!CHECK(setlocale(LC_ALL, s_a[i].pszLocale) != NULL))
            continue;
        memset(awc, 0x55, sizeof(awc));
        size_t c = wcsftime(awc, s_a[i].cwcMax, s_a[i].pwszFormat, &tm);
        int fOk = CHECK_EQ(c, s_a[i].cWant);
        /* The extra character compares the terminator too, which the 0x55 filling would otherwise
           not supply. */
        if (s_a[i].pwszWant)
            fOk &= CHECK_MEM(awc, s_a[i].pwszWant, (wcslen(s_a[i].pwszWant) + 1) * sizeof(wchar_t));
        if (!fOk)
            test_write(s_a[i].pszLocale), test_write(" (wcsftime case "), test_write_num(i, 0, 10), test_write(")\n");
    }
    /* The result would need more bytes than a size_t counts. */
    errno = 0;
    setlocale(LC_ALL, "de_DE.UTF-8");
    /* The count itself fits in 32 bits, but at three bytes a character it makes 0x120000000, which
       does not. */
    CHECK_EQ(wcsftime(awc, 0x60000000, L"%Y", &tm), 0);
    CHECK_EQ(errno, EINVAL);
    /* A format "C" cannot turn into bytes. */
    setlocale(LC_ALL, "C");
    errno = 0;
    CHECK_EQ(wcsftime(awc, 64, L"%Y \x20ac", &tm), 0);
    CHECK_EQ(errno, EILSEQ);
}

int main(void)
{
    test_langinfo_c();
    test_wctype();
    test_wctrans();
    test_wcsftime();
    return test_done();
}
