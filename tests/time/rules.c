/* Time-zone rules, GMT/local conversion and the calendar, checked against tables of known values. */
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include "harness.h"

static void setZone(const char *pszTz)
{
    if (pszTz)
        setenv("TZ", pszTz, 1);
    else
        unsetenv("TZ");
    tzset();
}

static int isdstAt(time_t t)
{
    struct tm tm;
    return localtime_r(&t, &tm) ? tm.tm_isdst : -2;
}

/* A TZ that no parse accepted leaves the initial zone, GMT without DST, in
   force from the start: conversions must still work. */
static void testMalformedFirst(void)
{
    time_t t = 0;
    struct tm tm;
    setZone("EST24");
    CHECK(localtime_r(&t, &tm) != NULL);
    CHECK_EQ(tm.tm_hour, 0);
    CHECK_EQ(tm.tm_isdst, 0);
    CHECK_STR(tzname[0], "UCT");
    CHECK_EQ(timezone, 0);
    t = 1120000000;
    CHECK_EQ(_gmt2loc(&t), 0);
    CHECK_EQ(t, 1120000000);
}

static void testParse(void)
{
    static const struct {
        const char *pszTz;
        long lTimezone;
        int fDaylight;
        const char *pszStd, *pszDst;
    } s_aOk[] = {
        {NULL, 0, 0, "UCT", ""},
        {"", 0, 0, "UCT", ""},
        {"UCT", 0, 0, "UCT", ""},
        {"EST5EDT", 18000, 1, "EST", "EDT"},
        {"EST5:30", 19800, 0, "EST", ""},
        {"CET-1CEST,3,-1,0,7200,10,-1,0,10800,3600", -3600, 1, "CET", "CEST"},
        {"NST+3:30:15", 12615, 0, "NST", ""},
        {"IST-5:30", -19800, 0, "IST", ""},
        {"XYZ-0:30", -1800, 0, "XYZ", ""},                 /* the sign holds for a zero hour */
        {"ABCDEFGHIJKLMNOPQRST2", 7200, 0, "ABCDEFGHIJKLMNO", ""},
        {"5", 18000, 0, "", ""},
        {"A0", 0, 0, "A", ""},
        {"GMT0BST", 0, 1, "GMT", "BST"},
        {"X5Y,1,0,31,0,12,-4,6,86399,86400", 18000, 1, "X", "Y"},
        {"X5", 18000, 0, "X", ""},
        {"X5Y", 18000, 1, "X", "Y"},
        {"X5,4,1,0,3600,10,-1,0,7200,3600", 18000, 1, "X", ""},   /* empty DST name */
    };
    static const char *const s_apszBad[] = {
        "EST24", "EST5:60", "EST5:", "EST5::", "EST+", "EST-", "EST5EDT4",
        "CET-1CEST,3,-1,0,7200", "CET-1CEST,3,-1,0,7200,10,-1,0,10800,3600x",
        "CET-1CEST,3,-1,0,7200,10,-1,0,10800,3600,", "CET-1CEST,3,-1,0,7200,10,-1,0,10800,",
        "X5Y,13,1,0,0,10,-1,0,0,3600", "X5Y,0,1,0,0,10,-1,0,0,3600", "X5Y,4,5,0,0,10,-1,0,0,3600",
        "X5Y,4,0,0,0,10,-1,0,0,3600", "X5Y,4,1,7,0,10,-1,0,0,3600", "X5Y,4,1,-1,0,10,-1,0,0,3600",
        "X5Y,4,1,0,86400,10,-1,0,0,3600", "X5Y,4,1,0,0,10,-1,0,0,86401", "X5Y,+4,1,0,0,10,-1,0,0,3600",
        "X5Y,4,1,0,0,10,-1,0,0,-1", "X5Y,4,1,0,0,10,-1,0,0,99999999999999999999", "X5Y;",
    };
    unsigned i;
    for (i = 0; i < sizeof(s_aOk) / sizeof(s_aOk[0]); i++) {
        setZone("JST-9");
        setZone(s_aOk[i].pszTz);
        if (!CHECK_EQ(timezone, s_aOk[i].lTimezone) | !CHECK_EQ(daylight, s_aOk[i].fDaylight)
            | !CHECK_STR(tzname[0], s_aOk[i].pszStd) | !CHECK_STR(tzname[1], s_aOk[i].pszDst))
            test_write(s_aOk[i].pszTz ? s_aOk[i].pszTz : "(unset)"), test_write(" <- case\n");
    }
    /* A failed parse keeps the previous zone with its DST table. */
    for (i = 0; i < sizeof(s_apszBad) / sizeof(s_apszBad[0]); i++) {
        setZone("EST5EDT");
        setZone(s_apszBad[i]);
        if (!CHECK_EQ(timezone, 18000) | !CHECK_EQ(daylight, 1) | !CHECK_STR(tzname[0], "EST")
            | !CHECK_EQ(isdstAt(1120000000), 1))
            test_write(s_apszBad[i]), test_write(" <- case\n");
    }
}

