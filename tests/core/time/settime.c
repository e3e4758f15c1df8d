/* __settime: the calendar breakdown, hundredths, errors, and the clock moved for every process of the system. */
#include <os2.h>
#include "harness.h"
#include "time_api.h"
#include "../spawn_self.h"

/* The child reports the year it sees, less 1990, as its result. */
static int child(void)
{
    DATETIME dt;
    if (DosGetDateTime(&dt))
        return 255;
    return dt.year - 1990;
}

int main(void)
{
    static const struct {
        long tv_sec, tv_usec;
        USHORT year;
        UCHAR month, day, hours, minutes, seconds, hundredths;
    } aCases[] = {
        {315532800, 0, 1980, 1, 1, 0, 0, 0, 0},             /* the first instant OS/2 holds */
        {951868799, 0, 2000, 2, 29, 23, 59, 59, 0},         /* a leap day of a century year */
        {1078099200, 0, 2004, 3, 1, 0, 0, 0, 0},            /* the day after a leap day */
        {1234567889, 1500000, 2009, 2, 13, 23, 31, 30, 50}, /* microseconds beyond a second carry */
        {1609459199, 123456, 2020, 12, 31, 23, 59, 59, 12}, /* last day of a leap year */
        {2147483647, 0, 2038, 1, 19, 3, 14, 7, 0},          /* the last second of a 32-bit time */
    };
    struct zv_timeval tv;
    DATETIME dt;
    unsigned i;
    if (*self_arg())
        return child();

    for (i = 0; i < sizeof(aCases) / sizeof(aCases[0]); i++) {
        long long llWant = ((long long)aCases[i].tv_sec + aCases[i].tv_usec / 1000000) * 100 + aCases[i].hundredths;
        long long llGot;
        tv.tv_sec = aCases[i].tv_sec;
        tv.tv_usec = aCases[i].tv_usec;
        CHECK_EQ(zv_settime(&tv), 0);
        CHECK_EQ(DosGetDateTime(&dt), NO_ERROR);
        llGot = dt_seconds(&dt) * 100 + dt.hundredths;
        /* Read back at once: at most a few hundredths later. */
        if (!CHECK(llGot >= llWant && llGot < llWant + 20) || !CHECK_EQ(dt.year, aCases[i].year)
            || !CHECK_EQ(dt.month, aCases[i].month) || !CHECK_EQ(dt.day, aCases[i].day)
            || !CHECK_EQ(dt.hours, aCases[i].hours) || !CHECK_EQ(dt.minutes, aCases[i].minutes)) {
            test_write("    case ");
            test_write_num(i, 0, 10);
            test_write("\n");
        }
    }

    /* 999,999 microseconds are hundredths 99 of that second. */
    tv.tv_sec = 1000000000;
    tv.tv_usec = 999999;
    CHECK_EQ(zv_settime(&tv), 0);
    CHECK_EQ(DosGetDateTime(&dt), NO_ERROR);
    {
        long long llGot = dt_seconds(&dt) * 100 + dt.hundredths;
        CHECK(llGot >= 100000000099ll && llGot < 100000000099ll + 20);
    }

    /* What the clock cannot hold is refused, and the clock stays. */
    {
        static const struct zv_timeval aBad[] = {
            {0, 0},                 /* 1970: before OS/2's first year */
            {315532799, 0},         /* one second before 1980 */
            {1000000000, -1},       /* negative microseconds */
        };
        for (i = 0; i < sizeof(aBad) / sizeof(aBad[0]); i++) {
            *zv_errno() = 0;
            CHECK_EQ(zv_settime(&aBad[i]), -1);
            CHECK_EQ(*zv_errno(), 22);
        }
        *zv_errno() = 0;
        CHECK_EQ(zv_settime(0), -1);
        CHECK_EQ(*zv_errno(), 22);
        CHECK_EQ(DosGetDateTime(&dt), NO_ERROR);
        CHECK_EQ(dt.year, 2001);
    }

    /* The clock of the system moved, not the process's own view of it. */
    {
        RESULTCODES res = {0, 0};
        tv.tv_sec = 1234567890;     /* 2009 */
        tv.tv_usec = 0;
        CHECK_EQ(zv_settime(&tv), 0);
        CHECK_EQ(spawn_self("child", 0, 0, &res, 0), NO_ERROR);
        CHECK_EQ(res.codeTerminate, TC_EXIT);
        CHECK_EQ(res.codeResult, 2009 - 1990);
    }
    return test_done();
}
