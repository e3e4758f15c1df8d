// Pairs on hash pages, overflow pages and their bitmaps, and the growth of
// the table one bucket at a time.
#include "hash.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace dbhash {

namespace {

// Stores pairs in a bucket's chain of pages and grows the table by splitting one bucket into two.
// addel walks the chain through addPair, which uses an existing page or links a new one, and then
// calls expandTable if a page was added or the buckets are too full. expandTable raises the bucket
// count and masks before splitPage hashes the pairs again, since that hash decides each pair's
// side. Overflow pages come from bitmaps kept in memory, with running totals in the header's
// spares array turning page numbers into addresses and back. Failures are passed up as -1, 0 or
// null.
constexpr uint32_t kAllSet = 0xffffffffu;

uint32_t pairSize(const DBT *key, const DBT *val)
{
    // The 4 bytes are the pair's two 16-bit offsets. Room for an overflow link is not counted
    // here; pairFits adds it.
    return uint32_t(key->size + val->size + 4);
}

void outOfPages()
{
    static const char s_szMsg[] = "HASH: Out of overflow pages.  Increase page size\n";
    ssize_t cb = write(2, s_szMsg, sizeof(s_szMsg) - 1);
    (void)cb;
    // Set after the write, which may change errno itself.
    errno = ENOSPC;
}

// Moves allocation to the next split point; false when none is left.
bool nextSplitPoint(HTAB *h, uint32_t &s)
{
    if (s + 1 >= uint32_t(kNCached)) {
        outOfPages();
        return false;
    }
    s++;
    // Spares holds running totals, and the caller has already counted its new page in the old
    // split point. Copying the total and then taking one off the old entry moves that page over,
    // so it becomes page 1 of the new split point.
    h->hdr.ovfl_point = s;
    h->hdr.spares[s] = h->hdr.spares[s - 1];
    h->hdr.spares[s - 1]--;
    return true;
}

// A free overflow address from the bitmaps, or a new page at the end of
// the current split point; 0 (errno set) when none can be had.
uint32_t overflowPage(HTAB *h)
{
    HASHHDR &hd = h->hdr;
    uint32_t s = hd.ovfl_point;
    // A bitmap is one page of bits, so a 4096-byte page tracks 32768 overflow pages. Shifting by
    // bshift + 3 picks the bitmap and masking with perMap - 1 picks the bit.
    uint32_t shift = hd.bshift + 3, perMap = hd.bsize << 3;
    uint32_t maxFree = hd.spares[s] - 1;
    uint32_t freePage = maxFree >> shift, freeBit = maxFree & (perMap - 1);
    // last_freed is where the search begins. It is rounded down to a whole word, so a bit a little
    // below it may be found as well.
    uint32_t firstPage = hd.last_freed >> shift, firstBit = hd.last_freed & (perMap - 1);
    for (uint32_t i = firstPage; i <= freePage; i++) {
        uint32_t *map = fetchBitmap(h, int(i));
        if (!map)
            return 0;
        uint32_t inUse = i == freePage ? freeBit : perMap - 1;
        for (uint32_t j = i == firstPage ? firstBit >> 5 : 0; j <= inUse >> 5; j++) {
            if (map[j] == kAllSet)
                continue;
            // The lowest clear bit is the first free page of the word: for 0x0000000f it is bit 4.
            // In bitmap 1 with 32768 bits per map, that is page number 4 + 1 + 32768 = 32773.
            uint32_t bit = (j << 5) + uint32_t(__builtin_ctz(~map[j]));
            if (i == freePage && bit > freeBit)
                break;                  // past the last page in use: allocate a new one
            map[j] |= 1u << (bit & 31);
            uint32_t p = bit + 1 + i * perMap;
            if (p >= hd.last_freed)
                hd.last_freed = p - 1;
            // Page numbers count from 1 across all split points. With running totals of 1, 3 and 6
            // in spares, page 5 is past 3 but not past 6, so it is page 2 of split point 2.
            uint32_t sp = 0;
            while (sp < s && p > hd.spares[sp])
                sp++;
            uint32_t off = sp ? p - hd.spares[sp - 1] : p;
            if (off >= kSplitMask) {
                map[j] &= ~(1u << (bit & 31));
                errno = ENOSPC;
                return 0;
            }
            return (sp << kSplitShift) | off;
        }
    }
    // Nothing free: a new page at the end of the current split point.
    hd.last_freed = hd.spares[s];
    // Counted before the limit is tested, because nextSplitPoint expects the total to include the
    // new page.
    hd.spares[s]++;
    uint32_t off = hd.spares[s] - (s ? hd.spares[s - 1] : 0);
    if (off > kSplitMask) {
        if (!nextSplitPoint(h, s))
            return 0;
        off = 1;
    }
    // The new page's bit directly follows the last one in use, so it lies in the same bitmap
    // unless that bit was the map's last.
    if (freeBit != perMap - 1) {
        uint32_t *map = fetchBitmap(h, int(freePage));
        if (!map)
            return 0;
        map[(freeBit + 1) >> 5] |= 1u << ((freeBit + 1) & 31);
        return (s << kSplitShift) | off;
    }
    // The last bitmap is full: the new page becomes a bitmap page and the
    // page allocated follows it.
    if (freePage + 1 >= uint32_t(kMaxMaps)) {
        outOfPages();
        return 0;
    }
    if (ibitmap(h, (s << kSplitShift) | off, 1, int(freePage + 1)) != 0)
        return 0;
    // Counts the second page: the bitmap page took the place counted above, and the caller's page
    // comes after it.
    hd.spares[s]++;
    off++;
    if (off > kSplitMask) {
        if (!nextSplitPoint(h, s))
            return 0;
        off = 1;
    }
    return (s << kSplitShift) | off;
}

// Whether the last page of a chain has room for a link to one more page.
bool canLink(uint16_t *bp)
{
    // A link takes two 16-bit slots, hence the 4 bytes.
    return (isBigPage(bp) && bp[0] == 4) || FREESPACE(bp) >= 4;
}

// Appends the link (addr, OVFLPAGE) to the last page of a chain.
void linkPage(uint16_t *bp, uint32_t addr)
{
    if (isBigPage(bp)) {
        bigSetNext(bp, addr);
        return;
    }
    // Free space and offset are stored just behind the last slot, so they are read before bp[0]
    // changes and written again at their new place.
    uint16_t n = bp[0], fs = FREESPACE(bp), off = OFFSET(bp);
    bp[n + 1] = uint16_t(addr);
    bp[n + 2] = OVFLPAGE;
    bp[0] = n = uint16_t(n + 2);
    bp[n + 1] = uint16_t(fs - 4);
    bp[n + 2] = off;
}

// The pair squeezed in before the page's closing overflow link.
void squeezePair(uint16_t *bp, char *page, const DBT *key, const DBT *val)
{
    // The link fills the last two slots. It is saved here and written back two slots higher, so
    // that it still closes the page.
    uint16_t n = bp[0], addr = bp[n - 1], fs = FREESPACE(bp), off = OFFSET(bp);
    uint16_t koff = uint16_t(off - key->size), doff = uint16_t(koff - val->size);
    memcpy(page + koff, key->data, key->size);
    memcpy(page + doff, val->data, val->size);
    bp[n - 1] = koff;
    bp[n] = doff;
    bp[n + 1] = addr;
    bp[n + 2] = OVFLPAGE;
    bp[0] = n = uint16_t(n + 2);
    bp[n + 1] = uint16_t(fs - pairSize(key, val));
    bp[n + 2] = doff;
}

// The side of a split receiving pairs: its last page, pinned while it is.
struct Tail {
    HTAB *h;
    BUFHEAD *b;
    bool fWasPinned;
    Tail(HTAB *hIn, BUFHEAD *bIn) : h(hIn), b(nullptr), fWasPinned(false)
    {
        moveTo(bIn);
    }
    ~Tail()
    {
        moveTo(nullptr);
    }
    Tail(const Tail &) = delete;
    Tail &operator=(const Tail &) = delete;
    void moveTo(BUFHEAD *bNew)
    {
        // A pin that was there before belongs to someone else, such as splitPage, and is left in
        // place.
        if (b && !fWasPinned)
            b->flags &= ~BUF_PIN;
        b = bNew;
        if (b) {
            fWasPinned = b->flags & BUF_PIN;
            b->flags |= BUF_PIN;
        }
    }
    int add(const DBT *key, const DBT *val)
    {
        // The fit is not tested again on a new page: the pair comes from an ordinary page of the
        // same size.
        if (isBigPage(words(b)) || !pairFits(words(b), key, val)) {
            BUFHEAD *bNew = addOvflPage(h, b);
            if (!bNew)
                return -1;
            moveTo(bNew);
        }
        appendPair(words(b), b->page, key, val);
        b->flags |= BUF_MOD;
        return 0;
    }
};

// Splits the pairs of one page (a copy) between the two sides; returns the
// page's overflow link, 0 when it has none.
int splitPairs(HTAB *h, uint16_t *bp, char *page, uint32_t oldBucket, Tail &tOld, Tail &tNew, uint32_t *pNext)
{
    *pNext = 0;
    // Bytes are filled from the page's end downwards, so an item ends where the one before it
    // starts, and the first key ends at bsize.
    uint32_t prev = h->hdr.bsize;
    for (uint32_t i = 1; i < bp[0]; i += 2) {
        if (bp[i + 1] == OVFLPAGE) {
            *pNext = bp[i];
            break;
        }
        DBT key = {page + bp[i], prev - bp[i]};
        DBT val = {page + bp[i + 1], uint32_t(bp[i] - bp[i + 1])};
        prev = bp[i + 1];
        Tail &t = callHash(h, key.data, key.size) == oldBucket ? tOld : tNew;
        if (t.add(&key, &val) != 0)
            return -1;
    }
    return 0;
}

// Links a whole large pair behind one side; returns the page after it.
int splitBig(HTAB *h, BUFHEAD *b, uint32_t oldBucket, Tail &tOld, Tail &tNew, uint32_t *pNext)
{
    DBT key;
    uint32_t next;
    if (bigCollect(h, b, &key, nullptr, &next) != 0)
        return -1;
    BUFHEAD *pLast;
    // The link to the rest of the chain is fetched before it is cut below; otherwise the remaining
    // pages would be lost.
    if (bigLast(h, b, &pLast, pNext) != 0)
        return -1;
    Tail &t = callHash(h, key.data, key.size) == oldBucket ? tOld : tNew;
    uint16_t *tp = words(t.b);
    if (!canLink(tp)) {
        errno = EFTYPE;
        return -1;
    }
    // The pair's pages are relinked as they are, with no bytes copied. The side's tail then
    // becomes the pair's last page, where the next link has to go.
    linkPage(tp, b->addr);
    t.b->flags |= BUF_MOD;
    bigSetNext(words(pLast), 0);
    pLast->flags |= BUF_MOD;
    t.moveTo(pLast);
    return 0;
}

// Redistributes the old bucket's chain. Ordinary pages are copied to the table's split buffer,
// emptied or freed, and their pairs added to either side; large pairs are relinked whole.
int splitPage(HTAB *h, uint32_t oldBucket, uint32_t newBucket)
{
    BUFHEAD *bOld = getBucket(h, oldBucket);
    if (!bOld)
        return -1;
    Pin pinOld(bOld);
    BUFHEAD *bNew = getBucket(h, newBucket);
    if (!bNew)
        return -1;
    Pin pinNew(bNew);
    uint16_t *op = words(bOld);
    // addPair hands large pairs only to an added overflow page, so a bucket's first page is not
    // expected to hold one.
    if (isBigPage(op)) {
        errno = EFTYPE;
        return -1;
    }
    char *copy = h->splitPage;
    uint16_t *cp = reinterpret_cast<uint16_t *>(copy);
    // The copy is needed because the old bucket's page is emptied and refilled while its pairs are
    // still being read.
    memcpy(copy, bOld->page, h->hdr.bsize);
    initPage(h, op);
    initPage(h, words(bNew));
    bOld->flags |= BUF_MOD;
    bNew->flags |= BUF_MOD;
    Tail tOld(h, bOld), tNew(h, bNew);
    uint32_t next;
    if (splitPairs(h, cp, copy, oldBucket, tOld, tNew, &next) != 0)
        return -1;
    for (uint32_t cHops = 0; next; cHops++) {
        // Bounds the walk, so links that form a loop in a damaged file end in an error.
        if (cHops > chainLimit(h)) {
            errno = EFTYPE;
            return -1;
        }
        BUFHEAD *b = getOvfl(h, next, false);
        if (!b)
            return -1;
        if (isBigPage(words(b))) {
            if (splitBig(h, b, oldBucket, tOld, tNew, &next) != 0)
                return -1;
            continue;
        }
        memcpy(copy, b->page, h->hdr.bsize);
        // Freed once copied and before its pairs are added, so the page can be used again for
        // either side.
        freeOvflPage(h, b);
        if (splitPairs(h, cp, copy, oldBucket, tOld, tNew, &next) != 0)
            return -1;
    }
    return 0;
}

}  // namespace

