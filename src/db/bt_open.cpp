// Opening, syncing and closing a B-tree, and the default key order.
#include "btree.h"
#include "dbtemp.h"
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dbbt;

namespace {

constexpr int kMachineOrder = 1234;

// Applied both to the caller's page size and to the one read from a file, so nothing later has to
// deal with a size out of range or odd.
bool validPageSize(uint32_t cb)
{
    return cb >= kMinPage && cb <= kMaxPage && !(cb & 1);
}

// Works on the private copy that __bt_open reads before the page cache exists. The six words are
// the magic, version, page size, free page, record count and flags, in the order writeMeta fills
// them.
void swapMeta(BTMETA *m)
{
    uint32_t *pu = reinterpret_cast<uint32_t *>(m);
    for (int i = 0; i < 6; i++)
        pu[i] = __builtin_bswap32(pu[i]);
}

// Page 0 and the empty root leaf of a new tree.
int newRoot(BTREE *t)
{
    // If page 0 can be fetched the tree exists already, and nothing is created.
    if (PAGE *meta = static_cast<PAGE *>(mpool_get(t->bt_mp, P_META, 0))) {
        mpool_put(t->bt_mp, meta, 0);
        return 0;
    }
    // EINVAL is taken to mean that the page does not exist yet; any other error is a real failure
    // and must not lead to a new root being laid over an existing file.
    if (errno != EINVAL)
        return -1;
    errno = 0;
    pgno_t npg;
    PAGE *meta = static_cast<PAGE *>(mpool_new(t->bt_mp, &npg));
    if (!meta)
        return -1;
    // Pages are numbered in the order they are made, so the meta page has to come first for the
    // root to become P_ROOT, where searches and dumps expect it.
    PAGE *root = static_cast<PAGE *>(mpool_new(t->bt_mp, &npg));
    if (!root || npg != P_ROOT) {
        if (root)
            mpool_put(t->bt_mp, root, 0);
        mpool_put(t->bt_mp, meta, 0);
        errno = root ? EINVAL : errno;
        return -1;
    }
    root->pgno = npg;
    root->prevpg = root->nextpg = P_INVALID;
    // With lower at the start of the item table and upper at the page's end, the leaf holds no
    // items and all the room between is free.
    root->lower = BTDATAOFF;
    root->upper = indx_t(t->bt_psize);
    root->flags = P_BLEAF;
    // The meta page stays zero until __bt_sync calls writeMeta, which B_METADIRTY asks for.
    memset(meta, 0, t->bt_psize);
    mpool_put(t->bt_mp, meta, MPOOL_DIRTY);
    mpool_put(t->bt_mp, root, MPOOL_DIRTY);
    return 0;
}

// The error is passed by value and stored last, because the cleanup calls may change errno. The
// pool is closed before the descriptor it works on.
DB *openFailed(BTREE *t, DB *dbp, int err)
{
    free(dbp);
    if (t) {
        if (t->bt_mp)
            mpool_close(t->bt_mp);
        if (t->bt_fd >= 0)
            close(t->bt_fd);
        if (t->tempname) {
            unlink(t->tempname);
            free(t->tempname);
        }
        free(t);
    }
    errno = err;
    return nullptr;
}

}  // namespace

namespace dbbt {

// Clearing bt_pinned makes a second call do nothing, which __bt_close relies on: it calls this and
// then __bt_sync, which calls it again.
void unpin(BTREE *t)
{
    if (t->bt_pinned) {
        mpool_put(t->bt_mp, t->bt_pinned, 0);
        t->bt_pinned = nullptr;
    }
}

// Fills the page in machine order; __bt_pgout swaps it on the way out if needed. Only the
// kSavedFlags bits are stored, as __bt_open refuses a file with others. This merely dirties the
// cached page, and mpool_sync does the writing.
int writeMeta(BTREE *t)
{
    PAGE *h = static_cast<PAGE *>(mpool_get(t->bt_mp, P_META, 0));
    if (!h)
        return -1;
    BTMETA m = {kMagic, kVersion, t->bt_psize, t->bt_free, t->bt_nrecs, t->flags & kSavedFlags};
    memcpy(h, &m, sizeof(m));
    mpool_put(t->bt_mp, h, MPOOL_DIRTY);
    return 0;
}

// The buffer never shrinks, and size is its capacity. A failed realloc leaves the old buffer in
// place. Asking for 0 bytes still allocates one, so data is not null after success.
int growBuffer(DBT *buf, size_t cb)
{
    if (cb <= buf->size && buf->data)
        return 0;
    void *pv = realloc(buf->data, cb ? cb : 1);
    if (!pv)
        return -1;
    buf->data = pv;
    buf->size = cb;
    return 0;
}

}  // namespace dbbt

