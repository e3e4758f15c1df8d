/* The B-tree against a model: seeded runs of puts (plain, without
   overwrite, replacing at the cursor), deletes by key and at the cursor,
   gets and cursor walks, over pages from 512 to 32768 bytes, tiny caches,
   both byte orders, with and without duplicates, keys and values on
   overflow pages (one value over 1 MB), reopening after every round.
   After every round a walk each way must give exactly the model's records
   in key order. */
#include <db.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "harness.h"
#include "seeded.h"

#define NKEYS 2000
/* The model's per-key arrays have exactly this many slots, so callers must not let a key gain a
   fourth value. */
#define MAXDUP 3


/* The model: per key id its values (generation and length), in no order. */
static struct {
    unsigned c;
    unsigned auGen[MAXDUP], acb[MAXDUP];
} g_aModel[NKEYS];
/* Sum of c over all ids. Whatever changes a key's c must change this too, since walk() compares
   its record count with it. */
static unsigned g_cModel;

/* keyOf() builds each key in this one buffer, so the next call overwrites the key returned before.
   The longest possible key, with 32768-byte pages, is 6 + 16384 + 699 = 17089 bytes. */
static char g_abKey[20000], *g_pbVal;
static unsigned long g_cFailedBefore;

/* Keys sort by id: six digits, then a tail; some are long enough for
   overflow pages. */
static DBT keyOf(unsigned id, unsigned bsize)
{
    DBT k;
    /* With 512-byte pages id 61 gives 6 + 256 + 61 = 323 bytes, while id 20 gives 6 + 1 = 7. The
       length depends only on id and page size, so the same key can be rebuilt at any time. */
    unsigned cb = 6 + (id % 61 == 0 ? bsize / 2 + id % 700 : id % 19), i;
    sprintf(g_abKey, "%06u", id);
    for (i = 6; i < cb; i++)
        g_abKey[i] = (char)('a' + (id + i) % 26);
    k.data = g_abKey;
    k.size = cb;
    return k;
}

static int idOfKey(const DBT *k, unsigned bsize)
{
    unsigned id = 0, i;
    DBT m;
    if (k->size < 6)
        return -1;
    for (i = 0; i < 6; i++)
        id = id * 10 + (unsigned)(((const char *)k->data)[i] - '0');
    /* Keeps the result usable as an index into the model. A non-digit may still wrap to a small
       id; the comparison with the rebuilt key below rejects it. */
    if (id >= NKEYS)
        return -1;
    m = keyOf(id, bsize);
    return m.size == k->size && memcmp(m.data, k->data, m.size) == 0 ? (int)id : -1;
}

static void fillVal(char *pb, unsigned uGen, unsigned cb)
{
    unsigned i;
    /* The i >> 9 term shifts the pattern every 512 bytes, because i * 7 alone repeats every 256
       and would hide swapped blocks. sameVal() must use the same formula. */
    for (i = 0; i < cb; i++)
        pb[i] = (char)(uGen * 31 + i * 7 + (i >> 9));
}

static int sameVal(const DBT *d, unsigned uGen, unsigned cb)
{
    unsigned i;
    const char *pb = d->data;
    if (d->size != cb)
        return 0;
    for (i = 0; i < cb; i++)
        if (pb[i] != (char)(uGen * 31 + i * 7 + (i >> 9)))
            return 0;
    return 1;
}

/* Which of the model's values of id the datum is, or -1. */
static int whichVal(unsigned id, const DBT *d)
{
    unsigned j;
    /* Two duplicates may hold equal bytes, for example both empty. The first match will do, as
       such values are interchangeable. */
    for (j = 0; j < g_aModel[id].c; j++)
        if (sameVal(d, g_aModel[id].auGen[j], g_aModel[id].acb[j]))
            return (int)j;
    return -1;
}

static unsigned valLen(unsigned bsize, int fHuge)
{
    unsigned r = rnd() % 100;
    /* About one put in 800 gets here when fHuge is set. The largest result, 1104999, must fit the
       buffer allocated in main(). */
    if (fHuge && r == 0 && rnd() % 8 == 0)
        return 1100000 + rnd() % 5000;
    if (r < 70)
        return rnd() % 40;
    if (r < 90)
        return rnd() % (bsize / 2);
    /* From one page up to just under four: 512 to 2047 bytes with 512-byte pages. */
    return bsize + rnd() % (3 * bsize);
}

