// The page cache under the B-tree and record-number methods: pages are
// pinned by one holder at a time, kept in LRU order and written back when
// they are evicted or synced.  When every cached page is pinned the cache
// grows rather than failing.
#include "libc.h"
#include "mpool_held.h"
#include "page_io.h"
#include <errno.h>
#include <mpool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

BKT *bktOfPage(void *pvPage)
{
    return reinterpret_cast<BKT *>(static_cast<char *>(pvPage) - sizeof(BKT));
}

// Page n's offset in 64 bits: a 32-bit product would wrap past 4 GB and
// write over the first pages.
off_t pageOffset(const MPOOL *mp, pgno_t pgno)
{
    return off_t(pgno) * off_t(mp->pagesize);
}

void hashUnlink(MPOOL *mp, BKT *b)
{
    auto &h = mp->hqh[HASHKEY(b->pgno)];
    (b->hq.cqe_prev ? b->hq.cqe_prev->hq.cqe_next : h.cqh_first) = b->hq.cqe_next;
    (b->hq.cqe_next ? b->hq.cqe_next->hq.cqe_prev : h.cqh_last) = b->hq.cqe_prev;
}

void hashInsertHead(MPOOL *mp, BKT *b)
{
    auto &h = mp->hqh[HASHKEY(b->pgno)];
    b->hq.cqe_prev = nullptr;
    b->hq.cqe_next = h.cqh_first;
    (h.cqh_first ? h.cqh_first->hq.cqe_prev : h.cqh_last) = b;
    h.cqh_first = b;
}

void lruUnlink(MPOOL *mp, BKT *b)
{
    (b->q.cqe_prev ? b->q.cqe_prev->q.cqe_next : mp->lqh.cqh_first) = b->q.cqe_next;
    (b->q.cqe_next ? b->q.cqe_next->q.cqe_prev : mp->lqh.cqh_last) = b->q.cqe_prev;
}

void lruAppend(MPOOL *mp, BKT *b)
{
    b->q.cqe_next = nullptr;
    b->q.cqe_prev = mp->lqh.cqh_last;
    (mp->lqh.cqh_last ? mp->lqh.cqh_last->q.cqe_next : mp->lqh.cqh_first) = b;
    mp->lqh.cqh_last = b;
}

[[noreturn]] void pinAbort(const char *pszFmt, pgno_t pgno)
{
    fprintf(stderr, pszFmt, int(pgno));
    abort();
}

// Writes a page; the cached copy stays in memory form, so the output
// filter runs on a copy when there is one.
int writePage(MPOOL *mp, BKT *b)
{
    const void *pvOut = b->page;
    void *pvCopy = nullptr;
    if (mp->pgout) {
        pvCopy = malloc(mp->pagesize);
        if (!pvCopy)
            return -1;
        memcpy(pvCopy, b->page, mp->pagesize);
        mp->pgout(mp->pgcookie, b->pgno, pvCopy);
        pvOut = pvCopy;
    }
    ssize_t cb = dbio::writeAt(mp->fd, pvOut, mp->pagesize, pageOffset(mp, b->pgno));
    int err = errno;
    free(pvCopy);
    if (cb != ssize_t(mp->pagesize)) {
        errno = cb < 0 ? err : EIO;
        return -1;
    }
    b->flags &= ~MPOOL_DIRTY;
    return 0;
}

BKT *newBucket(MPOOL *mp)
{
    BKT *b = static_cast<BKT *>(malloc(sizeof(BKT) + mp->pagesize));
    if (!b)
        return nullptr;
    b->page = reinterpret_cast<char *>(b) + sizeof(BKT);
    mp->curcache++;
    return b;
}

BKT *findBucket(MPOOL *mp)
{
    if (mp->curcache < mp->maxcache)
        return newBucket(mp);
    for (BKT *b = mp->lqh.cqh_first; b; b = b->q.cqe_next) {
        if (b->flags & MPOOL_PINNED)
            continue;
        if ((b->flags & MPOOL_DIRTY) && writePage(mp, b) != 0)
            return nullptr;
        hashUnlink(mp, b);
        lruUnlink(mp, b);
        return b;
    }
    return newBucket(mp);
}

