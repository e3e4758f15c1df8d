// The B-tree access method and the record-number method built on it: a file
// of fixed-size pages read through the page cache.  Page 0 holds the meta
// data, page 1 is always the root; every number in the file is in the
// tree's byte order.
#pragma once

#include "keys.h"
#include "libc.h"
#include <db.h>
#include <mpool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

namespace dbbt {

using dbkey::compareBytes;

constexpr uint32_t kMagic = BTREEMAGIC, kVersion = BTREEVERSION;
// upper and the index words are 16 bits, and an empty page stores upper =
// page size: 65536 cannot be stored, so the largest page is 65534 bytes.
constexpr uint32_t kMinPage = 128, kMaxPage = 65534;
constexpr uint32_t kMinCache = 5;      // pages
constexpr int kStackDepth = 50;

constexpr pgno_t P_INVALID = 0, P_META = 0, P_ROOT = 1;

constexpr uint32_t P_BINTERNAL = 0x01, P_BLEAF = 0x02, P_OVERFLOW = 0x04, P_RINTERNAL = 0x08, P_RLEAF = 0x10,
                   P_TYPE = 0x1f, P_PRESERVE = 0x20;
constexpr uint8_t P_BIGDATA = 0x01, P_BIGKEY = 0x02;

struct PAGE {
    pgno_t pgno, prevpg, nextpg;
    uint32_t flags;
    indx_t lower, upper;
    indx_t linp[1];
};
constexpr uint32_t BTDATAOFF = 20;
static_assert(__builtin_offsetof(PAGE, linp) == BTDATAOFF, "page header");

inline uint32_t NEXTINDEX(const PAGE *h)
{
    return (h->lower - BTDATAOFF) / sizeof(indx_t);
}
constexpr uint32_t LALIGN(uint32_t n)
{
    return (n + 3) & ~3u;
}
constexpr uint32_t NOVFLSIZE = 8;     // first page and total length of a value on overflow pages

// A reference to a value stored on overflow pages, in pbRef's NOVFLSIZE
// bytes; out describes it.
inline void makeRef(char *pbRef, pgno_t pg, size_t cb, DBT *out)
{
    uint32_t u = uint32_t(cb);
    __builtin_memcpy(pbRef, &pg, sizeof(pg));
    __builtin_memcpy(pbRef + sizeof(pg), &u, sizeof(u));
    out->data = pbRef;
    out->size = NOVFLSIZE;
}

// Items; each starts at an offset named by the index.  The fixed parts are
// 9, 9, 8 and 5 bytes long (no padding inside an item).
struct BINTERNAL {
    uint32_t ksize;
    pgno_t pgno;
    uint8_t flags;
    char bytes[1];
} __attribute__((packed));
struct BLEAF {
    uint32_t ksize, dsize;
    uint8_t flags;
    char bytes[1];
} __attribute__((packed));
struct RINTERNAL {
    recno_t nrecs;
    pgno_t pgno;
} __attribute__((packed));
struct RLEAF {
    uint32_t dsize;
    uint8_t flags;
    char bytes[1];
} __attribute__((packed));

constexpr uint32_t NBINTERNAL(uint32_t k)
{
    return LALIGN(9 + k);
}
constexpr uint32_t NBLEAFDBT(uint32_t k, uint32_t d)
{
    return LALIGN(9 + k + d);
}
constexpr uint32_t NRINTERNAL = 8;
constexpr uint32_t NRLEAFDBT(uint32_t d)
{
    return LALIGN(5 + d);
}

inline BINTERNAL *GETBINTERNAL(PAGE *h, uint32_t i)
{
    return reinterpret_cast<BINTERNAL *>(reinterpret_cast<char *>(h) + h->linp[i]);
}
inline BLEAF *GETBLEAF(PAGE *h, uint32_t i)
{
    return reinterpret_cast<BLEAF *>(reinterpret_cast<char *>(h) + h->linp[i]);
}
inline RINTERNAL *GETRINTERNAL(PAGE *h, uint32_t i)
{
    return reinterpret_cast<RINTERNAL *>(reinterpret_cast<char *>(h) + h->linp[i]);
}
inline RLEAF *GETRLEAF(PAGE *h, uint32_t i)
{
    return reinterpret_cast<RLEAF *>(reinterpret_cast<char *>(h) + h->linp[i]);
}
inline uint32_t NBLEAF(const BLEAF *p)
{
    return NBLEAFDBT(p->ksize, p->dsize);
}
inline uint32_t NRLEAF(const RLEAF *p)
{
    return NRLEAFDBT(p->dsize);
}

struct BTMETA {
    uint32_t magic, version, psize;
    pgno_t free;
    recno_t nrecs;
    uint32_t flags;
};
constexpr uint32_t kSavedFlags = 0xa0;      // B_NODUPS | R_RECNO

struct EPGNO {
    pgno_t pgno;
    indx_t index;
};
struct EPG {
    PAGE *page;
    indx_t index;
};

constexpr uint8_t CURS_ACQUIRE = 0x01, CURS_AFTER = 0x02, CURS_BEFORE = 0x04, CURS_INIT = 0x08;

struct CURSOR {
    EPGNO pg;
    DBT key;          // a copy of the key of the deleted record under the cursor
    recno_t rcursor;
    uint8_t flags;
};

enum Order { NOT, BACK, FORWARD };

constexpr uint32_t B_INMEM = 0x00001, B_METADIRTY = 0x00002, B_MODIFIED = 0x00004, B_NEEDSWAP = 0x00008,
                   B_RDONLY = 0x00010, B_NODUPS = 0x00020, R_CLOSEFP = 0x00040, R_RECNO = 0x00080,
                   R_EOF = 0x00100, R_FIXLEN = 0x00200, R_INMEM = 0x00800, R_MODIFIED = 0x01000,
                   R_RDONLY = 0x02000, B_DB_LOCK = 0x04000, B_DB_SHMEM = 0x08000, B_DB_TXN = 0x10000;

struct BTREE;
typedef int FNIREC(BTREE *, recno_t);

// Buffers handed out to callers are DBTs whose size is the capacity.
struct BTREE {
    MPOOL *bt_mp;
    DB *bt_dbp;
    EPG bt_cur;
    PAGE *bt_pinned;
    CURSOR bt_cursor;
    EPGNO bt_stack[kStackDepth];
    EPGNO *bt_sp;
    DBT bt_rkey, bt_rdata;
    int bt_fd;
    pgno_t bt_free;
    uint32_t bt_psize;
    indx_t bt_ovflsize;
    int bt_lorder;
    Order bt_order;
    EPGNO bt_last;
    int (*bt_cmp)(const DBT *, const DBT *);
    size_t (*bt_pfx)(const DBT *, const DBT *);
    FNIREC *bt_irec;
    FILE *bt_rfp;
    int bt_rfd;
    recno_t bt_nrecs;
    size_t bt_reclen;
    uint8_t bt_bval;
    uint32_t flags;
    char *tempname;
};

inline bool isSet(const BTREE *t, uint32_t f)
{
    return (t->flags & f) != 0;
}

// The path of the last search; a deeper tree is a damaged file.
inline bool stackPush(BTREE *t, pgno_t pg, uint32_t idx)
{
    if (t->bt_sp == t->bt_stack + kStackDepth)
        return false;
    t->bt_sp->pgno = pg;
    t->bt_sp->index = indx_t(idx);
    t->bt_sp++;
    return true;
}
inline EPGNO *stackPop(BTREE *t)
{
    return t->bt_sp == t->bt_stack ? nullptr : --t->bt_sp;
}

void unpin(BTREE *t);
// After a result was taken from page h: gives it back, or keeps it pinned
// while the result's data lie in it (not with DB_LOCK, whose results are
// copies) until the next call on the handle.
inline void handOut(BTREE *t, PAGE *h, int status)
{
    if (status != 0 || isSet(t, B_DB_LOCK))
        mpool_put(t->bt_mp, h, 0);
    else
        t->bt_pinned = h;
}
PAGE *fetch(BTREE *t, pgno_t pg);
PAGE *fetchLeaf(BTREE *t, pgno_t pg);
void removeItem(PAGE *h, uint32_t idx, uint32_t nbytes);
char *openSlot(BTREE *t, PAGE *h, uint32_t idx, uint32_t nbytes);
uint32_t room(const PAGE *h);
bool ownCopy(BTREE *t, const PAGE *hLast, const DBT *in, DBT *out, void **ppvFree);
int retValue(BTREE *t, bool fBig, char *pb, uint32_t cb, size_t cbExtra, DBT *out, DBT *buf, bool fCopy);
int growBuffer(DBT *buf, size_t cb);
int writeMeta(BTREE *t);
int relinkAndFree(BTREE *t, PAGE *h);
int pathToCursor(BTREE *t, PAGE **hp);
int stackStep(BTREE *t, bool fLeft);
// Splits a full page and inserts the item at skip.  *pfKept tells the
// caller it still holds the page unchanged (nothing split); pWhere, when
// given, receives where the item went.
int splitInsert(BTREE *t, PAGE *sp, const DBT *key, const DBT *data, int flags, size_t ilen, uint32_t skip,
                bool *pfKept, EPGNO *pWhere);

// An item a store replaces leaves its page first but is kept, with its
// overflow pages, until the new one is stored, so that a failing store
// loses nothing.
struct KeptItem {
    char *pb = nullptr;
    uint32_t cb = 0;
};

// Takes the item of cb bytes at idx out of page h into *pKept; false when
// memory ran out (the page as it was).
inline bool keepItem(PAGE *h, uint32_t idx, uint32_t cb, KeptItem *pKept)
{
    if (!(pKept->pb = static_cast<char *>(malloc(cb))))
        return false;
    __builtin_memcpy(pKept->pb, reinterpret_cast<char *>(h) + h->linp[idx], cb);
    pKept->cb = cb;
    removeItem(h, idx, cb);
    return true;
}

// Stores an item of nbytes at idx of the held leaf h: written by write
// into its slot where the page has room, else through a split; the page
// is given back.  0: stored (*pWhere, when given, says where); 1: nothing
// stored, the page as it was, with the kept item in its place again; -1:
// the split failed after it had changed pages.
template <class FnWrite>
int storeItem(BTREE *t, PAGE *h, uint32_t idx, const KeptItem &kept, const DBT *key, const DBT *data, uint8_t dflags,
              uint32_t nbytes, EPGNO *pWhere, FnWrite write)
{
    if (room(h) >= nbytes + sizeof(indx_t)) {
        write(openSlot(t, h, idx, nbytes));
        mpool_put(t->bt_mp, h, MPOOL_DIRTY);
        return 0;
    }
    bool fKept = false;
    if (splitInsert(t, h, key, data, dflags, nbytes, idx, &fKept, pWhere) == 0)
        return 0;
    if (!fKept)
        return -1;
    if (kept.pb)
        __builtin_memcpy(openSlot(t, h, idx, kept.cb), kept.pb, kept.cb);
    mpool_put(t->bt_mp, h, MPOOL_DIRTY);
    return 1;
}

}  // namespace dbbt