/* A walk in one direction must give the model's records in key order. */
static int walk(DB *db, unsigned bsize, int fBack)
{
    static unsigned char s_acSeen[NKEYS];
    DBT k, d;
    unsigned c = 0;
    /* The start value lies beyond the first id expected in either direction, so the first record
       passes the order test. */
    int rc, prev = fBack ? NKEYS : -1, fOk = 1;
    memset(s_acSeen, 0, sizeof(s_acSeen));
    for (rc = db->seq(db, &k, &d, fBack ? R_LAST : R_FIRST); rc == 0; rc = db->seq(db, &k, &d, fBack ? R_PREV : R_NEXT)) {
        int id = idOfKey(&k, bsize);
        c++;
        /* Equal neighbouring ids are allowed because duplicates share a key. The id < 0 test must
           come first, since the later ones index the model with it. */
        if (id < 0 || (fBack ? id > prev : id < prev) || whichVal((unsigned)id, &d) < 0 ||
            s_acSeen[id] >= g_aModel[id].c) {
            fOk = 0;
            break;
        }
        s_acSeen[id]++;
        prev = id;
    }
    CHECK(fOk);
    CHECK_EQ(rc, 1);
    /* No id was seen more often than the model holds it, so an equal total means that none is
       missing. */
    return CHECK_EQ(c, g_cModel);
}

static int verify(DB *db, unsigned bsize)
{
    unsigned id;
    int fOk = 1;
    if (!walk(db, bsize, 0) || !walk(db, bsize, 1))
        return 0;
    for (id = 0; id < NKEYS && fOk; id++) {
        DBT k = keyOf(id, bsize), d;
        int rc = db->get(db, &k, &d, 0);
        /* With duplicates, get may return any of the key's values; an absent key must give 1, not
           an error. */
        if (g_aModel[id].c ? rc != 0 || whichVal(id, &d) < 0 : rc != 1)
            fOk = 0;
    }
    return CHECK(fOk);
}

/* The nameless tree has a single round because it cannot be closed and opened again with its
   records. */
static const struct Config {
    unsigned psize, cachesize;
    int lorder, fDup, fNamed, fHuge;
    unsigned cRounds, cOps;
} g_aConfigs[] = {
    {512, 0, 1234, 0, 1, 0, 4, 2500},
    {512, 1, 4321, 1, 1, 0, 4, 2500},
    {1024, 0, 4321, 0, 0, 0, 1, 5000},
    {4096, 0, 1234, 1, 1, 1, 3, 2000},
    {4096, 8192, 4321, 0, 1, 1, 3, 1500},
    {32768, 0, 1234, 0, 1, 0, 2, 2000},
};

static DB *openIt(const struct Config *c, int fCreate)
{
    BTREEINFO bi;
    memset(&bi, 0, sizeof(bi));
    bi.psize = c->psize;
    bi.cachesize = c->cachesize;
    bi.lorder = c->lorder;
    bi.flags = c->fDup ? R_DUP : 0;
    return dbopen(c->fNamed ? "db_btree_model.db" : NULL, O_RDWR | (fCreate ? O_CREAT | O_TRUNC : 0), 0600,
                  DB_BTREE, &bi);
}

static void modelPut(unsigned id, unsigned uGen, unsigned cb, int fDup)
{
    /* With duplicates the value goes into the next free slot, so c must be below MAXDUP on entry.
       Without them slot 0 is filled or replaced, and the count grows only if the key was absent. */
    unsigned j = fDup ? g_aModel[id].c : 0;
    if (j == g_aModel[id].c) {
        g_aModel[id].c++;
        g_cModel++;
    }
    g_aModel[id].auGen[j] = uGen;
    g_aModel[id].acb[j] = cb;
}

/* A short walk from a key with the cursor, deleting or replacing records
   under it now and then; the model follows. */
static int cursorRun(DB *db, const struct Config *c, unsigned id)
{
    DBT k = keyOf(id, c->psize), d;
    unsigned steps = 1 + rnd() % 12, s, flags = rnd() % 2 ? R_NEXT : R_PREV;
    /* If the key is absent, the cursor lands on the next greater one, so the first id may differ
       from the one asked for. */
    int rc = db->seq(db, &k, &d, R_CURSOR), prev = -1;
    for (s = 0; rc == 0 && s < steps; s++) {
        int i = idOfKey(&k, c->psize), j;
        unsigned op = rnd() % 4;
        if (!CHECK(i >= 0) || !CHECK((j = whichVal((unsigned)i, &d)) >= 0))
            return 0;
        if (prev >= 0 && !CHECK(flags == R_NEXT ? i >= prev : i <= prev))
            return 0;
        prev = i;
        if (op == 0) {
            if (!CHECK_EQ(db->del(db, NULL, R_CURSOR), 0))
                return 0;
            /* The last value fills the gap, which is allowed because the model keeps values in no
               order. */
            g_aModel[i].auGen[j] = g_aModel[i].auGen[g_aModel[i].c - 1];
            g_aModel[i].acb[j] = g_aModel[i].acb[g_aModel[i].c - 1];
            g_aModel[i].c--;
            g_cModel--;
            /* The record under the cursor is already gone, so a second delete must report 1 and
               leave the rest alone. */
            if (!CHECK_EQ(db->del(db, NULL, R_CURSOR), 1))
                return 0;
        } else if (op == 1) {
            unsigned uGen = rnd(), cb = valLen(c->psize, 0);
            DBT nd;
            fillVal(g_pbVal, uGen, cb);
            nd.data = g_pbVal;
            nd.size = cb;
            if (!CHECK_EQ(db->put(db, &k, &nd, R_CURSOR), 0))
                return 0;
            g_aModel[i].auGen[j] = uGen;
            g_aModel[i].acb[j] = cb;
        }
        rc = db->seq(db, &k, &d, flags);
    }
    /* Running off either end of the tree gives 1 and is fine; -1 is a failure. */
    return CHECK(rc == 0 || rc == 1);
}

