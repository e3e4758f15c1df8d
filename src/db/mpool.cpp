// The page cache under the B-tree and record-number methods: pages are
// pinned by one holder at a time, kept in LRU order and written back when
// they are evicted or synced.  When every cached page is pinned the cache
// grows rather than failing.
//
// The record's 128 hash chains are kept as its layout promises, but a page
// is found through the pool's own index: walking a chain reads one header
// per cached page on it, each in a block of its own, and with a cache of
// 1024 pages a page not cached cost eight of those reads before the file
// was even asked.
#include "libc.h"
#include "mpool_held.h"
#include <errno.h>
#include <mpool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An index entry: a cached page's number and bucket (null: a free slot).
struct Slot {
    pgno_t pgno;
    BKT *b;
};

// The pool behind an MPOOL: the index is an open-addressed table of twice
// as many slots as there are cached pages, or more.
struct Pool {
    MPOOL mp;
    Slot *paSlots;
    uint32_t cSlots;                           // 0 or a power of two
};

Pool *poolOf(MPOOL *mp)
{
    return reinterpret_cast<Pool *>(mp);
}

uint32_t homeSlot(const Pool *p, pgno_t pgno)
{
    // Multiplying spreads page numbers that share their low bits.
    return (pgno * 0x9e3779b1u) >> (32 - __builtin_ctz(p->cSlots));
}

BKT *indexFind(Pool *p, pgno_t pgno)
{
    if (!p->cSlots)
        return nullptr;
    for (uint32_t i = homeSlot(p, pgno);; i = (i + 1) & (p->cSlots - 1)) {
        Slot &s = p->paSlots[i];
        if (!s.b || s.pgno == pgno)
            return s.b;
    }
}

void indexInsert(Pool *p, pgno_t pgno, BKT *b)
{
    uint32_t i = homeSlot(p, pgno);
    while (p->paSlots[i].b)
        i = (i + 1) & (p->cSlots - 1);
    p->paSlots[i] = {pgno, b};
}

// Takes a page out and moves later entries of its run back, so that no
// lookup stops at the hole before reaching them.
void indexErase(Pool *p, pgno_t pgno)
{
    uint32_t mask = p->cSlots - 1, i = homeSlot(p, pgno);
    while (!p->paSlots[i].b || p->paSlots[i].pgno != pgno)
        i = (i + 1) & mask;
    for (uint32_t j = i;;) {
        j = (j + 1) & mask;
        Slot &s = p->paSlots[j];
        if (!s.b)
            break;
        // s may fill the hole at i unless its home lies after i, up to j.
        if (((j - homeSlot(p, s.pgno)) & mask) >= ((j - i) & mask)) {
            p->paSlots[i] = s;
            i = j;
        }
    }
    p->paSlots[i].b = nullptr;
}

// Room in the index for cPages cached pages; false when there is no
// memory for it.
bool indexReserve(Pool *p, uint32_t cPages)
{
    if (cPages <= p->cSlots / 2)
        return true;
    uint32_t cNew = p->cSlots ? p->cSlots * 2 : 64;
    Slot *paNew = static_cast<Slot *>(calloc(cNew, sizeof(Slot)));
    if (!paNew)
        return false;
    Slot *paOld = p->paSlots;
    uint32_t cOld = p->cSlots;
    p->paSlots = paNew;
    p->cSlots = cNew;
    for (uint32_t i = 0; i < cOld; i++)
        if (paOld[i].b)
            indexInsert(p, paOld[i].pgno, paOld[i].b);
    free(paOld);
    return true;
}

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
    ssize_t cb = pwrite(mp->fd, pvOut, mp->pagesize, pageOffset(mp, b->pgno));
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
    if (!indexReserve(poolOf(mp), mp->curcache + 1))
        return nullptr;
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
        indexErase(poolOf(mp), b->pgno);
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
    indexInsert(poolOf(mp), pgno, b);
}

}  // namespace

namespace dbmp {

void *getPage(MPOOL *mp, pgno_t pgno, bool fRefusePinned)
{
    if (pgno >= mp->npages) {
        errno = EINVAL;
        return nullptr;
    }
    if (BKT *b = indexFind(poolOf(mp), pgno)) {
        if (b->flags & MPOOL_PINNED) {
            if (!fRefusePinned)
                pinAbort("mpool_get: page %d already pinned\n", pgno);
            errno = EFTYPE;
            return nullptr;
        }
        // A page already in front stays: taking it out and putting it
        // back would write its neighbours' headers, each in a block of its
        // own, for the same order (the root is at its chain's head on every
        // lookup).
        if (mp->hqh[HASHKEY(pgno)].cqh_first != b) {
            hashUnlink(mp, b);
            hashInsertHead(mp, b);
        }
        if (mp->lqh.cqh_last != b) {
            lruUnlink(mp, b);
            lruAppend(mp, b);
        }
        b->flags |= MPOOL_PINNED;
        return b->page;
    }
    BKT *b = findBucket(mp);
    if (!b)
        return nullptr;
    ssize_t cb = pread(mp->fd, b->page, mp->pagesize, pageOffset(mp, pgno));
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
    Pool *p = static_cast<Pool *>(calloc(1, sizeof(Pool)));
    if (!p)
        return nullptr;
    MPOOL *mp = &p->mp;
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
    free(poolOf(mp)->paSlots);
    free(poolOf(mp));
    return 0;
}

}  // extern "C"
