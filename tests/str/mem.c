/* Memory copies, moves, fills, comparisons and searches over sweeps of lengths and alignments. */
#include <string.h>
#include <strings.h>
#include "strtest.h"

/* Sweeps the memory routines over the lengths in g_acbLengths and over many alignments, and
   compares the bytes or pointers they produce with independently derived ones. Guard bytes, or a
   decoy byte right behind the area, reveal accesses that go too far. The static buffers are shared
   and left changed, so each test that uses them sets up its own contents first. Mismatches inside
   the loops are counted through SWEEP_FAIL in a local counter, which must be zero when the test
   ends. */
#define CB_BUF 12800   /* room for 4097-byte moves 4097 bytes apart */
/* The 64-byte alignment makes an offset added to a buffer equal to the alignment of the resulting
   address within a block. */
static unsigned char g_abSrc[CB_BUF] __attribute__((aligned(64)));
static unsigned char g_abDst[CB_BUF] __attribute__((aligned(64)));
static unsigned char g_abRef[CB_BUF] __attribute__((aligned(64)));

/* Destination guard bytes around the written area. */
#define GUARD 0xee
/* Being a multiple of 16, the guard leaves pd at alignment da within 16 bytes. */
#define CB_GUARD 48

static void test_copies(void)
{
    unsigned cBad = 0, cBadRet = 0;
    test_fill_random(g_abSrc, CB_BUF);
    for (unsigned iLen = 0; iLen < LENGTH_COUNT; iLen++) {
        unsigned n = g_acbLengths[iLen];
        for (unsigned sa = 0; sa < 16; sa++)
            for (unsigned da = 0; da < 16; da++)
                for (int iFn = 0; iFn < 4; iFn++) {
                    unsigned char *pd = g_abDst + CB_GUARD + da;
                    /* The source offset is sa + iFn, so the four functions see different source
                       alignments in the same round; sa = 15 with iFn = 3 starts at offset 18. */
                    const unsigned char *ps = g_abSrc + sa + iFn;
                    /* The fill must cover the front guard, an offset of up to 15, the area and the
                       rear guard: 48 + 15 + n + 48 = n + 111 bytes, within the n + 112 filled
                       here. */
                    memset(g_abDst, GUARD, n + 2 * CB_GUARD + 16);
                    void *pvRet = 0, *pvWant = pd;
                    /* mempcpy returns the end of the copy, the other two the start. bcopy takes
                       the source first and returns nothing, so its result is set by hand to pass
                       the common check. */
                    switch (iFn) {
                    case 0: pvRet = memcpy(pd, ps, n); break;
                    case 1: pvRet = mempcpy(pd, ps, n); pvWant = pd + n; break;
                    case 2: pvRet = memmove(pd, ps, n); break;
                    case 3: bcopy(ps, pd, n); pvRet = pd; break;
                    }
                    if (pvRet != pvWant)
                        SWEEP_FAIL(cBadRet, "copy result", n, sa, iFn);
                    if (!ref_equal(pd, ps, n) || !ref_all(pd - CB_GUARD, GUARD, CB_GUARD)
                        || !ref_all(pd + n, GUARD, CB_GUARD))
                        SWEEP_FAIL(cBad, "copy (a=src align, b=fn)", n, sa, iFn);
                }
    }
    CHECK_EQ(cBad, 0);
    CHECK_EQ(cBadRet, 0);
}

/* Overlapping moves both ways, against a copy through a third buffer. */
static void test_moves(void)
{
    /* Each delta is destination minus source. A positive one smaller than n puts the destination
       over the tail of the source, where a plain forward copy would overwrite bytes it has not
       read yet; a negative one endangers a backward copy. */
    static const int s_aiDelta[] = {-4097, -257, -64, -33, -17, -16, -15, -9, -8, -4, -3, -1,
                                    1, 3, 4, 8, 9, 15, 16, 17, 33, 64, 257, 4097};
    unsigned cBad = 0;
    for (unsigned iLen = 0; iLen < LENGTH_COUNT; iLen++) {
        unsigned n = g_acbLengths[iLen];
        for (unsigned i = 0; i < sizeof(s_aiDelta) / sizeof(s_aiDelta[0]); i++)
            for (unsigned a = 0; a < 16; a += 5)
                for (int fBcopy = 0; fBcopy < 2; fBcopy++) {
                    int d = s_aiDelta[i];
                    /* Starting near 4200 keeps both extremes inside the buffer: the lowest
                       destination is 4200 - 4097 = 103, and the highest is 4215 + 4097 = 8312,
                       which leaves 4488 bytes behind it. */
                    unsigned so = 4200 + a, dO = (unsigned)((int)so + d);
                    test_fill_random(g_abDst, CB_BUF);
                    memcpy(g_abRef, g_abDst, CB_BUF);
                    /* This has to run before the move under test, while g_abDst still holds the
                       original bytes. Reading one buffer and writing the other keeps the overlap
                       from disturbing the reference. */
                    for (unsigned k = 0; k < n; k++)   /* the reference move */
                        g_abRef[dO + k] = g_abDst[so + k];
                    void *pv = g_abDst + dO;
                    if (fBcopy)
                        bcopy(g_abDst + so, g_abDst + dO, n);
                    else
                        pv = memmove(g_abDst + dO, g_abDst + so, n);
                    /* The whole buffer is compared, not just the destination, so a stray write
                       anywhere in it is found too. */
                    if (pv != g_abDst + dO || !ref_equal(g_abDst, g_abRef, CB_BUF))
                        SWEEP_FAIL(cBad, "memmove (a=delta index, b=align)", n, i, a);
                }
    }
    CHECK_EQ(cBad, 0);
}

