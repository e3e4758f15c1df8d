// Comparing a key with an item, handing records out, setting the cursor.
#include "btree.h"
#include <stdlib.h>
#include <string.h>

using namespace dbbt;

namespace dbbt {

// A value of an item: on overflow pages it is gathered into the buffer;
// otherwise copied into it when asked, else handed out in place.
int retValue(BTREE *t, bool fBig, char *pb, uint32_t cb, size_t cbExtra, DBT *out, DBT *buf, bool fCopy)
{
    if (fBig) {
        if (__ovfl_get(t, pb, &out->size, &buf->data, &buf->size) != 0)
            return -1;
        out->data = buf->data;
    } else if (fCopy) {
        if (growBuffer(buf, cb + cbExtra) != 0)
            return -1;
        memcpy(buf->data, pb, cb);
        out->size = cb;
        out->data = buf->data;
    } else {
        out->size = cb;
        out->data = pb;
    }
    return 0;
}

}  // namespace dbbt

namespace {

bool within(const void *pv, const void *pvBase, size_t cb)
{
    const char *pb = static_cast<const char *>(pv), *pbBase = static_cast<const char *>(pvBase);
    return pvBase && pb >= pbBase && pb < pbBase + cb;
}

}  // namespace

namespace dbbt {

// A key or datum handed back by the last get or seq points into the page
// kept pinned or into a return buffer, both of which this put may change:
// such a value is copied first.
bool ownCopy(BTREE *t, const PAGE *hLast, const DBT *in, DBT *out, void **ppvFree)
{
    *out = *in;
    if (!in->size || !(within(in->data, hLast, t->bt_psize) || within(in->data, t->bt_rkey.data, t->bt_rkey.size) ||
                       within(in->data, t->bt_rdata.data, t->bt_rdata.size)))
        return true;
    if (!(*ppvFree = malloc(in->size)))
        return false;
    memcpy(*ppvFree, in->data, in->size);
    out->data = *ppvFree;
    return true;
}

}  // namespace dbbt

extern "C" {

int __bt_cmp(BTREE *t, const DBT *k1, EPG *e)
{
    PAGE *h = e->page;
    DBT k2;
    const char *pbRef = nullptr;
    if (h->flags & P_BLEAF) {
        BLEAF *bl = GETBLEAF(h, e->index);
        if (bl->flags & P_BIGKEY)
            pbRef = bl->bytes;
        k2.data = bl->bytes;
        k2.size = bl->ksize;
    } else {
        // The first separator of the leftmost page of a level is below
        // every key.
        if (e->index == 0 && h->prevpg == P_INVALID)
            return 1;
        BINTERNAL *bi = GETBINTERNAL(h, e->index);
        if (bi->flags & P_BIGKEY)
            pbRef = bi->bytes;
        k2.data = bi->bytes;
        k2.size = bi->ksize;
    }
    if (pbRef) {
        if (__ovfl_get(t, pbRef, &k2.size, &t->bt_rdata.data, &t->bt_rdata.size) != 0)
            return -1;
        k2.data = t->bt_rdata.data;
    }
    if (t->bt_cmp == __bt_defcmp)
        return compareBytes(k1->data, k1->size, k2.data, k2.size);
    return t->bt_cmp(k1, &k2);
}

int __bt_ret(BTREE *t, EPG *e, DBT *key, DBT *rkey, DBT *data, DBT *rdata, int copy)
{
    BLEAF *bl = GETBLEAF(e->page, e->index);
    bool fCopy = copy || isSet(t, B_DB_LOCK);
    if (key && retValue(t, bl->flags & P_BIGKEY, bl->bytes, bl->ksize, 0, key, rkey, fCopy) != 0)
        return -1;
    // A data buffer is one byte longer, so that an empty datum has one too.
    if (data && retValue(t, bl->flags & P_BIGDATA, bl->bytes + bl->ksize, bl->dsize, 1, data, rdata, fCopy) != 0)
        return -1;
    return 0;
}

void __bt_setcur(BTREE *t, pgno_t pgno, unsigned idx)
{
    CURSOR *c = &t->bt_cursor;
    free(c->key.data);
    c->key.data = nullptr;
    c->key.size = 0;
    c->flags &= uint8_t(~(CURS_ACQUIRE | CURS_AFTER | CURS_BEFORE));
    c->pg.pgno = pgno;
    c->pg.index = indx_t(idx);
    c->flags |= CURS_INIT;
}

}  // extern "C"
