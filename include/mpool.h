/* The page cache of the B-tree and record-number access methods. */
#ifndef _MPOOL_H_
#define _MPOOL_H_

#include <db.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HASHSIZE        128
#define HASHKEY(pgno)   (((pgno) - 1) & (HASHSIZE - 1))

/* A cached page: the header, then the page itself in the same block. */
typedef struct _bkt {
    struct { struct _bkt *cqe_next, *cqe_prev; } hq;    /* hash chain */
    struct { struct _bkt *cqe_next, *cqe_prev; } q;     /* LRU queue */
    void          *page;
    pgno_t         pgno;
#define MPOOL_DIRTY     0x01    /* modified */
#define MPOOL_PINNED    0x02    /* held by a caller */
    unsigned char  flags;
} BKT;

typedef struct MPOOL {
    struct { BKT *cqh_first, *cqh_last; } lqh;              /* least recently used first */
    struct { BKT *cqh_first, *cqh_last; } hqh[HASHSIZE];
    pgno_t         curcache;
    pgno_t         maxcache;
    pgno_t         npages;
    unsigned long  pagesize;
    int            fd;
    void         (*pgin)(void *, pgno_t, void *);
    void         (*pgout)(void *, pgno_t, void *);
    void          *pgcookie;
} MPOOL;

MPOOL *mpool_open(void *__key, int __fd, pgno_t __pagesize, pgno_t __maxcache);
void   mpool_filter(MPOOL *__mp, void (*__pgin)(void *, pgno_t, void *),
                    void (*__pgout)(void *, pgno_t, void *), void *__pgcookie);
void  *mpool_new(MPOOL *__mp, pgno_t *__pgnoaddr);
void  *mpool_get(MPOOL *__mp, pgno_t __pgno, unsigned int __flags);
int    mpool_put(MPOOL *__mp, void *__page, unsigned int __flags);
int    mpool_sync(MPOOL *__mp);
int    mpool_close(MPOOL *__mp);

#ifdef __cplusplus
}
#endif

#endif
