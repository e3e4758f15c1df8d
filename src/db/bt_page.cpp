// Pages of a tree: fetching the page a link names, taking and freeing
// pages through the free list, removing an item, and removing an emptied
// page from the tree.
#include "btree.h"
#include "mpool_held.h"
#include <errno.h>
#include <string.h>

using namespace dbbt;

namespace {

PAGE *damaged()
{
    errno = EFTYPE;
    return nullptr;
}

}  // namespace

namespace dbbt {

// A page named by a link read from the file: page 0, a page past the end,
// a page held already (a loop) or one that failed its check is a damaged
// file.
PAGE *fetch(BTREE *t, pgno_t pg)
{
    if (pg == P_INVALID || pg >= t->bt_mp->npages)
        return damaged();
    PAGE *h = static_cast<PAGE *>(dbmp::getPage(t->bt_mp, pg, true));
    if (h && !(h->flags & P_TYPE)) {
        mpool_put(t->bt_mp, h, 0);
        return damaged();
    }
    return h;
}

// A B-tree leaf reached through a neighbour link or the cursor: only the
// root can be an empty one.
PAGE *fetchLeaf(BTREE *t, pgno_t pg)
{
    PAGE *h = fetch(t, pg);
    if (h && (!(h->flags & P_BLEAF) || NEXTINDEX(h) == 0)) {
        mpool_put(t->bt_mp, h, 0);
        return damaged();
    }
    return h;
}

// Takes item idx of nbytes out of the page: the items stored below it move
// up, the index closes.
void removeItem(PAGE *h, uint32_t idx, uint32_t nbytes)
{
    indx_t offset = h->linp[idx];
    char *from = reinterpret_cast<char *>(h) + h->upper;
    memmove(from + nbytes, from, size_t(offset - h->upper));
    h->upper = indx_t(h->upper + nbytes);
    uint32_t n = NEXTINDEX(h);
    for (uint32_t i = 0, j = 0; i < n; i++) {
        if (i == idx)
            continue;
        indx_t off = h->linp[i];
        h->linp[j++] = indx_t(off < offset ? off + nbytes : off);
    }
    h->lower = indx_t(h->lower - sizeof(indx_t));
}

// Opens a slot of nbytes at idx of a page that has room; gives its place.
char *openSlot(BTREE *t, PAGE *h, uint32_t idx, uint32_t nbytes)
{
    uint32_t n = NEXTINDEX(h);
    if (idx < n)
        memmove(h->linp + idx + 1, h->linp + idx, (n - idx) * sizeof(indx_t));
    h->lower = indx_t(h->lower + sizeof(indx_t));
    h->upper = indx_t(h->upper - nbytes);
    h->linp[idx] = h->upper;
    CURSOR *c = &t->bt_cursor;
    if ((c->flags & CURS_INIT) && !(c->flags & CURS_ACQUIRE) && c->pg.pgno == h->pgno && c->pg.index >= idx)
        ++c->pg.index;
    return reinterpret_cast<char *>(h) + h->upper;
}

uint32_t room(const PAGE *h)
{
    return uint32_t(h->upper - h->lower);
}

// Unlinks a page from its neighbours on the level and frees it.
int relinkAndFree(BTREE *t, PAGE *h)
{
    if (h->nextpg != P_INVALID) {
        PAGE *pg = fetch(t, h->nextpg);
        if (!pg)
            return -1;
        pg->prevpg = h->prevpg;
        mpool_put(t->bt_mp, pg, MPOOL_DIRTY);
    }
    if (h->prevpg != P_INVALID) {
        PAGE *pg = fetch(t, h->prevpg);
        if (!pg)
            return -1;
        pg->nextpg = h->nextpg;
        mpool_put(t->bt_mp, pg, MPOOL_DIRTY);
    }
    return __bt_free(t, h);
}

}  // namespace dbbt

extern "C" {

PAGE *__bt_new(BTREE *t, pgno_t *npg)
{
    if (t->bt_free != P_INVALID) {
        if (PAGE *h = fetch(t, t->bt_free)) {
            *npg = t->bt_free;
            t->bt_free = h->nextpg;
            t->flags |= B_METADIRTY;
            return h;
        }
    }
    return static_cast<PAGE *>(mpool_new(t->bt_mp, npg));
}

int __bt_free(BTREE *t, PAGE *h)
{
    h->prevpg = P_INVALID;
    h->nextpg = t->bt_free;
    t->bt_free = h->pgno;
    t->flags |= B_METADIRTY;
    // The fast path must not come back to a page that is no longer a leaf.
    if (t->bt_last.pgno == h->pgno)
        t->bt_order = NOT;
    return mpool_put(t->bt_mp, h, MPOOL_DIRTY);
}

// Removes an emptied leaf: in each parent on the stack the entry for the
// child goes; a parent left empty goes too, except the root, which becomes
// an empty leaf.
int __bt_pdelete(BTREE *t, PAGE *h)
{
    while (EPGNO *parent = stackPop(t)) {
        PAGE *pg = fetch(t, parent->pgno);
        if (!pg) {
            mpool_put(t->bt_mp, h, MPOOL_DIRTY);
            return -1;
        }
        uint32_t idx = parent->index;
        if (idx >= NEXTINDEX(pg)) {
            mpool_put(t->bt_mp, pg, 0);
            mpool_put(t->bt_mp, h, MPOOL_DIRTY);
            errno = EFTYPE;
            return -1;
        }
        BINTERNAL *bi = GETBINTERNAL(pg, idx);
        if ((bi->flags & P_BIGKEY) && __ovfl_delete(t, bi->bytes) != 0) {
            mpool_put(t->bt_mp, pg, 0);
            mpool_put(t->bt_mp, h, MPOOL_DIRTY);
            return -1;
        }
        if (NEXTINDEX(pg) == 1) {
            if (pg->pgno == P_ROOT) {
                pg->lower = BTDATAOFF;
                pg->upper = indx_t(t->bt_psize);
                pg->flags = P_BLEAF;
            } else {
                if (relinkAndFree(t, pg) != 0) {
                    mpool_put(t->bt_mp, h, MPOOL_DIRTY);
                    return -1;
                }
                continue;
            }
        } else {
            removeItem(pg, idx, NBINTERNAL(bi->ksize));
        }
        mpool_put(t->bt_mp, pg, MPOOL_DIRTY);
        break;
    }
    if (h->pgno == P_ROOT) {
        mpool_put(t->bt_mp, h, MPOOL_DIRTY);
        return 0;
    }
    return relinkAndFree(t, h);
}

}  // extern "C"
