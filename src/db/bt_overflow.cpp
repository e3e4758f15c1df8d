// Keys and data too large for a leaf live on chains of overflow pages; the
// item keeps an 8-byte reference: the first page and the total length.
#include "btree.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>

using namespace dbbt;

namespace {

// Chains are written, read and freed page by page, and the length in the reference, not a null
// link, tells where each one ends. Reading and deleting therefore both check that length here
// first: 10 pages with 4,000 data bytes each hold at most 40,000, so a larger value gives EFTYPE
// before any buffer is grown or page freed.
bool readRef(BTREE *t, const void *p, pgno_t *pg, uint32_t *cb)
{
    memcpy(pg, p, sizeof(pgno_t));
    memcpy(cb, static_cast<const char *>(p) + sizeof(pgno_t), sizeof(uint32_t));
    // A chain longer than the file is a damaged reference.
    uint64_t cbMax = uint64_t(t->bt_mp->npages) * (t->bt_psize - BTDATAOFF);
    if (*pg == P_INVALID || *cb == 0 || *cb > cbMax) {
        errno = EFTYPE;
        return false;
    }
    return true;
}

// The page comes back held, so the caller must release or free it; one of another type is released
// here.
PAGE *fetchOverflow(BTREE *t, pgno_t pg)
{
    PAGE *h = fetch(t, pg);
    if (h && (h->flags & P_TYPE) != P_OVERFLOW) {
        mpool_put(t->bt_mp, h, 0);
        errno = EFTYPE;
        return nullptr;
    }
    return h;
}

}  // namespace

extern "C" {

int __ovfl_get(BTREE *t, const void *p, size_t *ssz, void **buf, size_t *bufsz)
{
    pgno_t pg;
    uint32_t sz;
    if (!readRef(t, p, &pg, &sz))
        return -1;
    if (*bufsz < sz || !*buf) {
        // When realloc fails the old buffer stays valid, and *buf and *bufsz still describe it.
        void *pv = realloc(*buf, sz);
        if (!pv)
            return -1;
        *buf = pv;
        *bufsz = sz;
    }
    *ssz = sz;
    uint32_t plen = t->bt_psize - BTDATAOFF;
    for (char *pb = static_cast<char *>(*buf);;) {
        PAGE *h = fetchOverflow(t, pg);
        if (!h)
            return -1;
        uint32_t nb = sz < plen ? sz : plen;
        memcpy(pb, reinterpret_cast<char *>(h) + BTDATAOFF, nb);
        // Read while the page is held: once released, its buffer may be reused.
        pg = h->nextpg;
        mpool_put(t->bt_mp, h, 0);
        pb += nb;
        if ((sz -= nb) == 0)
            return 0;
    }
}

int __ovfl_put(BTREE *t, const DBT *dbt, pgno_t *pgOut)
{
    uint32_t plen = t->bt_psize - BTDATAOFF;
    const char *pb = static_cast<const char *>(dbt->data);
    PAGE *prev = nullptr;
    for (size_t sz = dbt->size;; pb += plen) {
        pgno_t npg;
        PAGE *h = __bt_new(t, &npg);
        if (!h) {
            if (prev)
                mpool_put(t->bt_mp, prev, MPOOL_DIRTY);
            return -1;
        }
        h->pgno = npg;
        h->nextpg = h->prevpg = P_INVALID;
        h->flags = P_OVERFLOW;
        h->lower = h->upper = 0;
        size_t nb = sz < plen ? sz : plen;
        memcpy(reinterpret_cast<char *>(h) + BTDATAOFF, pb, nb);
        if (prev) {
            prev->nextpg = npg;
            mpool_put(t->bt_mp, prev, MPOOL_DIRTY);
        } else
            *pgOut = npg;
        if ((sz -= nb) == 0) {
            mpool_put(t->bt_mp, h, MPOOL_DIRTY);
            return 0;
        }
        // Stays held until the next page has a number to put in its link.
        prev = h;
    }
}

int __ovfl_delete(BTREE *t, const void *p)
{
    pgno_t pg;
    uint32_t sz;
    if (!readRef(t, p, &pg, &sz))
        return -1;
    PAGE *h = fetchOverflow(t, pg);
    if (!h)
        return -1;
    // A chain that is also a separator key stays.
    if (h->flags & P_PRESERVE) {
        mpool_put(t->bt_mp, h, 0);
        return 0;
    }
    uint32_t plen = t->bt_psize - BTDATAOFF;
    // Rounds up: 9,000 bytes at 4,000 a page give 12,999 / 4,000 = 3 pages. The 64-bit sum can't
    // wrap for sizes near the 32-bit limit.
    for (uint32_t c = uint32_t((uint64_t(sz) + plen - 1) / plen);;) {
        // __bt_free overwrites nextpg with the free list's link, so the chain's is saved first.
        pg = h->nextpg;
        __bt_free(t, h);
        if (--c == 0)
            return 0;
        if (!(h = fetchOverflow(t, pg)))
            return -1;
    }
}

}  // extern "C"