// Asks for the pair's bytes, 4 for its slots and 4 kept back for a later link. The sum is 64 bits
// wide so that huge sizes cannot wrap. A page whose second slot holds a marker below REAL_KEY
// takes no ordinary pair.
bool pairFits(const uint16_t *bp, const DBT *key, const DBT *val)
{
    uint64_t need = uint64_t(key->size) + val->size + 4 + 4;
    return (bp[0] == 0 || bp[2] >= REAL_KEY) && need <= bp[bp[0] + 1];
}

// The caller must have checked the room. On an empty 256-byte page, a 3-byte key goes to 253 and 5
// bytes of data to 248. Five words are then in use (count, two slots, free space, offset), leaving
// 248 - 10 = 238 bytes free.
void appendPair(uint16_t *bp, char *page, const DBT *key, const DBT *val)
{
    uint16_t n = bp[0], off = OFFSET(bp);
    uint16_t koff = uint16_t(off - key->size), doff = uint16_t(koff - val->size);
    memcpy(page + koff, key->data, key->size);
    memcpy(page + doff, val->data, val->size);
    bp[n + 1] = koff;
    bp[n + 2] = doff;
    bp[0] = n = uint16_t(n + 2);
    bp[n + 1] = uint16_t(doff - 2 * (n + 3));
    bp[n + 2] = doff;
}

