/* The hash method against a model: seeded runs of puts, replacements,
   deletes and gets over small and large pages, tiny caches, both byte
   orders, keys and values that span pages (one value over 1 MB), with the
   table closed and reopened between rounds; after every round a sequential
   walk must give exactly the model's pairs. */
#include <db.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "harness.h"
#include "seeded.h"

/* Random operations go both to a hash table and to an array that predicts each return code, and
   the two are compared as they go. Keys and values are computed from small numbers rather than
   stored, so the array holds just a flag, a generation and a length per id. main hands each
   configuration row to runConfig, which seeds the generator, applies the operations and calls
   verify after each round and after each reopening. The key buffer, value buffer and model are
   shared statics, so a run must clear the model before its first operation. */
#define NKEYS 1500


/* The model: per key id, whether it is stored, and the generation and
   length its value was made from. */
static struct {
    char fIn;
    unsigned uGen, cbVal;
} g_aModel[NKEYS];
static unsigned g_cModel;

static char g_abKey[1024], *g_pbVal;
static unsigned long g_cFailedBefore;

/* The first and last bytes hold the low and high parts of the id, and the length is at least 2, so
   no two ids give the same key. Id 97 gets 300 + 97 = 397 bytes, id 98 gets 2 + 6 = 8. The result
   points into g_abKey and is valid until the next call. */
static DBT keyOf(unsigned id)
{
    DBT k;
    unsigned cb = id % 97 == 0 ? 300 + id % 400 : 2 + id % 23, i;
    for (i = 0; i < cb; i++)
        g_abKey[i] = (char)(id * 7 + i * 13 + (i == 0 ? 0 : id >> 3));
    g_abKey[0] = (char)id;
    g_abKey[cb - 1] = (char)(id >> 8);
    k.data = g_abKey;
    k.size = cb;
    return k;
}

/* The i >> 9 term keeps the pattern from repeating every 256 bytes, so exchanged pieces of a long
   value show: with generation 1, byte 0 is 31 and byte 512 is 32. sameVal must use the same
   formula. */
