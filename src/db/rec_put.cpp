// Storing records by number: replacing, inserting before or after, and
// appending empty records up to a number past the end.
#include "recno.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>

using namespace dbbt;
using namespace dbrec;

namespace {

// nrec is where the record goes, 0 for no record.
int put(BTREE *t, DBT *key, const DBT *data, unsigned flags, recno_t nrec)
{
    // Fixed-length records: longer data is refused, shorter padded.  One
    // buffer of a record's length serves the padding and the blank records
    // made past the end; it is filled just before each use.
    size_t cbFix = isSet(t, R_FIXLEN) ? t->bt_reclen : 0;
    char *pbFix = nullptr;
    if (cbFix && data->size != cbFix) {
        if (data->size > cbFix || !(pbFix = static_cast<char *>(malloc(cbFix)))) {
            errno = data->size > cbFix ? EINVAL : ENOMEM;
            return -1;
        }
    }
    int status = -1;
    if (nrec == 0) {
        errno = EINVAL;
        goto done;
    }

    // The records up to the one put are read from the file first; past
    // the end, empty ones are made up to it (with R_IAFTER, up to and
    // including the record it goes after).
    if (readUpTo(t, nrec) != 0)
        goto done;
    if (recno_t want = flags == R_IAFTER ? nrec : nrec - 1; want > t->bt_nrecs) {
        DBT blank = {nullptr, 0};
        if (cbFix) {
            if (!pbFix && !(pbFix = static_cast<char *>(malloc(cbFix))))
                goto done;
            memset(pbFix, t->bt_bval, cbFix);
            blank = {pbFix, cbFix};
        }
        int rc = 0;
        while (rc == 0 && want > t->bt_nrecs)
            rc = __rec_iput(t, t->bt_nrecs, &blank, 0);
        if (rc != 0)
            goto done;
    }
    if (flags == R_NOOVERWRITE && nrec <= t->bt_nrecs) {
        status = 1;
        goto done;
    }
    {
        DBT fdata = *data;
        if (cbFix && data->size != cbFix) {
            memcpy(pbFix, data->data, data->size);
            memset(pbFix + data->size, t->bt_bval, cbFix - data->size);
            fdata = {pbFix, cbFix};
        }
        if (__rec_iput(t, nrec - 1, &fdata, flags) != 0)
            goto done;
    }
    if (flags == R_IAFTER)
        nrec++;
    else if (flags == R_SETCURSOR) {
        t->bt_cursor.rcursor = nrec;
        t->bt_cursor.flags |= CURS_INIT;
    }
    t->flags |= R_MODIFIED;
    status = __rec_ret(t, nullptr, nrec, key, nullptr);
done:
    free(pbFix);
    return status;
}

}  // namespace

extern "C" {

int __rec_put(const DB *dbp, DBT *key, const DBT *data, unsigned flags)
{
    BTREE *t = static_cast<BTREE *>(dbp->internal);
    const PAGE *hLast = t->bt_pinned;
    unpin(t);
    // A flag not known here is refused before anything is copied.
    recno_t nrec = 0;
    switch (flags) {
    case R_CURSOR:
        // The cursor must be on a record.
        if ((t->bt_cursor.flags & CURS_INIT) && t->bt_cursor.rcursor != 0)
            nrec = t->bt_cursor.rcursor;
        break;
    case R_IAFTER:
        if (recnoOf(key, &nrec) && nrec == 0) {
            nrec = 1;
            flags = R_IBEFORE;
        }
        break;
    case 0:
    case R_IBEFORE:
    case R_NOOVERWRITE:
    case R_SETCURSOR:
        if (!recnoOf(key, &nrec))
            nrec = 0;
        break;
    default:
        errno = EINVAL;
        return -1;
    }
    DBT d;
    void *pvData = nullptr;
    int rc = ownCopy(t, hLast, data, &d, &pvData) ? put(t, key, &d, flags, nrec) : -1;
    free(pvData);
    return rc;
}

int __rec_iput(BTREE *t, recno_t nrec, const DBT *data, unsigned flags)
{
    char abRef[NOVFLSIZE];
    DBT tdata;
    uint8_t dflags = 0;
    if (data->size > t->bt_ovflsize) {
        pgno_t pg;
        if (__ovfl_put(t, data, &pg) != 0)
            return -1;
        makeRef(abRef, pg, data->size, &tdata);
        dflags = P_BIGDATA;
        data = &tdata;
    }
    SrchOp op = nrec >= t->bt_nrecs || flags == R_IAFTER || flags == R_IBEFORE ? SINSERT : SEARCH;
    EPG *e = __rec_search(t, nrec, op);
    KeptItem kept;
    PAGE *h;
    uint32_t idx;
    int rc;
    if (!e)
        goto failed;
    h = e->page;
    idx = e->index;
    if (flags == R_IAFTER)
        ++idx;
    else if (op == SEARCH) {
        // A replaced record is kept until the new one is stored.
        if (!keepItem(h, idx, NRLEAF(GETRLEAF(h, idx)), &kept)) {
            mpool_put(t->bt_mp, h, 0);
            goto failed;
        }
        --t->bt_nrecs;
    }
    rc = storeItem(t, h, idx, kept, nullptr, data, dflags, NRLEAFDBT(uint32_t(data->size)), nullptr,
                   [&](char *pbSlot) {
                       RLEAF *rl = reinterpret_cast<RLEAF *>(pbSlot);
                       rl->dsize = uint32_t(data->size);
                       rl->flags = dflags;
                       memcpy(rl->bytes, data->data, data->size);
                   });
    if (rc != 0) {
        if (rc > 0) {
            if (kept.pb)
                ++t->bt_nrecs;
            restoreCounts(t, op);
        }
        free(kept.pb);
        if (rc > 0)
            goto failed;
        return -1;
    }
    if (kept.pb) {
        RLEAF *rl = reinterpret_cast<RLEAF *>(kept.pb);
        if (rl->flags & P_BIGDATA)
            __ovfl_delete(t, rl->bytes);
        free(kept.pb);
    }
    ++t->bt_nrecs;
    t->flags |= B_MODIFIED;
    return 0;

failed:
    // Nothing was stored: its overflow pages go back.
    if (dflags & P_BIGDATA) {
        int err = errno;
        __ovfl_delete(t, abRef);
        errno = err;
    }
    return -1;
}

}  // extern "C"
