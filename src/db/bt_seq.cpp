// Walking the tree in key order through the cursor.
#include "btree.h"
#include <errno.h>

using namespace dbbt;

namespace {

EPG atItem(PAGE *h, uint32_t idx)
{
    return EPG{h, indx_t(idx)};
}

// The leftmost or rightmost leaf; 1 for an empty tree.
int edge(BTREE *t, EPG *ep, bool fLast)
{
    pgno_t pg = P_ROOT;
    for (int depth = 0;; depth++) {
        PAGE *h = fetch(t, pg);
        if (!h)
            return -1;
        uint32_t n = NEXTINDEX(h);
        if (n == 0) {
            mpool_put(t->bt_mp, h, 0);
            return 1;
        }
        if (h->flags & P_BLEAF) {
            *ep = atItem(h, fLast ? n - 1 : 0);
            return 0;
        }
        bool fInternal = (h->flags & P_BINTERNAL) != 0;
        if (fInternal)
            pg = GETBINTERNAL(h, fLast ? n - 1 : 0)->pgno;
        mpool_put(t->bt_mp, h, 0);
        if (!fInternal || depth == kStackDepth) {
            errno = EFTYPE;
            return -1;
        }
    }
}

// Leaves h for the last item of the left page or the first of the right
// one; 1 at either end of the tree.
int cross(BTREE *t, PAGE *h, bool fLeft, EPG *ep)
{
    pgno_t pg = fLeft ? h->prevpg : h->nextpg;
    mpool_put(t->bt_mp, h, 0);
    if (pg == P_INVALID)
        return 1;
    if (!(h = fetchLeaf(t, pg)))
        return -1;
    *ep = atItem(h, fLeft ? NEXTINDEX(h) - 1 : 0);
    return 0;
}

// The item before (h, idx); 1 at the start.
int stepBack(BTREE *t, PAGE *h, uint32_t idx, EPG *ep)
{
    if (idx == 0)
        return cross(t, h, true, ep);
    *ep = atItem(h, idx - 1);
    return 0;
}

// The first record whose key is not less than the key; among duplicates
// the first of them.
int first(BTREE *t, const DBT *key, EPG *erval)
{
    int exact;
    EPG *ep = __bt_search(t, key, &exact);
    if (!ep)
        return -1;
    if (exact) {
        if (isSet(t, B_NODUPS)) {
            *erval = *ep;
            return 0;
        }
        // Walk back while equal; save holds the earliest match, pinned.
        EPG save = *ep, cur = *ep;
        for (;;) {
            if (cur.index == 0) {
                pgno_t pg = cur.page->prevpg;
                if (pg == P_INVALID)
                    break;
                if (cur.page != save.page)
                    mpool_put(t->bt_mp, cur.page, 0);
                PAGE *h = fetchLeaf(t, pg);
                if (!h) {
                    mpool_put(t->bt_mp, save.page, 0);
                    return -1;
                }
                cur = atItem(h, NEXTINDEX(h));
            }
            --cur.index;
            if (__bt_cmp(t, key, &cur) != 0)
                break;
            if (cur.page != save.page)
                mpool_put(t->bt_mp, save.page, 0);
            save = cur;
        }
        if (cur.page != save.page)
            mpool_put(t->bt_mp, cur.page, 0);
        *erval = save;
        return 0;
    }
    // The search may end just past the last item of a page.
    if (ep->index == NEXTINDEX(ep->page))
        return cross(t, ep->page, false, erval);
    *erval = *ep;
    return 0;
}

int advance(BTREE *t, EPG *ep, unsigned flags)
{
    CURSOR *c = &t->bt_cursor;
    // The cursor's record was deleted: find where its key would be now.
    if (c->flags & CURS_ACQUIRE) {
        int status = first(t, &c->key, ep);
        if (flags == R_NEXT)
            return status;
        // Going back, the record wanted is the one before that place.
        if (status == 1)
            return edge(t, ep, true);
        return status == 0 ? stepBack(t, ep->page, ep->index, ep) : status;
    }
    PAGE *h = fetchLeaf(t, c->pg.pgno);
    if (!h)
        return -1;
    uint32_t idx = c->pg.index;
    if (idx >= NEXTINDEX(h)) {
        mpool_put(t->bt_mp, h, 0);
        errno = EFTYPE;
        return -1;
    }
    if ((flags == R_NEXT && (c->flags & CURS_AFTER)) || (flags == R_PREV && (c->flags & CURS_BEFORE))) {
        c->flags &= uint8_t(~(CURS_AFTER | CURS_BEFORE));
        *ep = atItem(h, idx);
        return 0;
    }
    if (flags == R_PREV)
        return stepBack(t, h, idx, ep);
    if (++idx == NEXTINDEX(h))
        return cross(t, h, false, ep);
    *ep = atItem(h, idx);
    return 0;
}

}  // namespace

extern "C" {

int __bt_seq(const DB *dbp, DBT *key, DBT *data, unsigned flags)
{
    BTREE *t = static_cast<BTREE *>(dbp->internal);
    unpin(t);
    EPG e;
    int status;
    switch (flags) {
    case R_NEXT:
    case R_PREV:
        if (t->bt_cursor.flags & CURS_INIT) {
            status = advance(t, &e, flags);
            break;
        }
        status = edge(t, &e, flags == R_PREV);
        break;
    case R_FIRST:
    case R_LAST:
        status = edge(t, &e, flags == R_LAST);
        break;
    case R_CURSOR:
        if (!key->data || key->size == 0) {
            errno = EINVAL;
            return -1;
        }
        status = first(t, key, &e);
        break;
    default:
        errno = EINVAL;
        return -1;
    }
    if (status != 0)
        return status;
    __bt_setcur(t, e.page->pgno, e.index);
    status = __bt_ret(t, &e, key, &t->bt_rkey, data, &t->bt_rdata, 0);
    handOut(t, e.page, status);
    return status;
}

}  // extern "C"
