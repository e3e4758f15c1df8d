/* The seeded sequence of the model runs: xorshift, seed in g_uRand. */
#ifndef ZARVO_TEST_DB_SEEDED_H
#define ZARVO_TEST_DB_SEEDED_H

static unsigned g_uRand;

static unsigned rnd(void)
{
    g_uRand ^= g_uRand << 13;
    g_uRand ^= g_uRand >> 17;
    g_uRand ^= g_uRand << 5;
    return g_uRand;
}

#endif
