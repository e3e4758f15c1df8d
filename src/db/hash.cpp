// The hash access method's handle: open with the header's checks, close,
// sync, and the keyed and sequential operations.
#include "hash.h"
#include "keys.h"
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbhash {

namespace {

HTAB *tableOf(const DB *dbp)
{
    return static_cast<HTAB *>(dbp->internal);
}

int fail(HTAB *h, int err)
{
    errno = err;
    h->dbmerrno = err;
    return -1;
}

bool readOnly(const HTAB *h)
{
    return (h->flags & O_ACCMODE) == O_RDONLY;
}

// A fingerprint of the hash function: flushMeta stores it in the header and __hash_open compares
// it, so a table is not opened with a function that gives another value for this key.
uint32_t checkValue(HTAB *h)
{
    return h->hash(kCheckKey, sizeof(kCheckKey));
}

bool isPow2(uint32_t n)
{
    return n && !(n & (n - 1));
}

// The header as stored (big-endian) from the header in memory, or back.
void swapHeader(HASHHDR *p)
{
    // Relies on the field order: 17 + kNCached consecutive 32-bit words begin at magic. The 16-bit
    // bitmaps need a swap of their own width, hence the second loop.
    uint32_t *pu = &p->magic;
    for (int i = 0; i < 17 + kNCached; i++)
        pu[i] = __builtin_bswap32(pu[i]);
    for (int i = 0; i < kNCached; i++)
        p->bitmaps[i] = __builtin_bswap16(p->bitmaps[i]);
}

// Everything the table derives sizes and indexes from, checked once.
bool validHeader(const HTAB *h)
{
    const HASHHDR &hd = h->hdr;
    if (hd.lorder != 1234 && hd.lorder != 4321)
        return false;
    if (!isPow2(hd.bsize) || hd.bsize < 128 || hd.bsize > kMaxPage || (1u << (hd.bshift & 31)) != hd.bsize)
        return false;
    if (!isPow2(hd.ssize) || hd.ssize > 65536 || (1u << (hd.sshift & 31)) != hd.ssize)
        return false;
    if (hd.ovfl_point >= uint32_t(kNCached) || hd.ffactor == 0)
        return false;
    // The masks must frame the highest bucket: max_bucket 5 needs high_mask 7 and low_mask 3.
    // Equality with low_mask is allowed, as initHeader starts a table that way.
    if (!isPow2(hd.high_mask + 1) || hd.low_mask != hd.high_mask >> 1 || hd.max_bucket > hd.high_mask ||
        hd.max_bucket < hd.low_mask)
        return false;
    if (uint32_t(log2up(hd.max_bucket + 1)) > hd.ovfl_point)
        return false;
    if (hd.hdrpages != ((512u - 1) >> hd.bshift) + 1)
        return false;
    for (uint32_t i = 1; i <= hd.ovfl_point; i++)
        if (hd.spares[i] < hd.spares[i - 1])
            return false;
    uint32_t nSpares = hd.spares[hd.ovfl_point];
    if (nSpares == 0 || hd.last_freed > nSpares)
        return false;
    uint32_t nSegs = hd.max_bucket / hd.ssize + 1;
    if (hd.dsize < nSegs || hd.dsize > (1u << 24))
        return false;
    // One bitmap page covers bsize * 8 pages, rounded up: 40000 pages at 4096 bytes give (40000 +
    // 32767) >> 15 = 2 maps. The 64-bit sum cannot wrap on a large count from the file.
    uint64_t nMaps = (uint64_t(nSpares) + (hd.bsize << 3) - 1) >> (hd.bshift + 3);
    if (nMaps > uint64_t(kMaxMaps))
        return false;
    for (uint32_t i = 0; i < nMaps; i++)
        if ((hd.bitmaps[i] >> kSplitShift) > hd.ovfl_point || !(hd.bitmaps[i] & kSplitMask))
            return false;
    return true;
}

// Allocates a directory of dsize entries but only the first nSegs segments. After a failure the
// partial directory stays in h, where destroy frees it; the entries not reached are null from
// calloc.
int allocDir(HTAB *h, uint32_t nSegs)
{
    h->dir = static_cast<SEGMENT *>(calloc(h->hdr.dsize, sizeof(SEGMENT)));
    if (!h->dir)
        return -1;
    for (uint32_t i = 0; i < nSegs; i++) {
        if (!(h->dir[i] = static_cast<SEGMENT>(calloc(h->hdr.ssize, sizeof(BUFHEAD *)))))
            return -1;
        h->nsegs++;
    }
    return 0;
}

uint32_t roundPage(uint32_t cb)
{
    return 1u << log2up(cb < kMinPage ? kMinPage : cb);
}

int initHeader(HTAB *h, const char *file, const HASHINFO *info)
{
    HASHHDR &hd = h->hdr;
    memset(&hd, 0, sizeof(hd));
    hd.bsize = kDefPage;
    // The file system's block size is a hint only: rounded and bounded as
    // the caller's size is.
    if (file) {
        struct stat st;
        if (stat(file, &st) != 0)
            return -1;
        uint32_t cb = roundPage(uint32_t(st.st_blksize));
        hd.bsize = cb > kMaxPage ? kMaxPage : cb;
    }
    hd.ssize = kDefSegSize;
    hd.sshift = 8;
    hd.dsize = kDefDirSize;
    hd.ffactor = kDefFFactor;
    hd.lorder = 1234;
    uint32_t nelem = 1;
    if (info) {
        if (info->bsize) {
            if (info->bsize > kMaxPage) {
                errno = EINVAL;
                return -1;
            }
            hd.bsize = roundPage(info->bsize);
        }
        if (info->ffactor)
            hd.ffactor = info->ffactor;
        if (info->hash)
            h->hash = info->hash;
        if (info->nelem)
            nelem = info->nelem;
        if (info->lorder) {
            if (info->lorder != 1234 && info->lorder != 4321) {
                errno = EINVAL;
                return -1;
            }
            hd.lorder = uint32_t(info->lorder);
        }
    }
    hd.bshift = uint32_t(log2up(hd.bsize));
    // Buckets for the expected keys, rounded up to a power of two and at least 2. For nelem 1000
    // and ffactor 10: nb = 100, l = 7, 128 buckets, max_bucket and low_mask 127, high_mask 255.
    uint32_t nb = (nelem - 1) / hd.ffactor + 1;
    int l = log2up(nb < 2 ? 2 : nb);
    uint32_t nbuckets = 1u << l;
    hd.spares[l] = hd.spares[l + 1] = uint32_t(l + 1);
    hd.ovfl_point = uint32_t(l);
    hd.last_freed = 2;
    hd.max_bucket = hd.low_mask = nbuckets - 1;
    hd.high_mask = 2 * nbuckets - 1;
    hd.hdrpages = ((512 - 1) >> hd.bshift) + 1;
    uint32_t nSegs = 1u << log2up((nbuckets - 1) / hd.ssize + 1);
    if (hd.dsize < nSegs)
        hd.dsize = nSegs;
    if (ibitmap(h, uint32_t(l) << kSplitShift | 1, uint32_t(l + 1), 0) != 0)
        return -1;
    return allocDir(h, nSegs);
}

int flushMeta(HTAB *h)
{
    h->hdr.magic = kMagic;
    h->hdr.version = kVersion;
    h->hdr.h_charkey = checkValue(h);
    HASHHDR whdr = h->hdr;
    swapHeader(&whdr);
    ssize_t cb = pwrite(h->fp, &whdr, sizeof(whdr), 0);
    if (cb != ssize_t(sizeof(whdr))) {
        if (cb >= 0)
            errno = EFTYPE;
        h->dbmerrno = errno;
        return -1;
    }
    for (int i = 0; i < h->nmaps; i++)
        if (h->mapp[i] && putPage(h, reinterpret_cast<char *>(h->mapp[i]), h->hdr.bitmaps[i], false, true) != 0)
            return -1;
    return 0;
}

// Releases the table; every step runs, the first failure is reported.
int destroy(HTAB *h)
{
    int err = 0;
    if (h->save_file && bufFree(h, false, true) != 0)
        err = errno;
    bufFree(h, true, false);
    if (h->dir) {
        for (uint32_t i = 0; i < h->hdr.dsize; i++)
            free(h->dir[i]);
        free(h->dir);
    }
    // Must come before the maps are freed and the descriptor closed, as flushMeta still needs
    // both.
    if (h->save_file && h->fp >= 0 && flushMeta(h) != 0 && !err)
        err = errno;
    for (int i = 0; i < kMaxMaps; i++)
        free(h->mapp[i]);
    if (h->fp >= 0 && close(h->fp) != 0 && !err)
        err = errno;
    if (h->tempname) {
        unlink(h->tempname);
        free(h->tempname);
    }
    free(h->tmp_buf);
    free(h->tmp_key);
    free(h->ioPage);
    free(h->splitPage);
    free(h);
    if (err) {
        errno = err;
        return -1;
    }
    return 0;
}

// Where a key is, or where the walk of its bucket's chain ended.
struct Found {
    // When nothing was found, the last page of the chain, which hashPut passes to addel.
    BUFHEAD *b;
    // Index of the pair's key offset in the page's words, with the data offset at ndx + 1; 1 for a
    // big pair, 0 when nothing was found.
    int ndx;
    bool fFound;
};

// Follows the bucket's chain page by page until the key matches or no next page is named. Returns
// 0 whether or not the key was found, with the answer in *pf, and -1 on failure.
int findPair(HTAB *h, BUFHEAD *b, const DBT *key, Found *pf)
{
    uint32_t bsize = h->hdr.bsize;
    for (uint32_t cHops = 0;; cHops++) {
        uint16_t *bp = words(b);
        uint32_t next = 0;
        if (isBigPage(bp)) {
            int r = bigMatch(h, b, key->data, key->size);
            if (r < 0)
                return -1;
            if (r) {
                *pf = Found{b, 1, true};
                return 0;
            }
            // A big pair that does not match is skipped whole: the search goes on from the page
            // after its last one.
            BUFHEAD *last;
            if (bigLast(h, b, &last, &next) != 0)
                return -1;
            b = last;
        } else {
            // Pairs are packed down from the page's end, key above data, and prev is where the
            // current key ends. With bsize 1024, bp[1] = 1020 and bp[2] = 1000, the key is 4
            // bytes, the data 20, and the next key ends at 1000.
            uint32_t prev = bsize;
            for (uint32_t i = 1; i < bp[0]; i += 2) {
                // In the data slot this mark means that bp[i] is the address of the next overflow
                // page, not an offset.
                if (bp[i + 1] == OVFLPAGE) {
                    next = bp[i];
                    break;
                }
                if (prev - bp[i] == key->size &&
                    dbkey::compareBytes(b->page + bp[i], key->size, key->data, key->size) == 0) {
                    *pf = Found{b, int(i), true};
                    return 0;
                }
                prev = bp[i + 1];
            }
        }
        if (!next) {
            *pf = Found{b, 0, false};
            return 0;
        }
        // Keeps a damaged file whose chain links back on itself from looping forever.
        if (cHops > chainLimit(h)) {
            errno = EFTYPE;
            return -1;
        }
        if (!(b = getOvfl(h, next, false)))
            return -1;
    }
}

// Returns 0 when found, 1 when the key is absent, -1 on failure. For an ordinary pair data points
// into the page buffer, so the caller must copy what it wants to keep.
int hashGet(const DB *dbp, const DBT *key, DBT *data, unsigned flags)
{
    HTAB *h = tableOf(dbp);
    if (flags)
        return fail(h, EINVAL);
    BUFHEAD *bucket = getBucket(h, callHash(h, key->data, key->size));
    if (!bucket)
        return -1;
    Pin pin(bucket);
    Found f;
    if (findPair(h, bucket, key, &f) != 0)
        return -1;
    if (!f.fFound)
        return 1;
    uint16_t *bp = words(f.b);
    if (isBigPage(bp)) {
        uint32_t next;
        return bigCollect(h, f.b, nullptr, data, &next);
    }
    data->data = f.b->page + bp[f.ndx + 1];
    data->size = uint32_t(bp[f.ndx] - bp[f.ndx + 1]);
    return 0;
}

int hashPut(const DB *dbp, DBT *key, const DBT *data, unsigned flags)
{
    HTAB *h = tableOf(dbp);
    if (flags && flags != R_NOOVERWRITE)
        return fail(h, EINVAL);
    if (readOnly(h))
        return fail(h, EPERM);
    BUFHEAD *bucket = getBucket(h, callHash(h, key->data, key->size));
    if (!bucket)
        return -1;
    Pin pin(bucket);
    Found f;
    if (findPair(h, bucket, key, &f) != 0)
        return -1;
    if (!f.fFound)
        return addel(h, f.b, key, data);
    if (flags == R_NOOVERWRITE)
        return 1;
    uint16_t *bp = words(f.b);
    // Data of equal length can replace the old in place, as no offset moves; BUF_MOD marks the
    // page as changed.
    if (!isBigPage(bp) && uint32_t(bp[f.ndx] - bp[f.ndx + 1]) == data->size) {
        memcpy(f.b->page + bp[f.ndx + 1], data->data, data->size);
        f.b->flags |= BUF_MOD;
        return 0;
    }
    // The new pair is stored before the old one goes, so that a failing
    // store leaves the old record in place.
    Pin pinOld(f.b);
    bool fOvfl;
    if (addPair(h, f.b, key, data, &fOvfl) != 0)
        return -1;
    h->hdr.nkeys++;
    if (delpair(h, f.b, f.ndx) != 0)
        return -1;
    // Grows the table when addPair set fOvfl or the buckets are too full on average. The division
    // truncates: with ffactor 10 and 100 buckets, 1099 keys give 10 and stay, 1100 give 11 and
    // expand.
    if (fOvfl || h->hdr.nkeys / (h->hdr.max_bucket + 1) > h->hdr.ffactor)
        return expandTable(h);
    return 0;
}

int hashDel(const DB *dbp, const DBT *key, unsigned flags)
{
    HTAB *h = tableOf(dbp);
    if (flags && flags != R_CURSOR)
        return fail(h, EINVAL);
    if (readOnly(h))
        return fail(h, EPERM);
    BUFHEAD *bucket = getBucket(h, callHash(h, key->data, key->size));
    if (!bucket)
        return -1;
    Pin pin(bucket);
    Found f;
    if (findPair(h, bucket, key, &f) != 0)
        return -1;
    if (!f.fFound)
        return 1;
    return delpair(h, f.b, f.ndx);
}

// Hands out pairs in bucket order, not key order. cbucket, cpage and cndx name the next position
// to read, with cpage 0 for the bucket's own page; they stay in the table between calls.
int hashSeq(const DB *dbp, DBT *key, DBT *data, unsigned flags)
{
    HTAB *h = tableOf(dbp);
    if (flags && flags != R_FIRST && flags != R_NEXT)
        return fail(h, EINVAL);
    // A negative cbucket means no scan is under way, so R_NEXT then starts at the first bucket
    // too.
    if (flags == R_FIRST || h->cbucket < 0) {
        h->cbucket = 0;
        h->cpage = 0;
        h->cndx = 1;
        h->cHops = 0;
    }
    for (;;) {
        if (uint32_t(h->cbucket) > h->hdr.max_bucket) {
            h->cbucket = -1;
            return 1;
        }
        BUFHEAD *b = h->cpage ? getOvfl(h, h->cpage, false) : getBucket(h, uint32_t(h->cbucket));
        if (!b)
            return -1;
        uint16_t *bp = words(b);
        int ndx = h->cndx;
        // Also true of an empty page, where bp[0] is 0 and cndx 1.
        if (ndx > bp[0]) {
            h->cbucket++;
            h->cpage = 0;
            h->cndx = 1;
            h->cHops = 0;
            continue;
        }
        if (bp[ndx + 1] == OVFLPAGE || (ndx == 1 && isBigPage(bp))) {
            // Counts links and big pairs within one bucket; past the limit the chain is taken as
            // damaged, and the scan is reset so that the next call starts over.
            if (++h->cHops > chainLimit(h)) {
                h->cbucket = -1;
                errno = EFTYPE;
                return -1;
            }
            if (bp[ndx + 1] == OVFLPAGE) {
                h->cpage = bp[ndx];
                h->cndx = 1;
                continue;
            }
            uint32_t next;
            if (bigCollect(h, b, key, data, &next) != 0)
                return -1;
            // next is the page after the big pair; 0 means the bucket is done, so the position
            // moves to the following one here.
            h->cpage = next;
            h->cndx = 1;
            if (!next) {
                h->cbucket++;
                h->cHops = 0;
            }
            return 0;
        }
        // A key ends where the data of the pair before it begins, so the key at index 3 ends at
        // bp[2]; the first ends at the page's end.
        uint32_t end = ndx == 1 ? h->hdr.bsize : bp[ndx - 1];
        key->data = b->page + bp[ndx];
        key->size = end - bp[ndx];
        data->data = b->page + bp[ndx + 1];
        data->size = uint32_t(bp[ndx] - bp[ndx + 1]);
        h->cndx = ndx + 2;
        return 0;
    }
}

int hashSync(const DB *dbp, unsigned flags)
{
    if (!dbp)
        return -1;
    HTAB *h = tableOf(dbp);
    if (flags)
        return fail(h, EINVAL);
    if (!h->save_file)
        return 0;
    if (bufFree(h, false, true) != 0 || flushMeta(h) != 0)
        return -1;
    h->new_file = 0;
    return 0;
}

int hashClose(DB *dbp)
{
    if (!dbp)
        return -1;
    // The handle is freed even when destroy fails, so it must not be used again whatever is
    // returned.
    int rc = destroy(tableOf(dbp));
    free(dbp);
    return rc;
}

int hashFd(const DB *dbp)
{
    if (!dbp)
        return -1;
    HTAB *h = tableOf(dbp);
    if (h->fp < 0) {
        errno = ENOENT;
        return -1;
    }
    return h->fp;
}

// err arrives by value, taken before destroy can change errno, and is put back afterwards.
int openFailed(HTAB *h, int err)
{
    destroy(h);
    errno = err;
    return 0;
}

}  // namespace

}  // namespace dbhash

