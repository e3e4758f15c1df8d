/* Time as text: asctime and ctime's fixed layout, strftime's conversions, its "1" flag and its room rules, strptime's
   fields and what it derives from them, difftime.  Values outside their ranges stay within the output's columns and
   the tables' entries. */
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <HalvornLIBC/locale.h>
#include "harness.h"

static struct tm mkTm(int iYear, int iMon, int iMday, int iHour, int iMin, int iSec, int iWday, int iYday)
{
    struct tm tm;
    memset(&tm, 0, sizeof(tm));
    tm.tm_year = iYear - 1900, tm.tm_mon = iMon, tm.tm_mday = iMday;
    tm.tm_hour = iHour, tm.tm_min = iMin, tm.tm_sec = iSec;
    tm.tm_wday = iWday, tm.tm_yday = iYday;
    return tm;
}

static void ascTime(void)
{
    static const struct {
        struct tm tm;
        const char *psz;
    } s_a[] = {
        {{0, 0, 0, 1, 0, 70, 4, 0, 0}, "Thu Jan  1 00:00:00 1970\n"},
        {{59, 59, 23, 31, 11, 8099, 6, 364, 0}, "Sat Dec 31 23:59:59 9999\n"},
        /* Fields beyond their columns keep their last digits; names beyond the tables show as "???". */
        {{161, -1, 123, 100, 12, 12345 - 1900, 7, 0, 0}, "??? ???  0 23:99:61 2345\n"},
        {{0, 0, 0, 5, -1, -1900, -1, 0, 0}, "??? ???  5 00:00:00 0000\n"},
        {{0, 0, 0, 5, 1, 0x7fffffff, 0, 0, 0}, "Sun Feb  5 00:00:00 5547\n"},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        char ach[40];
        memset(ach, 'x', sizeof(ach));
        CHECK(asctime_r(&s_a[i].tm, ach) == ach);
        CHECK_STR(ach, s_a[i].psz);
        CHECK_EQ(ach[26], 'x');             /* 26 bytes and no more */
        CHECK_STR(asctime(&s_a[i].tm), s_a[i].psz);
    }
    CHECK(asctime_r(NULL, (char[26]){0}) == NULL);

    /* ctime: local time (UCT here), into the caller's buffer or the thread's. */
    char ach[26];
    time_t t = 0;
    setenv("TZ", "UCT", 1);
    tzset();
    CHECK_STR(ctime_r(&t, ach), "Thu Jan  1 00:00:00 1970\n");
    t = 1136073600;
    CHECK_STR(ctime(&t), "Sun Jan  1 00:00:00 2006\n");
    CHECK(ctime(NULL) == NULL);
    CHECK(ctime_r(&t, NULL) == NULL);
}

static void check_fmt(const char *pszFormat, const struct tm *ptm, const char *pszWant, int iLine)
{
    char ach[128];
    size_t cch = strftime(ach, sizeof(ach), pszFormat, ptm);
    if (!CHECK_EQ(cch, strlen(pszWant)) || !CHECK_STR(ach, pszWant)) {
        test_write("    format \"");
        test_write(pszFormat);
        test_write("\" line ");
        test_write_num(iLine, 0, 10);
        test_write("\n");
    }
}
#define FMT(f, tm, want) check_fmt(f, tm, want, __LINE__)

