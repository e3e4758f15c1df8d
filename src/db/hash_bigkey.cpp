// Pairs too large for one page: the key and then the datum in pieces, one
// piece per overflow page, stored from the page end.  The page where the
// pair ends is known from the page alone (isBigLast), and the bucket chain
// continues through that page's link.
#include "hash.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace dbhash {

namespace {

// Room for a piece on an empty page: its own two index words and a link.
uint32_t maxPiece(const HTAB *h)
{
    return h->hdr.bsize - 6 - 8;
}

// The page after a page of a pair that does not end it.
BUFHEAD *nextPiece(HTAB *h, BUFHEAD *b, uint32_t &cHops)
{
    uint16_t *bp = words(b);
    if (bp[0] < 4 || ++cHops > chainLimit(h)) {
        errno = EFTYPE;
        return nullptr;
    }
    return getOvfl(h, bp[3], false);
}

uint32_t afterPair(const uint16_t *bp)
{
    return bp[0] >= 4 ? bp[3] : 0;
}

bool grow(char **ppb, uint32_t *pcb, uint64_t cbNeed)
{
    if (cbNeed > 0xffffffffu) {
        errno = ENOMEM;
        return false;
    }
    if (cbNeed <= *pcb)
        return true;
    uint64_t cb = *pcb ? *pcb : 256;
    while (cb < cbNeed)
        cb *= 2;
    if (cb > 0xffffffffu)
        cb = cbNeed;
    char *pb = static_cast<char *>(realloc(*ppb, size_t(cb)));
    if (!pb)
        return false;
    *ppb = pb;
    *pcb = uint32_t(cb);
    return true;
}

bool gather(char **ppb, uint32_t *pcb, uint32_t *pcbUsed, const char *pv, uint32_t cb)
{
    if (!grow(ppb, pcb, uint64_t(*pcbUsed) + cb))
        return false;
    memcpy(*ppb + *pcbUsed, pv, cb);
    *pcbUsed += cb;
    return true;
}

}  // namespace

int bigSetNext(uint16_t *bp, uint32_t addr)
{
    uint16_t n = bp[0];
    if (n == 2) {
        if (addr) {
            uint16_t fs = bp[3], off = bp[4];
            bp[3] = uint16_t(addr);
            bp[4] = OVFLPAGE;
            bp[0] = 4;
            bp[5] = uint16_t(fs - 4);
            bp[6] = off;
        }
    } else if (bp[4] == OVFLPAGE && !addr) {
        uint16_t fs = bp[5], off = bp[6];
        bp[0] = 2;
        bp[3] = uint16_t(fs + 4);
        bp[4] = off;
    } else {
        bp[3] = uint16_t(addr);
    }
    return 0;
}

// Gathers the key into tmp_key (when key is given) and the datum into
// tmp_buf (when val is given), copying each piece out before the next page
// is fetched, so that a pair larger than the pool reads back whole.
int bigCollect(HTAB *h, BUFHEAD *b, DBT *key, DBT *val, uint32_t *pNext)
{
    Pin pin(b);
    uint32_t bsize = h->hdr.bsize, cbKey = 0, cbVal = 0, cHops = 0;
    bool fKey = true;
    for (;;) {
        uint16_t *bp = words(b);
        if (!isBigPage(bp)) {
            errno = EFTYPE;
            return -1;
        }
        if (fKey) {
            if (key && !gather(&h->tmp_key, &h->cbTmpKey, &cbKey, b->page + bp[1], bsize - bp[1]))
                return -1;
            if (bp[2] != PARTIAL_KEY) {
                fKey = false;
                if (bp[2] == FULL_KEY_DATA && bp[0] == 4 && bp[4] >= REAL_KEY && val &&
                    !gather(&h->tmp_buf, &h->cbTmpBuf, &cbVal, b->page + bp[4], uint32_t(bp[1] - bp[4])))
                    return -1;
                if (bp[2] == FULL_KEY_DATA && isBigLast(bp))
                    break;
            }
        } else {
            if (val && !gather(&h->tmp_buf, &h->cbTmpBuf, &cbVal, b->page + bp[1], bsize - bp[1]))
                return -1;
            if (bp[2] == FULL_KEY_DATA) {
                if (!isBigLast(bp)) {
                    errno = EFTYPE;
                    return -1;
                }
                break;
            }
            if (bp[2] != FULL_KEY) {
                errno = EFTYPE;
                return -1;
            }
        }
        if (!(b = nextPiece(h, b, cHops)))
            return -1;
    }
    *pNext = afterPair(words(b));
    if (key)
        *key = DBT{h->tmp_key, cbKey};
    if (val)
        *val = DBT{h->tmp_buf, cbVal};
    return 0;
}

int bigMatch(HTAB *h, BUFHEAD *b, const void *pvKey, size_t cbKey)
{
    Pin pin(b);
    const char *pk = static_cast<const char *>(pvKey);
    size_t cbLeft = cbKey;
    uint32_t cHops = 0;
    for (;;) {
        uint16_t *bp = words(b);
        if (!isBigPage(bp)) {
            errno = EFTYPE;
            return -1;
        }
        uint32_t cb = h->hdr.bsize - bp[1];
        if (cb > cbLeft || memcmp(pk, b->page + bp[1], cb) != 0)
            return 0;
        pk += cb;
        cbLeft -= cb;
        if (bp[2] != PARTIAL_KEY)
            return cbLeft == 0;
        if (!(b = nextPiece(h, b, cHops)))
            return -1;
    }
}

