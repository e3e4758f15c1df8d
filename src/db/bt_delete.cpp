// Deleting by key (every duplicate) or at the cursor, and what the cursor
// does when its record goes.
#include "btree.h"
#include <errno.h>

using namespace dbbt;

namespace {

// The cursor's record is about to go: with duplicates the cursor moves to
// an equal neighbour; otherwise it keeps a copy of the key.
int curDelete(BTREE *t, const DBT *key, PAGE *h, uint32_t idx)
{
    CURSOR *c = &t->bt_cursor;
    c->flags &= uint8_t(~(CURS_AFTER | CURS_BEFORE | CURS_ACQUIRE));
    EPG e = {h, indx_t(idx)};
    bool fCopied = false;
    if (!isSet(t, B_NODUPS)) {
        if (!key) {
            if (__bt_ret(t, &e, &c->key, &c->key, nullptr, nullptr, 1) != 0)
                return -1;
            fCopied = true;
            key = &c->key;
        }
        uint32_t n = NEXTINDEX(h);
        EPG near = {h, 0};
        if (idx > 0) {
            near.index = indx_t(idx - 1);
            if (__bt_cmp(t, key, &near) == 0) {
                c->flags |= CURS_BEFORE;
                c->pg = {h->pgno, near.index};
                return 0;
            }
        }
        if (idx + 1 < n) {
            near.index = indx_t(idx + 1);
            if (__bt_cmp(t, key, &near) == 0) {
                c->flags |= CURS_AFTER;
                c->pg = {h->pgno, near.index};
                return 0;
            }
        }
        bool fLeft = idx == 0 && h->prevpg != P_INVALID, fRight = idx + 1 == n && h->nextpg != P_INVALID;
        for (int side = 0; side < 2; side++) {
            if (!(side ? fRight : fLeft))
                continue;
            PAGE *pg = fetchLeaf(t, side ? h->nextpg : h->prevpg);
            if (!pg)
                return -1;
            near = {pg, indx_t(side ? 0 : NEXTINDEX(pg) - 1)};
            bool fEqual = __bt_cmp(t, key, &near) == 0;
            pgno_t pgno = pg->pgno;
            mpool_put(t->bt_mp, pg, 0);
            if (fEqual) {
                c->flags |= side ? CURS_AFTER : CURS_BEFORE;
                c->pg = {pgno, near.index};
                return 0;
            }
        }
    }
    if (!fCopied && __bt_ret(t, &e, &c->key, &c->key, nullptr, nullptr, 1) != 0)
        return -1;
    c->flags |= CURS_ACQUIRE;
    return 0;
}

// Deletes every record with the key; duplicates may reach into the
// neighbouring pages, so the search is repeated until none is left.
int deleteKey(BTREE *t, const DBT *key)
{
    bool fDeleted = false;
    for (;;) {
        int exact;
        EPG *e = __bt_search(t, key, &exact);
        if (!e)
            return -1;
        PAGE *h = e->page;
        if (!exact) {
            mpool_put(t->bt_mp, h, 0);
            return fDeleted ? 0 : 1;
        }
        // Copies may go on in the left page when this is its first item.
        bool fRedo = e->index == 0;
        do {
            if (__bt_dleaf(t, key, h, e->index) != 0) {
                mpool_put(t->bt_mp, h, 0);
                return -1;
            }
            if (isSet(t, B_NODUPS)) {
                if (NEXTINDEX(h) == 0)
                    return __bt_pdelete(t, h);
                mpool_put(t->bt_mp, h, MPOOL_DIRTY);
                return 0;
            }
            fDeleted = true;
        } while (e->index < NEXTINDEX(h) && __bt_cmp(t, key, e) == 0);
        if (e->index == NEXTINDEX(h))
            fRedo = true;
        while (e->index-- > 0) {
            if (__bt_cmp(t, key, e) != 0)
                break;
            if (__bt_dleaf(t, key, h, e->index) != 0) {
                mpool_put(t->bt_mp, h, 0);
                return -1;
            }
            if (e->index == 0)
                fRedo = true;
        }
        if (NEXTINDEX(h) == 0) {
            if (__bt_pdelete(t, h) != 0)
                return -1;
            continue;
        }
        mpool_put(t->bt_mp, h, MPOOL_DIRTY);
        if (!fRedo)
            return 0;
    }
}

}  // namespace

