/* localtime, gmtime and mktime up to 2038 in zones with a POSIX twin, against the host's C library. */
#include <stdlib.h>
#include <time.h>
#include "compare.h"

/* The same zone in this library's TZ syntax and in the POSIX one. */
static const struct {
    const char *pszOurs, *pszPosix;
} g_aZones[] = {
    {"UCT", "UCT0"},
    {"JST-9", "JST-9"},
    {"EST5EDT", "EST5EDT,M4.1.0/1,M10.5.0/2"},
    {"CET-1CEST,3,-1,0,7200,10,-1,0,10800,3600", "CET-1CEST,M3.5.0/2,M10.5.0/3"},
    {"AEST-10AEDT,10,1,0,7200,4,1,0,10800,3600", "AEST-10AEDT,M10.1.0/2,M4.1.0/3"},
    {"NST3:30NDT,3,2,0,7200,11,1,0,7200,1800", "NST3:30NDT3,M3.2.0/2,M11.1.0/2"},
    {"XYZ5ABC,3,0,10,7200,11,0,5,7200,3600", "XYZ5ABC,J69/2,J309/2"},
};

static void outTm(const char *pszLabel, const struct tm *ptm, int fIsdst)
{
    out_str(pszLabel);
    if (!ptm) {
        out_str(" null\n");
        return;
    }
    out_str(" "); out_int(ptm->tm_year + 1900);
    out_str("-"); out_int(ptm->tm_mon + 1);
    out_str("-"); out_int(ptm->tm_mday);
    out_str(" "); out_int(ptm->tm_hour);
    out_str(":"); out_int(ptm->tm_min);
    out_str(":"); out_int(ptm->tm_sec);
    out_str(" wday "); out_int(ptm->tm_wday);
    out_str(" yday "); out_int(ptm->tm_yday);
    if (fIsdst) {
        out_str(" dst "); out_int(ptm->tm_isdst);
    }
    out_nl();
}

static int isdstAt(time_t t)
{
    struct tm tm;
    return localtime_r(&t, &tm) ? tm.tm_isdst : -2;
}

/* Every change of tm_isdst from 1970 on (the host applies POSIX rules from
   1970 only), found by stepping 4 hours and then bisecting. */
static void transitions(void)
{
    long long ll;
    int fPrev = isdstAt(0);
    for (ll = 14400; ll <= 2147483647LL; ll += 14400) {
        int f = isdstAt((time_t)ll);
        if (f != fPrev) {
            time_t lo = (time_t)(ll - 14400), hi = (time_t)ll;   /* isdst(lo) = fPrev, isdst(hi) = f */
            struct tm tm;
            time_t t;
            while (hi - lo > 1) {
                time_t mid = lo + (hi - lo) / 2;
                if (isdstAt(mid) == f)
                    hi = mid;
                else
                    lo = mid;
            }
            out_str("switch "); out_int(hi); out_nl();
            t = hi - 1;
            outTm(" before", localtime_r(&t, &tm), 1);
            outTm(" at", localtime_r(&hi, &tm), 1);
            fPrev = f;
        }
    }
}

/* Instants of a fixed pseudo-random walk over the whole 32-bit range. */
static unsigned long g_ulSeed = 12345;
static time_t nextInstant(void)
{
    g_ulSeed = g_ulSeed * 1103515245UL + 12345UL;
    return (time_t)(g_ulSeed ^ (g_ulSeed >> 16) * 7919UL);
}

static void samples(void)
{
    int i;
    for (i = 0; i < 400; i++) {
        time_t t = nextInstant(), tBack;
        struct tm tm, tmCopy;
        out_str("t "); out_int(t); out_nl();
        outTm(" gm", gmtime_r(&t, &tm), 0);
        if (t < 0)
            t = -(t + 1);
        if (!localtime_r(&t, &tm)) {
            out_str(" local null\n");
            continue;
        }
        outTm(" local", &tm, 1);
        /* Back again, with the DST flag as localtime gave it and, away from
           the switches, left to mktime. */
        tmCopy = tm;
        tBack = mktime(&tmCopy);
        out_str(" mktime "); out_int(tBack); out_nl();
        if (isdstAt(t - 7200) == tm.tm_isdst && isdstAt(t + 7200) == tm.tm_isdst) {
            tmCopy = tm;
            tmCopy.tm_isdst = -1;
            tBack = mktime(&tmCopy);
            out_str(" mktime-1 "); out_int(tBack); out_nl();
        }
    }
}

