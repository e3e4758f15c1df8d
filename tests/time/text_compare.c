/* strftime, asctime and strptime in the "C" locale, against the host's C library: the conversions both libraries
   share, over dates of the years 1000 to 9999 with every field in its range, at every buffer size up to the text's
   length; strptime over the common formats, reading back what strftime wrote. */
#include <string.h>
#include <time.h>
#include "compare.h"

static unsigned long g_ulSeed = 20050101;
static int rnd(int n)
{
    g_ulSeed = g_ulSeed * 1103515245UL + 12345UL;
    return (int)((g_ulSeed >> 8) % (unsigned long)n);
}

static const char *const g_apszFormats[] = {
    "%a %A %b %h %B", "%c", "%x", "%X", "%C %d %D %e", "%F %H %I %j", "%m %M%n%t%p", "%r %S %T",
    "%U %W %w", "%y %Y %%", "%a %b %e %H:%M:%S %Y", "%Y-%m-%d", "plain text, no conversion", "",
};

static void randomTm(struct tm *ptm)
{
    memset(ptm, 0, sizeof(*ptm));
    ptm->tm_year = 1000 + rnd(9000) - 1900;
    ptm->tm_mon = rnd(12);
    ptm->tm_mday = 1 + rnd(31);
    ptm->tm_hour = rnd(24);
    ptm->tm_min = rnd(60);
    ptm->tm_sec = rnd(60);
    ptm->tm_wday = rnd(7);
    ptm->tm_yday = rnd(366);
    ptm->tm_isdst = 0;
}

static void formats(void)
{
    char ach[256];
    struct tm tm;
    unsigned i, n;
    for (n = 0; n < 300; n++) {
        randomTm(&tm);
        for (i = 0; i < sizeof(g_apszFormats) / sizeof(g_apszFormats[0]); i++) {
            size_t cch = strftime(ach, sizeof(ach), g_apszFormats[i], &tm), cb;
            out_int((long long)cch), out_str(" "), out_str(ach), out_nl();
            /* Every smaller buffer fails, the exact one succeeds. */
            for (cb = 0; cb <= cch + 1; cb++)
                out_int((long long)strftime(ach, cb, g_apszFormats[i], &tm)), out_str(cb <= cch ? "" : "\n");
        }
        out_str(asctime_r(&tm, ach));
        out_str(asctime(&tm));
    }
}

/* Midnight edges and the first and last days of years of each weekday start. */
static void edges(void)
{
    static const int s_aiYears[] = {1000, 1582, 1900, 1969, 1970, 2000, 2004, 2005, 2006, 2038, 2100, 9999};
    char ach[128];
    unsigned i;
    int iYday;
    for (i = 0; i < sizeof(s_aiYears) / sizeof(s_aiYears[0]); i++)
        for (iYday = 0; iYday < 14; iYday++) {
            struct tm tm;
            memset(&tm, 0, sizeof(tm));
            tm.tm_year = s_aiYears[i] - 1900;
            tm.tm_yday = iYday < 7 ? iYday : 358 + iYday - 7;
            tm.tm_wday = (i + iYday) % 7;
            tm.tm_hour = iYday % 2 ? 0 : 12;
            strftime(ach, sizeof(ach), "%U %W %I %p %j %C %y", &tm);
            out_str(ach), out_nl();
        }
}

/* Fields printed after a parse: the ones the format sets, and the derived day of the year and weekday. */
enum { F_SEC = 1, F_MIN = 2, F_HOUR = 4, F_MDAY = 8, F_MON = 16, F_YEAR = 32, F_WDAY = 64, F_YDAY = 128 };
static const int g_aiField[] = {F_SEC, F_MIN, F_HOUR, F_MDAY, F_MON, F_YEAR, F_WDAY, F_YDAY};

static void outParsed(const char *pszIn, const char *pszFormat, int fFields)
{
    struct tm tm;
    const char *pszEnd;
    const int *ai = &tm.tm_sec;
    unsigned i;
    memset(&tm, 0, sizeof(tm));
    pszEnd = strptime(pszIn, pszFormat, &tm);
    out_str(pszFormat), out_str(" <"), out_str(pszIn), out_str("> ");
    if (!pszEnd) {
        out_str("null\n");
        return;
    }
    out_int(pszEnd - pszIn);
    for (i = 0; i < 8; i++)
        if (fFields & g_aiField[i]) {
            out_str(" "), out_int(ai[i]);
        }
    out_nl();
}