static void runConfig(const struct Config *c, unsigned uSeed)
{
    unsigned r, i;
    DB *db = openIt(c, 1);
    g_uRand = uSeed;
    memset(g_aModel, 0, sizeof(g_aModel));
    g_cModel = 0;
    /* Returns directly because the code at out closes db. */
    if (!CHECK(db != NULL))
        return;
    for (r = 0; r < c->cRounds; r++) {
        for (i = 0; i < c->cOps; i++) {
            unsigned id = rnd() % NKEYS, op = rnd() % 20, uGen = rnd(), cb;
            DBT k = keyOf(id, c->psize), d;
            int rc;
            if (op < 11) {
                int fNoOver = op == 0;
                /* A full key is put with R_NOOVERWRITE, which must be refused with 1, so
                   modelPut() never writes past its slots. */
                if (c->fDup && g_aModel[id].c == MAXDUP)
                    fNoOver = 1;
                cb = valLen(c->psize, c->fHuge);
                fillVal(g_pbVal, uGen, cb);
                d.data = g_pbVal;
                d.size = cb;
                rc = db->put(db, &k, &d, fNoOver ? R_NOOVERWRITE : 0);
                if (!CHECK_EQ(rc, (fNoOver && g_aModel[id].c ? 1 : 0)))
                    goto out;
                if (rc == 0)
                    modelPut(id, uGen, cb, c->fDup);
            } else if (op < 15) {
                rc = db->del(db, &k, 0);
                if (!CHECK_EQ(rc, (g_aModel[id].c ? 0 : 1)))
                    goto out;
                /* Delete by key removes all duplicates at once. */
                g_cModel -= g_aModel[id].c;
                g_aModel[id].c = 0;
            } else if (op < 18) {
                rc = db->get(db, &k, &d, 0);
                if (!CHECK_EQ(rc, (g_aModel[id].c ? 0 : 1)) || (rc == 0 && !CHECK(whichVal(id, &d) >= 0)))
                    goto out;
            } else if (!cursorRun(db, c, id))
                goto out;
        }
        /* Checks the tree while it is still open; the second verify() after reopening checks what
           reached the file. */
        if (!verify(db, c->psize))
            goto out;
        if (c->fNamed) {
            CHECK_EQ(db->close(db), 0);
            db = openIt(c, 0);
            if (!CHECK(db != NULL))
                return;
            if (!verify(db, c->psize))
                goto out;
        }
    }
    /* Emptying the tree removes every page but the root. */
    for (i = 0; i < NKEYS; i++) {
        DBT k = keyOf(i, c->psize);
        if (!CHECK_EQ(db->del(db, &k, 0), g_aModel[i].c ? 0 : 1))
            goto out;
        g_cModel -= g_aModel[i].c;
        g_aModel[i].c = 0;
    }
    /* The model is now empty, so both walks must end at once and each get must give 1. */
    verify(db, c->psize);
out:
    /* The counter runs over all configurations, so it is compared with its value from before this
       one. */
    if (g_cFailedBefore != g_cTestFailed) {
        char sz[80];
        sprintf(sz, "    in the run with %u-byte pages, seed %u\n", c->psize, uSeed);
        test_write(sz);
    }
    db->close(db);
}

int main(void)
{
    unsigned i;
    g_pbVal = malloc(1200000);
    for (i = 0; i < sizeof(g_aConfigs) / sizeof(g_aConfigs[0]); i++) {
        g_cFailedBefore = g_cTestFailed;
        /* Fixed seeds make a failing run repeatable. */
        runConfig(&g_aConfigs[i], 0x9e3779b9u + i * 7919);
    }
    unlink("db_btree_model.db");
    return test_done();
}