using namespace dbhash;

extern "C" DB *__hash_open(const char *file, int flags, int mode, const HASHINFO *info, int)
{
    if ((flags & O_ACCMODE) == O_WRONLY) {
        errno = EINVAL;
        return nullptr;
    }
    HTAB *h = static_cast<HTAB *>(calloc(1, sizeof(HTAB)));
    if (!h)
        return nullptr;
    // calloc left 0 here, which is a valid descriptor that destroy would close.
    h->fp = -1;
    h->flags = flags;
    h->hash = __default_hash;
    h->bufhead.prev = h->bufhead.next = &h->bufhead;
    bool fNew = !file || (flags & O_TRUNC);
    if (!fNew) {
        struct stat st;
        // Asked before open, which with O_CREAT would create the file and hide that it was
        // missing.
        if (stat(file, &st) != 0 && errno == ENOENT) {
            fNew = true;
            errno = 0;
        }
    }
    if (file) {
        h->fp = open(file, flags | O_BINARY, mode);
        if (h->fp < 0) {
            free(h);
            return nullptr;
        }
        struct stat st;
        // An empty existing file counts as new only with O_CREAT; otherwise the short header read
        // below refuses it with EFTYPE.
        if ((flags & O_CREAT) && fstat(h->fp, &st) == 0 && st.st_size == 0)
            fNew = true;
        fcntl(h->fp, F_SETFD, FD_CLOEXEC);
    }
    if (fNew) {
        if (initHeader(h, file, info) != 0)
            return openFailed(h, errno), nullptr;
    } else {
        if (info && info->hash)
            h->hash = info->hash;
        ssize_t cb = pread(h->fp, &h->hdr, sizeof(h->hdr), 0);
        if (cb < 0)
            return openFailed(h, errno), nullptr;
        swapHeader(&h->hdr);
        if (cb != ssize_t(sizeof(h->hdr)) || h->hdr.magic != kMagic ||
            (h->hdr.version != 1 && h->hdr.version != 2) || h->hdr.h_charkey != checkValue(h) || !validHeader(h))
            return openFailed(h, EFTYPE), nullptr;
        if (allocDir(h, h->hdr.max_bucket / h->hdr.ssize + 1) != 0)
            return openFailed(h, errno), nullptr;
        h->nmaps = int((h->hdr.spares[h->hdr.ovfl_point] + (h->hdr.bsize << 3) - 1) >> (h->hdr.bshift + 3));
    }
    h->ioPage = static_cast<char *>(malloc(h->hdr.bsize));
    h->splitPage = static_cast<char *>(malloc(h->hdr.bsize));
    if (!h->ioPage || !h->splitPage)
        return openFailed(h, ENOMEM), nullptr;
    bufInit(h, info && info->cachesize ? info->cachesize : kDefCache);
    h->new_file = fNew;
    // Set only now: destroy writes to the file when save_file is on, so a file refused above is
    // closed without being rewritten.
    h->save_file = file && (flags & O_ACCMODE) == O_RDWR;
    h->cbucket = -1;
    DB *dbp = static_cast<DB *>(malloc(sizeof(DB)));
    if (!dbp)
        return openFailed(h, ENOMEM), nullptr;
    dbp->type = DB_HASH;
    dbp->internal = h;
    dbp->close = hashClose;
    dbp->del = hashDel;
    dbp->fd = hashFd;
    dbp->get = hashGet;
    dbp->put = hashPut;
    dbp->seq = hashSeq;
    dbp->sync = hashSync;
    return dbp;
}