/* The same month and day in another year, with that date's weekday and day of the year (29 February becomes
   28 February outside leap years). */
static void moveToYear(struct tm *ptm, int iYear)
{
    static const int s_aiStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    int fLeap = (iYear % 4 == 0 && iYear % 100 != 0) || iYear % 400 == 0, y = iYear - 1;
    long long llDays;
    if (ptm->tm_mon == 1 && ptm->tm_mday == 29 && !fLeap)
        ptm->tm_mday = 28;
    ptm->tm_year = iYear - 1900;
    ptm->tm_yday = s_aiStart[ptm->tm_mon] + ptm->tm_mday - 1 + (fLeap && ptm->tm_mon > 1);
    /* Days since Monday 1 January of year 1. */
    llDays = 365LL * y + y / 4 - y / 100 + y / 400 + ptm->tm_yday;
    ptm->tm_wday = (int)((llDays + 1) % 7);
}

static void parses(void)
{
    static const struct {
        const char *pszOut, *pszIn;
        int fFields;
    } s_aFormats[] = {
        {"%Y-%m-%d %H:%M:%S", "%Y-%m-%d %H:%M:%S", 0xff},
        {"%D", "%D", F_MDAY | F_MON | F_YEAR | F_WDAY | F_YDAY},
        {"%m/%d/%y", "%m/%d/%y", F_MDAY | F_MON | F_YEAR | F_WDAY | F_YDAY},
        {"%Y %j", "%Y %j", F_MDAY | F_MON | F_YEAR | F_WDAY | F_YDAY},
        {"%Y %U %w", "%Y %U %w", F_MDAY | F_MON | F_YEAR | F_WDAY | F_YDAY},
        {"%Y %W %a", "%Y %W %a", F_MDAY | F_MON | F_YEAR | F_WDAY | F_YDAY},
        {"%a %b %d %H:%M:%S %Y", "%a %b %d %H:%M:%S %Y", 0xff},
        {"%c", "%c", 0xff},
        {"%A, %B %e, %Y", "%A, %B %e, %Y", F_MDAY | F_MON | F_YEAR | F_WDAY | F_YDAY},
        {"%T", "%T", F_SEC | F_MIN | F_HOUR},
        {"%H:%M", "%R", F_MIN | F_HOUR},
        {"%r", "%r", F_SEC | F_MIN | F_HOUR},
        {"%I %p", "%I %p", F_HOUR},
        {"%H%M%S", "%H%M%S", F_SEC | F_MIN | F_HOUR},
        {"%y", "%y", F_YEAR},
    };
    char ach[128];
    unsigned i, n;
    for (n = 0; n < 200; n++) {
        struct tm tm;
        long long t = (long long)rnd(0x7fff) * 1000003LL % 2524608000LL;   /* 1970 .. 2049 */
        time_t tt = (time_t)t;
        gmtime_r(&tt, &tm);
        if (n % 3 == 0)
            moveToYear(&tm, 1900 + rnd(8100));
        for (i = 0; i < sizeof(s_aFormats) / sizeof(s_aFormats[0]); i++) {
            strftime(ach, sizeof(ach), s_aFormats[i].pszOut, &tm);
            outParsed(ach, s_aFormats[i].pszIn, s_aFormats[i].fFields);
        }
    }
    /* Blanks, letter case and the two-digit years' pivot. */
    outParsed("  2005-1-5   7:3:2", "%Y-%m-%d %H:%M:%S", 0xff);
    outParsed("THU jan  1 00:00:00 1970", "%a %b %d %H:%M:%S %Y", 0xff);
    outParsed("68", "%y", F_YEAR), outParsed("69", "%y", F_YEAR), outParsed("00", "%y", F_YEAR);
    outParsed("12/31/99", "%D", 0xf8);
    outParsed("12 AM", "%I %p", F_HOUR), outParsed("12 pm", "%I %p", F_HOUR), outParsed("1 PM", "%I %p", F_HOUR);
    outParsed("25:00", "%H:%M", F_HOUR), outParsed("13/01/05", "%D", 0), outParsed("x", "%d", 0);
}

int main(void)
{
    formats();
    edges();
    parses();
    return 0;
}
