// Deleting records by number or at the cursor; the records after the
// deleted one move down by one.
#include "recno.h"
#include <errno.h>

using namespace dbbt;
using namespace dbrec;

namespace {

int deleteRecord(BTREE *t, recno_t idx)
{
    EPG *e = __rec_search(t, idx, SDELETE);
    if (!e)
        return -1;
    PAGE *h = e->page;
    if (__rec_dleaf(t, h, e->index) != 0) {
        mpool_put(t->bt_mp, h, 0);
        restoreCounts(t, SDELETE);
        return -1;
    }
    mpool_put(t->bt_mp, h, MPOOL_DIRTY);
    return 0;
}

}  // namespace

extern "C" {

int __rec_delete(const DB *dbp, const DBT *key, unsigned flags)
{
    BTREE *t = static_cast<BTREE *>(dbp->internal);
    CURSOR *c = &t->bt_cursor;
    unpin(t);
    recno_t nrec;
    int status;
    switch (flags) {
    case 0:
        if (!recnoOf(key, &nrec) || nrec == 0) {
            errno = EINVAL;
            return -1;
        }
        // A record not read from the file yet is there all the same.
        if (readUpTo(t, nrec) != 0)
            return -1;
        if (nrec > t->bt_nrecs)
            return 1;
        status = deleteRecord(t, nrec - 1);
        break;
    case R_CURSOR:
        if (!(c->flags & CURS_INIT)) {
            errno = EINVAL;
            return -1;
        }
        if (t->bt_nrecs == 0 || c->rcursor == 0 || c->rcursor > t->bt_nrecs)
            return 1;
        status = deleteRecord(t, c->rcursor - 1);
        if (status == 0)
            --c->rcursor;
        break;
    default:
        errno = EINVAL;
        return -1;
    }
    if (status == 0)
        t->flags |= B_MODIFIED | R_MODIFIED;
    return status;
}

}  // extern "C"
