// The page-cache filters: pages of the other byte order are converted in
// place after reading and before writing (record-number pages only in
// their header, as the format has it), and every page read from the
// file is checked so that no offset or length in it reaches outside the
// page.  A page that fails the check loses its kind; fetching it then
// fails with EFTYPE.
#include "btree.h"

using namespace dbbt;

namespace {

inline uint32_t align4(uint32_t n)
{
    return (n + 3) & ~3u;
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

// The items of a page of one kind, converted when fSwap.  Lengths above
// the page size cannot fit in it, and once they are refused the sums stay
// well inside 32 bits.
template <uint32_t kKind, bool fSwap> bool checkItems(uint32_t psize, PAGE *h)
{
    uint32_t n = NEXTINDEX(h), upper = h->upper;
    for (uint32_t i = 0; i < n; i++) {
        if (fSwap)
            swap16(h->linp[i]);
        uint32_t off = h->linp[i];
        if (off < upper)
            return false;
        if constexpr (kKind == P_BINTERNAL) {
            if (off + 9 > psize)
                return false;
            BINTERNAL *bi = GETBINTERNAL(h, i);
            if (fSwap)
                swapPair(bi);
            if (bi->ksize > psize || off + align4(9 + bi->ksize) > psize ||
                ((bi->flags & P_BIGKEY) && bi->ksize < NOVFLSIZE))
                return false;
            if (fSwap)
                swapRefs(bi->bytes, bi->flags, bi->ksize, false);
        } else if constexpr (kKind == P_BLEAF) {
            if (off + 9 > psize)
                return false;
            BLEAF *bl = GETBLEAF(h, i);
            if (fSwap)
                swapPair(bl);
            if (bl->ksize > psize || bl->dsize > psize || off + align4(9 + bl->ksize + bl->dsize) > psize ||
                ((bl->flags & P_BIGKEY) && bl->ksize < NOVFLSIZE) ||
                ((bl->flags & P_BIGDATA) && bl->dsize < NOVFLSIZE))
                return false;
            if (fSwap)
                swapRefs(bl->bytes, bl->flags, bl->ksize, true);
        } else if constexpr (kKind == P_RINTERNAL) {
            if (off + NRINTERNAL > psize)
                return false;
        } else {
            if (off + 5 > psize)
                return false;
            RLEAF *rl = GETRLEAF(h, i);
            if (rl->dsize > psize || off + align4(5 + rl->dsize) > psize ||
                ((rl->flags & P_BIGDATA) && rl->dsize < NOVFLSIZE))
                return false;
        }
    }
    return true;
}

// Checks a page just read (in machine order up to its items), converting
// the items when fSwap (record-number pages keep theirs); false when the
// page is damaged.
bool checkIn(uint32_t psize, PAGE *h, bool fSwap)
{
    uint32_t kind = h->flags & P_TYPE;
    if (kind == P_OVERFLOW)
        return true;
    if (kind != P_BINTERNAL && kind != P_BLEAF && kind != P_RINTERNAL && kind != P_RLEAF)
        return false;
    if (h->lower < BTDATAOFF || h->lower > h->upper || h->upper > psize || ((h->lower - BTDATAOFF) & 1))
        return false;
    switch (kind) {
    case P_BINTERNAL:
        return fSwap ? checkItems<P_BINTERNAL, true>(psize, h) : checkItems<P_BINTERNAL, false>(psize, h);
    case P_BLEAF:
        return fSwap ? checkItems<P_BLEAF, true>(psize, h) : checkItems<P_BLEAF, false>(psize, h);
    case P_RINTERNAL:
        return checkItems<P_RINTERNAL, false>(psize, h);
    default:
        return checkItems<P_RLEAF, false>(psize, h);
    }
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