int bigLast(HTAB *h, BUFHEAD *b, BUFHEAD **ppLast, uint32_t *pNext)
{
    Pin pin(b);
    uint32_t cHops = 0;
    while (!isBigLast(words(b)))
        if (!(b = nextPiece(h, b, cHops)))
            return -1;
    *ppLast = b;
    *pNext = afterPair(words(b));
    return 0;
}

int bigDelete(HTAB *h, BUFHEAD *first)
{
    Pin pin(first);
    BUFHEAD *b = first;
    uint32_t cHops = 0;
    while (!isBigLast(words(b))) {
        BUFHEAD *next = nextPiece(h, b, cHops);
        if (!next)
            return -1;
        if (b != first)
            freeOvflPage(h, b);
        b = next;
    }
    uint32_t after = afterPair(words(b));
    if (b != first)
        freeOvflPage(h, b);
    uint16_t *bp = words(first);
    uint16_t bsize = uint16_t(h->hdr.bsize);
    if (after) {
        bp[0] = 2;
        bp[1] = uint16_t(after);
        bp[2] = OVFLPAGE;
        bp[3] = uint16_t(bsize - 10);
        bp[4] = bsize;
    } else {
        initPage(h, bp);
    }
    h->hdr.nkeys--;
    first->flags |= BUF_MOD;
    return 0;
}

int bigInsert(HTAB *h, BUFHEAD *b, const DBT *key, const DBT *val)
{
    BUFHEAD *first = b;
    Pin pin(first);
    uint32_t bsize = h->hdr.bsize;
    const char *pk = static_cast<const char *>(key->data), *pv = static_cast<const char *>(val->data);
    size_t kLeft = key->size, vLeft = val->size;
    // A failure part way leaves a complete pair to delete again.
    auto undo = [&](BUFHEAD *bCur) {
        words(bCur)[2] = FULL_KEY_DATA;
        h->hdr.nkeys++;
        int err = errno;
        bigDelete(h, first);
        errno = err;
        return -1;
    };
    auto piece = [&](const char *&p, size_t &cLeft, uint16_t marker) {
        uint16_t *bp = words(b);
        uint32_t cb = uint32_t(cLeft < maxPiece(h) ? cLeft : maxPiece(h));
        uint16_t off = uint16_t(bsize - cb);
        memcpy(b->page + off, p, cb);
        p += cb;
        cLeft -= cb;
        bp[0] = 2;
        bp[1] = off;
        bp[2] = marker;
        bp[3] = uint16_t(off - 10);
        bp[4] = off;
        b->flags |= BUF_MOD;
    };
    BUFHEAD *next;
    for (;;) {
        piece(pk, kLeft, PARTIAL_KEY);
        if (!(next = addOvflPage(h, b)))
            return undo(b);
        if (!kLeft)
            break;
        b = next;
    }
    // The key's last page takes the first piece of the datum when it has
    // room.  Data that would fill it exactly goes to the next pages, so
    // that a page the pair ends on always keeps a free byte.
    uint16_t *bp = words(b);
    uint16_t space = bp[5];
    if (space && vLeft != space) {
        uint16_t cb = uint16_t(vLeft < space ? vLeft : space);
        uint16_t doff = uint16_t(bp[1] - cb);
        memcpy(b->page + doff, pv, cb);
        pv += cb;
        vLeft -= cb;
        bp[2] = FULL_KEY_DATA;
        bp[4] = doff;
        bp[5] = uint16_t(space - cb);
        bp[6] = doff;
        if (!vLeft)
            return 0;
    } else {
        bp[2] = FULL_KEY;
    }
    for (b = next;; b = next) {
        piece(pv, vLeft, vLeft > maxPiece(h) ? FULL_KEY : FULL_KEY_DATA);
        if (!vLeft)
            return 0;
        if (!(next = addOvflPage(h, b)))
            return undo(b);
    }
}

}  // namespace dbhash

using namespace dbhash;

extern "C" {

int __big_insert(HTAB *h, BUFHEAD *b, const DBT *key, const DBT *val)
{
    return bigInsert(h, b, key, val);
}

int __big_delete(HTAB *h, BUFHEAD *b)
{
    return bigDelete(h, b);
}

int __find_bigpair(HTAB *h, BUFHEAD *b, const void *pvKey, size_t cbKey)
{
    int r = bigMatch(h, b, pvKey, cbKey);
    return r < 0 ? -3 : r ? 1 : -2;
}

int __find_last_page(HTAB *h, BUFHEAD **ppb)
{
    uint32_t next;
    return bigLast(h, *ppb, ppb, &next) != 0 ? -1 : int(next);
}

int __big_return(HTAB *h, BUFHEAD *b, DBT *val)
{
    uint32_t next;
    return bigCollect(h, b, nullptr, val, &next);
}

int __big_keydata(HTAB *h, BUFHEAD *b, DBT *key, DBT *val)
{
    uint32_t next;
    return bigCollect(h, b, key, val, &next);
}

}  // extern "C"