// The routines the methods share; internal to the library.
extern "C" {
dbbt::EPG *__bt_search(dbbt::BTREE *t, const DBT *key, int *exactp);
int __bt_cmp(dbbt::BTREE *t, const DBT *k1, dbbt::EPG *e);
int __bt_ret(dbbt::BTREE *t, dbbt::EPG *e, DBT *key, DBT *rkey, DBT *data, DBT *rdata, int copy);
int __bt_dleaf(dbbt::BTREE *t, const DBT *key, dbbt::PAGE *h, unsigned idx);
int __bt_split(dbbt::BTREE *t, dbbt::PAGE *sp, const DBT *key, const DBT *data, int flags, size_t ilen,
               uint32_t skip);
int __bt_pdelete(dbbt::BTREE *t, dbbt::PAGE *h);
void __bt_setcur(dbbt::BTREE *t, pgno_t pgno, unsigned idx);
dbbt::PAGE *__bt_new(dbbt::BTREE *t, pgno_t *npg);
int __bt_free(dbbt::BTREE *t, dbbt::PAGE *h);
void __bt_pgin(void *t, pgno_t pg, void *pp);
void __bt_pgout(void *t, pgno_t pg, void *pp);
int __bt_defcmp(const DBT *a, const DBT *b);
size_t __bt_defpfx(const DBT *a, const DBT *b);
int __ovfl_get(dbbt::BTREE *t, const void *p, size_t *ssz, void **buf, size_t *bufsz);
int __ovfl_put(dbbt::BTREE *t, const DBT *dbt, pgno_t *pg);
int __ovfl_delete(dbbt::BTREE *t, const void *p);

int __bt_close(DB *dbp);
int __bt_delete(const DB *dbp, const DBT *key, unsigned flags);
int __bt_fd(const DB *dbp);
int __bt_get(const DB *dbp, const DBT *key, DBT *data, unsigned flags);
int __bt_put(const DB *dbp, DBT *key, const DBT *data, unsigned flags);
int __bt_seq(const DB *dbp, DBT *key, DBT *data, unsigned flags);
int __bt_sync(const DB *dbp, unsigned flags);
}

namespace dbbt {

// Compares a key with item idx of page h, which becomes the current item.
// The tree's own order goes through __bt_cmp; the default order with a key
// on the page itself is compared here, the same way, since a lookup makes
// some twenty probes and a sorted put one, and the call, and the reload of
// what it is handed, cost more than the bytes compared.
inline int compareItem(BTREE *t, const DBT *key, PAGE *h, uint32_t idx, bool fLeaf, bool fDefault)
{
    t->bt_cur.index = indx_t(idx);
    if (fDefault) {
        if (fLeaf) {
            const BLEAF *bl = GETBLEAF(h, idx);
            if (!(bl->flags & P_BIGKEY))
                return compareBytes(key->data, key->size, bl->bytes, bl->ksize);
        } else if (idx != 0 || h->prevpg != P_INVALID) {
            const BINTERNAL *bi = GETBINTERNAL(h, idx);
            if (!(bi->flags & P_BIGKEY))
                return compareBytes(key->data, key->size, bi->bytes, bi->ksize);
        }
    }
    return __bt_cmp(t, key, &t->bt_cur);
}

}  // namespace dbbt
