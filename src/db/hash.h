// The hash access method: a linear-hashing file of buckets, each a page
// with a chain of overflow pages.  The header is stored big-endian; pages
// are in the header's byte order.
#pragma once

#include "libc.h"
#include <db.h>
#include <stdint.h>

namespace dbhash {

constexpr uint32_t kMagic = 0x061561, kVersion = 2;
constexpr uint32_t kHeaderSize = 260;
constexpr uint32_t kMinPage = 256, kMaxPage = 32768;   // OFFSET is 16 bits: 65536 cannot be stored
constexpr uint32_t kDefPage = 4096, kDefSegSize = 256, kDefDirSize = 256;
constexpr uint32_t kDefFFactor = 65536, kMinFFactor = 4;
constexpr uint32_t kDefCache = 65536, kMinBuffers = 6;
constexpr int kNCached = 32;                            // split points
constexpr uint32_t kSplitShift = 11, kSplitMask = 0x7ff;
constexpr int kMaxMaps = 32;
constexpr char kCheckKey[] = "%$sniglet^&";             // hashed with its NUL

// Markers in the second word of an index pair.
constexpr uint16_t OVFLPAGE = 0, PARTIAL_KEY = 1, FULL_KEY = 2, FULL_KEY_DATA = 3, REAL_KEY = 4;

// Buffer flags; a directory entry carries BUF_DISK in its low bits.
constexpr uint8_t BUF_MOD = 0x01, BUF_DISK = 0x02, BUF_BUCKET = 0x04, BUF_PIN = 0x08;

struct HASHHDR {
    uint32_t magic, version, lorder, bsize, bshift, dsize, ssize, sshift, ovfl_point, last_freed, max_bucket,
        high_mask, low_mask, ffactor, nkeys, hdrpages, h_charkey;
    uint32_t spares[kNCached];
    uint16_t bitmaps[kNCached];
};
static_assert(sizeof(HASHHDR) == kHeaderSize, "hash file header");

struct BUFHEAD {
    BUFHEAD *prev, *next;   // the ring: most recently used after the head
    BUFHEAD *ovfl;          // next overflow buffer on the same address chain of the lookup table
    uint32_t addr;          // bucket number or overflow address
    char *page;
    uint8_t flags;
};

typedef BUFHEAD **SEGMENT;
typedef uint32_t FNHASH(const void *, size_t);

struct HTAB {
    HASHHDR hdr;
    int nsegs, exsegs;
    FNHASH *hash;
    int flags;
    int fp;
    char *tmp_buf, *tmp_key;
    uint32_t cbTmpBuf, cbTmpKey;
    uint32_t cpage;          // cursor: overflow address of the current page, 0 on the bucket page
    int cbucket, cndx;
    uint32_t cHops;          // cursor: pages walked in the current bucket
    int dbmerrno;
    int new_file, save_file;
    uint32_t *mapp[kMaxMaps];
    int nmaps;
    int nbufs;
    BUFHEAD bufhead;
    SEGMENT *dir;
    char *tempname;
    BUFHEAD *ovflTable[128]; // cached overflow pages by address
    char *ioPage;            // byte-order conversion on the way to the file
    char *splitPage;         // the page being split
};

inline uint16_t *words(BUFHEAD *b)
{
    return reinterpret_cast<uint16_t *>(b->page);
}
inline uint16_t &FREESPACE(uint16_t *bp)
{
    return bp[bp[0] + 1];
}
inline uint16_t &OFFSET(uint16_t *bp)
{
    return bp[bp[0] + 2];
}
// A page holding a piece of a pair too large for one page.
inline bool isBigPage(const uint16_t *bp)
{
    return bp[0] >= 2 && bp[2] != OVFLPAGE && bp[2] < REAL_KEY;
}
// The page where a large pair ends (readable from the page alone).
inline bool isBigLast(uint16_t *bp)
{
    return bp[2] == FULL_KEY_DATA && (bp[0] == 2 || bp[bp[0]] == OVFLPAGE || FREESPACE(bp) != 0);
}

int log2up(uint32_t n);
uint32_t callHash(HTAB *h, const void *pv, size_t cb);
uint32_t chainLimit(const HTAB *h);

// Buffer pool and page I/O.
int bufInit(HTAB *h, uint32_t cbCache);
int bufFree(HTAB *h, bool fFree, bool fWrite);
BUFHEAD *getBucket(HTAB *h, uint32_t bucket);
BUFHEAD *getOvfl(HTAB *h, uint32_t addr, bool fNewPage);
void reclaimBuf(HTAB *h, BUFHEAD *b);
int putPage(HTAB *h, const char *page, uint32_t addr, bool fBucket, bool fBitmap);
int getPage(HTAB *h, char *page, uint32_t addr, bool fBucket, bool fOnDisk, bool fBitmap);
void initPage(HTAB *h, uint16_t *bp);
uint32_t *fetchBitmap(HTAB *h, int ndx);

// Pages, overflow pages and growth.
int addPair(HTAB *h, BUFHEAD *b, const DBT *key, const DBT *val, bool *pfOvfl);
int addel(HTAB *h, BUFHEAD *b, const DBT *key, const DBT *val);
int delpair(HTAB *h, BUFHEAD *b, int ndx);
void appendPair(uint16_t *bp, char *page, const DBT *key, const DBT *val);
bool pairFits(const uint16_t *bp, const DBT *key, const DBT *val);
BUFHEAD *addOvflPage(HTAB *h, BUFHEAD *b);
void freeOvflPage(HTAB *h, BUFHEAD *b);
int ibitmap(HTAB *h, uint32_t addr, uint32_t nbits, int ndx);
int expandTable(HTAB *h);

// Large pairs.
int bigInsert(HTAB *h, BUFHEAD *b, const DBT *key, const DBT *val);
int bigDelete(HTAB *h, BUFHEAD *b);
int bigMatch(HTAB *h, BUFHEAD *b, const void *pvKey, size_t cbKey);
int bigCollect(HTAB *h, BUFHEAD *b, DBT *key, DBT *val, uint32_t *pNext);
int bigLast(HTAB *h, BUFHEAD *b, BUFHEAD **ppLast, uint32_t *pNext);
int bigSetNext(uint16_t *bp, uint32_t addr);

// Pins a buffer for a scope.
class Pin {
public:
    explicit Pin(BUFHEAD *b) : m_b(b), m_fWas(b && (b->flags & BUF_PIN))
    {
        if (b)
            b->flags |= BUF_PIN;
    }
    ~Pin()
    {
        if (m_b && !m_fWas)
            m_b->flags &= ~BUF_PIN;
    }
    Pin(const Pin &) = delete;
    Pin &operator=(const Pin &) = delete;

private:
    BUFHEAD *m_b;
    bool m_fWas;
};

}  // namespace dbhash

