/* The seeded generators against a model of their steps: the RC4 stream of arc4random (its key schedule goes on from
   the stream's i and j, so from a fresh state it ends with i at 255 and keeps j, and the keystream is not the
   textbook one), arc4random_addrandom and arc4random_stir, and the seeds of sranddev and srandomdev.
   Run as "nodev" on a system whose drive C: holds no "/dev/urandom" or "/dev/random": every seed then comes from the
   clock and the process id, which the test brackets and searches.  Run as "dev" with the host's devices: the device
   bytes are in the key, so no clock-only candidate may match. */
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>
#include "harness.h"

struct Rc4 {
    unsigned char i, j, s[256];
};

static void rc4Init(struct Rc4 *p)
{
    int k;
    for (k = 0; k < 256; k++)
        p->s[k] = (unsigned char)k;
    p->i = p->j = 0;
}

static void rc4Key(struct Rc4 *p, const unsigned char *pb, int cb)
{
    int n;
    p->i--;
    for (n = 0; n < 256; n++) {
        unsigned char t;
        p->i++;
        t = p->s[p->i];
        p->j = (unsigned char)(p->j + t + pb[n % cb]);
        p->s[p->i] = p->s[p->j];
        p->s[p->j] = t;
    }
}

static unsigned char rc4Byte(struct Rc4 *p)
{
    unsigned char t;
    p->i++;
    t = p->s[p->i];
    p->j = (unsigned char)(p->j + t);
    p->s[p->i] = p->s[p->j];
    p->s[p->j] = t;
    return p->s[(unsigned char)(p->s[p->i] + p->s[p->j])];
}

static unsigned rc4Word(struct Rc4 *p)
{
    unsigned u = 0;
    int n;
    for (n = 0; n < 4; n++)
        u = u << 8 | rc4Byte(p);
    return u;
}

/* The key of a stir without the device: the time, the process id, 116 zero bytes. */
static void rc4Stir(struct Rc4 *p, long lSec, long lUsec)
{
    unsigned char ab[128];
    int pid = getpid(), n;
    memset(ab, 0, sizeof(ab));
    memcpy(ab, &lSec, 4);
    memcpy(ab + 4, &lUsec, 4);
    memcpy(ab + 8, &pid, 4);
    rc4Key(p, ab, sizeof(ab));
    for (n = 0; n < 1024; n++)
        rc4Byte(p);
}

/* Every instant from t0 to t1 in microseconds is tried: fnTry(sec, usec) returns 1 for a match. */
static int searchInstants(const struct timeval *pt0, const struct timeval *pt1, int (*pfnTry)(long, long))
{
    long long ll = pt0->tv_sec * 1000000LL + pt0->tv_usec, llEnd = pt1->tv_sec * 1000000LL + pt1->tv_usec;
    for (; ll <= llEnd && ll - (pt0->tv_sec * 1000000LL + pt0->tv_usec) < 2000000; ll++)
        if (pfnTry((long)(ll / 1000000), (long)(ll % 1000000)))
            return 1;
    return 0;
}

static struct Rc4 g_model, g_trial;
static unsigned g_auSeen[4];
static int tryStir(long lSec, long lUsec)
{
    int n;
    g_trial = g_model;
    rc4Stir(&g_trial, lSec, lUsec);
    for (n = 0; n < 4; n++)
        if (rc4Word(&g_trial) != g_auSeen[n])
            return 0;
    g_model = g_trial;
    return 1;
}

/* The model follows the stream through a stir; 0 when no instant explains the output. */
static int followStir(int fFirst)
{
    struct timeval t0, t1;
    int n;
    gettimeofday(&t0, NULL);
    if (fFirst)
        g_auSeen[0] = arc4random();
    else {
        arc4random_stir();
        g_auSeen[0] = arc4random();
    }
    gettimeofday(&t1, NULL);
    for (n = 1; n < 4; n++)
        g_auSeen[n] = arc4random();
    return searchInstants(&t0, &t1, tryStir);
}

static void checkWords(int c)
{
    while (c-- > 0)
        if (!CHECK_EQ(arc4random(), rc4Word(&g_model)))
            break;
}

static void arc4NoDevice(void)
{
    static unsigned char s_abData[300];
    int n;
    rc4Init(&g_model);
    if (!CHECK(followStir(1)))
        return;
    checkWords(100);
    /* Added key goes on from the stream's i and j; only 256 of its bytes count. */
    for (n = 0; n < 300; n++)
        s_abData[n] = (unsigned char)(n * 7 + 1);
    arc4random_addrandom(s_abData, 5);
    rc4Key(&g_model, s_abData, 5);
    checkWords(20);
    arc4random_addrandom(s_abData, 300);
    rc4Key(&g_model, s_abData, 300);
    checkWords(20);
    /* A length of 0 or less, or no data, changes nothing. */
    arc4random_addrandom(s_abData, 0);
    arc4random_addrandom(s_abData, -1);
    arc4random_addrandom(NULL, 4);
    checkWords(20);
    /* A stir keys the stream again where it stands. */
    CHECK(followStir(0));
    checkWords(20);
}

static int g_iSeen;
static int tryRandSeed(long lSec, long lUsec)
{
    unsigned u = ((unsigned)getpid() << 16) ^ (unsigned)lSec ^ (unsigned)lUsec;
    return rand_r(&u) == g_iSeen;
}

static long g_alSeen[5];
static int tryRandomSeed(long lSec, long lUsec)
{
    int n;
    srandom(((unsigned)getpid() << 16) ^ (unsigned)lSec ^ (unsigned)lUsec);
    for (n = 0; n < 5; n++)
        if (random() != g_alSeen[n])
            return 0;
    return 1;
}

/* sranddev and srandomdev: seeded from the clock when fClock, and then a candidate must explain their output. */
static void devSeeds(int fClock)
{
    struct timeval t0, t1;
    int n;
    gettimeofday(&t0, NULL);
    sranddev();
    gettimeofday(&t1, NULL);
    g_iSeen = rand();
    CHECK_EQ(searchInstants(&t0, &t1, tryRandSeed), fClock);
    gettimeofday(&t0, NULL);
    srandomdev();
    gettimeofday(&t1, NULL);
    for (n = 0; n < 5; n++)
        g_alSeen[n] = random();
    CHECK_EQ(searchInstants(&t0, &t1, tryRandomSeed), fClock);
}

int main(int argc, char **argv)
{
    if (argc > 1 && !strcmp(argv[1], "nodev")) {
        arc4NoDevice();
        devSeeds(1);
    } else {
        /* The device's bytes are in the key: the clock alone explains nothing. */
        rc4Init(&g_model);
        CHECK(!followStir(1));
        devSeeds(0);
        CHECK(arc4random() != arc4random() || arc4random() != arc4random());
    }
    return test_done();
}