/* Switch instants (GMT) of rules with no POSIX counterpart. */
static void testSwitches(void)
{
    static const struct {
        const char *pszTz;
        time_t tOn, tOff;   /* DST starts at tOn and ends at tOff */
    } s_a[] = {
        /* the Wednesday after the first Sunday of April; two days after the
           last Sunday of October, which is in November */
        {"XXX5YYY,4,1,3,7200,10,-1,2,7200,3600", 1112770800, 1130824800},
        /* Monday of the second-last week of March; Thursday of the second
           week of September; half an hour; before 1970 */
        {"ZZZ-2WWW,3,-2,1,3600,9,2,4,0,1800", -624416400, -609042600},
        /* week 0: days of the month */
        {"XYZ5ABC,1,0,15,0,1,0,20,0,3600", 1105765200, 1106193600},
        {"EST5EDT", 1112508000, 1130652000},
        {"CET-1CEST,3,-1,0,7200,10,-1,0,10800,3600", 1111885200, 1130634000},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        setZone(s_a[i].pszTz);
        if (!CHECK_EQ(isdstAt(s_a[i].tOn - 1), 0) | !CHECK_EQ(isdstAt(s_a[i].tOn), 1)
            | !CHECK_EQ(isdstAt(s_a[i].tOff - 1), 1) | !CHECK_EQ(isdstAt(s_a[i].tOff), 0))
            test_write(s_a[i].pszTz), test_write(" <- case\n");
    }

    /* Southern hemisphere: DST across the turn of the year, in force at the
       earliest and the latest instants. */
    setZone("AEST-10AEDT,10,1,0,7200,4,1,0,10800,3600");
    CHECK_EQ(isdstAt(-2147483647L - 1), 1);
    CHECK_EQ(isdstAt(2147483647L), 1);
    CHECK_EQ(isdstAt(1120000000), 0);      /* July */
    {
        long long ll = -0x7fffffffffffffffLL - 1;
        CHECK_EQ(_gmt2loc64(&ll), 1);       /* the earliest instant, shift in force */
        ll = 0x7fffffffffffffffLL;
        CHECK_EQ(_gmt2loc64(&ll), -1);      /* 10 hours east does not fit */
        CHECK_EQ(ll, 0x7fffffffffffffffLL);
    }

    /* A rule that ends on its start day before the shifted start time runs
       round the year: DST everywhere but the hour [00:00, 01:00) GMT of
       10 April 2005.  The table stays ordered. */
    setZone("AAA0BBB,4,0,10,3600,4,0,10,3600,3600");
    CHECK_EQ(isdstAt(1113091200 - 1), 1);
    CHECK_EQ(isdstAt(1113091200), 0);
    CHECK_EQ(isdstAt(1113094800 - 1), 0);
    CHECK_EQ(isdstAt(1113094800), 1);
    CHECK_EQ(isdstAt(1120000000), 1);
}

static void testGmtime(void)
{
    static const struct {
        long long t;
        int iYear, iMon, iMday, iHour, iMin, iSec, iWday, iYday;
    } s_a[] = {
        {0, 70, 0, 1, 0, 0, 0, 4, 0},
        {-1, 69, 11, 31, 23, 59, 59, 3, 364},
        {-2147483647LL - 1, 1, 11, 13, 20, 45, 52, 5, 346},
        {2147483647LL, 138, 0, 19, 3, 14, 7, 2, 18},
        {951782400LL, 100, 1, 29, 0, 0, 0, 2, 59},          /* 2000-02-29 */
        {-25508LL * 86400, 0, 2, 1, 0, 0, 0, 4, 59},           /* 1900 is no leap year */
        {32507LL * 86400 + 86399, 159, 0, 1, 23, 59, 59, 3, 0},
        {-25567LL * 86400, 0, 0, 1, 0, 0, 0, 1, 0},
    };
    static const long long s_allOut[] = {32507LL * 86400 + 86400, -25567LL * 86400 - 1,
                                         0x7fffffffffffffffLL, -0x7fffffffffffffffLL - 1};
    unsigned i;
    struct tm tm;
    setZone("UCT");
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        memset(&tm, 0x55, sizeof(tm));
        if (!CHECK(_gmtime64_r(&s_a[i].t, &tm) == &tm))
            continue;
        if (!CHECK_EQ(tm.tm_year, s_a[i].iYear) | !CHECK_EQ(tm.tm_mon, s_a[i].iMon)
            | !CHECK_EQ(tm.tm_mday, s_a[i].iMday) | !CHECK_EQ(tm.tm_hour, s_a[i].iHour)
            | !CHECK_EQ(tm.tm_min, s_a[i].iMin) | !CHECK_EQ(tm.tm_sec, s_a[i].iSec)
            | !CHECK_EQ(tm.tm_wday, s_a[i].iWday) | !CHECK_EQ(tm.tm_yday, s_a[i].iYday)
            | !CHECK_EQ(tm.tm_isdst, -1))
            test_write_num((unsigned long long)s_a[i].t, 1, 10), test_write(" <- case\n");
    }
    for (i = 0; i < sizeof(s_allOut) / sizeof(s_allOut[0]); i++) {
        CHECK(_gmtime64_r(&s_allOut[i], &tm) == NULL);
        CHECK(_localtime64_r(&s_allOut[i], &tm) == NULL);
    }
    {
        time_t t = 0;
        struct tm *p = gmtime(&t);
        CHECK(p != NULL && p->tm_isdst == -1 && p->tm_year == 70);
        CHECK(localtime(&t) == p);          /* one buffer per thread */
        CHECK(gmtime(NULL) == NULL);
    }
}

