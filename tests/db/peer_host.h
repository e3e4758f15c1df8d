/* The records of the classic db(3) library as its 64-bit build lays them
   out (libdb1-compat ships no header), and its dbopen, loaded at run time:
   peer_load gives 0 when the library is not installed. */
#ifndef ZARVO_TEST_DB_PEER_HOST_H
#define ZARVO_TEST_DB_PEER_HOST_H

#include <dlfcn.h>
#include <stddef.h>
#include <stdint.h>

/* Declares the db(3) records and flags by hand and binds dbopen at run time. peer_load must
   succeed before the dbopen macro is used, because the macro calls through the pointer that
   peer_load fills; the DB it returns then carries the functions for all further work. */
typedef struct {
    void *data;
    size_t size;
} DBT;

/* The library fills this record, so the order and types of the members must stay: a moved member
   would make a call go through the wrong pointer. */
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

typedef struct {
    unsigned long flags;
    unsigned cachesize;
    int maxkeypage, minkeypage;
    unsigned psize;
    int (*compare)(const DBT *, const DBT *);
    size_t (*prefix)(const DBT *, const DBT *);
    int lorder;
} BTREEINFO;

typedef struct {
    unsigned long flags;
    unsigned cachesize, psize;
    int lorder;
    size_t reclen;
    unsigned char bval;
    char *bfname;
} RECNOINFO;

typedef uint32_t recno_t;
enum { DB_BTREE, DB_HASH, DB_RECNO };
#define R_CURSOR 1
#define R_FIRST 3
#define R_IAFTER 4
#define R_IBEFORE 5
#define R_LAST 6
#define R_NEXT 7
#define R_NOOVERWRITE 8
#define R_PREV 9
#define R_SETCURSOR 10
/* Shares its value with R_FIXEDLEN, which is harmless because each belongs to the flags of a
   different info record. */
#define R_DUP 0x01
#define R_FIXEDLEN 0x01

static DB *(*g_pfnDbopen)(const char *, int, int, int, const void *);
#define dbopen(psz, fl, mode, type, pv) g_pfnDbopen((psz), (fl), (mode), (type), (pv))

static int peer_load(void)
{
    /* The handle is never closed, which keeps g_pfnDbopen valid until the program ends. */
    void *pv = dlopen("libdb1.so.2", RTLD_NOW);
    return pv && (g_pfnDbopen = (DB * (*)(const char *, int, int, int, const void *)) dlsym(pv, "dbopen")) != NULL;
}

#endif