static void conversions(void)
{
    struct tm tm = mkTm(2005, 1, 5, 7, 3, 9, 6, 35);     /* Saturday 5 February 2005 */
    FMT("%C %y %1d %e %j %w", &tm, "20 05 5  5 036 6");
    FMT("%1e|%1m|%1H|%1j|%1y|%1C", &tm, "5|2|7|36|5|20");
    FMT("%a %A %b %h %B", &tm, "Sat Saturday Feb Feb February");
    FMT("%c|%x|%X|%D|%F|%r|%T", &tm, "Sat Feb  5 07:03:09 2005|02/05/05|07:03:09|02/05/05|2005-02-05|07:03:09 AM|07:03:09");
    FMT("%I %p %n%t%%", &tm, "07 AM \n\t%");
    FMT("%Ey %Od %E1d %OE1m", &tm, "05 05 5 2");
    FMT("%q%k%R|", &tm, "|");                           /* other conversions print nothing */
    FMT("50%", &tm, "50%");                             /* a '%' ending the format */
    FMT("%1", &tm, "%");

    tm = mkTm(2005, 1, 1, 0, 0, 0, 2, 31);              /* 1 February */
    FMT("%j %U %W", &tm, "032 05 05");
    tm = mkTm(2006, 0, 1, 12, 0, 0, 0, 0);              /* Sunday 1 January 2006 */
    FMT("%U %W %I %p", &tm, "01 00 12 PM");
    tm = mkTm(2006, 0, 2, 23, 0, 0, 1, 1);
    FMT("%U %W %I %p", &tm, "01 01 11 PM");

    /* Years: four digits, or without leading zeros with the flag. */
    tm = mkTm(999, 0, 1, 0, 0, 0, 0, 0);
    FMT("%Y %1Y %C %1C %y", &tm, "0999 999 09 9 99");
    tm.tm_year = 5 - 1900;
    FMT("%Y %1Y %y", &tm, "0005 5 05");
    tm.tm_year = 12345 - 1900;
    FMT("%Y %C", &tm, "12345 23");
    tm.tm_year = -1901;                                 /* the year -1 counts as 0 */
    FMT("%Y %C %y", &tm, "0000 00 99");

    /* Numbers beyond their fields: negatives as 0, a hundreds digit dropped, names outside the tables empty. */
    tm = mkTm(2005, 12, 123, -5, 100, 61, 9, 1000);
    FMT("%d %e %H %M %S %j %1j %w %m", &tm, "23 23 00 00 61 001 1 9 13");
    FMT("<%a%A%b%B>", &tm, "<>");
    tm.tm_mday = tm.tm_yday = tm.tm_hour = tm.tm_mon = 0x7fffffff;
    FMT("%d %j %I %m %U", &tm, "47 648 07 48 78");

    /* %Z: the zone's names by tm_isdst, nothing when it is negative (gmtime's). */
    setenv("TZ", "EST5EDT", 1);
    tzset();
    tm = mkTm(2005, 6, 1, 0, 0, 0, 5, 181);
    tm.tm_isdst = 0;
    FMT("<%Z>", &tm, "<EST>");
    tm.tm_isdst = 3;
    FMT("<%Z>", &tm, "<EDT>");
    time_t t = 0;
    FMT("<%Z>", gmtime(&t), "<>");
}

static void room(void)
{
    static const struct {
        const char *pszFormat;
        size_t cbBuf;
        size_t cchWant;
    } s_a[] = {
        {"abc", 0, 0}, {"abc", 3, 0}, {"abc", 4, 3}, {"", 0, 0}, {"", 1, 0},
        /* A number takes its whole width of room, even when the flag prints fewer digits. */
        {"%1d", 1, 0}, {"%1d", 2, 1}, {"%1j", 2, 0}, {"%1j", 3, 1}, {"%d", 2, 0}, {"%d", 3, 2},
        {"%Y", 4, 0}, {"%Y", 5, 4},
        /* A string needs a byte to spare, which the NUL then takes; an empty one needs nothing. */
        {"%a", 3, 0}, {"%a", 4, 3}, {"%a%a", 6, 0}, {"%a%a", 7, 6}, {"%Z", 1, 0}, {"x%Z", 2, 1},
        {"%D", 8, 0}, {"%D", 9, 8},
    };
    struct tm tm = mkTm(2005, 1, 5, 7, 3, 9, 4, 4);
    unsigned i;
    tm.tm_isdst = -1;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        char ach[32];
        memset(ach, '#', sizeof(ach));
        if (!CHECK_EQ(strftime(ach, s_a[i].cbBuf, s_a[i].pszFormat, &tm), s_a[i].cchWant)) {
            test_write("    format ");
            test_write(s_a[i].pszFormat);
            test_write("\n");
        }
        CHECK_EQ(ach[s_a[i].cbBuf], '#');         /* nothing written past the size */
    }
    CHECK_EQ(strftime(NULL, 10, "x", &tm), 0);
    CHECK_EQ(strftime((char[10]){0}, 10, NULL, &tm), 0);
    CHECK_EQ(strftime((char[10]){0}, 10, "x", NULL), 0);
}

