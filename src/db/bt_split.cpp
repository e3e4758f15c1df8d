// Splitting a full page and carrying the separator up the tree.
#include "btree.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>

using namespace dbbt;

namespace {

uint32_t itemSize(PAGE *h, uint32_t i, bool *pfBigKey)
{
    *pfBigKey = false;
    switch (h->flags & P_TYPE) {
    case P_BINTERNAL: {
        BINTERNAL *bi = GETBINTERNAL(h, i);
        *pfBigKey = bi->flags & P_BIGKEY;
        return NBINTERNAL(bi->ksize);
    }
    case P_BLEAF: {
        BLEAF *bl = GETBLEAF(h, i);
        *pfBigKey = bl->flags & P_BIGKEY;
        return NBLEAF(bl);
    }
    case P_RINTERNAL:
        return NRINTERNAL;
    default:
        return NRLEAF(GETRLEAF(h, i));
    }
}

void copyItem(PAGE *to, uint32_t off, PAGE *from, uint32_t nxt, uint32_t nbytes)
{
    to->upper = indx_t(to->upper - nbytes);
    to->linp[off] = to->upper;
    memcpy(reinterpret_cast<char *>(to) + to->upper, reinterpret_cast<char *>(from) + from->linp[nxt], nbytes);
}

// Divides the items of h between l and r, leaving a slot for the new item
// at *pskip; gives the page that got the slot.  About half the bytes go
// left, but the cut avoids an overflow key for up to three items, since
// separators on overflow pages are never freed.
PAGE *divide(BTREE *t, PAGE *h, PAGE *l, PAGE *r, indx_t *pskip, uint32_t ilen)
{
    uint32_t skip = *pskip, full = t->bt_psize - BTDATAOFF, half = full / 2, used = 0, nxt = 0, off = 0,
             top = NEXTINDEX(h);
    int bigkeycnt = 0;
    for (; nxt < top; ++off) {
        uint32_t nbytes;
        bool fBigKey = false;
        if (skip == off)
            nbytes = ilen;
        else
            nbytes = itemSize(h, nxt, &fBigKey);
        // Items that are large fractions of a page must not overfill the
        // left one; at least one item goes right.
        if ((skip <= off && used + nbytes + sizeof(indx_t) >= full) || nxt == top - 1) {
            --off;
            break;
        }
        if (skip != off) {
            copyItem(l, off, h, nxt, nbytes);
            ++nxt;
        }
        used += nbytes + sizeof(indx_t);
        if (used >= half) {
            if (!fBigKey || bigkeycnt == 3)
                break;
            ++bigkeycnt;
        }
    }
    // off is the last slot of the left page, nxt the first item going right.
    l->lower = indx_t(l->lower + (off + 1) * sizeof(indx_t));

    CURSOR *c = &t->bt_cursor;
    if ((c->flags & CURS_INIT) && c->pg.pgno == h->pgno) {
        if (c->pg.index >= skip)
            ++c->pg.index;
        if (c->pg.index < nxt)
            c->pg.pgno = l->pgno;
        else {
            c->pg.pgno = r->pgno;
            c->pg.index = indx_t(c->pg.index - nxt);
        }
    }

    PAGE *rval;
    if (skip <= off) {
        skip = MAX_PAGE_OFFSET;
        rval = l;
    } else {
        rval = r;
        *pskip = indx_t(*pskip - nxt);
    }
    for (off = 0; nxt < top; ++off) {
        if (skip == nxt) {
            ++off;
            skip = MAX_PAGE_OFFSET;
        }
        bool fBigKey;
        copyItem(r, off, h, nxt, itemSize(h, nxt, &fBigKey));
        ++nxt;
    }
    r->lower = indx_t(r->lower + off * sizeof(indx_t));
    // The new item goes after the last one.
    if (skip == top)
        r->lower = indx_t(r->lower + sizeof(indx_t));
    return rval;
}

// Splits a page other than the root; the left half keeps its number.
// Null when nothing could be changed.
PAGE *splitPage(BTREE *t, PAGE *h, PAGE **lp, PAGE **rp, indx_t *skip, uint32_t ilen)
{
    pgno_t npg;
    PAGE *r = __bt_new(t, &npg);
    if (!r)
        return nullptr;
    r->pgno = npg;
    r->lower = BTDATAOFF;
    r->upper = indx_t(t->bt_psize);
    r->nextpg = h->nextpg;
    r->prevpg = h->pgno;
    r->flags = h->flags & P_TYPE;

    // Appending to the last page of a level: sorted input, most likely.  A
    // new empty page on the right fills the pages completely.
    if (h->nextpg == P_INVALID && *skip == NEXTINDEX(h)) {
        h->nextpg = r->pgno;
        r->lower = BTDATAOFF + sizeof(indx_t);
        *skip = 0;
        *lp = h;
        *rp = r;
        return r;
    }

    PAGE *l = static_cast<PAGE *>(malloc(t->bt_psize));
    PAGE *tp = nullptr;
    if (!l || (h->nextpg != P_INVALID && !(tp = fetch(t, h->nextpg)))) {
        int err = l ? errno : ENOMEM;
        free(l);
        __bt_free(t, r);
        errno = err;
        return nullptr;
    }
    l->pgno = h->pgno;
    l->nextpg = r->pgno;
    l->prevpg = h->prevpg;
    l->lower = BTDATAOFF;
    l->upper = indx_t(t->bt_psize);
    l->flags = h->flags & P_TYPE;
    if (tp) {
        tp->prevpg = r->pgno;
        mpool_put(t->bt_mp, tp, MPOOL_DIRTY);
    }
    // Items are not in key order within a page, so both halves are built
    // afresh and the left one then replaces the old page.
    PAGE *rval = divide(t, h, l, r, skip, ilen);
    memcpy(h, l, t->bt_psize);
    if (rval == l)
        rval = h;
    free(l);
    *lp = h;
    *rp = r;
    return rval;
}

PAGE *splitRoot(BTREE *t, PAGE *h, PAGE **lp, PAGE **rp, indx_t *skip, uint32_t ilen)
{
    pgno_t lnpg, rnpg;
    PAGE *l = __bt_new(t, &lnpg);
    if (!l)
        return nullptr;
    PAGE *r = __bt_new(t, &rnpg);
    if (!r) {
        int err = errno;
        l->pgno = lnpg;
        __bt_free(t, l);
        errno = err;
        return nullptr;
    }
    l->pgno = lnpg;
    r->pgno = rnpg;
    l->nextpg = r->pgno;
    r->prevpg = l->pgno;
    l->prevpg = r->nextpg = P_INVALID;
    l->lower = r->lower = BTDATAOFF;
    l->upper = r->upper = indx_t(t->bt_psize);
    l->flags = r->flags = h->flags & P_TYPE;
    PAGE *rval = divide(t, h, l, r, skip, ilen);
    *lp = l;
    *rp = r;
    return rval;
}

// Marks an overflow chain that is also a separator key.
int preserve(BTREE *t, const char *pbRef)
{
    pgno_t pg;
    memcpy(&pg, pbRef, sizeof(pg));
    PAGE *h = fetch(t, pg);
    if (!h)
        return -1;
    h->flags |= P_PRESERVE;
    mpool_put(t->bt_mp, h, MPOOL_DIRTY);
    return 0;
}

recno_t recTotal(PAGE *h)
{
    recno_t n = 0;
    for (uint32_t i = 0, top = NEXTINDEX(h); i < top; i++)
        n += GETRINTERNAL(h, i)->nrecs;
    return n;
}

recno_t recCount(PAGE *h)
{
    return (h->flags & P_RLEAF) ? NEXTINDEX(h) : recTotal(h);
}

void writeInternal(char *dest, uint32_t ksize, pgno_t pgno, uint8_t flags)
{
    BINTERNAL *bi = reinterpret_cast<BINTERNAL *>(dest);
    bi->ksize = ksize;
    bi->pgno = pgno;
    bi->flags = flags;
}

void writeRInternal(char *dest, recno_t nrecs, pgno_t pgno)
{
    RINTERNAL *ri = reinterpret_cast<RINTERNAL *>(dest);
    ri->nrecs = nrecs;
    ri->pgno = pgno;
}

char *newItem(PAGE *h, uint32_t idx, uint32_t nbytes)
{
    h->upper = indx_t(h->upper - nbytes);
    h->linp[idx] = h->upper;
    return reinterpret_cast<char *>(h) + h->upper;
}

// The root after its split: an internal page with two entries; the root
// is released in any case.
int rewriteRoot(BTREE *t, PAGE *h, PAGE *l, PAGE *r)
{
    h->upper = indx_t(t->bt_psize);
    if (t->flags & R_RECNO) {
        writeRInternal(newItem(h, 0, NRINTERNAL), recCount(l), l->pgno);
        writeRInternal(newItem(h, 1, NRINTERNAL), recCount(r), r->pgno);
        h->flags = (h->flags & ~P_TYPE) | P_RINTERNAL;
    } else {
        // The leftmost key of a level is never looked at.
        writeInternal(newItem(h, 0, NBINTERNAL(0)), 0, l->pgno, 0);
        if ((h->flags & P_TYPE) == P_BLEAF) {
            BLEAF *bl = GETBLEAF(r, 0);
            char *dest = newItem(h, 1, NBINTERNAL(bl->ksize));
            writeInternal(dest, bl->ksize, r->pgno, bl->flags & P_BIGKEY);
            memcpy(reinterpret_cast<BINTERNAL *>(dest)->bytes, bl->bytes, bl->ksize);
            if ((bl->flags & P_BIGKEY) && preserve(t, bl->bytes) != 0) {
                mpool_put(t->bt_mp, h, MPOOL_DIRTY);
                return -1;
            }
        } else {
            BINTERNAL *bi = GETBINTERNAL(r, 0);
            uint32_t nbytes = NBINTERNAL(bi->ksize);
            char *dest = newItem(h, 1, nbytes);
            memcpy(dest, bi, nbytes);
            reinterpret_cast<BINTERNAL *>(dest)->pgno = r->pgno;
        }
        h->flags = (h->flags & ~P_TYPE) | P_BINTERNAL;
    }
    h->lower = BTDATAOFF + 2 * sizeof(indx_t);
    mpool_put(t->bt_mp, h, MPOOL_DIRTY);
    return 0;
}

// After a failure part-way: every page still held, once.
void releasePinned(BTREE *t, PAGE *const *papg, int c)
{
    const PAGE *done[6];
    int n = 0;
    for (int k = 0; k < c && k < 6; k++) {
        PAGE *pg = papg[k];
        bool fSeen = !pg;
        for (int i = 0; i < n && !fSeen; i++)
            fSeen = done[i] == pg;
        if (fSeen)
            continue;
        done[n++] = pg;
        const BKT *b = reinterpret_cast<const BKT *>(reinterpret_cast<const char *>(pg) - sizeof(BKT));
        if (b->flags & MPOOL_PINNED)
            mpool_put(t->bt_mp, pg, MPOOL_DIRTY);
    }
}

}  // namespace

