/* The write and read sides of the B-tree file exchange, shared by this
   library's program and the host peer:
     write FILE PSIZE LORDER SEED N DUP     read FILE PSIZE LORDER SEED N DUP
   The writer stores pairs i < N (values up to several pages, with DUP every
   fifth key twice; no key on overflow pages, which the classic library
   does not find again; in big-endian trees no data on overflow pages
   either, since the classic library converts the wrong bytes of such an
   item), deletes every
   seventh, then stores every other deleted one again, so that freed pages
   are reused.  The reader checks every key by get, a walk each way in key
   order, and positioning by key.  The including file defines DB, DBT,
   BTREEINFO and dbopen for its side.  Exit code 0 when all is as written. */
#include <errno.h>
#include <stdlib.h>
#include "peer_pairs.h"

static char g_abKey[64], g_abPrev[64], *g_pbVal, *g_pbWant;

static unsigned bp_key(unsigned seed, unsigned i, unsigned psize)
{
    (void)psize;
    return pp_key(seed, i, g_abKey);
}

/* Whether pair i is in the final file, and with how many values. */
static unsigned bp_count(unsigned i, int fDup)
{
    if (!pp_kept(i) && i % 2)
        return 0;
    return fDup && i % 5 == 0 ? 2 : 1;
}

static int g_fSmallData;

/* Value v of pair i: a re-stored pair has other bytes. */
static unsigned bp_val(unsigned seed, unsigned i, unsigned v, unsigned psize, char *pb)
{
    unsigned cb = pp_vallen(seed, i + v * 5000 + (pp_kept(i) ? 0 : 9000), psize);
    if (g_fSmallData)
        cb %= psize / 4;
    pp_val(seed + v * 3 + (pp_kept(i) ? 0 : 1), i, pb, cb);
    return cb;
}

static DB *bp_open(const char *pszFile, int fCreate, unsigned psize, int lorder, int fDup)
{
    BTREEINFO bi;
    memset(&bi, 0, sizeof(bi));
    bi.psize = psize;
    bi.lorder = lorder;
    bi.cachesize = 6 * psize;
    bi.flags = fDup ? R_DUP : 0;
    return dbopen(pszFile, fCreate ? O_RDWR | O_CREAT | O_TRUNC : O_RDONLY, 0644, DB_BTREE, fCreate ? &bi : NULL);
}

static int bp_put(DB *db, unsigned seed, unsigned i, unsigned v, unsigned psize)
{
    DBT k, d;
    k.data = g_abKey;
    k.size = bp_key(seed, i, psize);
    d.data = g_pbVal;
    d.size = bp_val(seed, i, v, psize, g_pbVal);
    if (db->put(db, &k, &d, 0) != 0) {
        fprintf(stderr, "put %u failed (errno %d)\n", i, errno);
        return 1;
    }
    return 0;
}

static int peer_write(const char *pszFile, unsigned psize, int lorder, unsigned seed, unsigned n, int fDup)
{
    DB *db = bp_open(pszFile, 1, psize, lorder, fDup);
    unsigned i, v;
    if (!db) {
        fprintf(stderr, "cannot create %s (errno %d)\n", pszFile, errno);
        return 1;
    }
    for (i = 0; i < n; i++)
        for (v = 0; v < (fDup && i % 5 == 0 ? 2u : 1u); v++)
            if (pp_kept(i) && bp_put(db, seed, i, v, psize))
                return 1;
    for (i = 0; i < n; i++)
        if (!pp_kept(i)) {
            /* Stored and deleted, to free its pages. */
            DBT k;
            if (bp_put(db, seed, i, 7, psize))
                return 1;
            k.data = g_abKey;
            k.size = bp_key(seed, i, psize);
            if (db->del(db, &k, 0) != 0) {
                fprintf(stderr, "del %u failed\n", i);
                return 1;
            }
        }
    for (i = 0; i < n; i++)
        for (v = 0; v < bp_count(i, fDup); v++)
            if (!pp_kept(i) && bp_put(db, seed, i, v, psize))
                return 1;
    return db->close(db) != 0;
}