// Stores the pair on the first linked page with room, or else on the chain's last page or a new
// one behind it. A pair too big even for an empty page goes to bigInsert. *pfOvfl tells addel that
// the chain grew.
int addPair(HTAB *h, BUFHEAD *b, const DBT *key, const DBT *val, bool *pfOvfl)
{
    *pfOvfl = false;
    for (uint32_t cHops = 0;; cHops++) {
        uint16_t *bp = words(b);
        if (bp[0] == 0)
            break;
        uint32_t next;
        if (isBigPage(bp)) {
            // Moves b to the large pair's last page, so that if nothing follows, a new page is
            // linked there.
            if (bigLast(h, b, &b, &next) != 0)
                return -1;
        } else if (bp[bp[0]] == OVFLPAGE) {
            if (FREESPACE(bp) > pairSize(key, val)) {
                squeezePair(bp, b->page, key, val);
                b->flags |= BUF_MOD;
                return 0;
            }
            next = bp[bp[0] - 1];
        } else {
            break;
        }
        if (!next)
            break;
        if (cHops > chainLimit(h)) {
            errno = EFTYPE;
            return -1;
        }
        if (!(b = getOvfl(h, next, false)))
            return -1;
    }
    if (!pairFits(words(b), key, val)) {
        if (!(b = addOvflPage(h, b)))
            return -1;
        *pfOvfl = true;
        if (!pairFits(words(b), key, val))
            return bigInsert(h, b, key, val);
    }
    appendPair(words(b), b->page, key, val);
    b->flags |= BUF_MOD;
    return 0;
}

