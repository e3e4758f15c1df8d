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

// Writes a record and, unless records have a fixed length, the delimiter.
int writeRecord(BTREE *t, PAGE *h, uint32_t idx)
{
    RLEAF *rl = GETRLEAF(h, idx);
    DBT data;
    if (retValue(t, rl->flags & P_BIGDATA, rl->bytes, rl->dsize, 1, &data, &t->bt_rdata, false) != 0)
        return -1;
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
    return 0;
}

// Writes the records lo up to hi (numbered from 0) below page pg, whose
// first record is numbered total.  Each is taken from where a search for
// it finds it, so that counts that do not add up fail at the record whose
// search fails, and one page is held at a time, as in a search.
int writeRecords(BTREE *t, pgno_t pg, recno_t total, recno_t lo, recno_t hi, int depth)
{
    PAGE *h = fetch(t, pg);
    if (!h)
        return -1;
    uint32_t top = NEXTINDEX(h);
    if (h->flags & P_RLEAF) {
        int status = 0;
        for (recno_t n = lo; status == 0 && n < hi; ++n) {
            if (n - total >= top) {
                errno = EFTYPE;
                status = -1;
            } else
                status = writeRecord(t, h, n - total);
        }
        mpool_put(t->bt_mp, h, 0);
        return status;
    }
    if (!(h->flags & P_RINTERNAL) || top == 0 || depth == kStackDepth) {
        mpool_put(t->bt_mp, h, 0);
        errno = EFTYPE;
        return -1;
    }
    // An entry takes the records below the end of its count that no entry
    // before it took; the last one takes the rest.
    for (uint32_t idx = 0;;) {
        RINTERNAL *r = GETRINTERNAL(h, idx);
        bool fLast = ++idx == top;
        recno_t end = total + r->nrecs;
        recno_t upTo = fLast || end > hi ? hi : end;
        pgno_t child = r->pgno;
        mpool_put(t->bt_mp, h, 0);
        if (lo < upTo && writeRecords(t, child, total, lo, upTo, depth + 1) != 0)
            return -1;
        if (end > lo)
            lo = end;
        total = end;
        if (fLast || lo >= hi)
            return 0;
        if (!(h = fetch(t, pg)))
            return -1;
    }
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
    if (t->bt_nrecs && writeRecords(t, P_ROOT, 0, 0, t->bt_nrecs, 0) != 0)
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