/* Long overlapping moves at every distance up to three blocks of 16 bytes
   and every alignment of the destination: the long moves build their
   blocks differently for each place of the source within 16 bytes. */
static void test_move_distances(void)
{
    static const unsigned s_acb[] = {129, 255, 256, 300, 511, 512, 513, 1000, 2048, 4097};
    unsigned cBad = 0;
    /* Distance 0 is part of the sweep: an area moved onto itself must leave the buffer unchanged.
       Every length exceeds 48, so source and destination overlap in all rounds. */
    for (unsigned iLen = 0; iLen < sizeof(s_acb) / sizeof(s_acb[0]); iLen++)
        for (int d = -48; d <= 48; d++)
            for (unsigned a = 0; a < 16; a++) {
                unsigned n = s_acb[iLen], so = 4200 + a, dO = (unsigned)((int)so + d);
                /* New random contents are needed each round, because the previous move left
                   repeated stretches that could hide a wrong copy. */
                test_fill_random(g_abDst, CB_BUF);
                memcpy(g_abRef, g_abDst, CB_BUF);
                for (unsigned k = 0; k < n; k++)
                    g_abRef[dO + k] = g_abDst[so + k];
                if (memmove(g_abDst + dO, g_abDst + so, n) != g_abDst + dO || !ref_equal(g_abDst, g_abRef, CB_BUF))
                    SWEEP_FAIL(cBad, "memmove (a=distance + 48, b=align)", n, (unsigned)(d + 48), a);
            }
    CHECK_EQ(cBad, 0);
}

static void test_fills(void)
{
    static const int s_aiValues[] = {0, 'A', 0x80, 0xff, -1, 0x1234};
    unsigned cBad = 0;
    for (unsigned iLen = 0; iLen < LENGTH_COUNT; iLen++) {
        unsigned n = g_acbLengths[iLen];
        for (unsigned da = 0; da < 16; da++)
            for (unsigned iv = 0; iv <= sizeof(s_aiValues) / sizeof(s_aiValues[0]); iv++) {
                unsigned char *pd = g_abDst + CB_GUARD + da;
                /* The loop runs one index past the table, and that extra round tests bzero with an
                   expected byte of 0. */
                int fBzero = iv == sizeof(s_aiValues) / sizeof(s_aiValues[0]);
                /* memset uses only the low byte of its value, so -1 must fill with 0xff and 0x1234
                   with 0x34. */
                unsigned char b = fBzero ? 0 : (unsigned char)s_aiValues[iv];
                memset(g_abDst, GUARD, n + 2 * CB_GUARD + 16);
                if (fBzero)
                    bzero(pd, n);
                else if (memset(pd, s_aiValues[iv], n) != pd)
                    SWEEP_FAIL(cBad, "memset result", n, da, iv);
                if (!ref_all(pd, b, n) || !ref_all(pd - CB_GUARD, GUARD, CB_GUARD)
                    || !ref_all(pd + n, GUARD, CB_GUARD))
                    SWEEP_FAIL(cBad, "memset (b=value index)", n, da, iv);
            }
    }
    CHECK_EQ(cBad, 0);
}

