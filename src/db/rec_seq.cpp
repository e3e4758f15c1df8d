// Walking the records through the cursor, a record number.
#include "recno.h"
#include <errno.h>

using namespace dbbt;
using namespace dbrec;

extern "C" {

int __rec_seq(const DB *dbp, DBT *key, DBT *data, unsigned flags)
{
    BTREE *t = static_cast<BTREE *>(dbp->internal);
    CURSOR *c = &t->bt_cursor;
    unpin(t);
    recno_t nrec;
    switch (flags) {
    case R_CURSOR:
        if (!recnoOf(key, &nrec) || nrec == 0) {
            errno = EINVAL;
            return -1;
        }
        break;
    case R_NEXT:
        if (c->flags & CURS_INIT) {
            nrec = c->rcursor + 1;
            break;
        }
        [[fallthrough]];
    case R_FIRST:
        nrec = 1;
        break;
    case R_PREV:
        if (c->flags & CURS_INIT) {
            // On record 1 there is nothing before it. A cursor of 0, left by deleting record 1
            // through it, would wrap to the largest number, hence the second test.
            if ((nrec = c->rcursor - 1) == 0 || c->rcursor == 0)
                return 1;
            break;
        }
        [[fallthrough]];
    case R_LAST:
        // The last number is known only once the whole text file has been read.
        if (readUpTo(t, MAX_REC_NUMBER) != 0)
            return -1;
        nrec = t->bt_nrecs;
        break;
    default:
        errno = EINVAL;
        return -1;
    }
    if (readUpTo(t, nrec) != 0)
        return -1;
    // R_LAST on an empty tree arrives with nrec 0, which fetchRecord would wrap when it subtracts
    // one.
    if (t->bt_nrecs == 0 || nrec > t->bt_nrecs)
        return 1;
    int status = fetchRecord(t, nrec, key, data);
    // The cursor moves only after a successful fetch, so a failed step or one past the end can be
    // repeated from the same record.
    if (status == 0) {
        c->flags |= CURS_INIT;
        c->rcursor = nrec;
    }
    return status;
}

}  // extern "C"