static void testLoc2gmt(void)
{
    static const struct {
        time_t tLocal;
        int fDst;
        time_t tGmt;
        int iRet;
    } s_a[] = {
        {1112491800, -1, 1112509800, 0},    /* 01:30 on the first Sunday of April: skipped, standard reading */
        {1130635800, -1, 1130650200, 1},    /* 01:30 on the last Sunday of October: twice, DST reading */
        {1130635800, 0, 1130653800, 0},     /* the same, standard time asked for */
        {1120000000, 1, 1120014400, 1},
        {1120000000, 0, 1120018000, 1},     /* the table decides the result */
        {1120000000, -1, 1120014400, 1},
        {0, -1, 18000, 0},
        {2147483647L - 3600, -1, 0, -1},    /* GMT is 5 hours later: no fit, value kept */
    };
    unsigned i;
    setZone("EST5EDT");
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        time_t t = s_a[i].tLocal;
        const time_t tExpected = s_a[i].iRet < 0 ? s_a[i].tLocal : s_a[i].tGmt;
        if (!CHECK_EQ(_loc2gmt(&t, s_a[i].fDst), s_a[i].iRet) | !CHECK_EQ(t, tExpected))
            test_write_num(s_a[i].tLocal, 1, 10), test_write(" <- case\n");
    }
    {
        time_t t = 0;
        struct tm tm;
        CHECK_EQ(_gmt2loc(&t), 0);
        CHECK_EQ(t, -18000);
        t = 1120014400;
        CHECK_EQ(_gmt2loc(&t), 1);
        CHECK_EQ(t, 1120000000);
        t = -2147483647L - 1;
        CHECK_EQ(_gmt2loc(&t), -1);
        CHECK_EQ(t, -2147483647L - 1);
        t = 0;
        CHECK(localtime_r(&t, &tm) == &tm);
        CHECK(tm.tm_year == 69 && tm.tm_mday == 31 && tm.tm_hour == 19 && tm.tm_isdst == 0);
    }
}

