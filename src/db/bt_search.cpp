// Finding the leaf where a key is or would go, with the path to it on the
// stack.
#include "btree.h"
#include <errno.h>

using namespace dbbt;

namespace {

// With duplicates, an equal key may be the last item of the left
// neighbour or the first of the right one; the stack follows, so that a
// split there finds its parents.  1 when moved there, -1 on error (h is
// then released).
int neighbour(BTREE *t, PAGE *h, pgno_t pg, bool fLeft, const DBT *key, int *exactp)
{
    PAGE *n = fetchLeaf(t, pg);
    if (!n) {
        mpool_put(t->bt_mp, h, 0);
        return -1;
    }
    EPG e = {n, indx_t(fLeft ? NEXTINDEX(n) - 1 : 0)};
    if (__bt_cmp(t, key, &e) != 0) {
        mpool_put(t->bt_mp, n, 0);
        return 0;
    }
    mpool_put(t->bt_mp, h, 0);
    if (stackStep(t, fLeft) != 0) {
        mpool_put(t->bt_mp, n, 0);
        return -1;
    }
    t->bt_cur = e;
    *exactp = 1;
    return 1;
}

}  // namespace

namespace dbbt {

// The stack of a leaf becomes that of its neighbour: up to the first
// parent with an entry on that side, then down along the facing edge.
int stackStep(BTREE *t, bool fLeft)
{
    int level = 0;
    uint32_t idx = 0;
    PAGE *h = nullptr;
    for (EPGNO *parent; (parent = stackPop(t)); ++level) {
        if (!(h = fetch(t, parent->pgno)))
            return -1;
        if (fLeft ? parent->index > 0 : parent->index + 1u < NEXTINDEX(h)) {
            idx = fLeft ? parent->index - 1u : parent->index + 1u;
            stackPush(t, h->pgno, idx);
            break;
        }
        mpool_put(t->bt_mp, h, 0);
        h = nullptr;
    }
    if (!h) {
        errno = EFTYPE;
        return -1;
    }
    while (level--) {
        pgno_t pg = GETBINTERNAL(h, idx)->pgno;
        mpool_put(t->bt_mp, h, 0);
        if (!(h = fetch(t, pg)))
            return -1;
        idx = fLeft ? NEXTINDEX(h) - 1 : 0;
        if (!stackPush(t, pg, idx)) {
            mpool_put(t->bt_mp, h, 0);
            errno = EFTYPE;
            return -1;
        }
    }
    mpool_put(t->bt_mp, h, 0);
    return 0;
}

}  // namespace dbbt

extern "C" {

EPG *__bt_search(BTREE *t, const DBT *key, int *exactp)
{
    t->bt_sp = t->bt_stack;
    bool fDefault = t->bt_cmp == __bt_defcmp;
    for (pgno_t pg = P_ROOT;;) {
        PAGE *h = fetch(t, pg);
        if (!h)
            return nullptr;
        uint32_t n = NEXTINDEX(h);
        bool fLeaf = (h->flags & P_BLEAF) != 0;
        if (!fLeaf && (!(h->flags & P_BINTERNAL) || n == 0)) {
            mpool_put(t->bt_mp, h, 0);
            errno = EFTYPE;
            return nullptr;
        }
        t->bt_cur.page = h;
        uint32_t base = 0, idx;
        for (uint32_t lim = n; lim; lim >>= 1) {
            idx = base + (lim >> 1);
            int cmp = compareItem(t, key, h, idx, fLeaf, fDefault);
            if (cmp == 0) {
                if (fLeaf) {
                    *exactp = 1;
                    return &t->bt_cur;
                }
                goto descend;
            }
            if (cmp > 0) {
                base = idx + 1;
                --lim;
            }
        }
        if (fLeaf) {
            if (!isSet(t, B_NODUPS)) {
                int moved = 0;
                if (base == 0 && h->prevpg != P_INVALID)
                    moved = neighbour(t, h, h->prevpg, true, key, exactp);
                else if (base == n && h->nextpg != P_INVALID)
                    moved = neighbour(t, h, h->nextpg, false, key, exactp);
                if (moved)
                    return moved > 0 ? &t->bt_cur : nullptr;
            }
            *exactp = 0;
            t->bt_cur.index = indx_t(base);
            return &t->bt_cur;
        }
        idx = base ? base - 1 : base;
    descend:
        if (!stackPush(t, h->pgno, idx)) {
            mpool_put(t->bt_mp, h, 0);
            errno = EFTYPE;
            return nullptr;
        }
        pg = GETBINTERNAL(h, idx)->pgno;
        mpool_put(t->bt_mp, h, 0);
    }
}

}  // extern "C"
