// Getting a record by number, and reading records from the text file as
// far as a request needs.
#include "recno.h"
#include <errno.h>
#include <stdio.h>
#include <string.h>

using namespace dbbt;
using namespace dbrec;

namespace {

// The file ended before the wanted record; a read error is no end of the
// file (a later sync would cut the file there).
int readEnd(BTREE *t, recno_t nrec, recno_t top)
{
    if (ferror(t->bt_rfp))
        return -1;
    if (nrec < top) {
        t->flags |= R_EOF;
        return 1;
    }
    return 0;
}

}  // namespace

namespace dbrec {

int readUpTo(BTREE *t, recno_t nrec)
{
    if (nrec <= t->bt_nrecs || isSet(t, R_EOF | R_INMEM))
        return 0;
    return t->bt_irec(t, nrec) == -1 ? -1 : 0;
}

}  // namespace dbrec

extern "C" {

// Fixed-length records: reclen bytes each, a short last one padded.
int __rec_fpipe(BTREE *t, recno_t top)
{
    if (growBuffer(&t->bt_rdata, t->bt_reclen) != 0)
        return -1;
    DBT data = {t->bt_rdata.data, t->bt_reclen};
    recno_t nrec = t->bt_nrecs;
    while (nrec < top) {
        unsigned char *pb = static_cast<unsigned char *>(t->bt_rdata.data);
        size_t cb = 0;
        int ch = 0;
        while (cb < t->bt_reclen && (ch = getc(t->bt_rfp)) != EOF)
            pb[cb++] = static_cast<unsigned char>(ch);
        if (cb == 0)
            break;
        memset(pb + cb, t->bt_bval, t->bt_reclen - cb);
        if (__rec_iput(t, nrec, &data, 0) != 0)
            return -1;
        ++nrec;
        if (ch == EOF)
            break;
    }
    return readEnd(t, nrec, top);
}

// Records up to the delimiter; bytes after the last one are a record too.
int __rec_vpipe(BTREE *t, recno_t top)
{
    int bval = t->bt_bval;
    recno_t nrec = t->bt_nrecs;
    for (int ch = 0; nrec < top && ch != EOF; ++nrec) {
        size_t cb = 0;
        for (;;) {
            ch = getc(t->bt_rfp);
            if (ch == EOF || ch == bval)
                break;
            // Doubled, so that a long record is not copied over and over.
            if (cb == t->bt_rdata.size && growBuffer(&t->bt_rdata, cb < 256 ? 256 : 2 * cb) != 0)
                return -1;
            static_cast<unsigned char *>(t->bt_rdata.data)[cb++] = static_cast<unsigned char>(ch);
        }
        if (ch == EOF && cb == 0)
            break;
        DBT data = {t->bt_rdata.data, cb};
        if (__rec_iput(t, nrec, &data, 0) != 0)
            return -1;
    }
    return readEnd(t, nrec, top);
}

// The readers of a mapped image: no text file is mapped here, so they
// read the same records through the stream.
int __rec_fmap(BTREE *t, recno_t top)
{
    return __rec_fpipe(t, top);
}

int __rec_vmap(BTREE *t, recno_t top)
{
    return __rec_vpipe(t, top);
}

int __rec_get(const DB *dbp, const DBT *key, DBT *data, unsigned flags)
{
    BTREE *t = static_cast<BTREE *>(dbp->internal);
    unpin(t);
    recno_t nrec;
    if (flags || !recnoOf(key, &nrec) || nrec == 0) {
        errno = EINVAL;
        return -1;
    }
    if (readUpTo(t, nrec) != 0)
        return -1;
    if (nrec > t->bt_nrecs)
        return 1;
    return fetchRecord(t, nrec, nullptr, data);
}

}  // extern "C"
