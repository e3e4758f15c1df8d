/* The 48-bit generators, built against this library and the host's: every sequence and state
   must agree. */
#include <stdlib.h>
#include <string.h>
#include "compare.h"

static void out_double(double d)
{
    unsigned long long u;
    memcpy(&u, &d, sizeof(u));
    out_hex(u);
}

static void out_state(const unsigned short *p)
{
    out_hex(p[0]), out_str(" "), out_hex(p[1]), out_str(" "), out_hex(p[2]), out_nl();
}

int main(void)
{
    /* srand48 over seeds that fill both halves (the two libraries start from different seeds). */
    static const long s_alSeeds[] = {0, 1, -1, 0x7fffffffL, 0x12345678L, -0x12345678L};
    for (unsigned i = 0; i < sizeof(s_alSeeds) / sizeof(s_alSeeds[0]); i++) {
        srand48(s_alSeeds[i]);
        for (int j = 0; j < 4; j++) {
            out_int(lrand48()), out_str(" "), out_int(mrand48()), out_str(" "), out_double(drand48());
            out_nl();
        }
    }

    /* The caller's state forms, and what they leave in it. */
    unsigned short au[3] = {0xffff, 0xffff, 0xffff};
    for (int j = 0; j < 4; j++) {
        out_int(nrand48(au)), out_str(" "), out_int(jrand48(au)), out_str(" "), out_double(erand48(au));
        out_nl();
        out_state(au);
    }

    /* seed48 hands back the previous seed and restores the multiplier and addend. */
    unsigned short auSeed[3] = {0x1111, 0x2222, 0x3333};
    unsigned short *pPrev = seed48(auSeed);
    out_state(pPrev);
    out_int(lrand48()), out_nl();
    unsigned short auParam[7] = {1, 2, 3, 0x0005, 0, 0, 7};
    lcong48(auParam);
    for (int j = 0; j < 3; j++)
        out_int(lrand48()), out_str(" "), out_int(jrand48(au)), out_nl();
    out_state(seed48(auSeed));
    out_int(lrand48()), out_nl();
    return 0;
}
