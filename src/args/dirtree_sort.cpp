// Ordering directory trees by a list of keys.
#include "args.h"

#include <stdlib.h>
#include <string.h>
#include <sys/dirtree.h>

namespace {

// Sorts a directory tree level by level, relinking the nodes through their next pointers instead
// of moving them. sortList gathers a list's node pointers in the work vector, orders them with
// compareNodes, relinks the list and then descends into the sub lists. One vector serves the whole
// recursion, so a list must be relinked before its children reuse the space.
int compareText(const char *psz1, const char *psz2)
{
    int i = stricmp(psz1, psz2);
    return i ? i : strcmp(psz1, psz2);
}

// An entry without an extension comes before one with.
int compareExtensions(const char *pszName1, const char *pszName2)
{
    const char *pszExt1 = _getext(pszName1), *pszExt2 = _getext(pszName2);
    // With one extension missing the difference is -1 or 1; with both missing it is 0 and the next
    // key decides.
    if (!pszExt1 || !pszExt2)
        return (pszExt1 != nullptr) - (pszExt2 != nullptr);
    return compareText(pszExt1, pszExt2);
}

// Compares instead of subtracting, since a difference of sizes or times need not fit an int.
template <typename T>
int order(T a, T b)
{
    return a < b ? -1 : a > b;
}

// The first key that tells the two apart decides.
int compareNodes(void *pvSpec, const void *pv1, const void *pv2)
{
    const struct _dt_node *p1 = *(const struct _dt_node *const *)pv1;
    const struct _dt_node *p2 = *(const struct _dt_node *const *)pv2;
    for (const char *pch = (const char *)pvSpec; *pch; pch++) {
        int i;
        // Setting bit 0x20 folds the key to lower case; its original case gives the direction
        // below, so "sN" means size ascending, then name descending.
        switch (*pch | 0x20) {
            case 'n': i = compareText(p1->name, p2->name); break;
            case 'e': i = compareExtensions(p1->name, p2->name); break;
            case 's': i = order(p1->size, p2->size); break;
            case 't': i = order(p1->mtime, p2->mtime); break;
            // The negation gives 0 for entries with bit 0x10 set, so 'f' puts them first and 'F'
            // last.
            case 'f': i = order(!(p1->attr & 0x10), !(p2->attr & 0x10)); break;
            default: i = 0; break;
        }
        if (i)
            return *pch >= 'A' && *pch <= 'Z' ? -i : i;
    }
    return 0;
}

struct Work {
    struct _dt_node **papNodes = nullptr;
    size_t cMax = 0;
};

// false when the work vector cannot grow: the sort stops there.
bool sortList(Work &work, struct _dt_node **ppList, const char *pszSpec)
{
    size_t c = 0;
    for (struct _dt_node *p = *ppList; p; p = p->next)
        c++;
    // The vector grows but never shrinks; a failed realloc leaves the old block in work, for
    // _dt_sort to free.
    if (c > work.cMax) {
        struct _dt_node **papNew = (struct _dt_node **)realloc(work.papNodes, c * sizeof(*papNew));
        if (!papNew)
            return false;
        work.papNodes = papNew;
        work.cMax = c;
    }
    if (c >= 2) {
        size_t i = 0;
        for (struct _dt_node *p = *ppList; p; p = p->next)
            work.papNodes[i++] = p;
        qsort_r(work.papNodes, c, sizeof(*work.papNodes), (void *)pszSpec, compareNodes);
        for (i = 0; i < c; i++)
            work.papNodes[i]->next = i + 1 < c ? work.papNodes[i + 1] : nullptr;
        *ppList = work.papNodes[0];
    }
    // Lists of one entry skip the sort but still need this walk for their sub lists.
    for (struct _dt_node *p = *ppList; p; p = p->next)
        if (p->sub && !sortList(work, &p->sub, pszSpec))
            return false;
    return true;
}

}  // namespace

extern "C" {

void _dt_sort(struct _dt_tree *pTree, const char *pszSpec)
{
    Work work;
    // The result is dropped: after a shortage of memory the lists stay intact, some of them
    // unsorted.
    sortList(work, &pTree->tree, pszSpec);
    free(work.papNodes);
}

}  // extern "C"
