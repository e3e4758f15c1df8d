/* rand and random by their own values: the minimal-standard check value, the state 0, type 0 of random, initstate's
   types and its "not enough state" message, setstate continuing a generator and refusing arrays no generator wrote. */
#include <stdlib.h>
#include <string.h>
#include "harness.h"
#include "../stderr_pipe.h"

/* The minimal-standard step computed plainly in 64 bits, 0 counting as 123459876. */
static long long model(long long x)
{
    if (x == 0)
        x = 123459876;
    return x * 16807 % 2147483647;
}

static void testRand(void)
{
    unsigned u = 1, uZero = 0;
    int i, r = 0;
    CHECK_EQ(rand(), 16807);                        /* the process starts at state 1 */
    for (i = 1; i < 10000; i++)
        r = rand();
    CHECK_EQ(r, 1043618065);                        /* the generator's published check value */
    for (i = 0; i < 10000; i++)
        r = rand_r(&u);
    CHECK_EQ(r, 1043618065);
    CHECK_EQ(u, 1043618065);
    srand(0);
    CHECK_EQ(rand(), 520932930);                    /* 0 counts as 123459876 */
    CHECK_EQ(rand_r(&uZero), 520932930);
    srand(123459876);
    CHECK_EQ(rand(), 520932930);
    /* States of 2^31 and above, and the modulus itself, stay within 0..RAND_MAX. */
    static const unsigned s_au[] = {0x7fffffffu, 0x80000000u, 0xfffffffeu, 0xffffffffu};
    for (i = 0; i < 4; i++) {
        unsigned uState = s_au[i];
        int k;
        for (k = 0; k < 100; k++) {
            r = rand_r(&uState);
            if (!CHECK(r >= 0 && r <= RAND_MAX))
                break;
        }
    }
    u = 0x7fffffffu;                                /* a multiple of the modulus steps to 0 */
    CHECK_EQ(rand_r(&u), 0);
    CHECK_EQ(rand_r(&u), 520932930);
}

static char *g_pszTooSmall;
static void initTooSmall(void)
{
    static char s_ach[8];
    g_pszTooSmall = initstate(1, s_ach, 7);
}

