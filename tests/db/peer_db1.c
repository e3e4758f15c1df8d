/* The peer of the hash file exchange, a host program over the classic
   db(3) library (libdb1-compat, loaded at run time): its records as that
   library's 64-bit build lays them out.  Exit code 77 when the library is
   not installed. */
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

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

#define DB_OPEN(psz, fCreate, pInfo) \
    g_pfnDbopen((psz), (fCreate) ? O_RDWR | O_CREAT | O_TRUNC : O_RDONLY, 0644, 1 /* DB_HASH */, (pInfo))
#include "peer_body.h"

int main(int argc, char **argv)
{
    void *pv = dlopen("libdb1.so.2", RTLD_NOW);
    if (!pv || !(g_pfnDbopen = (DB * (*)(const char *, int, int, int, const void *)) dlsym(pv, "dbopen"))) {
        fprintf(stderr, "libdb1-compat is not installed (scripts/setup.sh installs it)\n");
        return 77;
    }
    return peer_main(argc, argv);
}