int addel(HTAB *h, BUFHEAD *b, const DBT *key, const DBT *val)
{
    bool fOvfl;
    if (addPair(h, b, key, val, &fOvfl) != 0)
        return -1;
    h->hdr.nkeys++;
    // The division rounds down: with 8 buckets and a fill factor of 4, the table grows at 40 keys,
    // not at 39.
    if (fOvfl || h->hdr.nkeys / (h->hdr.max_bucket + 1) > h->hdr.ffactor)
        return expandTable(h);
    return 0;
}

// ndx is the slot of the pair's key, counted from 1. Later pairs move up to close the gap and
// their slots move down by two; a closing link keeps its values, since they are not offsets.
int delpair(HTAB *h, BUFHEAD *b, int ndx)
{
    uint16_t *bp = words(b);
    if (isBigPage(bp))
        return bigDelete(h, b);
    uint16_t n = bp[0], fs = FREESPACE(bp), off = OFFSET(bp);
    uint16_t end = ndx != 1 ? bp[ndx - 1] : uint16_t(h->hdr.bsize);
    // With pairs at 253/248 and 246/240 on a 256-byte page, deleting the first gives len 8, and
    // the second ends up at 254/248.
    uint16_t len = uint16_t(end - bp[ndx + 1]);
    if (ndx != n - 1) {
        memmove(b->page + off + len, b->page + off, bp[ndx + 1] - off);
        for (int i = ndx + 2; i <= n; i += 2, ndx += 2) {
            bool fLink = bp[i + 1] == OVFLPAGE;
            bp[ndx] = fLink ? bp[i] : uint16_t(bp[i] + len);
            bp[ndx + 1] = fLink ? bp[i + 1] : uint16_t(bp[i + 1] + len);
        }
    }
    // The count changes first because the free space and offset are then written behind the new
    // last slot.
    bp[0] = uint16_t(n - 2);
    FREESPACE(bp) = uint16_t(fs + len + 4);
    OFFSET(bp) = uint16_t(off + len);
    h->hdr.nkeys--;
    b->flags |= BUF_MOD;
    return 0;
}