/* memcmp returns the difference of the first differing unsigned bytes. */
static void test_compares(void)
{
    unsigned cBad = 0;
    test_fill_random(g_abSrc, CB_BUF);
    for (unsigned iLen = 0; iLen < LENGTH_COUNT; iLen++) {
        unsigned n = g_acbLengths[iLen];
        for (unsigned a1 = 0; a1 < 16; a1 += 3)
            for (unsigned a2 = 0; a2 < 16; a2 += 2) {
                unsigned char *p1 = g_abSrc + a1, *p2 = g_abDst + a2;
                memcpy(p2, p1, n);
                /* A byte behind the areas that differs must not count. */
                p2[n] = (unsigned char)(p1[n] + 1);
                if (memcmp(p1, p2, n) != 0 || bcmp(p1, p2, n) != 0)
                    SWEEP_FAIL(cBad, "memcmp equal", n, a1, a2);
                /* An empty area has no byte to change, and n - 1 below would wrap. */
                if (!n)
                    continue;
                static const unsigned char s_ab[][2] = {{0x01, 0xff}, {0xff, 0x01}, {0x7f, 0x80}, {'a', 'b'}};
                /* Short areas repeat positions: n = 1 gives 0, 0, 0 and n = 2 gives 0, 1, 1. */
                unsigned aiPos[3] = {0, n / 2, n - 1};
                for (unsigned ip = 0; ip < 3; ip++)
                    for (unsigned ib = 0; ib < 4; ib++) {
                        unsigned k = aiPos[ip];
                        unsigned char bSave1 = p1[k];
                        p1[k] = s_ab[ib][0];
                        p2[k] = s_ab[ib][1];
                        /* The pair 0x7f, 0x80 tells unsigned from signed bytes: unsigned it gives
                           -1, signed it would give 255. The pair 0x01, 0xff gives -254. */
                        int iWant = (int)s_ab[ib][0] - (int)s_ab[ib][1];
                        /* memcmp must return the exact difference, while bcmp must return 1 for
                           unequal areas whatever their order. */
                        if (memcmp(p1, p2, n) != iWant || bcmp(p1, p2, n) != 1)
                            SWEEP_FAIL(cBad, "memcmp differing (b=position index)", n, a1, ip);
                        /* The areas were equal before the change, so one saved byte restores both;
                           the next round relies on that. */
                        p1[k] = bSave1;
                        p2[k] = bSave1;
                    }
                /* The first of two differences decides, each in any block
                   of the comparison. */
                for (unsigned k1 = 0; k1 + 1 < n && k1 < 80; k1 += 7)
                    for (unsigned k2 = k1 + 1; k2 < n; k2 += k2 < 80 ? 5 : 61) {
                        /* The two changes normally point opposite ways. With b1 = 0x10 and b2 =
                           0x20 the first difference is 0x10 - 0x11 = -1 and the second 0x20 - 0x1f
                           = 1, so deciding on the later one gives the wrong sign. */
                        unsigned char b1 = p1[k1], b2 = p1[k2];
                        p2[k1] = (unsigned char)(b1 + 1);
                        p2[k2] = (unsigned char)(b2 - 1);
                        /* If b1 is 0xff, b1 + 1 wrapped to 0 and the first area is the greater
                           one. */
                        if (test_sign(memcmp(p1, p2, n)) != (b1 == 0xff ? 1 : -1))
                            SWEEP_FAIL(cBad, "memcmp of two differences (a=first, b=second)", n, k1, k2);
                        p2[k1] = b1;
                        p2[k2] = b2;
                    }
            }
    }
    CHECK_EQ(cBad, 0);
}

static void test_searches(void)
{
    unsigned cBad = 0;
    /* The body needs at least one byte, because n - 1 serves as an index. */
    for (unsigned iLen = 1; iLen < LENGTH_COUNT; iLen++) {
        unsigned n = g_acbLengths[iLen];
        for (unsigned a = 0; a < 16; a++) {
            unsigned char *p = g_abSrc + a;
            /* Refilling also removes the decoy and the 'y' bytes that the previous round left
               behind. */
            memset(g_abSrc, 'x', n + 64);
            /* Not within n, but right behind it. */
            p[n] = 0x80;
            if (memchr(p, 0x80, n) || memrchr(p, 0x80, n) || memchr(p, -128, n))
                SWEEP_FAIL(cBad, "memchr absent", n, a, 0);
            unsigned aiPos[3] = {0, n / 2, n - 1};
            for (unsigned ip = 0; ip < 3; ip++) {
                unsigned k = aiPos[ip];
                p[k] = 0x80;
                /* The byte looked for is converted to unsigned char, so -128 and 0x180 both mean
                   0x80. */
                if (memchr(p, -128, n) != p + k || memchr(p, 0x180, n) != p + k)
                    SWEEP_FAIL(cBad, "memchr found (b=position index)", n, a, ip);
                /* rawmemchr takes no count, so it is called only while a match is known to exist. */
                if (rawmemchr(p, 0x80) != p + k)
                    SWEEP_FAIL(cBad, "rawmemchr", n, a, ip);
                /* The 0x80 still standing at p[n] would be returned instead if the backward search
                   began one byte too late. */
                if (memrchr(p, 0x80, n) != p + k)
                    SWEEP_FAIL(cBad, "memrchr", n, a, ip);
                p[k] = 'x';
            }
            /* memrchr finds the last of two. */
            p[0] = p[n - 1] = 'y';
            /* For n = 1 both ends are the same byte and both searches return p. */
            if (memrchr(p, 'y', n) != p + n - 1 || memchr(p, 'y', n) != p)
                SWEEP_FAIL(cBad, "memrchr last", n, a, 0);
        }
    }
    /* A count larger than what is left of the address space ends there. */
    memset(g_abSrc, 'x', 300);
    g_abSrc[200] = 'z';
    /* Adding this count to the start wraps round to g_abSrc + 2, before the start, so a plainly
       computed end would make the area look empty. */
    CHECK(memchr(g_abSrc + 3, 'z', ~(size_t)0) == g_abSrc + 200);
    CHECK(memchr(g_abSrc + 3, 'z', ~(size_t)0 - 100) == g_abSrc + 200);
    /* The first byte would match, but a count of 0 must not look at it. */
    CHECK(memchr(g_abSrc, 'x', 0) == NULL);
    CHECK(memrchr(g_abSrc, 'x', 0) == NULL);
    CHECK_EQ(cBad, 0);
}

