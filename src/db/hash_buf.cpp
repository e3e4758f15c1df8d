// The hash method's buffer pool and page I/O: a ring of page buffers in
// LRU order, bucket buffers reached through the directory, overflow
// buffers through a table by address; pages converted to the file's byte
// order on the way out and back on the way in, every page read checked.
#include "dbtemp.h"
#include "hash.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace dbhash {

namespace {

// Pages of a file whose lorder differs from this value are swapped in putPage and getPage.
constexpr uint32_t kMachineOrder = 1234;

// The low seven bits choose the chain, so 0x801 and 0x881 share slot 1. The reference lets callers
// relink the chain head.
BUFHEAD *&ovflSlot(HTAB *h, uint32_t addr)
{
    return h->ovflTable[addr & 127];
}

// Finds the chain through b->addr, so it must run before the address is cleared.
void ovflUnlink(HTAB *h, BUFHEAD *b)
{
    for (BUFHEAD **pp = &ovflSlot(h, b->addr); *pp; pp = &(*pp)->ovfl)
        if (*pp == b) {
            *pp = b->ovfl;
            break;
        }
    b->ovfl = nullptr;
}

// Leaves b's own links stale: relink or free it next.
void ringUnlink(BUFHEAD *b)
{
    b->prev->next = b->next;
    b->next->prev = b->prev;
}

void ringMru(HTAB *h, BUFHEAD *b)
{
    b->next = h->bufhead.next;
    b->prev = &h->bufhead;
    h->bufhead.next->prev = b;
    h->bufhead.next = b;
}

void ringLru(HTAB *h, BUFHEAD *b)
{
    b->prev = h->bufhead.prev;
    b->next = &h->bufhead;
    h->bufhead.prev->next = b;
    h->bufhead.prev = b;
}

// The high bits pick the segment and the low bits the entry: with sshift 8 and ssize 256, bucket
// 300 is entry 44 of segment 1. Null means the segment is not allocated.
BUFHEAD **dirEntry(HTAB *h, uint32_t bucket)
{
    SEGMENT seg = h->dir[bucket >> h->hdr.sshift];
    return seg ? &seg[bucket & (h->hdr.ssize - 1)] : nullptr;
}

uintptr_t entryBits(BUFHEAD *e)
{
    return reinterpret_cast<uintptr_t>(e);
}

// Bucket 0 has address 0 and is known only by its flag; no overflow page has address 0, see
// validAddr.
bool holdsPage(const BUFHEAD *b)
{
    return b->addr || (b->flags & BUF_BUCKET);
}

int writeBuf(HTAB *h, BUFHEAD *b)
{
    if (putPage(h, b->page, b->addr, b->flags & BUF_BUCKET, false) != 0)
        return -1;
    // Cleared only after a successful write, so a failed one leaves the page marked modified.
    b->flags &= ~BUF_MOD;
    return 0;
}

// Empties a buffer that holds a page, writing it first when modified.
int releaseBuf(HTAB *h, BUFHEAD *b)
{
    if (!holdsPage(b))
        return 0;
    // Saved now because writeBuf clears the flag, and the directory entry below still depends on
    // it.
    bool fMod = b->flags & BUF_MOD;
    if (fMod && writeBuf(h, b) != 0)
        return -1;
    if (b->flags & BUF_BUCKET) {
        BUFHEAD **pe = dirEntry(h, b->addr);
        // In a new file, BUF_DISK makes getBucket read the page back instead of starting an empty
        // one. With new_file zero, getBucket reads regardless of the bit.
        bool fDisk = h->new_file && (fMod || (entryBits(*pe) & BUF_DISK));
        *pe = reinterpret_cast<BUFHEAD *>(uintptr_t(fDisk ? BUF_DISK : 0));
    } else {
        ovflUnlink(h, b);
    }
    b->addr = 0;
    b->flags = 0;
    return 0;
}

// Allocates while the budget lasts, then evicts the least recently used unpinned buffer. When all
// are pinned, the pool grows past its budget. A caller must pin any buffer it still needs across
// this call, and must give the result an identity or hand it to reclaimBuf.
BUFHEAD *newBuf(HTAB *h)
{
    BUFHEAD *b = nullptr;
    if (h->nbufs <= 0)
        for (BUFHEAD *p = h->bufhead.prev; p != &h->bufhead; p = p->prev)
            if (!(p->flags & BUF_PIN)) {
                b = p;
                break;
            }
    if (b) {
        // Released before unlinking, so a victim that cannot be written stays in the ring with its
        // data.
        if (releaseBuf(h, b) != 0)
            return nullptr;
        ringUnlink(b);
    } else {
        b = static_cast<BUFHEAD *>(calloc(1, sizeof(BUFHEAD)));
        if (!b)
            return nullptr;
        b->page = static_cast<char *>(malloc(h->hdr.bsize));
        if (!b->page) {
            free(b);
            return nullptr;
        }
        if (h->nbufs > 0)
            h->nbufs--;
    }
    b->addr = 0;
    b->flags = 0;
    b->ovfl = nullptr;
    ringMru(h, b);
    return b;
}

// Buckets and overflow pages interleave, and spares counts the overflow pages up to each split
// point. With hdrpages 1, spares[1] = 1 and spares[2] = 4, bucket 3 is page 5, overflow addresses
// 0x1001 to 0x1003 are pages 6 to 8, and bucket 4 is page 9.
uint64_t pageNumber(HTAB *h, uint32_t addr, bool fBucket)
{
    const HASHHDR &hd = h->hdr;
    if (fBucket)
        return uint64_t(addr) + hd.hdrpages + (addr ? hd.spares[log2up(addr + 1) - 1] : 0);
    uint32_t s = addr >> kSplitShift, o = addr & kSplitMask;
    return ((uint64_t(1) << s) - 1) + hd.hdrpages + (s ? hd.spares[s - 1] : 0) + o;
}

void swap16(uint16_t *pw, uint32_t c)
{
    for (uint32_t i = 0; i < c; i++)
        pw[i] = __builtin_bswap16(pw[i]);
}

void swap32(uint32_t *pu, uint32_t c)
{
    for (uint32_t i = 0; i < c; i++)
        pu[i] = __builtin_bswap32(pu[i]);
}

// Page numbers within a split point start at 1, which leaves address 0 free to mean no page.
bool validAddr(const HTAB *h, uint32_t addr)
{
    return (addr >> kSplitShift) <= h->hdr.ovfl_point && (addr & kSplitMask) != 0;
}

// Index words of a page from the file: every offset inside the page, in
// order, and the free space clear of the data.  On a page of ordinary pairs
// the free space and the lowest data offset are derived again from the
// index: the classic writers leave an emptied page with OFFSET one below the
// page end, which would otherwise put a stray byte into the next key stored
// there.
bool checkPage(const HTAB *h, uint16_t *bp)
{
    uint32_t bsize = h->hdr.bsize, n = bp[0];
    if ((n & 1) || (n + 3) * 2 > bsize)
        return false;
    uint32_t meta = (n + 3) * 2, fs = bp[n + 1], off = bp[n + 2];
    if (isBigPage(bp)) {
        if (n != 2 && n != 4)
            return false;
        uint32_t lo = bp[1];
        if (lo > bsize)
            return false;
        // Four index words without a link marker mean that the datum starts on the key's last
        // page, with its offset in bp[4].
        if (n == 4 && bp[4] != OVFLPAGE) {
            if (bp[2] != FULL_KEY_DATA || bp[4] < REAL_KEY || bp[4] > bp[1])
                return false;
            lo = bp[4];
        }
        if (n == 4 && !validAddr(h, bp[3]) && !(bp[3] == 0 && bp[2] == FULL_KEY_DATA))
            return false;
        // The free space is checked but kept as stored, because isBigLast reads it to decide
        // whether the pair ends here.
        return fs + meta <= lo && off <= bsize;
    }
    uint32_t prev = bsize;
    for (uint32_t i = 1; i < n; i += 2) {
        // A link to the next overflow page may only be the last index pair.
        if (bp[i + 1] == OVFLPAGE) {
            if (i != n - 1 || !validAddr(h, bp[i]))
                return false;
            continue;
        }
        // Data grows down from the page end, key before datum; equal offsets are allowed and mean
        // an empty item.
        if (bp[i + 1] < REAL_KEY || bp[i] > prev || bp[i + 1] > bp[i])
            return false;
        prev = bp[i + 1];
    }
    if (prev < meta)
        return false;
    // With one pair at key offset 4090 and datum offset 4080, meta is 10, so the free space
    // becomes 4070 and OFFSET 4080.
    bp[n + 1] = uint16_t(prev - meta);
    bp[n + 2] = uint16_t(prev);
    return true;
}

int createTemp(HTAB *h)
{
    char szTemplate[] = "hsXXXXXX";
    h->fp = dbtemp::create(szTemplate, &h->tempname);
    return h->fp >= 0 ? 0 : -1;
}

}  // namespace