BUFHEAD *addOvflPage(HTAB *h, BUFHEAD *b)
{
    uint16_t *bp = words(b);
    // While the fill factor has its default value, the first page to overflow sets it from its own
    // number of pairs, but not below the minimum.
    if (h->hdr.ffactor == kDefFFactor) {
        uint32_t f = bp[0] >> 1;
        h->hdr.ffactor = f < kMinFFactor ? kMinFFactor : f;
    }
    if (!canLink(bp)) {
        errno = EFTYPE;
        return nullptr;
    }
    Pin pin(b);
    uint32_t addr = overflowPage(h);
    if (!addr)
        return nullptr;
    BUFHEAD *bNew = getOvfl(h, addr, true);
    if (!bNew)
        return nullptr;
    // Linked only once the new page has a buffer, so a failure above leaves the chain as it was.
    linkPage(bp, addr);
    b->flags |= BUF_MOD;
    bNew->flags |= BUF_MOD;
    return bNew;
}

void freeOvflPage(HTAB *h, BUFHEAD *b)
{
    uint32_t addr = b->addr, s = addr >> kSplitShift;
    // The reverse of the address calculation in overflowPage: page 2 of split point 2, with 3
    // pages before it, has bit 3 + 2 - 1 = 4.
    uint32_t bit = (s ? h->hdr.spares[s - 1] : 0) + (addr & kSplitMask) - 1;
    // Lowered so that the next search does not start beyond this page.
    if (bit < h->hdr.last_freed)
        h->hdr.last_freed = bit;
    // A bitmap that cannot be read leaves the page allocated: lost space,
    // never a page handed out twice.
    if (uint32_t *map = fetchBitmap(h, int(bit >> (h->hdr.bshift + 3)))) {
        uint32_t i = bit & ((h->hdr.bsize << 3) - 1);
        map[i >> 5] &= ~(1u << (i & 31));
    }
    reclaimBuf(h, b);
}