/* Which value of pair i the datum is, or -1. */
static int bp_which(unsigned seed, unsigned i, unsigned psize, int fDup, const DBT *d)
{
    unsigned v;
    for (v = 0; v < bp_count(i, fDup); v++) {
        unsigned cb = bp_val(seed, i, v, psize, g_pbWant);
        if (d->size == cb && memcmp(d->data, g_pbWant, cb) == 0)
            return (int)v;
    }
    return -1;
}

static int bp_walk(DB *db, unsigned seed, unsigned n, unsigned psize, int fDup, int fBack, unsigned cWant)
{
    DBT k, d;
    unsigned c = 0, cbPrev = 0;
    int rc;
    for (rc = db->seq(db, &k, &d, fBack ? R_LAST : R_FIRST); rc == 0; rc = db->seq(db, &k, &d, fBack ? R_PREV : R_NEXT)) {
        int j = pp_index(k.data, k.size);
        size_t cbMin = k.size < cbPrev ? k.size : cbPrev;
        int cmp = memcmp(k.data, g_abPrev, cbMin);
        if (!cmp)
            cmp = k.size < cbPrev ? -1 : k.size > cbPrev;
        if (c && (fBack ? cmp > 0 : cmp < 0)) {
            fprintf(stderr, "the walk is not in key order at record %u\n", c);
            return 1;
        }
        if (j < 0 || (unsigned)j >= n || bp_which(seed, (unsigned)j, psize, fDup, &d) < 0) {
            fprintf(stderr, "the walk gives a pair that was not stored (record %u)\n", c);
            return 1;
        }
        memcpy(g_abPrev, k.data, k.size);
        cbPrev = (unsigned)k.size;
        c++;
    }
    if (rc != 1 || c != cWant) {
        fprintf(stderr, "the walk gives %u records (%d at the end), %u expected\n", c, rc, cWant);
        return 1;
    }
    return 0;
}

static int peer_read(const char *pszFile, unsigned psize, unsigned seed, unsigned n, int fDup)
{
    DB *db = bp_open(pszFile, 0, psize, 0, fDup);
    unsigned i, cWant = 0;
    DBT k, d;
    int rc;
    if (!db) {
        fprintf(stderr, "cannot open %s (errno %d)\n", pszFile, errno);
        return 1;
    }
    for (i = 0; i < n; i++) {
        unsigned cv = bp_count(i, fDup);
        k.data = g_abKey;
        k.size = bp_key(seed, i, psize);
        rc = db->get(db, &k, &d, 0);
        if (rc != (cv ? 0 : 1) || (rc == 0 && bp_which(seed, i, psize, fDup, &d) < 0)) {
            fprintf(stderr, "get %u gives %d (errno %d) or another value\n", i, rc, errno);
            return 1;
        }
        /* Positioning lands on the key (among duplicates the first). */
        k.data = g_abKey;
        k.size = bp_key(seed, i, psize);
        if (cv && (db->seq(db, &k, &d, R_CURSOR) != 0 || pp_index(k.data, k.size) != (int)i)) {
            fprintf(stderr, "positioning at %u fails\n", i);
            return 1;
        }
        cWant += cv;
    }
    if (bp_walk(db, seed, n, psize, fDup, 0, cWant) || bp_walk(db, seed, n, psize, fDup, 1, cWant))
        return 1;
    return db->close(db) != 0;
}

static int peer_main(int argc, char **argv)
{
    g_pbVal = malloc(200000);
    g_pbWant = malloc(200000);
    if (argc >= 5)
        g_fSmallData = atoi(argv[4]) == 4321;
    if (argc == 8 && strcmp(argv[1], "write") == 0)
        return peer_write(argv[2], (unsigned)atoi(argv[3]), atoi(argv[4]), (unsigned)atoi(argv[5]),
                          (unsigned)atoi(argv[6]), atoi(argv[7]));
    if (argc == 8 && strcmp(argv[1], "read") == 0)
        return peer_read(argv[2], (unsigned)atoi(argv[3]), (unsigned)atoi(argv[5]), (unsigned)atoi(argv[6]),
                         atoi(argv[7]));
    fprintf(stderr, "usage: write|read FILE PSIZE LORDER SEED N DUP\n");
    return 2;
}