extern "C" {

int __bt_defcmp(const DBT *a, const DBT *b)
{
    return compareBytes(a->data, a->size, b->data, b->size);
}

// For a sorting before b, gives how many leading bytes of b are enough to tell it from a. "abc"
// and "abd" differ at index 2, giving 3; "ab" and "abcd" agree over the shorter length, giving 2 +
// 1 = 3. Equal keys give their full size.
size_t __bt_defpfx(const DBT *a, const DBT *b)
{
    size_t cb = a->size < b->size ? a->size : b->size;
    const unsigned char *p1 = static_cast<const unsigned char *>(a->data), *p2 = static_cast<const unsigned char *>(b->data);
    for (size_t i = 0; i < cb; i++)
        if (p1[i] != p2[i])
            return i + 1;
    return a->size < b->size ? a->size + 1 : a->size;
}

DB *__bt_open(const char *fname, int flags, int mode, const BTREEINFO *openinfo, int dflags)
{
    BTREEINFO b;
    if (openinfo) {
        b = *openinfo;
        // Zero for psize or minkeypage means the default, so only nonzero values are checked.
        if ((b.flags & ~R_DUP) || (b.psize && !validPageSize(b.psize)) || (b.minkeypage && b.minkeypage < 2)) {
            errno = EINVAL;
            return nullptr;
        }
        if (!b.minkeypage)
            b.minkeypage = 2;
        // The default prefix function is right only for byte order, so a caller's own compare
        // without a prefix function leaves bt_pfx null.
        if (!b.compare) {
            b.compare = __bt_defcmp;
            if (!b.prefix)
                b.prefix = __bt_defpfx;
        }
        if (!b.lorder)
            b.lorder = kMachineOrder;
    } else {
        memset(&b, 0, sizeof(b));
        b.minkeypage = 2;
        b.compare = __bt_defcmp;
        b.prefix = __bt_defpfx;
        b.lorder = kMachineOrder;
    }
    if (b.lorder != 1234 && b.lorder != 4321) {
        errno = EINVAL;
        return nullptr;
    }

    BTREE *t = static_cast<BTREE *>(calloc(1, sizeof(BTREE)));
    DB *dbp = static_cast<DB *>(calloc(1, sizeof(DB)));
    if (!t || !dbp)
        return openFailed(t, dbp, ENOMEM);
    t->bt_fd = -1;
    t->bt_rfd = -1;
    t->bt_order = NOT;
    t->bt_sp = t->bt_stack;
    t->bt_cmp = b.compare;
    t->bt_pfx = b.prefix;
    t->bt_lorder = b.lorder;
    t->bt_dbp = dbp;
    // Settles the order for a new file only; the magic number of an existing one overrides it
    // below.
    if (b.lorder != kMachineOrder)
        t->flags |= B_NEEDSWAP;

    dbp->type = DB_BTREE;
    dbp->internal = t;
    dbp->close = __bt_close;
    dbp->del = __bt_delete;
    dbp->fd = __bt_fd;
    dbp->get = __bt_get;
    dbp->put = __bt_put;
    dbp->seq = __bt_seq;
    dbp->sync = __bt_sync;

    if (fname) {
        // Write-only access is refused because the tree has to read its pages even to store into
        // them.
        switch (flags & O_ACCMODE) {
        case O_RDONLY:
            t->flags |= B_RDONLY;
            break;
        case O_RDWR:
            break;
        default:
            return openFailed(t, dbp, EINVAL);
        }
        if ((t->bt_fd = open(fname, flags | O_BINARY, mode)) < 0)
            return openFailed(t, dbp, errno);
        fcntl(t->bt_fd, F_SETFD, FD_CLOEXEC);
    } else {
        if ((flags & O_ACCMODE) != O_RDWR)
            return openFailed(t, dbp, EINVAL);
        char szTemplate[] = "btXXXXXX";
        if ((t->bt_fd = dbtemp::create(szTemplate, &t->tempname)) < 0)
            return openFailed(t, dbp, errno);
        t->flags |= B_INMEM;
    }

    struct stat st;
    if (fstat(t->bt_fd, &st) != 0)
        return openFailed(t, dbp, errno);
    if (st.st_size) {
        BTMETA m;
        // Read directly, since the pool cannot be opened until the page size is known.
        ssize_t cb = pread(t->bt_fd, &m, sizeof(m), 0);
        if (cb < 0)
            return openFailed(t, dbp, errno);
        if (cb != ssize_t(sizeof(m)))
            return openFailed(t, dbp, EFTYPE);
        // The magic number shows the file's byte order, whatever lorder the caller gave. If it
        // does not match as read, the header is swapped and tested again, so a file that is no
        // tree in either order fails with EFTYPE.
        if (m.magic == kMagic)
            t->flags &= ~B_NEEDSWAP;
        else {
            t->flags |= B_NEEDSWAP;
            swapMeta(&m);
        }
        if (m.magic != kMagic || m.version != kVersion || !validPageSize(m.psize) || (m.flags & ~kSavedFlags))
            return openFailed(t, dbp, EFTYPE);
        // The file's page size and saved flags win over openinfo, so R_DUP has no effect on an
        // existing tree.
        b.psize = m.psize;
        t->flags |= m.flags;
        t->bt_free = m.free;
        t->bt_nrecs = m.nrecs;
    } else {
        if (!b.psize) {
            uint32_t cb = uint32_t(st.st_blksize);
            b.psize = cb < kMinPage ? kMinPage : cb > kMaxPage ? kMaxPage : cb & ~1u;
        }
        if (!(b.flags & R_DUP))
            t->flags |= B_NODUPS;
        t->flags |= B_METADIRTY;
    }
    t->bt_psize = b.psize;

    uint32_t cbCache = b.cachesize;
    if (cbCache < b.psize * kMinCache)
        cbCache = b.psize * kMinCache;
    // Rounds up to whole pages: 100000 bytes with 4096-byte pages make 25, unless the kMinCache
    // minimum already asked for more.
    pgno_t ncache = (cbCache + t->bt_psize - 1) / t->bt_psize;

    // Divides the room after the page header among minkeypage items and takes off each one's index
    // slot and item header. The lower bound keeps room for an item whose key and data are both
    // overflow references.
    int ovfl = int(t->bt_psize - BTDATAOFF) / b.minkeypage - int(sizeof(indx_t) + NBLEAFDBT(0, 0));
    int ovflMin = int(NBLEAFDBT(NOVFLSIZE, NOVFLSIZE) + sizeof(indx_t));
    t->bt_ovflsize = indx_t(ovfl < ovflMin ? ovflMin : ovfl);

    if (!(t->bt_mp = mpool_open(nullptr, t->bt_fd, t->bt_psize, ncache)))
        return openFailed(t, dbp, errno);
    // Pages read are checked in either order; only the other order needs
    // converting when written.
    if (!isSet(t, B_INMEM))
        mpool_filter(t->bt_mp, __bt_pgin, isSet(t, B_NEEDSWAP) ? __bt_pgout : nullptr, t);
    // Must follow mpool_filter: fetching page 0 of an existing file any earlier would leave it in
    // the cache unconverted.
    if (newRoot(t) != 0)
        return openFailed(t, dbp, errno);

    if (dflags & DB_LOCK)
        t->flags |= B_DB_LOCK;
    if (dflags & DB_SHMEM)
        t->flags |= B_DB_SHMEM;
    if (dflags & DB_TXN)
        t->flags |= B_DB_TXN;
    return dbp;
}

int __bt_sync(const DB *dbp, unsigned flags)
{
    BTREE *t = static_cast<BTREE *>(dbp->internal);
    unpin(t);
    if (flags) {
        errno = EINVAL;
        return -1;
    }
    if (isSet(t, B_INMEM | B_RDONLY) || !isSet(t, B_MODIFIED))
        return 0;
    // The meta page goes into the cache first so that mpool_sync writes it with the rest.
    // B_MODIFIED is cleared only after both succeed, so a failed sync can be repeated.
    if (isSet(t, B_METADIRTY) && writeMeta(t) != 0)
        return -1;
    if (mpool_sync(t->bt_mp) != 0)
        return -1;
    t->flags &= ~B_MODIFIED;
    return 0;
}

int __bt_close(DB *dbp)
{
    BTREE *t = static_cast<BTREE *>(dbp->internal);
    unpin(t);
    // A failed sync returns before anything is freed, so the handle stays usable and the close can
    // be tried again.
    if (__bt_sync(dbp, 0) != 0)
        return -1;
    if (mpool_close(t->bt_mp) != 0)
        return -1;
    free(t->bt_cursor.key.data);
    free(t->bt_rkey.data);
    free(t->bt_rdata.data);
    // Both are saved because t is freed before the descriptor is closed and the temporary file
    // removed.
    int fd = t->bt_fd;
    char *pszTemp = t->tempname;
    free(t);
    free(dbp);
    int rc = close(fd) == 0 ? 0 : -1;
    if (pszTemp) {
        // Keeps the errno of a failed close from being overwritten by unlink.
        int err = errno;
        unlink(pszTemp);
        free(pszTemp);
        errno = err;
    }
    return rc;
}

int __bt_fd(const DB *dbp)
{
    BTREE *t = static_cast<BTREE *>(dbp->internal);
    unpin(t);
    // A memory tree does have a descriptor, that of its temporary file, but it is not handed out.
    if (isSet(t, B_INMEM)) {
        errno = ENOENT;
        return -1;
    }
    return t->bt_fd;
}

}  // extern "C"
