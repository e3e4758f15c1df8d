/*
 * float32 round trips: the shortest text of __g_ffmt read back by strtof
 * gives the same bits.  By default every exponent, with the edge
 * significands and a sample of the others, in both signs; with the
 * argument "all", every one of the 2^32 bit patterns (NaNs must come back
 * as NaNs), which takes a while and is run by hand.
 */
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/fpconv.h>
#include "harness.h"

static unsigned long g_cBad;

static void round_trip(unsigned long u)
{
    union { float f; unsigned long u; } v, w;
    char ach[32];
    v.u = u;
    if (!__g_ffmt(ach, &v.f, 0, sizeof(ach))) {
        g_cBad++;
        return;
    }
    w.f = strtof(ach, 0);
    if (w.u != v.u && !(isnan(v.f) && isnan(w.f))) {
        if (g_cBad++ < 20) {
            test_write("    ");
            test_write_num(u, 0, 16);
            test_write(" -> ");
            test_write(ach);
            test_write(" -> ");
            test_write_num(w.u, 0, 16);
            test_write("\n");
        }
    }
}

int main(int argc, char **argv)
{
    unsigned long ulSeed = 32;
    if (argc > 1 && !strcmp(argv[1], "all")) {
        unsigned long u = 0;
        do
            round_trip(u);
        while (++u);
    } else {
        unsigned long e, m, s;
        for (e = 0; e < 256; e++)
            for (s = 0; s < 2; s++) {
                for (m = 0; m < 64; m++) {
                    round_trip(s << 31 | e << 23 | m);
                    round_trip(s << 31 | e << 23 | (0x7fffff - m));
                    round_trip(s << 31 | e << 23 | (0x400000 ^ m));
                }
                for (m = 0; m < 1500; m++) {
                    ulSeed = ulSeed * 1103515245UL + 12345UL;
                    round_trip(s << 31 | e << 23 | ((ulSeed >> 5) & 0x7fffff));
                }
            }
    }
    CHECK_EQ(g_cBad, 0);
    return test_done();
}