// The methods' routines under the names the library exports.  A large
// pair begins its page, so its index is 1.
extern "C" {
int __addel(dbhash::HTAB *h, dbhash::BUFHEAD *b, const DBT *key, const DBT *val);
int __delpair(dbhash::HTAB *h, dbhash::BUFHEAD *b, int ndx);
dbhash::BUFHEAD *__add_ovflpage(dbhash::HTAB *h, dbhash::BUFHEAD *b);
void __free_ovflpage(dbhash::HTAB *h, dbhash::BUFHEAD *b);
int __split_page(dbhash::HTAB *h, uint32_t oldBucket, uint32_t newBucket);
int __expand_table(dbhash::HTAB *h);
int __big_insert(dbhash::HTAB *h, dbhash::BUFHEAD *b, const DBT *key, const DBT *val);
int __big_delete(dbhash::HTAB *h, dbhash::BUFHEAD *b);
// 1 (the pair's index) when the pair at b has the key, -2 when not, -3
// when a page of the pair cannot be read.
int __find_bigpair(dbhash::HTAB *h, dbhash::BUFHEAD *b, const void *pvKey, size_t cbKey);
// Moves *ppb to the last page of the pair there; gives the address of the
// page after the pair, 0 when none follows, -1 on failure.
int __find_last_page(dbhash::HTAB *h, dbhash::BUFHEAD **ppb);
// The datum (in tmp_buf), or the key (in tmp_key) and the datum, of the
// pair at b.
int __big_return(dbhash::HTAB *h, dbhash::BUFHEAD *b, DBT *val);
int __big_keydata(dbhash::HTAB *h, dbhash::BUFHEAD *b, DBT *key, DBT *val);
// Links the whole pair at b behind the last page of the side its key
// hashes to (*ppOld for oldBucket, else *ppNew), which then becomes the
// pair's last page; *pNext is the page that followed the pair.
int __big_split(dbhash::HTAB *h, dbhash::BUFHEAD *b, dbhash::BUFHEAD **ppOld, dbhash::BUFHEAD **ppNew,
                uint32_t oldBucket, uint32_t *pNext);
}
