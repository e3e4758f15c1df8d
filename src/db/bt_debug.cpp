// Diagnostic dumps of a tree, a page and the meta page on standard error.
#include "btree.h"
#include <string.h>

using namespace dbbt;

namespace {

struct FlagName {
    uint32_t f;
    const char *psz;
};

// The caller's pszFirst goes before the first name found and ", " before each later one, so
// nothing is printed, not even the opening bracket, when no listed bit is set. With both meta
// flags set and " (" as pszFirst the output is " (NODUPS, RECNO"; closing the bracket is left to
// the caller. c must not exceed the length of the table p.
void printFlags(uint32_t flags, const FlagName *p, int c, const char *pszFirst)
{
    const char *sep = pszFirst;
    for (int i = 0; i < c; i++)
        if (flags & p[i].f) {
            fprintf(stderr, "%s%s", sep, p[i].psz);
            sep = ", ";
        }
}

// Copies the word out because an overflow reference may start at any byte: one for data follows
// the key directly, so a key of 5 bytes puts it at bytes + 5.
uint32_t word(const char *pb)
{
    uint32_t u;
    memcpy(&u, pb, sizeof(u));
    return u;
}

constexpr FlagName kTreeFlags[] = {{R_FIXLEN, "FIXLEN"}, {B_INMEM, "INMEM"},  {B_NODUPS, "NODUPS"},
                                   {B_RDONLY, "RDONLY"}, {R_RECNO, "RECNO"}, {B_METADIRTY, "METADIRTY"}};
constexpr FlagName kMetaFlags[] = {{B_NODUPS, "NODUPS"}, {R_RECNO, "RECNO"}};
constexpr FlagName kPageFlags[] = {{P_BINTERNAL, "BINTERNAL"}, {P_BLEAF, "BLEAF"},       {P_RINTERNAL, "RINTERNAL"},
                                   {P_RLEAF, "RLEAF"},         {P_OVERFLOW, "OVERFLOW"}, {P_PRESERVE, "PRESERVE"}};

}  // namespace

extern "C" {

// The caller must hold the page pinned, since the items are printed straight from it, and the page
// must already be in machine order.
void __bt_dpage(void *pv)
{
    PAGE *h = static_cast<PAGE *>(pv);
    fprintf(stderr, "    page %d: (", int(h->pgno));
    printFlags(h->flags, kPageFlags, 6, "");
    fprintf(stderr, ")\n");
    fprintf(stderr, "\tprev %2d next %2d", int(h->prevpg), int(h->nextpg));
    uint32_t kind = h->flags & P_TYPE;
    // Only these four kinds have an item table. An overflow page, or one whose flags __bt_pgin
    // cleared because it failed the check, ends here, before lower and upper are used.
    if (kind != P_BINTERNAL && kind != P_BLEAF && kind != P_RINTERNAL && kind != P_RLEAF)
        return;
    uint32_t top = NEXTINDEX(h);
    fprintf(stderr, " lower %3d upper %3d nextind %d\n", h->lower, h->upper, int(top));
    for (uint32_t cur = 0; cur < top; cur++) {
        fprintf(stderr, "\t[%03d] %4d ", int(cur), h->linp[cur]);
        switch (kind) {
        case P_BINTERNAL: {
            BINTERNAL *bi = GETBINTERNAL(h, cur);
            fprintf(stderr, "size %03d pgno %03d", int(bi->ksize), int(bi->pgno));
            // The bytes of a big key are an overflow reference, not text. Other keys carry no
            // terminating zero, so ksize is passed as the precision to stop the print at the key's
            // end.
            if (bi->flags & P_BIGKEY)
                fprintf(stderr, " (indirect)");
            else if (bi->ksize)
                fprintf(stderr, " {%.*s}", int(bi->ksize), bi->bytes);
            break;
        }
        case P_RINTERNAL: {
            RINTERNAL *ri = GETRINTERNAL(h, cur);
            fprintf(stderr, "entries %03d pgno %03d", int(ri->nrecs), int(ri->pgno));
            break;
        }
        case P_BLEAF: {
            BLEAF *bl = GETBLEAF(h, cur);
            // Key and data are separated by a slash. A reference is two words, the first page
            // number and then the full size, which is why the second is read 4 bytes on.
            if (bl->flags & P_BIGKEY)
                fprintf(stderr, "big key page %lu size %u/", (unsigned long)word(bl->bytes), word(bl->bytes + 4));
            else if (bl->ksize)
                fprintf(stderr, "%.*s/", int(bl->ksize), bl->bytes);
            if (bl->flags & P_BIGDATA)
                fprintf(stderr, "big data page %lu size %u", (unsigned long)word(bl->bytes + bl->ksize),
                        word(bl->bytes + bl->ksize + 4));
            else if (bl->dsize)
                fprintf(stderr, "%.*s", int(bl->dsize), bl->bytes + bl->ksize);
            break;
        }
        // The test of kind above lets only P_RLEAF get here. Such items have data but no key.
        default: {
            RLEAF *rl = GETRLEAF(h, cur);
            if (rl->flags & P_BIGDATA)
                fprintf(stderr, "big data page %lu size %u", (unsigned long)word(rl->bytes), word(rl->bytes + 4));
            else if (rl->dsize)
                fprintf(stderr, "%.*s", int(rl->dsize), rl->bytes);
            break;
        }
        }
        fprintf(stderr, "\n");
    }
}

void __bt_dmpage(void *pv)
{
    BTMETA *m = static_cast<BTMETA *>(pv);
    fprintf(stderr, "magic %lx\n", (unsigned long)m->magic);
    fprintf(stderr, "version %lu\n", (unsigned long)m->version);
    fprintf(stderr, "psize %lu\n", (unsigned long)m->psize);
    fprintf(stderr, "free %lu\n", (unsigned long)m->free);
    fprintf(stderr, "nrecs %lu\n", (unsigned long)m->nrecs);
    fprintf(stderr, "flags %lu", (unsigned long)m->flags);
    if (m->flags) {
        printFlags(m->flags, kMetaFlags, 2, " (");
        fprintf(stderr, ")");
    }
}

// A page that cannot be fetched prints nothing. The page is put back without MPOOL_DIRTY, as
// dumping changes nothing in it.
void __bt_dnpage(DB *dbp, pgno_t pgno)
{
    BTREE *t = static_cast<BTREE *>(dbp->internal);
    if (void *h = mpool_get(t->bt_mp, pgno, 0)) {
        __bt_dpage(h);
        mpool_put(t->bt_mp, h, 0);
    }
}

void __bt_dump(DB *dbp)
{
    BTREE *t = static_cast<BTREE *>(dbp->internal);
    fprintf(stderr, "%s: pgsz %d", isSet(t, B_INMEM) ? "memory" : "disk", int(t->bt_psize));
    if (isSet(t, R_RECNO))
        fprintf(stderr, " keys %lu", (unsigned long)t->bt_nrecs);
    if (t->flags) {
        printFlags(t->flags, kTreeFlags, 6, " flags (");
        fprintf(stderr, ")\n");
    }
    // Goes by page number, not by the links of the tree, so overflow pages and pages no longer in
    // use are shown too. The loop ends at the first page mpool_get refuses, normally the one past
    // the end.
    for (pgno_t i = P_ROOT; void *h = mpool_get(t->bt_mp, i, 0); ++i) {
        __bt_dpage(h);
        mpool_put(t->bt_mp, h, 0);
    }
}

}  // extern "C"