// The smallest i with 2^i >= n: 4 gives 2, 5 gives 3, and 0 or 1 gives 0.
int log2up(uint32_t n)
{
    int i = 0;
    while (i < 32 && (uint64_t(1) << i) < n)
        i++;
    return i;
}

// A bucket not yet created falls back to the one it will split from: with masks 7 and 3 and
// max_bucket 5, hash 14 gives 6, then 2, while hash 13 stays at 5.
uint32_t callHash(HTAB *h, const void *pv, size_t cb)
{
    uint32_t b = h->hash(pv, cb) & h->hdr.high_mask;
    return b > h->hdr.max_bucket ? b & h->hdr.low_mask : b;
}

// Bounds walks along a chain by the number of overflow pages allocated, so that a looping link
// ends in an error.
uint32_t chainLimit(const HTAB *h)
{
    return h->hdr.spares[h->hdr.ovfl_point] + 2;
}

void initPage(HTAB *h, uint16_t *bp)
{
    bp[0] = 0;
    bp[1] = uint16_t(h->hdr.bsize - 6);
    bp[2] = uint16_t(h->hdr.bsize);
}

// Sets only the budget, rounded up to whole pages: 65536 bytes of 4096-byte pages give 16 buffers.
// newBuf allocates them on demand.
int bufInit(HTAB *h, uint32_t cbCache)
{
    uint32_t c = (cbCache + h->hdr.bsize - 1) >> h->hdr.bshift;
    h->nbufs = int(c < kMinBuffers ? kMinBuffers : c);
    h->bufhead.prev = h->bufhead.next = &h->bufhead;
    return 0;
}

