// get and put by key, with the fast path of sorted insertion.
#include "btree.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>

using namespace dbbt;

namespace {

void writeLeaf(char *dest, const DBT *key, const DBT *data, uint8_t flags)
{
    BLEAF *bl = reinterpret_cast<BLEAF *>(dest);
    bl->ksize = uint32_t(key->size);
    bl->dsize = uint32_t(data->size);
    bl->flags = flags;
    memcpy(bl->bytes, key->data, key->size);
    memcpy(bl->bytes + key->size, data->data, data->size);
}

// The last insertion's leaf, when keys come in order: no search needed.
EPG *fastPath(BTREE *t, const DBT *key, uint32_t nbytes, int *exactp)
{
    PAGE *h = fetch(t, t->bt_last.pgno);
    if (!h) {
        t->bt_order = NOT;
        return nullptr;
    }
    t->bt_cur.page = h;
    t->bt_cur.index = t->bt_last.index;
    uint32_t n = NEXTINDEX(h);
    int cmp;
    bool fDefault = t->bt_cmp == __bt_defcmp;
    if (!(h->flags & P_BLEAF) || t->bt_last.index >= n || room(h) < nbytes + sizeof(indx_t))
        goto miss;
    if (t->bt_order == FORWARD) {
        if (h->nextpg != P_INVALID || t->bt_cur.index != n - 1 ||
            (cmp = compareItem(t, key, h, t->bt_cur.index, true, fDefault)) < 0)
            goto miss;
        t->bt_last.index = cmp ? ++t->bt_cur.index : t->bt_cur.index;
    } else {
        if (h->prevpg != P_INVALID || t->bt_cur.index != 0 || (cmp = compareItem(t, key, h, 0, true, fDefault)) > 0)
            goto miss;
        t->bt_last.index = 0;
    }
    *exactp = cmp == 0;
    return &t->bt_cur;
miss:
    t->bt_order = NOT;
    mpool_put(t->bt_mp, h, 0);
    return nullptr;
}

int put(BTREE *t, const DBT *key, const DBT *data, unsigned flags);

}  // namespace

extern "C" {

int __bt_get(const DB *dbp, const DBT *key, DBT *data, unsigned flags)
{
    BTREE *t = static_cast<BTREE *>(dbp->internal);
    unpin(t);
    if (flags) {
        errno = EINVAL;
        return -1;
    }
    int exact;
    EPG *e = __bt_search(t, key, &exact);
    if (!e)
        return -1;
    if (!exact) {
        mpool_put(t->bt_mp, e->page, 0);
        return 1;
    }
    int status = __bt_ret(t, e, nullptr, nullptr, data, &t->bt_rdata, 0);
    handOut(t, e->page, status);
    return status;
}

int __bt_put(const DB *dbp, DBT *key, const DBT *data, unsigned flags)
{
    BTREE *t = static_cast<BTREE *>(dbp->internal);
    const PAGE *hLast = t->bt_pinned;
    unpin(t);
    if (isSet(t, B_RDONLY)) {
        errno = EPERM;
        return -1;
    }
    DBT k, d;
    void *pvKey = nullptr, *pvData = nullptr;
    int rc = -1;
    if (ownCopy(t, hLast, key, &k, &pvKey) && ownCopy(t, hLast, data, &d, &pvData))
        rc = put(t, &k, &d, flags);
    // Mostly nothing was copied: no calls of free for null.
    if (pvKey)
        free(pvKey);
    if (pvData)
        free(pvData);
    return rc;
}

}  // extern "C"

