/*
 * The hash access method: put and get of 10^6 keys in random order, built
 * against this library and, on the host, against the classic db(3) library
 * (libdb1-compat's amd64 build, loaded at run time), with the same page and
 * cache sizes.  bench/run.sh builds the host side as a 64-bit program.
 */
#include "../bench.h"
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#ifdef __ZARVO__
#include <db.h>
#define OPEN(psz, pInfo) dbopen((psz), O_RDWR | O_CREAT | O_TRUNC, 0644, DB_HASH, (pInfo))
#else
#include <dlfcn.h>
#include <stdint.h>
typedef struct {
    void *data;
    size_t size;
} DBT;
typedef struct __db {
    int type;
    int (*close)(struct __db *);
    int (*del)(const struct __db *, const DBT *, unsigned);
    int (*get)(const struct __db *, const DBT *, DBT *, unsigned);
    int (*put)(const struct __db *, DBT *, const DBT *, unsigned);
    int (*seq)(const struct __db *, DBT *, DBT *, unsigned);
    int (*sync)(const struct __db *, unsigned);
    void *internal;
    int (*fd)(const struct __db *);
} DB;
typedef struct {
    unsigned bsize, ffactor, nelem, cachesize;
    uint32_t (*hash)(const void *, size_t);
    int lorder;
} HASHINFO;
static DB *(*g_pfnDbopen)(const char *, int, int, int, const void *);
#define OPEN(psz, pInfo) g_pfnDbopen((psz), O_RDWR | O_CREAT | O_TRUNC, 0644, 1, (pInfo))
#endif

#define NKEYS 1000000

static unsigned g_auOrder[NKEYS];

int main(void)
{
    HASHINFO hi;
    unsigned i;
    char szKey[16], szVal[16];
    DBT k, d;
#ifndef __ZARVO__
    void *pv = dlopen("libdb1.so.2", RTLD_NOW);
    if (!pv || !(g_pfnDbopen = (DB * (*)(const char *, int, int, int, const void *)) dlsym(pv, "dbopen")))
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
    DB *db = OPEN("dbbench.db", &hi);
    if (!db)
        return 1;
    k.data = szKey;
    d.data = szVal;
    double t0 = bench_now_ns();
    for (i = 0; i < NKEYS; i++) {
        k.size = (size_t)sprintf(szKey, "%08u", g_auOrder[i]);
        d.size = (size_t)sprintf(szVal, "v%07u", g_auOrder[i]);
        db->put(db, &k, &d, 0);
    }
    db->sync(db, 0);
    bench_report("hash_put_1e6", bench_now_ns() - t0);
    unsigned cFound = 0;
    t0 = bench_now_ns();
    for (i = 0; i < NKEYS; i++) {
        k.size = (size_t)sprintf(szKey, "%08u", g_auOrder[(i * 7919u) % NKEYS]);
        cFound += db->get(db, &k, &d, 0) == 0;
    }
    bench_report("hash_get_1e6", bench_now_ns() - t0);
    db->close(db);
    unlink("dbbench.db");
    return cFound == NKEYS ? 0 : 1;
}
