// Finding a record by its index from 0, adjusting the counts on the way
// down for an insertion or a deletion.
#include "recno.h"
#include <errno.h>
#include <string.h>

using namespace dbbt;

namespace dbrec {

bool recnoOf(const DBT *key, recno_t *pn)
{
    // A longer key is accepted and only its first bytes count. They are copied out because the
    // caller's pointer need not be aligned.
    if (!key || !key->data || key->size < sizeof(recno_t))
        return false;
    memcpy(pn, key->data, sizeof(recno_t));
    return true;
}

void restoreCounts(BTREE *t, SrchOp op)
{
    if (op == SEARCH)
        return;
    int err = errno;
    // Popping uses up the path, so the counts are given back once, from the lowest parent up to
    // the root.
    while (EPGNO *parent = stackPop(t)) {
        PAGE *h = fetch(t, parent->pgno);
        if (!h)
            break;
        RINTERNAL *r = GETRINTERNAL(h, parent->index);
        // Adding recno_t(-1) wraps around and so subtracts one: a count of 5 becomes 4.
        r->nrecs += op == SINSERT ? recno_t(-1) : 1;
        mpool_put(t->bt_mp, h, MPOOL_DIRTY);
    }
    errno = err;
}

int fetchRecord(BTREE *t, recno_t nrec, DBT *key, DBT *data)
{
    // Callers number from 1, the search from 0: record 1 is index 0.
    EPG *e = __rec_search(t, nrec - 1, SEARCH);
    if (!e)
        return -1;
    int status = __rec_ret(t, e, nrec, key, data);
    handOut(t, e->page, status);
    return status;
}

}  // namespace dbrec

using namespace dbrec;

extern "C" {

// On success the leaf stays pinned and the caller must put it. The result is the tree's one
// bt_cur, overwritten by the next search. For SINSERT and SDELETE the counts above the leaf have
// already changed, so a caller that then fails must call restoreCounts.
EPG *__rec_search(BTREE *t, recno_t recno, SrchOp op)
{
    t->bt_sp = t->bt_stack;
    recno_t total = 0;
    for (pgno_t pg = P_ROOT;;) {
        PAGE *h = fetch(t, pg);
        if (!h)
            break;
        uint32_t top = NEXTINDEX(h);
        if (h->flags & P_RLEAF) {
            // Counts that do not add up are a damaged file.
            if (recno - total > top || (op != SINSERT && recno - total == top)) {
                mpool_put(t->bt_mp, h, 0);
                errno = EFTYPE;
                break;
            }
            t->bt_cur.page = h;
            t->bt_cur.index = indx_t(recno - total);
            return &t->bt_cur;
        }
        if (!(h->flags & P_RINTERNAL) || top == 0) {
            mpool_put(t->bt_mp, h, 0);
            errno = EFTYPE;
            break;
        }
        uint32_t idx = 0;
        RINTERNAL *r;
        for (;;) {
            r = GETRINTERNAL(h, idx);
            // With counts 3, 4, 5 and recno 5, the first entry is passed (total 3), the second
            // stops the loop as 3 + 4 > 5, and the leaf index is 5 - 3 = 2. The last entry is
            // taken whatever its count, which lets an append go below it.
            if (++idx == top || total + r->nrecs > recno)
                break;
            total += r->nrecs;
        }
        // Pushed before its count changes, so that the stack holds exactly the entries
        // restoreCounts has to undo.
        if (!stackPush(t, pg, idx - 1)) {
            mpool_put(t->bt_mp, h, 0);
            errno = EFTYPE;
            break;
        }
        // Read before the put, since r points into the page.
        pg = r->pgno;
        if (op == SEARCH)
            mpool_put(t->bt_mp, h, 0);
        else {
            r->nrecs += op == SINSERT ? 1 : recno_t(-1);
            mpool_put(t->bt_mp, h, MPOOL_DIRTY);
        }
    }
    restoreCounts(t, op);
    return nullptr;
}

int __rec_ret(BTREE *t, EPG *e, recno_t nrec, DBT *key, DBT *data)
{
    // The key is not on the page: it lives in the key buffer.
    if (key) {
        if (growBuffer(&t->bt_rkey, sizeof(recno_t)) != 0)
            return -1;
        memcpy(t->bt_rkey.data, &nrec, sizeof(recno_t));
        key->size = sizeof(recno_t);
        key->data = t->bt_rkey.data;
    }
    // Without data e is not touched, so a caller that wants only the key may pass null for it.
    if (!data)
        return 0;
    RLEAF *rl = GETRLEAF(e->page, e->index);
    return retValue(t, rl->flags & P_BIGDATA, rl->bytes, rl->dsize, 1, data, &t->bt_rdata, isSet(t, B_DB_LOCK));
}

int __rec_dleaf(BTREE *t, PAGE *h, uint32_t idx)
{
    RLEAF *rl = GETRLEAF(h, idx);
    // The overflow pages go first: if that fails, the record and bt_nrecs are still as they were.
    if ((rl->flags & P_BIGDATA) && __ovfl_delete(t, rl->bytes) != 0)
        return -1;
    removeItem(h, idx, NRLEAF(rl));
    --t->bt_nrecs;
    return 0;
}

}  // extern "C"