static void testRandom(void)
{
    static char s_achDefault[4 * 32];
    static unsigned s_au[64 + 1];
    long alFirst[5];
    int i;
    char ach[128];
    /* Before any seeding the generator is type 3 as srandom(1) leaves it. */
    for (i = 0; i < 5; i++)
        alFirst[i] = random();
    srandom(1);
    for (i = 0; i < 5; i++)
        CHECK_EQ(random(), alFirst[i]);

    /* Fewer than 8 bytes: a message, NULL, and the generator unchanged. */
    srandom(99);
    long lNext = random();
    srandom(99);
    capture_stderr(initTooSmall, ach, sizeof(ach));
    CHECK(g_pszTooSmall == NULL);
    CHECK_STR(ach, "random: not enough state (7 bytes); ignored.\n");
    CHECK_EQ(random(), lNext);

    /* Type 0 (8 to 31 bytes) is the minimal-standard generator on one word, after 50 outputs. */
    static const unsigned s_auSeeds[] = {1, 0, 42, 0x7fffffffu};
    for (i = 0; i < 4; i++) {
        long long x = s_auSeeds[i];
        int k;
        char *pPrev = initstate(s_auSeeds[i], (char *)s_au, i % 2 ? 8 : 31);
        CHECK(pPrev != NULL);
        CHECK_EQ(s_au[0], 0);                       /* the first word: type 0 */
        for (k = 0; k < 50; k++)
            x = model(x);
        for (k = 0; k < 20; k++) {
            x = model(x);
            if (!CHECK_EQ(random(), x))
                break;
        }
        CHECK_EQ(s_au[1], x);
    }

    /* The types by size, and the first word each array carries: type + 5 * rear position. */
    static const struct {
        size_t cb;
        unsigned uType, cDeg, cSep;
    } s_aTypes[] = {{32, 1, 7, 3}, {63, 1, 7, 3}, {64, 2, 15, 1}, {127, 2, 15, 1}, {128, 3, 31, 3},
                    {255, 3, 31, 3}, {256, 4, 63, 1}, {260, 4, 63, 1}};
    for (i = 0; i < (int)(sizeof(s_aTypes) / sizeof(s_aTypes[0])); i++) {
        unsigned auModel[64], k, f, r;
        memset(s_au, 0xee, sizeof(s_au));
        initstate(7, (char *)s_au, s_aTypes[i].cb);
        CHECK_EQ(s_au[0], s_aTypes[i].uType);
        CHECK_EQ(s_au[1 + s_aTypes[i].cDeg], 0xeeeeeeeeu);      /* nothing beyond the degree */
        /* A model of the feedback: seeded words, 10 * degree outputs discarded. */
        auModel[0] = 7;
        for (k = 1; k < s_aTypes[i].cDeg; k++)
            auModel[k] = (unsigned)model(auModel[k - 1]);
        f = s_aTypes[i].cSep, r = 0;
        for (k = 0; k < 10 * s_aTypes[i].cDeg + 30; k++) {
            unsigned uOut;
            auModel[f] += auModel[r];
            uOut = auModel[f] >> 1;
            f = (f + 1) % s_aTypes[i].cDeg, r = (r + 1) % s_aTypes[i].cDeg;
            if (k >= 10 * s_aTypes[i].cDeg && !CHECK_EQ(random(), uOut))
                break;
        }
        /* setstate puts the position in the first word it leaves. */
        setstate(s_achDefault);
        CHECK_EQ(s_au[0], s_aTypes[i].uType + 5 * (30 % s_aTypes[i].cDeg));
    }

    /* setstate on an array of an earlier initstate goes on where that generator stood. */
    static unsigned s_auA[33], s_auB[65];
    long alA[10];
    initstate(11, (char *)s_auA, sizeof(s_auA));
    for (i = 0; i < 3; i++)
        random();
    char *pA = setstate((char *)s_auA);                /* saves A's position into A itself */
    CHECK(pA == (char *)s_auA);
    for (i = 0; i < 10; i++)
        alA[i] = random();
    initstate(11, (char *)s_auA, sizeof(s_auA));
    for (i = 0; i < 3; i++)
        random();
    CHECK(initstate(12, (char *)s_auB, sizeof(s_auB)) == (char *)s_auA);
    random();
    CHECK(setstate((char *)s_auA) == (char *)s_auB);
    for (i = 0; i < 10; i++)
        CHECK_EQ(random(), alA[i]);

    /* Arrays whose first word no generator wrote are refused and change nothing: the generator goes on as a
       snapshot of it does. */
    static const unsigned s_auBad[] = {3 + 5 * 31, 1 + 5 * 7, 4 + 5 * 63, 4 + 5 * 1000000, 0x80000000u, 0xffffffffu};
    static unsigned s_auSnapshot[33];
    CHECK(setstate((char *)s_auA) == (char *)s_auA);
    memcpy(s_auSnapshot, s_auA, sizeof(s_auA));
    for (i = 0; i < (int)(sizeof(s_auBad) / sizeof(s_auBad[0])); i++) {
        s_auB[0] = s_auBad[i];
        CHECK(setstate((char *)s_auB) == NULL);
    }
    CHECK(setstate(NULL) == NULL);
    lNext = random();
    CHECK(setstate((char *)s_auSnapshot) == (char *)s_auA);
    CHECK_EQ(random(), lNext);
    /* The last position of each type is still taken. */
    s_auB[0] = 4 + 5 * 62;
    CHECK(setstate((char *)s_auB) == (char *)s_auSnapshot);
    random();
}

int main(void)
{
    testRand();
    testRandom();
    return test_done();
}