// Directory entries are not cleared here, so they must not be followed after a call with fFree.
int bufFree(HTAB *h, bool fFree, bool fWrite)
{
    for (BUFHEAD *b = h->bufhead.next, *next; b != &h->bufhead; b = next) {
        next = b->next;
        if (fWrite && holdsPage(b) && (b->flags & BUF_MOD) && writeBuf(h, b) != 0)
            return -1;
        if (fFree) {
            ringUnlink(b);
            free(b->page);
            free(b);
        }
    }
    if (fFree)
        memset(h->ovflTable, 0, sizeof(h->ovflTable));
    return 0;
}

BUFHEAD *getBucket(HTAB *h, uint32_t bucket)
{
    BUFHEAD **pe = dirEntry(h, bucket);
    if (!pe) {
        errno = EFTYPE;
        return nullptr;
    }
    // The low two bits are free for flags because buffers are aligned; they must be masked off
    // before the pointer is used.
    if (BUFHEAD *b = reinterpret_cast<BUFHEAD *>(entryBits(*pe) & ~uintptr_t(3))) {
        ringUnlink(b);
        ringMru(h, b);
        return b;
    }
    BUFHEAD *b = newBuf(h);
    if (!b)
        return nullptr;
    uintptr_t fDisk = entryBits(*pe) & BUF_DISK;
    if (getPage(h, b->page, bucket, true, fDisk || !h->new_file, false) != 0) {
        // The buffer has no address or flags yet, so this only moves it to the reuse end and
        // leaves the directory entry alone.
        reclaimBuf(h, b);
        return nullptr;
    }
    b->addr = bucket;
    b->flags = BUF_BUCKET;
    *pe = reinterpret_cast<BUFHEAD *>(reinterpret_cast<uintptr_t>(b) | fDisk);
    return b;
}

// With fNewPage the page starts empty, even if cached, and the file is not read. Setting BUF_MOD
// is left to the caller.
BUFHEAD *getOvfl(HTAB *h, uint32_t addr, bool fNewPage)
{
    if (!validAddr(h, addr)) {
        errno = EFTYPE;
        return nullptr;
    }
    for (BUFHEAD *b = ovflSlot(h, addr); b; b = b->ovfl)
        if (b->addr == addr) {
            ringUnlink(b);
            ringMru(h, b);
            if (fNewPage)
                initPage(h, words(b));
            return b;
        }
    BUFHEAD *b = newBuf(h);
    if (!b)
        return nullptr;
    if (getPage(h, b->page, addr, false, !fNewPage, false) != 0) {
        reclaimBuf(h, b);
        return nullptr;
    }
    b->addr = addr;
    // The slot is read only now, since newBuf may have evicted a page from this same chain.
    b->ovfl = ovflSlot(h, addr);
    ovflSlot(h, addr) = b;
    return b;
}

