// rand: the minimal-standard generator on one process-wide word, or on the
// caller's.
#include "rand_impl.h"
#include <stdlib.h>

namespace {

constinit uint32_t g_uNext = 1;

int step(uint32_t *pu)
{
    int32_t x = rnd::minstdStep(int32_t(*pu));
    *pu = uint32_t(x);
    return x & 0x7fffffff;
}

}  // namespace

extern "C" {

int _std_rand(void)
{
    return step(&g_uNext);
}

int _std_rand_r(unsigned *pSeed)
{
    return step(pSeed);
}

void _std_srand(unsigned uSeed)
{
    g_uNext = uSeed;
}

void sranddev(void)
{
    uint32_t u;
    g_uNext = rnd::readDevice("/dev/random", &u, sizeof(u)) ? u : rnd::clockSeed();
}

}  // extern "C"