namespace dbbt {

// A split or the removal of an emptied page at the cursor needs the path
// to the cursor's page: search for its key and move along the level, right
// and then left, until that page is reached; *hp is the page, pinned, on
// entry and on success.
int pathToCursor(BTREE *t, PAGE **hp)
{
    CURSOR *c = &t->bt_cursor;
    EPG e = {*hp, c->pg.index};
    if (__bt_ret(t, &e, &c->key, &c->key, nullptr, nullptr, 1) != 0)
        return -1;
    mpool_put(t->bt_mp, *hp, 0);
    *hp = nullptr;
    for (int dir = 0; dir < 2; dir++) {
        int exact;
        EPG *pe = __bt_search(t, &c->key, &exact);
        if (!pe)
            return -1;
        PAGE *h = pe->page;
        while (h->pgno != c->pg.pgno) {
            pgno_t next = dir ? h->prevpg : h->nextpg;
            if (next == P_INVALID)
                break;
            mpool_put(t->bt_mp, h, 0);
            if (stackStep(t, dir) != 0 || !(h = fetchLeaf(t, next)))
                return -1;
        }
        bool fFound = h->pgno == c->pg.pgno;
        mpool_put(t->bt_mp, h, 0);
        if (fFound)
            return (*hp = fetch(t, c->pg.pgno)) ? 0 : -1;
    }
    errno = EFTYPE;
    return -1;
}

}  // namespace dbbt

extern "C" {

int __bt_dleaf(BTREE *t, const DBT *key, PAGE *h, unsigned idx)
{
    CURSOR *c = &t->bt_cursor;
    if ((c->flags & CURS_INIT) && !(c->flags & CURS_ACQUIRE) && c->pg.pgno == h->pgno && c->pg.index == idx &&
        curDelete(t, key, h, idx) != 0)
        return -1;
    BLEAF *bl = GETBLEAF(h, idx);
    if ((bl->flags & P_BIGKEY) && __ovfl_delete(t, bl->bytes) != 0)
        return -1;
    if ((bl->flags & P_BIGDATA) && __ovfl_delete(t, bl->bytes + bl->ksize) != 0)
        return -1;
    removeItem(h, idx, NBLEAF(bl));
    if ((c->flags & CURS_INIT) && !(c->flags & CURS_ACQUIRE) && c->pg.pgno == h->pgno && c->pg.index > idx)
        --c->pg.index;
    return 0;
}

int __bt_delete(const DB *dbp, const DBT *key, unsigned flags)
{
    BTREE *t = static_cast<BTREE *>(dbp->internal);
    CURSOR *c = &t->bt_cursor;
    unpin(t);
    if (isSet(t, B_RDONLY)) {
        errno = EPERM;
        return -1;
    }
    int status;
    switch (flags) {
    case 0:
        status = deleteKey(t, key);
        break;
    case R_CURSOR: {
        if (!(c->flags & CURS_INIT)) {
            errno = EINVAL;
            return -1;
        }
        if (c->flags & (CURS_ACQUIRE | CURS_AFTER | CURS_BEFORE))
            return 1;
        PAGE *h = fetchLeaf(t, c->pg.pgno);
        if (!h)
            return -1;
        if (c->pg.index >= NEXTINDEX(h)) {
            mpool_put(t->bt_mp, h, 0);
            errno = EFTYPE;
            return -1;
        }
        if (NEXTINDEX(h) == 1 && pathToCursor(t, &h) != 0)
            return -1;
        status = __bt_dleaf(t, nullptr, h, c->pg.index);
        if (status == 0 && NEXTINDEX(h) == 0)
            status = __bt_pdelete(t, h);
        else
            mpool_put(t->bt_mp, h, status == 0 ? MPOOL_DIRTY : 0);
        break;
    }
    default:
        errno = EINVAL;
        return -1;
    }
    if (status == 0)
        t->flags |= B_MODIFIED;
    return status;
}

}  // extern "C"