void hold(MPOOL *mp, BKT *b, pgno_t pgno)
{
    b->pgno = pgno;
    b->flags = MPOOL_PINNED;
    hashInsertHead(mp, b);
    lruAppend(mp, b);
}

}  // namespace

namespace dbmp {

void *getPage(MPOOL *mp, pgno_t pgno, bool fRefusePinned)
{
    if (pgno >= mp->npages) {
        errno = EINVAL;
        return nullptr;
    }
    for (BKT *b = mp->hqh[HASHKEY(pgno)].cqh_first; b; b = b->hq.cqe_next) {
        if (b->pgno != pgno)
            continue;
        if (b->flags & MPOOL_PINNED) {
            if (!fRefusePinned)
                pinAbort("mpool_get: page %d already pinned\n", pgno);
            errno = EFTYPE;
            return nullptr;
        }
        hashUnlink(mp, b);
        lruUnlink(mp, b);
        hashInsertHead(mp, b);
        lruAppend(mp, b);
        b->flags |= MPOOL_PINNED;
        return b->page;
    }
    BKT *b = findBucket(mp);
    if (!b)
        return nullptr;
    ssize_t cb = dbio::readAt(mp->fd, b->page, mp->pagesize, pageOffset(mp, pgno));
    if (cb != ssize_t(mp->pagesize)) {
        int err = cb < 0 ? errno : EFTYPE;
        free(b);
        mp->curcache--;
        errno = err;
        return nullptr;
    }
    hold(mp, b, pgno);
    if (mp->pgin)
        mp->pgin(mp->pgcookie, pgno, b->page);
    return b->page;
}

}  // namespace dbmp

extern "C" {

MPOOL *mpool_open(void *, int fd, pgno_t pagesize, pgno_t maxcache)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return nullptr;
    if (!S_ISREG(st.st_mode)) {
        errno = ESPIPE;
        return nullptr;
    }
    MPOOL *mp = static_cast<MPOOL *>(calloc(1, sizeof(MPOOL)));
    if (!mp)
        return nullptr;
    mp->maxcache = maxcache;
    mp->pagesize = pagesize;
    mp->fd = fd;
    mp->npages = pgno_t(st.st_size / off_t(pagesize));
    return mp;
}

void mpool_filter(MPOOL *mp, void (*pgin)(void *, pgno_t, void *), void (*pgout)(void *, pgno_t, void *),
                  void *pgcookie)
{
    mp->pgin = pgin;
    mp->pgout = pgout;
    mp->pgcookie = pgcookie;
}

void *mpool_new(MPOOL *mp, pgno_t *pgnoaddr)
{
    if (mp->npages == MAX_PAGE_NUMBER) {
        fputs("mpool_new: page allocation overflow.\n", stderr);
        abort();
    }
    BKT *b = findBucket(mp);
    if (!b)
        return nullptr;
    // A new page starts as all ones; a page read from the file is
    // overwritten whole, so only this one is filled.
    memset(b->page, 0xff, mp->pagesize);
    *pgnoaddr = mp->npages++;
    hold(mp, b, *pgnoaddr);
    return b->page;
}

void *mpool_get(MPOOL *mp, pgno_t pgno, unsigned int)
{
    return dbmp::getPage(mp, pgno, false);
}

int mpool_put(MPOOL *, void *page, unsigned int flags)
{
    BKT *b = bktOfPage(page);
    if (!(b->flags & MPOOL_PINNED))
        pinAbort("mpool_put: page %d not pinned\n", b->pgno);
    b->flags &= ~MPOOL_PINNED;
    b->flags |= flags & MPOOL_DIRTY;
    return 0;
}

int mpool_sync(MPOOL *mp)
{
    for (BKT *b = mp->lqh.cqh_first; b; b = b->q.cqe_next)
        if ((b->flags & MPOOL_DIRTY) && writePage(mp, b) != 0)
            return -1;
    return fsync(mp->fd) == 0 ? 0 : -1;
}

int mpool_close(MPOOL *mp)
{
    while (BKT *b = mp->lqh.cqh_first) {
        lruUnlink(mp, b);
        free(b);
    }
    free(mp);
    return 0;
}

}  // extern "C"