static void fillVal(char *pb, unsigned uGen, unsigned cb)
{
    unsigned i;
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

static unsigned valLen(unsigned bsize, int fHuge)
{
    unsigned r = rnd() % 100;
    /* About one value in 800 is this long. The largest, 1104999 bytes, must fit the buffer main
       allocates. */
    if (fHuge && r == 0 && rnd() % 8 == 0)
        return 1100000 + rnd() % 5000;
    if (r < 70)
        return rnd() % 40;
    if (r < 90)
        return rnd() % bsize;
    return bsize + rnd() % (3 * bsize);
}

/* Which key id a stored key is: the key is rebuilt from its id and compared. */
static int idOfKey(const DBT *k)
{
    unsigned id = (unsigned char)((const char *)k->data)[0];
    /* The first byte gives the id modulo 256, so at most six candidates are rebuilt; a first byte
       of 5 tries 5, 261, 517 and so on. */
    for (; id < NKEYS; id += 256) {
        DBT m = keyOf(id);
        if (m.size == k->size && memcmp(m.data, k->data, m.size) == 0)
            return (int)id;
    }
    return -1;
}

static int verify(DB *db)
{
    static char s_afSeen[NKEYS];
    DBT k, d;
    unsigned c = 0, id;
    int rc, fOk = 1;
    memset(s_afSeen, 0, sizeof(s_afSeen));
    for (rc = db->seq(db, &k, &d, R_FIRST); rc == 0; rc = db->seq(db, &k, &d, R_NEXT)) {
        int i = idOfKey(&k);
        c++;
        /* Rejecting unknown, deleted and repeated keys here means that an equal count afterwards
           proves no key was missed. */
        if (i < 0 || !g_aModel[i].fIn || s_afSeen[i] || !sameVal(&d, g_aModel[i].uGen, g_aModel[i].cbVal)) {
            fOk = 0;
            break;
        }
        s_afSeen[i] = 1;
    }
    /* The walk ends with 1 when no pair is left; leaving the loop early keeps rc at 0, so this
       check fails too. */
    CHECK_EQ(rc, 1);
    CHECK_EQ(c, g_cModel);
    /* Lookups by key take another path than the walk, and they also confirm that absent ids are
       reported as absent. */
    for (id = 0; id < NKEYS && fOk; id++) {
        k = keyOf(id);
        rc = db->get(db, &k, &d, 0);
        if (g_aModel[id].fIn ? rc != 0 || !sameVal(&d, g_aModel[id].uGen, g_aModel[id].cbVal) : rc != 1)
            fOk = 0;
    }
    return CHECK(fOk);
}

static const struct Config {
    unsigned bsize, cachesize, ffactor, nelem;
    int lorder, fNamed, fHuge;
    unsigned cRounds, cOps;
} g_aConfigs[] = {
    {256, 0, 0, 0, 1234, 1, 0, 4, 1500},
    {512, 1024, 0, 0, 4321, 1, 0, 4, 1500},
    {1024, 1, 0, 0, 4321, 0, 0, 1, 3000},
    {4096, 0, 8, 1000, 1234, 1, 1, 3, 1200},
    {4096, 16384, 0, 0, 4321, 1, 1, 3, 800},
    {32768, 0, 0, 0, 1234, 1, 0, 2, 1500},
};

static DB *openIt(const struct Config *c, int fCreate)
{
    HASHINFO hi;
    memset(&hi, 0, sizeof(hi));
    hi.bsize = c->bsize;
    hi.cachesize = c->cachesize;
    hi.ffactor = c->ffactor;
    hi.nelem = c->nelem;
    hi.lorder = c->lorder;
    /* Truncation happens just on the first open, since a reopening has to find the pairs of the
       earlier rounds. */
    return dbopen(c->fNamed ? "db_hash_model.db" : NULL, O_RDWR | (fCreate ? O_CREAT | O_TRUNC : 0), 0600, DB_HASH, &hi);
}

static void runConfig(const struct Config *c, unsigned uSeed)
{
    unsigned r, i;
    DB *db = openIt(c, 1);
    g_uRand = uSeed;
    memset(g_aModel, 0, sizeof(g_aModel));
    g_cModel = 0;
    if (!CHECK(db != NULL))
        return;
    for (r = 0; r < c->cRounds; r++) {
        for (i = 0; i < c->cOps; i++) {
            unsigned id = rnd() % NKEYS, op = rnd() % 10, uGen = rnd(), cb;
            DBT k = keyOf(id), d;
            int rc;
            if (op < 6) {
                int fNoOver = op == 0;
                cb = valLen(c->bsize, c->fHuge);
                fillVal(g_pbVal, uGen, cb);
                d.data = g_pbVal;
                d.size = cb;
                rc = db->put(db, &k, &d, fNoOver ? R_NOOVERWRITE : 0);
                /* A refused overwrite returns 1 and must leave the old value, so the model changes
                   only when rc is 0. After a mismatch the run stops, because table and model no
                   longer agree. */
                if (!CHECK_EQ(rc, (fNoOver && g_aModel[id].fIn ? 1 : 0)))
                    goto out;
                if (rc == 0) {
                    /* The count must be adjusted before fIn is set, so that a replacement adds
                       nothing. */
                    g_cModel += !g_aModel[id].fIn;
                    g_aModel[id].fIn = 1;
                    g_aModel[id].uGen = uGen;
                    g_aModel[id].cbVal = cb;
                }
            } else if (op < 8) {
                rc = db->del(db, &k, 0);
                if (!CHECK_EQ(rc, (g_aModel[id].fIn ? 0 : 1)))
                    goto out;
                g_cModel -= g_aModel[id].fIn;
                g_aModel[id].fIn = 0;
            } else {
                rc = db->get(db, &k, &d, 0);
                if (!CHECK_EQ(rc, (g_aModel[id].fIn ? 0 : 1)) ||
                    (rc == 0 && !CHECK(sameVal(&d, g_aModel[id].uGen, g_aModel[id].cbVal))))
                    goto out;
            }
        }
        if (!verify(db))
            goto out;
        if (c->fNamed) {
            CHECK_EQ(db->close(db), 0);
            db = openIt(c, 0);
            if (!CHECK(db != NULL))
                return;
            if (!verify(db))
                goto out;
        }
    }
out:
    if (g_cFailedBefore != g_cTestFailed) {
        char sz[80];
        sprintf(sz, "    in the run with %u-byte pages, seed %u\n", c->bsize, uSeed);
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
        runConfig(&g_aConfigs[i], 0x9e3779b9u + i * 7919);
    }
    unlink("db_hash_model.db");
    return test_done();
}
