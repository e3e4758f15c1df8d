/* Packed file dates and times: both conversions, two-second steps, the 1980 floor. */
#include <os2.h>
#include "harness.h"
#include "time_api.h"

static FTIME make_time(unsigned h, unsigned m, unsigned s)
{
    FTIME ft;
    ft.hours = h;
    ft.minutes = m;
    ft.twosecs = s / 2;
    return ft;
}

static FDATE make_date(unsigned y, unsigned mo, unsigned d)
{
    FDATE fd;
    fd.year = y - 1980;
    fd.month = mo;
    fd.day = d;
    return fd;
}

int main(void)
{
    static const struct {
        long t;                     /* local seconds since 1970 */
        unsigned y, mo, d, h, mi, s;    /* what the packed form holds (s even) */
    } aCases[] = {
        {315532800, 1980, 1, 1, 0, 0, 0},
        {315532801, 1980, 1, 1, 0, 0, 0},       /* odd seconds round down */
        {951868799, 2000, 2, 29, 23, 59, 58},
        {951868800, 2000, 3, 1, 0, 0, 0},
        {1234567891, 2009, 2, 13, 23, 31, 30},
        {2147483647, 2038, 1, 19, 3, 14, 6},
    };
    static const long aBefore1980[] = {0, 315532799, -1, -2147483647L - 1};
    FTIME ft;
    FDATE fd;
    unsigned i;
    for (i = 0; i < sizeof(aCases) / sizeof(aCases[0]); i++) {
        zv_t2p(aCases[i].t, &ft, &fd);
        if (!CHECK_EQ(fd.year + 1980, aCases[i].y) | !CHECK_EQ(fd.month, aCases[i].mo)
            | !CHECK_EQ(fd.day, aCases[i].d) | !CHECK_EQ(ft.hours, aCases[i].h)
            | !CHECK_EQ(ft.minutes, aCases[i].mi) | !CHECK_EQ(ft.twosecs * 2, aCases[i].s)
            /* and back, to the even second */
            | !CHECK_EQ(zv_p2t(ft, fd), aCases[i].t & ~1L)) {
            test_write("    case ");
            test_write_num(i, 0, 10);
            test_write("\n");
        }
    }
    for (i = 0; i < sizeof(aBefore1980) / sizeof(aBefore1980[0]); i++) {
        zv_t2p(aBefore1980[i], &ft, &fd);
        CHECK_EQ(fd.year, 0);
        CHECK_EQ(fd.month, 1);
        CHECK_EQ(fd.day, 1);
        CHECK_EQ(ft.hours, 0);
        CHECK_EQ(ft.minutes, 0);
        CHECK_EQ(ft.twosecs, 0);
    }
    /* The first packed instant is the local midnight of 1980-01-01. */
    CHECK_EQ(zv_p2t(make_time(0, 0, 0), make_date(1980, 1, 1)), 315532800);
    CHECK_EQ(zv_p2t(make_time(23, 59, 58), make_date(1999, 12, 31)), 946684798);
    /* Every two-second step of a day survives the round trip. */
    {
        long t;
        unsigned cBad = 0;
        for (t = 1700006400; t < 1700006400 + 86400; t += 2) {
            zv_t2p(t, &ft, &fd);
            if (zv_p2t(ft, fd) != t)
                cBad++;
        }
        CHECK_EQ(cBad, 0);
    }
    return test_done();
}
