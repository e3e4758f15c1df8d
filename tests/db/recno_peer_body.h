/* One seeded sequence of record-number operations over a text file, run
   by this library's program and by the host peer alike:
     run FILE SEED NOPS FIXED
   Every call's result goes to standard output, one line each; the text
   file is rewritten by sync and close.  The two runs must print the same
   lines and leave the same file.  The whole file is read first (R_LAST),
   and the sequence keeps to what both libraries define: numbers within
   the array or one past it, cursor operations on a set cursor, and files
   of fixed-length records whose length is not a multiple of the record
   length (the classic library makes one more record of padding at the
   end of such a file). */
#include <errno.h>
#include <stdlib.h>
#include "seeded.h"


static unsigned rp_sum(const DBT *d)
{
    unsigned h = 5381, i;
    for (i = 0; i < d->size; i++)
        h = h * 33 + ((const unsigned char *)d->data)[i];
    return h;
}

static int peer_run(const char *pszFile, unsigned seed, unsigned cOps, int fFixed)
{
    static char s_ab[2000];
    RECNOINFO ri;
    DB *db;
    unsigned i, cRecs;
    recno_t n;
    DBT k, d;
    int rc, fCursor;
    memset(&ri, 0, sizeof(ri));
    ri.psize = 512;
    ri.cachesize = 5 * 512;
    ri.bval = fFixed ? '.' : '\n';
    ri.flags = fFixed ? R_FIXEDLEN : 0;
    ri.reclen = 7;
    db = dbopen(pszFile, O_RDWR, 0, DB_RECNO, &ri);
    if (!db) {
        fprintf(stderr, "cannot open %s (errno %d)\n", pszFile, errno);
        return 1;
    }
    g_uRand = seed;
    k.data = &n;
    k.size = sizeof(n);
    rc = db->seq(db, &k, &d, R_LAST);
    cRecs = rc == 0 ? *(recno_t *)k.data : 0;
    printf("last %d %u\n", rc, cRecs);
    fCursor = rc == 0;
    for (i = 0; i < cOps; i++) {
        unsigned op = rnd() % 16, u = rnd(), cb = u % 23 == 0 ? 600 + u % 1400 : u % 20, j;
        static const unsigned s_aPutFlags[] = {0, R_IBEFORE, R_IAFTER, R_NOOVERWRITE, R_SETCURSOR};
        for (j = 0; j < cb; j++)
            s_ab[j] = (char)('a' + (u + j) % 26);
        if (fFixed && cb > 7)
            cb = 7;
        n = cRecs ? 1 + rnd() % (cRecs + 1) : 1;
        k.data = &n;
        k.size = sizeof(n);
        d.data = s_ab;
        d.size = cb;
        if (op < 6) {
            unsigned flags = s_aPutFlags[op % 5];
            if (flags == R_IAFTER && n > cRecs)
                n = rnd() % 2 ? 0 : cRecs;
            rc = db->put(db, &k, &d, flags);
            /* The number R_IAFTER gives back is not compared: the classic
               library gives the one it was handed. */
            printf("put %u %u %d %u\n", flags, n, rc, rc == 0 && flags != R_IAFTER ? *(recno_t *)k.data : 0);
            if (flags == R_SETCURSOR && rc == 0)
                fCursor = 1;
        } else if (op < 8 && cRecs) {
            n = 1 + n % cRecs;
            rc = db->del(db, &k, 0);
            printf("del %u %d\n", n, rc);
            fCursor = 0;
        } else if (op < 10) {
            rc = db->get(db, &k, &d, 0);
            printf("get %u %d %u %u\n", n, rc, rc == 0 ? (unsigned)d.size : 0, rc == 0 ? rp_sum(&d) : 0);
        } else if (op < 13 || !fCursor) {
            static const unsigned s_aSeq[] = {R_FIRST, R_LAST, R_CURSOR};
            unsigned flags = fCursor && op < 12 ? (op == 10 ? R_NEXT : R_PREV) : s_aSeq[u % 3];
            if (flags == R_CURSOR && n > cRecs)
                n = cRecs ? cRecs : 1;
            rc = db->seq(db, &k, &d, flags);
            printf("seq %u %d %u %u %u\n", flags, rc, rc == 0 ? *(recno_t *)k.data : 0, rc == 0 ? (unsigned)d.size : 0,
                   rc == 0 ? rp_sum(&d) : 0);
            fCursor = rc == 0;
        } else if (op == 13) {
            rc = db->put(db, &k, &d, R_CURSOR);
            printf("put-cursor %d %u\n", rc, rc == 0 ? *(recno_t *)k.data : 0);
        } else if (op == 14) {
            rc = db->del(db, NULL, R_CURSOR);
            printf("del-cursor %d\n", rc);
            fCursor = 0;
        } else {
            rc = db->sync(db, 0);
            printf("sync %d\n", rc);
        }
        /* The number of records, known from the walk's end. */
        k.data = &n;
        rc = db->seq(db, &k, &d, R_LAST);
        cRecs = rc == 0 ? *(recno_t *)k.data : 0;
        fCursor = rc == 0;
    }
    printf("records %u\n", cRecs);
    return db->close(db) != 0;
}

static int peer_main(int argc, char **argv)
{
    if (argc == 6 && strcmp(argv[1], "run") == 0)
        return peer_run(argv[2], (unsigned)atoi(argv[3]), (unsigned)atoi(argv[4]), atoi(argv[5]));
    fprintf(stderr, "usage: run FILE SEED NOPS FIXED\n");
    return 2;
}