namespace {

int put(BTREE *t, const DBT *key, const DBT *data, unsigned flags)
{
    CURSOR *c = &t->bt_cursor;
    switch (flags) {
    case 0:
    case R_NOOVERWRITE:
        break;
    case R_CURSOR:
        if ((c->flags & CURS_INIT) && !(c->flags & (CURS_ACQUIRE | CURS_AFTER | CURS_BEFORE)))
            break;
        [[fallthrough]];
    default:
        errno = EINVAL;
        return -1;
    }

    PAGE *h;
    uint32_t idx;
    int exact = 0;
    if (flags == R_CURSOR) {
        // Another key in the cursor's place would break the order.
        if (!(h = fetchLeaf(t, c->pg.pgno)))
            return -1;
        idx = c->pg.index;
        EPG e = {h, indx_t(idx)};
        if (idx >= NEXTINDEX(h) || __bt_cmp(t, key, &e) != 0) {
            mpool_put(t->bt_mp, h, 0);
            errno = EINVAL;
            return -1;
        }
        mpool_put(t->bt_mp, h, 0);
    }

    // Large pairs: the key, then the data, then the key as well go to
    // overflow pages until the pair fits a leaf.
    char abKey[NOVFLSIZE], abData[NOVFLSIZE];
    DBT tkey, tdata;
    uint8_t dflags = 0;
    const DBT *pkey = key, *pdata = data;
    auto fits = [&] { return uint64_t(pkey->size) + pdata->size <= t->bt_ovflsize; };
    if (!fits()) {
        pgno_t pg;
        if (pkey->size > t->bt_ovflsize) {
            if (__ovfl_put(t, pkey, &pg) != 0)
                return -1;
            makeRef(abKey, pg, pkey->size, &tkey);
            dflags |= P_BIGKEY;
            pkey = &tkey;
        }
        if (!fits()) {
            if (__ovfl_put(t, pdata, &pg) != 0)
                goto undo;
            makeRef(abData, pg, pdata->size, &tdata);
            dflags |= P_BIGDATA;
            pdata = &tdata;
        }
        if (!fits() && !(dflags & P_BIGKEY)) {
            if (__ovfl_put(t, pkey, &pg) != 0)
                goto undo;
            makeRef(abKey, pg, pkey->size, &tkey);
            dflags |= P_BIGKEY;
            pkey = &tkey;
        }
    }

    {
        // Found with the caller's key; what is stored may be references.
        uint32_t nbytes = NBLEAFDBT(uint32_t(pkey->size), uint32_t(pdata->size));
        EPG *e;
        if (flags == R_CURSOR) {
            // No search led here: a split needs the path to the page.
            if (!(h = fetchLeaf(t, c->pg.pgno)) || pathToCursor(t, &h) != 0)
                goto undo;
            idx = c->pg.index;
            exact = 1;
        } else {
            if (t->bt_order == NOT || !(e = fastPath(t, key, nbytes, &exact)))
                if (!(e = __bt_search(t, key, &exact)))
                    goto undo;
            h = e->page;
            idx = e->index;
            if (flags == R_NOOVERWRITE && exact) {
                mpool_put(t->bt_mp, h, 0);
                if (dflags & P_BIGKEY)
                    __ovfl_delete(t, abKey);
                if (dflags & P_BIGDATA)
                    __ovfl_delete(t, abData);
                return 1;
            }
        }

        // A replaced record leaves the page first, but its item and its
        // overflow pages are kept until the new one is stored, so that a
        // failing store loses nothing.  A cursor on it stays on the record.
        KeptItem kept;
        bool fCursorOn = false;
        if (exact && (flags == R_CURSOR || isSet(t, B_NODUPS))) {
            if (!keepItem(h, idx, NBLEAF(GETBLEAF(h, idx)), &kept)) {
                mpool_put(t->bt_mp, h, 0);
                goto undo;
            }
            if ((c->flags & CURS_INIT) && !(c->flags & CURS_ACQUIRE) && c->pg.pgno == h->pgno) {
                fCursorOn = c->pg.index == idx;
                if (c->pg.index > idx)
                    --c->pg.index;
            }
        }

        EPGNO where = {h->pgno, indx_t(idx)};
        int rc = storeItem(t, h, idx, kept, pkey, pdata, dflags, nbytes, &where, [&](char *pbSlot) {
            writeLeaf(pbSlot, pkey, pdata, dflags);
            if (t->bt_order == NOT) {
                if (h->nextpg == P_INVALID) {
                    if (idx == NEXTINDEX(h) - 1) {
                        t->bt_order = FORWARD;
                        t->bt_last.index = indx_t(idx);
                        t->bt_last.pgno = h->pgno;
                    }
                } else if (h->prevpg == P_INVALID && idx == 0) {
                    t->bt_order = BACK;
                    t->bt_last.index = 0;
                    t->bt_last.pgno = h->pgno;
                }
            }
        });
        if (rc != 0) {
            // Putting it back moved a cursor on it past it.
            if (rc > 0 && fCursorOn)
                c->pg.index = indx_t(idx);
            free(kept.pb);
            if (rc > 0)
                goto undo;
            return -1;
        }
        if (fCursorOn)
            c->pg = where;
        if (kept.pb) {
            BLEAF *bl = reinterpret_cast<BLEAF *>(kept.pb);
            if (bl->flags & P_BIGKEY)
                __ovfl_delete(t, bl->bytes);
            if (bl->flags & P_BIGDATA)
                __ovfl_delete(t, bl->bytes + bl->ksize);
            free(kept.pb);
        }
    }
    t->flags |= B_MODIFIED;
    return 0;

undo:
    // Nothing was stored: the overflow pages written for it go back.
    {
        int err = errno;
        if (dflags & P_BIGKEY)
            __ovfl_delete(t, abKey);
        if (dflags & P_BIGDATA)
            __ovfl_delete(t, abData);
        errno = err;
    }
    return -1;
}

}  // namespace