/* Every start around a page boundary (the last 64 bytes of a page are
   searched in aligned blocks), every count up to a few groups of 64 bytes
   and every place of the byte looked for, with the same byte right behind
   the area. */
static void test_search_places(void)
{
    static unsigned char s_abPages[3 * CB_PAGE];
    /* Rounding up to a page boundary skips at most CB_PAGE - 1 bytes, which leaves more than two
       pages. The highest byte used is pbPage + CB_PAGE + 263. */
    unsigned char *pbPage =
        (unsigned char *)(((unsigned long)s_abPages + CB_PAGE - 1) & ~(unsigned long)(CB_PAGE - 1));
    unsigned cBad = 0;
    for (unsigned a = 0; a < 128; a++) {
        /* Starts 0 to 63 lie in the last 64 bytes of the first page, and 64 is the boundary
           itself. */
        unsigned char *p = pbPage + CB_PAGE - 64 + a;
        for (unsigned n = 0; n <= 200; n++) {
            memset(p, 'x', n);
            /* The next round has n one larger, so its memset wipes this byte out again. */
            p[n] = 'y';
            if (memchr(p, 'y', n))
                SWEEP_FAIL(cBad, "memchr past the area (a=start)", n, a, 0);
            for (unsigned k = 0; k < n; k++) {
                p[k] = 'y';
                /* The third call ends its count just before the match at p[k] and must therefore
                   find nothing. */
                if (memchr(p, 'y', n) != p + k || rawmemchr(p, 'y') != p + k || memchr(p, 'y', k))
                    SWEEP_FAIL(cBad, "memchr (a=start, b=place)", n, a, k);
                p[k] = 'x';
            }
        }
    }
    CHECK_EQ(cBad, 0);
}

static void test_memccpy(void)
{
    static const struct {
        const char *psz;
        int ch;
        unsigned n;
        int iStop;   /* bytes copied up to and including ch, -1: not found */
    } s_a[] = {
        {"hello world", 'o', 11, 5},
        {"hello world", 'z', 11, -1},
        {"hello world", 'd', 10, -1},
        {"hello world", 'd', 11, 11},
        {"hello", 'h', 5, 1},
        {"abc", 'a', 0, -1},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        char ab[16];
        memset(ab, '#', sizeof(ab));
        char *p = memccpy(ab, s_a[i].psz, s_a[i].ch, s_a[i].n);
        /* When ch is not found, all n bytes are copied. For 'd' in "hello world", at index 10, a
           count of 10 misses it and copies 10 bytes, while 11 finds it. */
        unsigned cCopied = s_a[i].iStop < 0 ? s_a[i].n : (unsigned)s_a[i].iStop;
        /* A hit returns the address behind the copied ch in the destination, not the address of
           ch. */
        CHECK(p == (s_a[i].iStop < 0 ? NULL : ab + s_a[i].iStop));
        CHECK_MEM(ab, s_a[i].psz, cCopied);
        /* The first byte behind the copy must keep its filler; for the 'o' row that is ab[5]. */
        CHECK_EQ(ab[cCopied], '#');
    }
}

int main(void)
{
    test_copies();
    test_moves();
    test_move_distances();
    test_fills();
    test_compares();
    test_searches();
    test_search_places();
    test_memccpy();
    return test_done();
}
