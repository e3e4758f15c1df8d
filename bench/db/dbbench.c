/*
 * The hash and B-tree access methods: put and get of 10^6 keys (random
 * order for the hash table; ascending and random order for the B-tree);
 * the record-number method: 10^6 records appended, then got by number,
 * built against this library and, on the host, against the classic db(3)
 * library (libdb1-compat's amd64 build, loaded at run time), with the same
 * page and cache sizes.  bench/run.sh builds the host side as a 64-bit
 * program.
 */
#include "../bench.h"
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#ifdef __ZARVO__
#include <db.h>
#else
#include "../../tests/db/peer_host.h"
#endif

#define NKEYS 1000000

static unsigned g_auOrder[NKEYS];

/* Puts the keys in the order given, then gets them all in another order. */
static int run(DB *db, const unsigned *pauOrder, const char *pszPut, const char *pszGet)
{
    unsigned i, cFound = 0;
    char szKey[16], szVal[16];
    DBT k, d;
    if (!db)
        return 0;
    k.data = szKey;
    d.data = szVal;
    double t0 = bench_now_ns();
    for (i = 0; i < NKEYS; i++) {
        unsigned u = pauOrder ? pauOrder[i] : i;
        k.size = (size_t)sprintf(szKey, "%08u", u);
        d.size = (size_t)sprintf(szVal, "v%07u", u);
        db->put(db, &k, &d, 0);
    }
    db->sync(db, 0);
    bench_report(pszPut, bench_now_ns() - t0);
    t0 = bench_now_ns();
    for (i = 0; i < NKEYS; i++) {
        unsigned u = (i * 7919u) % NKEYS;
        k.size = (size_t)sprintf(szKey, "%08u", pauOrder ? pauOrder[u] : u);
        cFound += db->get(db, &k, &d, 0) == 0;
    }
    bench_report(pszGet, bench_now_ns() - t0);
    db->close(db);
    unlink("dbbench.db");
    return cFound == NKEYS;
}

/* Appends the records, then gets them by number in another order. */
static int runRecno(DB *db)
{
    unsigned i, cFound = 0;
    char szVal[16];
    recno_t n;
    DBT k, d;
    if (!db)
        return 0;
    d.data = szVal;
    double t0 = bench_now_ns();
    for (i = 0; i < NKEYS; i++) {
        n = i + 1;
        k.data = &n;
        k.size = sizeof(n);
        d.size = (size_t)sprintf(szVal, "v%07u", i);
        db->put(db, &k, &d, 0);
    }
    bench_report("recno_put_1e6", bench_now_ns() - t0);
    t0 = bench_now_ns();
    for (i = 0; i < NKEYS; i++) {
        n = 1 + (i * 7919u) % NKEYS;
        k.data = &n;
        k.size = sizeof(n);
        cFound += db->get(db, &k, &d, 0) == 0;
    }
    bench_report("recno_get_1e6", bench_now_ns() - t0);
    db->close(db);
    return cFound == NKEYS;
}

int main(void)
{
    RECNOINFO ri;
    HASHINFO hi;
    BTREEINFO bi;
    unsigned i;
#ifndef __ZARVO__
    if (!peer_load())
        return 77;
#endif
    for (i = 0; i < NKEYS; i++)
        g_auOrder[i] = i;
    for (i = NKEYS - 1; i > 0; i--) {
        unsigned j = (unsigned)(bench_rand() % (i + 1)), t = g_auOrder[i];
        g_auOrder[i] = g_auOrder[j];
        g_auOrder[j] = t;
    }
    memset(&hi, 0, sizeof(hi));
    hi.bsize = 4096;
    hi.cachesize = 4 << 20;
    memset(&bi, 0, sizeof(bi));
    bi.psize = 4096;
    bi.cachesize = 4 << 20;
    memset(&ri, 0, sizeof(ri));
    ri.psize = 4096;
    ri.cachesize = 4 << 20;
    ri.bval = '\n';
    int fOk = run(dbopen("dbbench.db", O_RDWR | O_CREAT | O_TRUNC, 0644, DB_HASH, &hi), g_auOrder, "hash_put_1e6",
                  "hash_get_1e6") &&
              run(dbopen("dbbench.db", O_RDWR | O_CREAT | O_TRUNC, 0644, DB_BTREE, &bi), NULL, "btree_put_asc_1e6",
                  "btree_get_asc_1e6") &&
              run(dbopen("dbbench.db", O_RDWR | O_CREAT | O_TRUNC, 0644, DB_BTREE, &bi), g_auOrder,
                  "btree_put_rand_1e6", "btree_get_rand_1e6") &&
              runRecno(dbopen(NULL, O_RDWR, 0644, DB_RECNO, &ri));
    return fOk ? 0 : 1;
}