int dbbt::splitInsert(BTREE *t, PAGE *sp, const DBT *key, const DBT *data, int flags, size_t ilen, uint32_t argskip,
                      bool *pfKept, EPGNO *pWhere)
{
    PAGE *l = nullptr, *r = nullptr, *lchild = nullptr, *rchild = nullptr;
    indx_t skip = indx_t(argskip);
    PAGE *h = sp->pgno == P_ROOT ? splitRoot(t, sp, &l, &r, &skip, uint32_t(ilen))
                                 : splitPage(t, sp, &l, &r, &skip, uint32_t(ilen));
    if (!h) {
        // Nothing changed yet: the caller still holds the page.
        *pfKept = true;
        return -1;
    }
    *pfKept = false;

    char *dest = newItem(h, skip, uint32_t(ilen));
    if (t->flags & R_RECNO) {
        RLEAF *rl = reinterpret_cast<RLEAF *>(dest);
        rl->dsize = uint32_t(data->size);
        rl->flags = uint8_t(flags);
        memcpy(rl->bytes, data->data, data->size);
    } else {
        BLEAF *bl = reinterpret_cast<BLEAF *>(dest);
        bl->ksize = uint32_t(key->size);
        bl->dsize = uint32_t(data->size);
        bl->flags = uint8_t(flags);
        memcpy(bl->bytes, key->data, key->size);
        memcpy(bl->bytes + key->size, data->data, data->size);
    }
    if (pWhere)
        *pWhere = {h->pgno, skip};

    if (sp->pgno == P_ROOT && rewriteRoot(t, sp, l, r) != 0)
        goto failed;

    // Each parent on the stack gets an entry for the new right page, one
    // after the entry that led down; a full parent splits in turn.
    while (EPGNO *parent = stackPop(t)) {
        lchild = l;
        rchild = r;
        if (!(h = fetch(t, parent->pgno)))
            goto failed;
        skip = indx_t(parent->index + 1);

        uint32_t nbytes, nksize = 0;
        BINTERNAL *bi = nullptr;
        BLEAF *bl = nullptr;
        switch (rchild->flags & P_TYPE) {
        case P_BINTERNAL:
            bi = GETBINTERNAL(rchild, 0);
            nbytes = NBINTERNAL(bi->ksize);
            break;
        case P_BLEAF:
            bl = GETBLEAF(rchild, 0);
            nbytes = NBINTERNAL(bl->ksize);
            // Keep only what tells the right page's first key from the
            // left page's last one.  The next-to-leftmost separator of the
            // leftmost page of a level keeps the whole key, and so does one
            // next to a key on overflow pages (its item holds a reference,
            // not the key).
            if (t->bt_pfx && !(bl->flags & P_BIGKEY) && (h->prevpg != P_INVALID || skip > 1) &&
                !(GETBLEAF(lchild, NEXTINDEX(lchild) - 1)->flags & P_BIGKEY)) {
                BLEAF *tbl = GETBLEAF(lchild, NEXTINDEX(lchild) - 1);
                DBT a = {tbl->bytes, tbl->ksize}, b = {bl->bytes, bl->ksize};
                nksize = uint32_t(t->bt_pfx(&a, &b));
                if (nksize > bl->ksize)
                    nksize = bl->ksize;
                uint32_t n = NBINTERNAL(nksize);
                if (n < nbytes)
                    nbytes = n;
                else
                    nksize = 0;
            }
            break;
        default:
            nbytes = NRINTERNAL;
            break;
        }

        bool fParentSplit = uint32_t(h->upper - h->lower) < nbytes + sizeof(indx_t);
        if (fParentSplit) {
            sp = h;
            h = h->pgno == P_ROOT ? splitRoot(t, h, &l, &r, &skip, nbytes) : splitPage(t, h, &l, &r, &skip, nbytes);
            if (!h)
                goto failed;
        } else {
            uint32_t nxtindex = NEXTINDEX(h);
            if (skip < nxtindex)
                memmove(h->linp + skip + 1, h->linp + skip, (nxtindex - skip) * sizeof(indx_t));
            h->lower = indx_t(h->lower + sizeof(indx_t));
        }

        switch (rchild->flags & P_TYPE) {
        case P_BINTERNAL:
            dest = newItem(h, skip, nbytes);
            memcpy(dest, bi, nbytes);
            reinterpret_cast<BINTERNAL *>(dest)->pgno = rchild->pgno;
            break;
        case P_BLEAF:
            dest = newItem(h, skip, nbytes);
            writeInternal(dest, nksize ? nksize : bl->ksize, rchild->pgno, bl->flags & P_BIGKEY);
            memcpy(reinterpret_cast<BINTERNAL *>(dest)->bytes, bl->bytes, nksize ? nksize : bl->ksize);
            if ((bl->flags & P_BIGKEY) && preserve(t, bl->bytes) != 0)
                goto failed;
            break;
        default: {
            // Both children's counts are exact again; an entry added at
            // index 0 leaves the left child's entry last on the left page.
            char *pLeft = skip > 0 ? reinterpret_cast<char *>(h) + h->linp[skip - 1]
                                   : reinterpret_cast<char *>(l) + l->linp[NEXTINDEX(l) - 1];
            writeRInternal(pLeft, recCount(lchild), lchild->pgno);
            writeRInternal(newItem(h, skip, NRINTERNAL), recCount(rchild), rchild->pgno);
            break;
        }
        }

        if (!fParentSplit) {
            mpool_put(t->bt_mp, h, MPOOL_DIRTY);
            break;
        }
        if (sp->pgno == P_ROOT && rewriteRoot(t, sp, l, r) != 0)
            goto failed;
        mpool_put(t->bt_mp, lchild, MPOOL_DIRTY);
        mpool_put(t->bt_mp, rchild, MPOOL_DIRTY);
    }
    mpool_put(t->bt_mp, l, MPOOL_DIRTY);
    mpool_put(t->bt_mp, r, MPOOL_DIRTY);
    return 0;

    // Past the first split the tree is inconsistent: the handle is disabled.
failed:
    {
        PAGE *apg[] = {h, sp, lchild, rchild, l, r};
        releasePinned(t, apg, 6);
    }
    __dbpanic(t->bt_dbp);
    return -1;
}

// The page is the callee's either way: released when split, and released
// unchanged when the split could not start.
extern "C" int __bt_split(BTREE *t, PAGE *sp, const DBT *key, const DBT *data, int flags, size_t ilen,
                          uint32_t skip)
{
    bool fKept = false;
    if (splitInsert(t, sp, key, data, flags, ilen, skip, &fKept, nullptr) == 0)
        return 0;
    if (fKept)
        mpool_put(t->bt_mp, sp, 0);
    return -1;
}