/* Multibyte characters of the format are copied whole: the locale's lead-byte map says which bytes start one. */
static void multibyte(void)
{
    unsigned char au2Saved[64], bSaved = __libc_GLocaleCtype.mbcs;
    struct tm tm = mkTm(2005, 1, 5, 7, 3, 9, 6, 35);
    char ach[16];
    memcpy(au2Saved, __libc_GLocaleCtype.au2MBCSPrefixs, sizeof(au2Saved));
    __libc_GLocaleCtype.au2MBCSPrefixs[0x81 / 4] = (unsigned char)((au2Saved[0x81 / 4] & ~(3 << 4)) | (2 << 4));
    __libc_GLocaleCtype.mbcs = 2;
    FMT("\x81%d", &tm, "\x81%d");                       /* the '%' is the character's second byte */
    FMT("%d\x81", &tm, "05\x81");                       /* a lead byte ending the format */
    CHECK_EQ(strftime(ach, 2, "\x81x", &tm), 0);
    CHECK_EQ(strftime(ach, 3, "\x81x", &tm), 2);
    memcpy(__libc_GLocaleCtype.au2MBCSPrefixs, au2Saved, sizeof(au2Saved));
    __libc_GLocaleCtype.mbcs = bSaved;
    FMT("\x81%d", &tm, "\x81" "05");
}

/* A locale format that names itself ends instead of recursing for ever. */
static void selfNaming(void)
{
    const char *pszSaved = __libc_gLocaleTime.date_time_fmt;
    struct tm tm = mkTm(2005, 1, 5, 7, 3, 9, 6, 35), tmIn = tm;
    char ach[64];
    __libc_gLocaleTime.date_time_fmt = "<%c>";
    CHECK(strftime(ach, sizeof(ach), "%c", &tm) > 0);
    CHECK(strptime("<<<<<<<<<<<<", "%c", &tmIn) == NULL);
    __libc_gLocaleTime.date_time_fmt = pszSaved;
}

