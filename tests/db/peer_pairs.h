/* The pairs both sides of the peer test write and expect: pair i of a seeded
   set, with values from empty to several pages; every seventh pair is put
   and deleted again, so that freed overflow pages are in the files too. */
#ifndef ZARVO_TEST_DB_PEER_PAIRS_H
#define ZARVO_TEST_DB_PEER_PAIRS_H

#include <stdio.h>
#include <string.h>

static unsigned pp_mix(unsigned seed, unsigned i)
{
    unsigned h = seed * 2654435761u ^ (i + 0x9e3779b9u) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h;
}

static int pp_kept(unsigned i)
{
    return i % 7 != 3;
}

static unsigned pp_key(unsigned seed, unsigned i, char *pb)
{
    unsigned cb = (unsigned)sprintf(pb, "k%u.", i), cPad = pp_mix(seed, i) % 40, j;
    for (j = 0; j < cPad; j++)
        pb[cb++] = (char)('a' + (i + j) % 26);
    return cb;
}

static unsigned pp_vallen(unsigned seed, unsigned i, unsigned bsize)
{
    unsigned r = pp_mix(seed, i + 7777) % 100;
    if (r < 60)
        return r % 50;
    if (r < 85)
        return bsize / 2 + r;
    if (r < 97)
        return bsize * 2 + r;
    return bsize * 3 + 5000;
}

static void pp_val(unsigned seed, unsigned i, char *pb, unsigned cb)
{
    unsigned j;
    for (j = 0; j < cb; j++)
        pb[j] = (char)(seed + i * 31 + j * 7 + (j >> 8));
}

/* Which pair a key is, or -1. */
static int pp_index(const char *pb, size_t cb)
{
    unsigned i = 0;
    size_t j = 1;
    if (cb < 3 || pb[0] != 'k')
        return -1;
    for (; j < cb && pb[j] >= '0' && pb[j] <= '9'; j++)
        i = i * 10 + (unsigned)(pb[j] - '0');
    return j < cb && pb[j] == '.' ? (int)i : -1;
}

#endif