static void testMktime(void)
{
    static const struct {
        int iYear, iMon, iMday, iHour, iMin, iSec, iIsdst;
        time_t tExpected;
        int iYearN, iMonN, iMdayN, iWdayN, iYdayN, iIsdstN;
    } s_a[] = {
        {105, -1, 15, 12, 0, 0, 0, 1103130000, 104, 11, 15, 3, 349, 0},
        {105, 12, 15, 12, 0, 0, 0, 1137344400, 106, 0, 15, 0, 14, 0},
        {105, -13, 1, 0, 0, 0, 0, 1070254800, 103, 11, 1, 1, 334, 0},
        {105, -12, 1, 0, 0, 0, 0, 1072933200, 104, 0, 1, 4, 0, 0},
        {105, 2, 0, 0, 0, 0, 0, 1109566800, 105, 1, 28, 1, 58, 0},
        {105, 0, 32, 0, 0, 0, 0, 1107234000, 105, 1, 1, 2, 31, 0},
        {105, 6, 1, 12, 0, 0, -1, 1120233600, 105, 6, 1, 5, 181, 1},
        {138, 0, 19, 3, 14, 8, 0, 0, 0, 0, 0, 0, 0, 0},      /* beyond 2038 */
        {0, 0, 1, 1000000, 0, 0, -1, 1391029200, 114, 0, 29, 3, 28, 0},   /* the hours overflow 32 bits */
        {69, 11, 31, 23, 59, 59, -1, 17999, 69, 11, 31, 3, 364, 0},    /* local -1 is a valid time */
    };
    unsigned i;
    setZone("EST5EDT");
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        struct tm tm = {0};
        time_t t;
        tm.tm_year = s_a[i].iYear, tm.tm_mon = s_a[i].iMon, tm.tm_mday = s_a[i].iMday;
        tm.tm_hour = s_a[i].iHour, tm.tm_min = s_a[i].iMin, tm.tm_sec = s_a[i].iSec, tm.tm_isdst = s_a[i].iIsdst;
        t = mktime(&tm);
        if (s_a[i].iYearN == 0) {
            /* after 2038: mktime fails, the 64-bit form gives the value */
            long long ll;
            struct tm tm2 = {0};
            tm2.tm_year = s_a[i].iYear, tm2.tm_mon = s_a[i].iMon, tm2.tm_mday = s_a[i].iMday;
            tm2.tm_hour = s_a[i].iHour, tm2.tm_min = s_a[i].iMin, tm2.tm_sec = s_a[i].iSec;
            ll = _mktime64(&tm2);
            CHECK_EQ(t, -1);
            CHECK_EQ(ll, 2147483648LL + 18000);
            CHECK(tm2.tm_year == 138 && tm2.tm_mon == 0 && tm2.tm_mday == 19 && tm2.tm_hour == 3 && tm2.tm_sec == 8);
            continue;
        }
        if (!CHECK_EQ(t, s_a[i].tExpected) | !CHECK_EQ(tm.tm_year, s_a[i].iYearN) | !CHECK_EQ(tm.tm_mon, s_a[i].iMonN)
            | !CHECK_EQ(tm.tm_mday, s_a[i].iMdayN) | !CHECK_EQ(tm.tm_wday, s_a[i].iWdayN)
            | !CHECK_EQ(tm.tm_yday, s_a[i].iYdayN) | !CHECK_EQ(tm.tm_isdst, s_a[i].iIsdstN))
            test_write_num(i, 0, 10), test_write(" <- case\n");
    }
    {
        struct tm tm = {0};
        tm.tm_year = 2000000000;
        CHECK_EQ(mktime(&tm), -1);
        CHECK(mktime(NULL) == -1);
    }
}

static void testFileDates(void)
{
    static const struct {
        int iYear, iMon, iMday, iHour, iMin, iSec;
        unsigned long ulExpected;   /* as the low 32 bits */
    } s_a[] = {
        {70, 0, 1, 0, 0, 0, 0},
        {69, 11, 31, 23, 59, 59, 0xffffffffUL},
        {200, 0, 1, 0, 0, 0, 4102444800UL},
        {106, 1, 7, 6, 28, 15, 1139293695UL},
        {70, 0, 0, 0, 0, 0, 0xffffffffUL},
        {70, 0, 1, 0, 0, -1, 0xffffffffUL},
        {206, 1, 7, 6, 28, 16, 0xffffffffUL},   /* beyond 32 bits */
        {-319, 0, 1, 0, 0, 0, 0xffffffffUL},    /* 1581 */
    };
    unsigned i;
    setZone("CET-1CEST,3,-1,0,7200,10,-1,0,10800,3600");   /* no zone applies */
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        struct tm tm = {0};
        tm.tm_year = s_a[i].iYear, tm.tm_mon = s_a[i].iMon, tm.tm_mday = s_a[i].iMday;
        tm.tm_hour = s_a[i].iHour, tm.tm_min = s_a[i].iMin, tm.tm_sec = s_a[i].iSec;
        if (!CHECK_EQ((unsigned long)_mktime(&tm), s_a[i].ulExpected))
            test_write_num(i, 0, 10), test_write(" <- case\n");
    }
    CHECK_EQ(_day(1581, 12, 31), -1);
    CHECK_EQ(_day(1582, 1, 1), 577814);
    CHECK_EQ(_day(1970, 1, 1), 719528);
    CHECK_EQ(_day(1970, 1, 0), 719527);
    CHECK_EQ(_day(1970, 1, 32), 719528 + 31);
    CHECK_EQ(_day(1582, 1, -577813), 0);   /* days of the month count on below the first */
    CHECK_EQ(_day(1582, 1, -600000), -22187);
    CHECK_EQ(_day(2000, 3, 1), 719528 + 11017);
    CHECK_EQ(_day(5883515, 12, 31), -1);    /* does not fit the result */
    CHECK_EQ(_day(5883516, 1, 1), -1);
    CHECK_EQ(_year_day[0], -25567);
    CHECK_EQ(_year_day[70], 0);
    CHECK_EQ(_year_day[159], 32507);
    CHECK_EQ(_year_day[160], 32767);
    CHECK_EQ(_month_day_leap[2], 60);
    CHECK_EQ(_month_day_non_leap[12], 0xffff);
}

int main(void)
{
    testMalformedFirst();
    testParse();
    testSwitches();
    testGmtime();
    testLoc2gmt();
    testMktime();
    testFileDates();
    return test_done();
}
