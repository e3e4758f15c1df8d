/* random after srandom and initstate for the types 1 to 4, and setstate between generators, against the host's C
   library (seeds other than 0, which the host's library takes as 1, and 2^31 - 1, whose multiple of 16807 the host's
   library keeps at 0 where the minimal-standard step takes 0 as 123459876). */
#include <stdlib.h>
#include "compare.h"

static void outRandoms(const char *pszLabel, int c)
{
    out_str(pszLabel);
    while (c-- > 0)
        out_str(" "), out_int(random());
    out_nl();
}

int main(void)
{
    static const unsigned s_auSeeds[] = {1, 5, 12345, 0x7ffffffeu, 0x80000000u, 0xffffffffu};
    static const size_t s_acbState[] = {32, 63, 64, 100, 128, 255, 256, 1000};
    static char s_ach[8][1024];
    unsigned i, k;
    outRandoms("default", 40);
    for (i = 0; i < sizeof(s_auSeeds) / sizeof(s_auSeeds[0]); i++) {
        srandom(s_auSeeds[i]);
        outRandoms("srandom", 40);
    }
    for (k = 0; k < sizeof(s_acbState) / sizeof(s_acbState[0]); k++)
        for (i = 0; i < sizeof(s_auSeeds) / sizeof(s_auSeeds[0]); i++) {
            initstate(s_auSeeds[i], s_ach[k], s_acbState[k]);
            outRandoms("initstate", 150);
            srandom(s_auSeeds[i] + 2);
            outRandoms("srandom", 20);
        }
    /* Each array keeps its generator where it stood while another one runs. */
    for (k = 0; k < 5; k++) {
        for (i = 0; i < sizeof(s_acbState) / sizeof(s_acbState[0]); i++) {
            setstate(s_ach[i]);
            outRandoms("setstate", (int)(3 + i + k));
        }
    }
    return 0;
}