/* mktime normalising fields out of their ranges. */
static void normalising(void)
{
    static const int s_aai[][7] = {
        /* year, mon, mday, hour, min, sec, isdst */
        {105, -1, 15, 12, 0, 0, -1}, {105, 12, 15, 12, 0, 0, -1}, {105, -25, 1, 0, 0, 0, -1},
        {105, 30, 1, 0, 0, 0, -1}, {105, 2, 0, 0, 0, 0, -1}, {105, 0, 32, 0, 0, 0, -1},
        {104, 1, 30, 0, 0, 0, -1}, {105, 0, -400, 0, 0, 0, -1}, {105, 0, 1, -1, 0, 0, -1},
        {105, 5, 1, 0, 0, -86400, -1}, {105, 5, 1, 0, 100000, 0, -1}, {105, 0, 1, 500000, 0, 0, -1},
        {0, 0, 1, 1000000, 0, 0, -1}, {69, 11, 31, 23, 59, 59, -1}, {70, 0, 1, 0, 0, 0, -1},
        {138, 0, 19, 3, 14, 7, 0}, {138, 0, 19, 3, 14, 8, 0}, {138, 0, 20, 0, 0, 0, -1},
        {1, 11, 13, 20, 45, 52, 0}, {1, 11, 13, 0, 0, 0, -1}, {1, 11, 12, 0, 0, 0, -1},
        {105, 6, 1, 12, 0, 0, 0}, {105, 6, 1, 12, 0, 0, 1}, {105, 0, 15, 12, 0, 0, 1},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_aai) / sizeof(s_aai[0]); i++) {
        struct tm tm = {0};
        time_t t;
        /* Before 1970 the host knows no DST; a DST flag in a zone without
           DST is handled differently by the host. */
        if (daylight ? s_aai[i][0] < 70 : s_aai[i][6] > 0)
            continue;
        tm.tm_year = s_aai[i][0], tm.tm_mon = s_aai[i][1], tm.tm_mday = s_aai[i][2];
        tm.tm_hour = s_aai[i][3], tm.tm_min = s_aai[i][4], tm.tm_sec = s_aai[i][5], tm.tm_isdst = s_aai[i][6];
        t = mktime(&tm);
        out_str("norm "); out_int(i); out_str(" -> "); out_int(t); out_nl();
        if (t != -1)
            outTm(" fields", &tm, 1);
    }
}

/* The ends of the 32-bit range. */
static void limits(void)
{
    static const time_t s_at[] = {-2147483647L - 1, -2147483647L, -1, 0, 1, 2147483646L, 2147483647L};
    unsigned i;
    for (i = 0; i < sizeof(s_at) / sizeof(s_at[0]); i++) {
        struct tm tm;
        out_str("limit "); out_int(s_at[i]); out_nl();
        outTm(" gm", gmtime_r(&s_at[i], &tm), 0);
        if (s_at[i] >= 0 || !daylight)
            outTm(" local", localtime_r(&s_at[i], &tm), 1);
    }
}

int main(void)
{
    unsigned i;
    for (i = 0; i < sizeof(g_aZones) / sizeof(g_aZones[0]); i++) {
#ifdef __ZARVO__
        setenv("TZ", g_aZones[i].pszOurs, 1);
#else
        setenv("TZ", g_aZones[i].pszPosix, 1);
#endif
        tzset();
        out_str("zone "); out_str(g_aZones[i].pszOurs);
        out_str(" "); out_str(tzname[0]); out_str(" "); out_str(daylight ? tzname[1] : "-");
        out_str(" timezone "); out_int(timezone); out_str(" daylight "); out_int(daylight); out_nl();
        transitions();
        samples();
        normalising();
        limits();
    }
    return 0;
}
