/* The write and read sides shared by this library's program and the peer:
     write FILE BSIZE LORDER SEED N   read FILE BSIZE SEED N
   The including file defines DB, DBT, HASHINFO and dbopen for its side and
   calls peer_main.  Exit code 0 when everything read back as written. */
#include <errno.h>
#include <stdlib.h>
#include "peer_pairs.h"

/* Writes a seeded set of pairs into a hash file, or reads such a file back and compares it. Only
   the file passes between the two sides: both recompute pair i from the seed, so a read needs the
   SEED, N and BSIZE of the write. peer_main allocates the value buffers before it calls either
   side. */
static char g_abKey[64], *g_pbVal, *g_pbWant;

static int peer_write(const char *pszFile, unsigned bsize, int lorder, unsigned seed, unsigned n)
{
    HASHINFO hi;
    unsigned i;
    memset(&hi, 0, sizeof(hi));
    hi.bsize = bsize;
    hi.lorder = lorder;
    hi.cachesize = 8 * bsize;
    DB *db = DB_OPEN(pszFile, 1, &hi);
    if (!db) {
        fprintf(stderr, "cannot create %s\n", pszFile);
        return 1;
    }
    for (i = 0; i < n; i++) {
        DBT k, d;
        k.data = g_abKey;
        k.size = pp_key(seed, i, g_abKey);
        d.size = pp_vallen(seed, i, bsize);
        d.data = g_pbVal;
        pp_val(seed, i, g_pbVal, (unsigned)d.size);
        if (db->put(db, &k, &d, 0) != 0) {
            fprintf(stderr, "put %u failed\n", i);
            return 1;
        }
    }
    /* Deleting starts only after all puts, so the freed pages come from a filled file. With N 10,
       only pair 3 goes. */
    for (i = 0; i < n; i++)
        if (!pp_kept(i)) {
            DBT k;
            k.data = g_abKey;
            k.size = pp_key(seed, i, g_abKey);
            if (db->del(db, &k, 0) != 0) {
                fprintf(stderr, "del %u failed\n", i);
                return 1;
            }
        }
    return db->close(db) != 0;
}

static int peer_read(const char *pszFile, unsigned bsize, unsigned seed, unsigned n)
{
    DB *db = DB_OPEN(pszFile, 0, NULL);
    unsigned i, c = 0, cWant = 0;
    DBT k, d;
    int rc;
    if (!db) {
        fprintf(stderr, "cannot open %s\n", pszFile);
        return 1;
    }
    for (i = 0; i < n; i++) {
        k.data = g_abKey;
        k.size = pp_key(seed, i, g_abKey);
        rc = db->get(db, &k, &d, 0);
        /* A deleted pair must give exactly 1, not found; an error of -1 fails for both kinds of
           pair. */
        if (rc != (pp_kept(i) ? 0 : 1)) {
            fprintf(stderr, "get %u gives %d (errno %d)\n", i, rc, errno);
            return 1;
        }
        if (rc == 0) {
            unsigned cb = pp_vallen(seed, i, bsize);
            cWant++;
            pp_val(seed, i, g_pbWant, cb);
            if (d.size != cb || memcmp(d.data, g_pbWant, cb) != 0) {
                fprintf(stderr, "value %u differs (%u bytes, %u expected)\n", i, (unsigned)d.size, cb);
                return 1;
            }
        }
    }
    /* The flags are plain numbers, so the including file need not define the R_ names. */
    for (rc = db->seq(db, &k, &d, 3 /* R_FIRST */); rc == 0; rc = db->seq(db, &k, &d, 7 /* R_NEXT */)) {
        int j = pp_index(k.data, k.size);
        if (j < 0 || (unsigned)j >= n || !pp_kept((unsigned)j)) {
            fprintf(stderr, "seq gives a key that was not stored\n");
            return 1;
        }
        c++;
    }
    /* The count catches keys the walk skips or repeats: with N 10 it must be 9. An rc other than 1
       means the walk broke off early. */
    if (rc != 1 || c != cWant) {
        fprintf(stderr, "seq gives %u pairs (%d at the end), %u expected\n", c, rc, cWant);
        return 1;
    }
    return db->close(db) != 0;
}

static int peer_main(int argc, char **argv)
{
    /* Each buffer must hold the longest value pp_vallen gives, three times BSIZE plus 5000: 17288
       bytes for a BSIZE of 4096. */
    g_pbVal = malloc(200000);
    g_pbWant = malloc(200000);
    if (argc == 7 && strcmp(argv[1], "write") == 0)
        return peer_write(argv[2], (unsigned)atoi(argv[3]), atoi(argv[4]), (unsigned)atoi(argv[5]),
                          (unsigned)atoi(argv[6]));
    if (argc == 6 && strcmp(argv[1], "read") == 0)
        return peer_read(argv[2], (unsigned)atoi(argv[3]), (unsigned)atoi(argv[4]), (unsigned)atoi(argv[5]));
    fprintf(stderr, "usage: write FILE BSIZE LORDER SEED N | read FILE BSIZE SEED N\n");
    return 2;
}
