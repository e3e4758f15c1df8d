// The page-cache filters: pages of the other byte order are converted in
// place after reading and before writing (record-number pages only in
// their header, as the format has it), and every page read from the
// file is checked so that no offset or length in it reaches outside the
// page.  A page that fails the check loses its kind; fetching it then
// fails with EFTYPE.
#include "btree.h"

using namespace dbbt;

namespace {

inline uint64_t align64(uint64_t n)
{
    return (n + 3) & ~uint64_t(3);
}
inline void swap32(uint32_t &u)
{
    u = __builtin_bswap32(u);
}
inline void swap16(uint16_t &u)
{
    u = __builtin_bswap16(u);
}

template <typename T> void swapField(T *p, size_t off)
{
    uint32_t u;
    char *pb = reinterpret_cast<char *>(p) + off;
    __builtin_memcpy(&u, pb, 4);
    u = __builtin_bswap32(u);
    __builtin_memcpy(pb, &u, 4);
}

void swapMeta(void *pp)
{
    uint32_t *pu = static_cast<uint32_t *>(pp);
    for (int i = 0; i < 6; i++)
        swap32(pu[i]);
}

void swapHeader(PAGE *h)
{
    swap32(h->pgno);
    swap32(h->prevpg);
    swap32(h->nextpg);
    swap32(h->flags);
    swap16(h->lower);
    swap16(h->upper);
}

// The two words of an item's size fields, or of an overflow reference.
template <typename T> void swapPair(T *p)
{
    swapField(p, 0);
    swapField(p, 4);
}

// The overflow references of a B-tree item.
void swapRefs(char *pbBytes, uint8_t fItem, uint32_t ksize, bool fData)
{
    if (fItem & P_BIGKEY)
        swapPair(pbBytes);
    if (fData && (fItem & P_BIGDATA))
        swapPair(pbBytes + ksize);
}

// Checks a page just read (in machine order up to its items), converting
// the items when fSwap; false when the page is damaged.
bool checkIn(uint32_t psize, PAGE *h, bool fSwap)
{
    uint32_t kind = h->flags & P_TYPE;
    if (kind == P_RINTERNAL || kind == P_RLEAF)
        fSwap = false;
    if (kind == P_OVERFLOW)
        return true;
    if (kind != P_BINTERNAL && kind != P_BLEAF && kind != P_RINTERNAL && kind != P_RLEAF)
        return false;
    if (h->lower < BTDATAOFF || h->lower > h->upper || h->upper > psize || ((h->lower - BTDATAOFF) & 1))
        return false;
    uint32_t n = NEXTINDEX(h);
    for (uint32_t i = 0; i < n; i++) {
        if (fSwap)
            swap16(h->linp[i]);
        uint32_t off = h->linp[i];
        uint64_t cbItem;
        if (off < h->upper)
            return false;
        switch (kind) {
        case P_BINTERNAL: {
            if (off + 9 > psize)
                return false;
            BINTERNAL *bi = GETBINTERNAL(h, i);
            if (fSwap) {
                swapPair(bi);
            }
            cbItem = align64(9 + uint64_t(bi->ksize));
            if (off + cbItem > psize || ((bi->flags & P_BIGKEY) && bi->ksize < NOVFLSIZE))
                return false;
            if (fSwap)
                swapRefs(bi->bytes, bi->flags, bi->ksize, false);
            break;
        }
        case P_BLEAF: {
            if (off + 9 > psize)
                return false;
            BLEAF *bl = GETBLEAF(h, i);
            if (fSwap) {
                swapPair(bl);
            }
            cbItem = align64(9 + uint64_t(bl->ksize) + bl->dsize);
            if (off + cbItem > psize || ((bl->flags & P_BIGKEY) && bl->ksize < NOVFLSIZE) ||
                ((bl->flags & P_BIGDATA) && bl->dsize < NOVFLSIZE))
                return false;
            if (fSwap)
                swapRefs(bl->bytes, bl->flags, bl->ksize, true);
            break;
        }
        case P_RINTERNAL:
            if (off + NRINTERNAL > psize)
                return false;
            break;
        default: {
            if (off + 5 > psize)
                return false;
            RLEAF *rl = GETRLEAF(h, i);
            if (off + align64(5 + uint64_t(rl->dsize)) > psize || ((rl->flags & P_BIGDATA) && rl->dsize < NOVFLSIZE))
                return false;
            break;
        }
        }
    }
    return true;
}

}  // namespace

extern "C" {

void __bt_pgin(void *pv, pgno_t pg, void *pp)
{
    BTREE *t = static_cast<BTREE *>(pv);
    bool fSwap = isSet(t, B_NEEDSWAP);
    if (pg == P_META) {
        if (fSwap)
            swapMeta(pp);
        return;
    }
    PAGE *h = static_cast<PAGE *>(pp);
    if (fSwap)
        swapHeader(h);
    if (!checkIn(t->bt_psize, h, fSwap))
        h->flags = 0;
}

void __bt_pgout(void *pv, pgno_t pg, void *pp)
{
    BTREE *t = static_cast<BTREE *>(pv);
    if (!isSet(t, B_NEEDSWAP))
        return;
    if (pg == P_META) {
        swapMeta(pp);
        return;
    }
    PAGE *h = static_cast<PAGE *>(pp);
    uint32_t kind = h->flags & P_TYPE, n = NEXTINDEX(h);
    if (kind == P_BINTERNAL || kind == P_BLEAF) {
        for (uint32_t i = 0; i < n; i++) {
            if (kind == P_BINTERNAL) {
                BINTERNAL *bi = GETBINTERNAL(h, i);
                swapRefs(bi->bytes, bi->flags, bi->ksize, false);
                swapPair(bi);
            } else {
                BLEAF *bl = GETBLEAF(h, i);
                swapRefs(bl->bytes, bl->flags, bl->ksize, true);
                swapPair(bl);
            }
            swap16(h->linp[i]);
        }
    }
    swapHeader(h);
}

}  // extern "C"