// Creates bitmap ndx in memory for the page at addr; the table keeps the block. Bits past nbits
// are set, so they do not look free, and overflowPage grows the table by its page totals instead.
// Returns 1 when there is no memory.
int ibitmap(HTAB *h, uint32_t addr, uint32_t nbits, int ndx)
{
    uint32_t bsize = h->hdr.bsize;
    uint32_t *ip = static_cast<uint32_t *>(malloc(bsize));
    if (!ip)
        return 1;
    h->nmaps++;
    uint32_t clearInts = ((nbits - 1) >> 5) + 1, clearBytes = clearInts << 2;
    memset(ip, 0, clearBytes);
    memset(reinterpret_cast<char *>(ip) + clearBytes, 0xff, bsize - clearBytes);
    ip[clearInts - 1] = kAllSet << (nbits & 31);
    // Bit 0 is taken from the start. When overflowPage adds a map, that bit stands for the bitmap
    // page itself.
    ip[0] |= 1;
    h->hdr.bitmaps[ndx] = uint16_t(addr);
    h->mapp[ndx] = ip;
    return 0;
}

// Adds one bucket and splits into it the bucket that held its keys until now. With high_mask 3 and
// low_mask 1, bucket 4 splits bucket 0 and the masks become 7 and 3; bucket 5 then splits 5 & 3 =
// 1.
int expandTable(HTAB *h)
{
    HASHHDR &hd = h->hdr;
    uint32_t newBucket = hd.max_bucket + 1, oldBucket = newBucket & hd.low_mask;
    uint32_t segNum = newBucket >> hd.sshift;
    if (segNum + 1 > uint32_t(h->nsegs)) {
        if (segNum >= hd.dsize) {
            SEGMENT *dir = static_cast<SEGMENT *>(realloc(h->dir, 2 * hd.dsize * sizeof(SEGMENT)));
            if (!dir)
                return -1;
            // The new half is cleared, as realloc leaves it undefined. The directory and its size
            // are updated together, so they still agree if the segment's allocation fails.
            memset(dir + hd.dsize, 0, hd.dsize * sizeof(SEGMENT));
            h->dir = dir;
            hd.dsize *= 2;
        }
        SEGMENT seg = static_cast<SEGMENT>(calloc(hd.ssize, sizeof(BUFHEAD *)));
        if (!seg)
            return -1;
        h->dir[segNum] = seg;
        h->exsegs++;
        h->nsegs++;
    }
    // Raised only after the bucket has a segment slot, so running out of memory above leaves the
    // bucket count unchanged.
    hd.max_bucket = newBucket;
    uint32_t sp = uint32_t(log2up(newBucket + 1));
    if (sp > hd.ovfl_point) {
        // Carries the running total over, so the new split point starts with no overflow pages of
        // its own.
        hd.spares[sp] = hd.spares[hd.ovfl_point];
        hd.ovfl_point = sp;
    }
    if (newBucket > hd.high_mask) {
        hd.low_mask = hd.high_mask;
        hd.high_mask = newBucket | hd.low_mask;
    }
    return splitPage(h, oldBucket, newBucket);
}

}  // namespace dbhash

using namespace dbhash;

extern "C" {

// The functions from here on give the code above C linkage and pass their arguments straight
// through, except for __big_split.
int __addel(HTAB *h, BUFHEAD *b, const DBT *key, const DBT *val)
{
    return addel(h, b, key, val);
}

int __delpair(HTAB *h, BUFHEAD *b, int ndx)
{
    return delpair(h, b, ndx);
}

BUFHEAD *__add_ovflpage(HTAB *h, BUFHEAD *b)
{
    return addOvflPage(h, b);
}

void __free_ovflpage(HTAB *h, BUFHEAD *b)
{
    freeOvflPage(h, b);
}

int __split_page(HTAB *h, uint32_t oldBucket, uint32_t newBucket)
{
    return splitPage(h, oldBucket, newBucket);
}

int __expand_table(HTAB *h)
{
    return expandTable(h);
}

// Wraps the caller's two pages in tails for one large pair and hands back the last page of each
// side, on failure too. Pins set by the tails end on return; pins the caller already held remain.
int __big_split(HTAB *h, BUFHEAD *b, BUFHEAD **ppOld, BUFHEAD **ppNew, uint32_t oldBucket, uint32_t *pNext)
{
    Tail tOld(h, *ppOld), tNew(h, *ppNew);
    int rc = splitBig(h, b, oldBucket, tOld, tNew, pNext);
    *ppOld = tOld.b;
    *ppNew = tNew.b;
    return rc;
}

}  // extern "C"