static void parses(void)
{
    static const struct {
        const char *pszIn, *pszFormat;
        int cchUsed;                        /* -1: NULL */
        int aiWant[8];                      /* sec min hour mday mon year wday yday; 99 = left as it was */
    } s_a[] = {
        {"12/31/99", "%D", 8, {99, 99, 99, 31, 11, 99, 5, 364}},
        {"05", "%y", 2, {99, 99, 99, 99, 99, 105, 99, 99}},
        {"69", "%y", 2, {99, 99, 99, 99, 99, 69, 99, 99}},
        {"1905", "%C%y", 4, {99, 99, 99, 99, 99, 5, 99, 99}},
        {"19 2005", "%C %Y", 7, {99, 99, 99, 99, 99, 105, 99, 99}},       /* %Y forgets the century */
        {"2005 20", "%Y %C", 7, {99, 99, 99, 99, 99, 105, 99, 99}},
        {"19 01/02/05", "%C %D", 11, {99, 99, 99, 2, 0, 5, 1, 1}},        /* the century within %D's year */
        {"13 PM", "%H %p", -1, {0}},
        {"12 AM", "%I %p", 5, {99, 99, 0, 99, 99, 99, 99, 99}},
        {"12 PM", "%I %p", 5, {99, 99, 12, 99, 99, 99, 99, 99}},
        {"1 pm", "%I %p", 4, {99, 99, 13, 99, 99, 99, 99, 99}},
        {"PM", "%p", -1, {0}},
        {"2005 366", "%Y %j", 8, {99, 99, 99, 32, 11, 105, 0, 365}},
        {"2004 366", "%Y %j", 8, {99, 99, 99, 31, 11, 104, 5, 365}},
        /* Weeks and weekdays give the day of the year, and from it the month and day. */
        {"2006 1 0", "%Y %U %w", 8, {99, 99, 99, 1, 0, 106, 0, 0}},
        {"2006 0 0", "%Y %W %w", 8, {99, 99, 99, 1, 0, 106, 0, 0}},
        {"2006 1 1", "%Y %W %w", 8, {99, 99, 99, 2, 0, 106, 1, 1}},
        {"2005 52 Sat", "%Y %U %a", 11, {99, 99, 99, 31, 11, 105, 6, 364}},
        {"2100 9 1", "%Y %W %w", 8, {99, 99, 99, 1, 2, 200, 1, 59}},
        /* Weekdays of years outside the calendar tables come from the calendar too. */
        {"1950-06-15", "%F", 10, {99, 99, 99, 15, 5, 50, 4, 165}},
        {"2100-03-01", "%Y-%m-%d", 10, {99, 99, 99, 1, 2, 200, 1, 59}},
        /* Blanks, letter case, names matched for their own length, digits counted. */
        {" \t 7 :  3", "%H : %M", 9, {99, 3, 7, 99, 99, 99, 99, 99}},
        {"tHURSDAY", "%A", 8, {99, 99, 99, 99, 99, 99, 4, 99}},
        {"June", "%b", 3, {99, 99, 99, 99, 5, 99, 99, 99}},
        {"123", "%H", 2, {99, 99, 12, 99, 99, 99, 99, 99}},
        {"a\nb\tc", "a%nb%tc", 5, {99, 99, 99, 99, 99, 99, 99, 99}},
        {"a b", "a%nb", -1, {0}},
        {"31%", "%d%", 3, {99, 99, 99, 31, 99, 99, 99, 99}},
        {"5", "%d%", -1, {0}},
        {"7%", "%H%%", 2, {99, 99, 7, 99, 99, 99, 99, 99}},
        {"x", "%q", -1, {0}},
        {" x", "%d", -1, {0}},
        {"1899", "%Y", -1, {0}},
        {"32", "%d", -1, {0}},
        {"60", "%M", -1, {0}},
        {"61", "%S", 2, {61, 99, 99, 99, 99, 99, 99, 99}},
        {"62", "%S", -1, {0}},
        {"0", "%m", -1, {0}},
        {"54", "%U", -1, {0}},
        {"7", "%w", -1, {0}},
        {"000", "%j", -1, {0}},
        {"ab", "ac", -1, {0}},
    };
    unsigned i, k;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        struct tm tm;
        int *ai = &tm.tm_sec;
        const char *psz;
        for (k = 0; k < 9; k++)
            ai[k] = 99;
        psz = strptime(s_a[i].pszIn, s_a[i].pszFormat, &tm);
        if (s_a[i].cchUsed < 0) {
            if (!CHECK(psz == NULL))
                test_write("    strptime succeeded where it must fail\n");
            continue;
        }
        if (!CHECK(psz != NULL) || !CHECK_EQ(psz - s_a[i].pszIn, s_a[i].cchUsed))
            continue;
        for (k = 0; k < 8; k++)
            if (!CHECK_EQ(ai[k], s_a[i].aiWant[k])) {
                test_write("    input \"");
                test_write(s_a[i].pszIn);
                test_write("\" format \"");
                test_write(s_a[i].pszFormat);
                test_write("\" field ");
                test_write_num(k, 0, 10);
                test_write("\n");
            }
        CHECK_EQ(tm.tm_isdst, 99);
    }
    struct tm tm;
    CHECK(strptime(NULL, "%d", &tm) == NULL);
    CHECK(strptime("1", NULL, &tm) == NULL);
    CHECK(strptime("1", "%d", NULL) == NULL);
}

int main(void)
{
    ascTime();
    conversions();
    room();
    multibyte();
    selfNaming();
    parses();
    CHECK(difftime(10, 3) == 7.0);
    CHECK(difftime(-0x7fffffffL - 1, 0x7fffffffL) == -4294967295.0);
    return test_done();
}