// Drops the page without writing it, even when modified, and puts the buffer where newBuf looks
// first.
void reclaimBuf(HTAB *h, BUFHEAD *b)
{
    if (b->flags & BUF_BUCKET)
        *dirEntry(h, b->addr) = nullptr;
    else if (b->addr)
        ovflUnlink(h, b);
    b->addr = 0;
    b->flags = 0;
    ringUnlink(b);
    ringLru(h, b);
}

int putPage(HTAB *h, const char *page, uint32_t addr, bool fBucket, bool fBitmap)
{
    if (h->fp < 0 && createTemp(h) != 0)
        return -1;
    uint32_t bsize = h->hdr.bsize;
    const char *pOut = page;
    if (h->hdr.lorder != kMachineOrder) {
        // Swapped in a copy, as the cached page must stay in machine order. Only the index is
        // swapped: the count, its entries, and the two words for free space and offset.
        memcpy(h->ioPage, page, bsize);
        if (fBitmap)
            swap32(reinterpret_cast<uint32_t *>(h->ioPage), bsize / 4);
        else
            swap16(reinterpret_cast<uint16_t *>(h->ioPage), reinterpret_cast<const uint16_t *>(page)[0] + 3u);
        pOut = h->ioPage;
    }
    off_t off = off_t(pageNumber(h, addr, fBucket) << h->hdr.bshift);
    ssize_t cb = pwrite(h->fp, pOut, bsize, off);
    if (cb != ssize_t(bsize)) {
        if (cb >= 0)
            errno = EFTYPE;
        return -1;
    }
    return 0;
}

int getPage(HTAB *h, char *page, uint32_t addr, bool fBucket, bool fOnDisk, bool fBitmap)
{
    uint16_t *bp = reinterpret_cast<uint16_t *>(page);
    uint32_t bsize = h->hdr.bsize;
    if (h->fp < 0 || !fOnDisk) {
        initPage(h, bp);
        return 0;
    }
    off_t off = off_t(pageNumber(h, addr, fBucket) << h->hdr.bshift);
    ssize_t cb = pread(h->fp, page, bsize, off);
    if (cb < 0)
        return -1;
    // A page beyond the end of the file was never written and counts as empty; a bitmap must
    // exist.
    if (cb == 0 && !fBitmap) {
        initPage(h, bp);
        return 0;
    }
    if (cb != ssize_t(bsize)) {
        errno = EFTYPE;
        return -1;
    }
    bool fSwap = h->hdr.lorder != kMachineOrder;
    if (fBitmap) {
        if (fSwap)
            swap32(reinterpret_cast<uint32_t *>(page), bsize / 4);
        return 0;
    }
    // The count comes first because it tells how many words to swap. One too large for the page is
    // left for checkPage to refuse.
    if (fSwap) {
        bp[0] = __builtin_bswap16(bp[0]);
        if ((bp[0] + 3u) * 2 <= bsize)
            swap16(bp + 1, bp[0] + 2u);
    }
    // Also covers a page of zeros, such as a hole in the file, whose free space and offset words
    // are not usable.
    if (bp[0] == 0) {
        initPage(h, bp);
        return 0;
    }
    if (!checkPage(h, bp)) {
        errno = EFTYPE;
        return -1;
    }
    return 0;
}

// Each bitmap is read once and then kept in mapp, which owns the memory. A failed read leaves the
// slot null, so a later call tries again.
uint32_t *fetchBitmap(HTAB *h, int ndx)
{
    if (ndx < 0 || ndx >= h->nmaps) {
        errno = EFTYPE;
        return nullptr;
    }
    if (h->mapp[ndx])
        return h->mapp[ndx];
    char *page = static_cast<char *>(malloc(h->hdr.bsize));
    if (!page)
        return nullptr;
    if (getPage(h, page, h->hdr.bitmaps[ndx], false, true, true) != 0) {
        free(page);
        return nullptr;
    }
    return h->mapp[ndx] = reinterpret_cast<uint32_t *>(page);
}

}  // namespace dbhash
