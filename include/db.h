/* db(3): record databases with B-tree, hash and record-number access methods. */
#ifndef _DB_H_
#define _DB_H_

#include <sys/types.h>
#include <fcntl.h>
#include <limits.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RET_ERROR       -1      /* failure, errno set */
#define RET_SUCCESS     0
#define RET_SPECIAL     1       /* not found, already present, or no more records */

#define MAX_PAGE_NUMBER 0xffffffff
typedef unsigned int    pgno_t;
#define MAX_PAGE_OFFSET 65535
typedef unsigned short  indx_t;
#define MAX_REC_NUMBER  0xffffffff
typedef unsigned int    recno_t;

/* A key or a datum: bytes without an implied terminator. */
typedef struct {
    void   *data;
    size_t  size;
} DBT;

/* Call flags: one value per call. */
#define R_CURSOR        1
#define __R_UNUSED      2
#define R_FIRST         3
#define R_IAFTER        4
#define R_IBEFORE       5
#define R_LAST          6
#define R_NEXT          7
#define R_NOOVERWRITE   8
#define R_PREV          9
#define R_SETCURSOR     10
#define R_RECNOSYNC     11

typedef enum { DB_BTREE, DB_HASH, DB_RECNO } DBTYPE;

/* Database flags of dbopen, handed to the access method. */
#define DB_LOCK         0x20000000
#define DB_SHMEM        0x40000000
#define DB_TXN          0x80000000

typedef struct __db {
    DBTYPE type;
    int (*close)(struct __db *);
    int (*del)(const struct __db *, const DBT *, unsigned int);
    int (*get)(const struct __db *, const DBT *, DBT *, unsigned int);
    int (*put)(const struct __db *, DBT *, const DBT *, unsigned int);
    int (*seq)(const struct __db *, DBT *, DBT *, unsigned int);
    int (*sync)(const struct __db *, unsigned int);
    void *internal;
    int (*fd)(const struct __db *);
} DB;

#define BTREEMAGIC      0x053162
#define BTREEVERSION    3

typedef struct {
#define R_DUP           0x01    /* duplicate keys */
    unsigned long flags;
    unsigned int  cachesize;
    int           maxkeypage;
    int           minkeypage;
    unsigned int  psize;
    int         (*compare)(const DBT *, const DBT *);
    size_t      (*prefix)(const DBT *, const DBT *);
    int           lorder;
} BTREEINFO;

#define HASHMAGIC       0x061561
#define HASHVERSION     2

typedef struct {
    unsigned int  bsize;        /* page size */
    unsigned int  ffactor;      /* pairs per bucket before the table grows */
    unsigned int  nelem;        /* expected number of pairs */
    unsigned int  cachesize;    /* bytes of buffer pool */
    unsigned int (*hash)(const void *, size_t);
    int           lorder;       /* 1234 or 4321 */
} HASHINFO;

typedef struct {
#define R_FIXEDLEN      0x01
#define R_NOKEY         0x02
#define R_SNAPSHOT      0x04
    unsigned long flags;
    unsigned int  cachesize;
    unsigned int  psize;
    int           lorder;
    size_t        reclen;
    unsigned char bval;
    char         *bfname;
} RECNOINFO;

DB *dbopen(const char *__file, int __flags, int __mode, DBTYPE __type, const void *__openinfo);
void __dbpanic(DB *__dbp);
DB *__hash_open(const char *__file, int __flags, int __mode, const HASHINFO *__info, int __dflags);
DB *__bt_open(const char *__file, int __flags, int __mode, const BTREEINFO *__info, int __dflags);
DB *__rec_open(const char *__file, int __flags, int __mode, const RECNOINFO *__info, int __dflags);

/* Diagnostic dumps of a B-tree or record-number handle on stderr: the whole
   tree, one page by number, a page in memory, the meta page (page 0). */
void __bt_dump(DB *__dbp);
void __bt_dnpage(DB *__dbp, pgno_t __pgno);
void __bt_dpage(void *__page);
void __bt_dmpage(void *__page);

#ifdef __cplusplus
}
#endif

#endif
