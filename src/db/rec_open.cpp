// Opening a record-number database over a text file (or none), syncing it
// back to the file, and closing it.
#include "recno.h"
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

using namespace dbbt;
using namespace dbrec;

namespace {

DB *openFailed(DB *dbp, int rfd, FILE *pf, int err)
{
    if (dbp)
        __bt_close(dbp);
    if (pf)
        fclose(pf);
    else if (rfd >= 0)
        close(rfd);
    errno = err;
    return nullptr;
}

// Writes every record, each followed by the delimiter unless the records
// have a fixed length.
int writeRecords(const DB *dbp, BTREE *t)
{
    recno_t trec;
    DBT key = {&trec, sizeof(trec)}, data;
    int status = dbp->seq(dbp, &key, &data, R_FIRST);
    while (status == 0) {
        ssize_t cbWant = ssize_t(data.size), cb;
        if (isSet(t, R_FIXLEN))
            cb = write(t->bt_rfd, data.data, data.size);
        else {
            struct iovec iov[2] = {{data.data, data.size}, {&t->bt_bval, 1}};
            cb = writev(t->bt_rfd, iov, 2);
            cbWant++;
        }
        if (cb != cbWant) {
            if (cb >= 0)
                errno = EIO;
            return -1;
        }
        status = dbp->seq(dbp, &key, &data, R_NEXT);
    }
    return status == 1 ? 0 : -1;
}

}  // namespace

extern "C" {

DB *__rec_open(const char *fname, int flags, int mode, const RECNOINFO *openinfo, int dflags)
{
    // What is refused is refused before the file is opened: an open with
    // O_TRUNC would already have emptied it.
    if ((openinfo && (openinfo->flags & ~(R_FIXEDLEN | R_NOKEY | R_SNAPSHOT) ||
                      ((openinfo->flags & R_FIXEDLEN) && openinfo->reclen == 0))) ||
        (fname && (flags & O_ACCMODE) != O_RDONLY && (flags & O_ACCMODE) != O_RDWR)) {
        errno = EINVAL;
        return nullptr;
    }
    int rfd = -1;
    if (fname && (rfd = open(fname, flags | O_BINARY, mode)) < 0)
        return nullptr;
    DB *dbp;
    if (openinfo) {
        BTREEINFO bi;
        memset(&bi, 0, sizeof(bi));
        bi.cachesize = openinfo->cachesize;
        bi.psize = openinfo->psize;
        bi.lorder = openinfo->lorder;
        dbp = __bt_open(openinfo->bfname, O_RDWR, 0600, &bi, dflags);
    } else
        dbp = __bt_open(nullptr, O_RDWR, 0600, nullptr, dflags);
    if (!dbp)
        return openFailed(nullptr, rfd, nullptr, errno);

    BTREE *t = static_cast<BTREE *>(dbp->internal);
    // A tree file that exists holds record numbers only if its header says
    // so; one of keys would be read as records.
    if (!isSet(t, B_METADIRTY) && !isSet(t, R_RECNO))
        return openFailed(dbp, rfd, nullptr, EFTYPE);
    if (openinfo) {
        if (openinfo->flags & R_FIXEDLEN) {
            t->flags |= R_FIXLEN;
            t->bt_reclen = openinfo->reclen;
        }
        t->bt_bval = openinfo->bval;
    } else
        t->bt_bval = '\n';
    t->flags |= R_RECNO;
    if (!fname)
        t->flags |= R_EOF | R_INMEM;
    else {
        t->bt_rfd = rfd;
        bool fStream = true;
        if (lseek(rfd, 0, SEEK_CUR) == -1 && errno == ESPIPE) {
            // A pipe is read once and never written back.
            if ((flags & O_ACCMODE) != O_RDONLY)
                return openFailed(dbp, rfd, nullptr, EINVAL);
            t->flags |= R_RDONLY;
        } else {
            if ((flags & O_ACCMODE) == O_RDONLY)
                t->flags |= R_RDONLY;
            struct stat st;
            if (fstat(rfd, &st) != 0)
                return openFailed(dbp, rfd, nullptr, errno);
            if (st.st_size == 0) {
                t->flags |= R_EOF;
                fStream = false;
            }
        }
        if (fStream) {
            if (!(t->bt_rfp = fdopen(rfd, "rb")))
                return openFailed(dbp, rfd, nullptr, errno);
            t->flags |= R_CLOSEFP;
            t->bt_irec = isSet(t, R_FIXLEN) ? __rec_fpipe : __rec_vpipe;
        }
    }

    dbp->type = DB_RECNO;
    dbp->close = __rec_close;
    dbp->del = __rec_delete;
    dbp->fd = __rec_fd;
    dbp->get = __rec_get;
    dbp->put = __rec_put;
    dbp->seq = __rec_seq;
    dbp->sync = __rec_sync;

    // A new tree's root becomes a record-number leaf.
    PAGE *h = fetch(t, P_ROOT);
    if (!h)
        return openFailed(dbp, rfd, t->bt_rfp, errno);
    if ((h->flags & P_TYPE) == P_BLEAF) {
        h->flags = (h->flags & ~P_TYPE) | P_RLEAF;
        mpool_put(t->bt_mp, h, MPOOL_DIRTY);
    } else
        mpool_put(t->bt_mp, h, 0);

    if (openinfo && (openinfo->flags & R_SNAPSHOT) && readUpTo(t, MAX_REC_NUMBER) != 0)
        return openFailed(dbp, rfd, t->bt_rfp, errno);
    return dbp;
}

int __rec_sync(const DB *dbp, unsigned flags)
{
    BTREE *t = static_cast<BTREE *>(dbp->internal);
    unpin(t);
    if (flags == R_RECNOSYNC)
        return __bt_sync(dbp, 0);
    if (flags) {
        errno = EINVAL;
        return -1;
    }
    if (isSet(t, R_RDONLY | R_INMEM) || !isSet(t, R_MODIFIED))
        return 0;
    if (readUpTo(t, MAX_REC_NUMBER) != 0)
        return -1;
    if (lseek(t->bt_rfd, 0, SEEK_SET) != 0)
        return -1;
    // The walk moves the cursor; it is put back whatever happens.
    CURSOR saved = t->bt_cursor;
    int status = writeRecords(dbp, t);
    unpin(t);
    t->bt_cursor.rcursor = saved.rcursor;
    t->bt_cursor.flags = saved.flags;
    if (status != 0)
        return -1;
    off_t off = lseek(t->bt_rfd, 0, SEEK_CUR);
    if (off == -1 || ftruncate(t->bt_rfd, off) != 0)
        return -1;
    t->flags &= ~R_MODIFIED;
    return 0;
}

int __rec_close(DB *dbp)
{
    BTREE *t = static_cast<BTREE *>(dbp->internal);
    unpin(t);
    if (__rec_sync(dbp, 0) != 0)
        return -1;
    int status = 0;
    if (!isSet(t, R_INMEM)) {
        if (isSet(t, R_CLOSEFP) ? fclose(t->bt_rfp) != 0 : close(t->bt_rfd) != 0)
            status = -1;
    }
    if (__bt_close(dbp) != 0)
        status = -1;
    return status;
}

int __rec_fd(const DB *dbp)
{
    BTREE *t = static_cast<BTREE *>(dbp->internal);
    unpin(t);
    if (isSet(t, R_INMEM)) {
        errno = ENOENT;
        return -1;
    }
    return t->bt_rfd;
}

}  // extern "C"
