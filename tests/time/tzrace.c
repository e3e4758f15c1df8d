/* Conversions on one thread while another changes the time zone: the
   switch table is read without a lock while it is rebuilt, and a reader
   must always come back (the answer during a change may be either zone's). */
#include <os2.h>
#include <stdlib.h>
#include <time.h>
#include "harness.h"

int _gmt2loc(time_t *pt);

static volatile unsigned long g_cReads;
static volatile int g_fStop;

static void APIENTRY reader(ULONG ul)
{
    while (!g_fStop) {
        time_t t = 1700000000;
        _gmt2loc(&t);
        g_cReads++;
    }
}

int main(void)
{
    TID tid;
    tzset();
    CHECK_EQ(DosCreateThread(&tid, reader, 0, 0, 65536), NO_ERROR);
    for (int i = 0; i < 400; i++) {
        setenv("TZ", i & 1 ? "EST5EDT" : "UCT", 1);
        tzset();
        unsigned long c0 = g_cReads;
        /* The reader makes thousands of conversions a millisecond, but a
           loaded machine may not run it for a while: one that makes none
           in some 30 s is stuck. */
        for (int cWaits = 0; g_cReads == c0 && cWaits < 30000; cWaits++)
            DosSleep(1);
        if (!CHECK(g_cReads != c0)) {
            test_write_num((unsigned)i, 0, 10);
            test_write(" zone changes before the reader stopped\n");
            DosExit(EXIT_PROCESS, 1);
        }
    }
    g_fStop = 1;
    CHECK_EQ(test_join(tid), NO_ERROR);
    return test_done();
}
