// Byte sets and sorted sets of node indices.
#include "regex_internal.h"

#include <stdlib.h>
#include <string.h>

// Complements in place. parse.cpp calls this before bitset_mask, so bits the flip turns on for
// bytes that are not complete characters are cleared again afterwards.
void bitset_not(bitset_t set)
{
    for (int i = 0; i < BITSET_WORDS; i++)
        set[i] = ~set[i];
}

void bitset_merge(bitset_t dest, const bitset_t src)
{
    for (int i = 0; i < BITSET_WORDS; i++)
        dest[i] |= src[i];
}

void bitset_mask(bitset_t dest, const bitset_t src)
{
    for (int i = 0; i < BITSET_WORDS; i++)
        dest[i] &= src[i];
}

namespace {

// An array of count indices, or NULL when the size does not fit or the
// memory is not there.
int *allocElems(long long count)
{
    size_t cb;
    if (count < 0 || count > 0x7fffffff || !re_size_ok((size_t)count, sizeof(int), &cb))
        return nullptr;
    // A zero count still asks for one int, because malloc(0) may return null and the callers take
    // null as a failure.
    return (int *)malloc(cb ? cb : sizeof(int));
}

// Grows set to capacity; a failure leaves it as it was.
bool growTo(re_node_set *set, long long capacity)
{
    size_t cb;
    if (capacity > 0x7fffffff || !re_size_ok((size_t)capacity, sizeof(int), &cb))
        return false;
    // The result goes to p first: when realloc fails the old block is still allocated, and storing
    // the null in elems would lose it.
    int *p = (int *)realloc(set->elems, cb);
    if (p == nullptr)
        return false;
    set->elems = p;
    set->alloc = (int)capacity;
    return true;
}

// Merges the new elements held ascending in dest->elems[top..alloc) into
// dest's own from the largest down.  The room between them (the callers
// leave more than the new elements need) keeps writes below unread slots.
void mergeDown(re_node_set *dest, int top)
{
    // ir reads the new elements, id the old ones, and iw starts at the last slot of the merged
    // set. With old {2, 7}, new {4, 9} and alloc 8, top is 6 and iw starts at 3: 9, 7 and 4 go to
    // slots 3, 2 and 1, and 2 stays in slot 0.
    int ir = dest->alloc - 1, id = dest->nelem - 1, iw = dest->nelem + (dest->alloc - top) - 1;
    // The loop can stop once the new elements run out, since the old ones still unread are smaller
    // and already sit in their final slots.
    while (ir >= top) {
        if (id >= 0 && dest->elems[id] > dest->elems[ir])
            dest->elems[iw--] = dest->elems[id--];
        else
            dest->elems[iw--] = dest->elems[ir--];
    }
    dest->nelem += dest->alloc - top;
}

}  // namespace

void re_node_set_free(re_node_set *set)
{
    free(set->elems);
    re_node_set_init_empty(set);
}

reg_errcode_t re_node_set_alloc(re_node_set *set, int size)
{
    set->nelem = 0;
    set->alloc = 0;
    set->elems = nullptr;
    if (size == 0)
        return REG_NOERROR;
    // A negative size is refused by allocElems and so reported as REG_ESPACE, with the set left
    // empty.
    set->elems = allocElems(size);
    if (set->elems == nullptr)
        return REG_ESPACE;
    set->alloc = size;
    return REG_NOERROR;
}

reg_errcode_t re_node_set_init_1(re_node_set *set, int elem)
{
    set->elems = allocElems(1);
    if (set->elems == nullptr) {
        set->alloc = set->nelem = 0;
        return REG_ESPACE;
    }
    set->alloc = set->nelem = 1;
    set->elems[0] = elem;
    return REG_NOERROR;
}

reg_errcode_t re_node_set_init_2(re_node_set *set, int elem1, int elem2)
{
    set->elems = allocElems(2);
    if (set->elems == nullptr) {
        set->alloc = set->nelem = 0;
        return REG_ESPACE;
    }
    set->alloc = 2;
    // Equal nodes collapse into one element, because the merges here expect strictly ascending
    // sets; the second slot stays as spare room.
    if (elem1 == elem2) {
        set->nelem = 1;
        set->elems[0] = elem1;
    } else {
        set->nelem = 2;
        set->elems[0] = elem1 < elem2 ? elem1 : elem2;
        set->elems[1] = elem1 < elem2 ? elem2 : elem1;
    }
    return REG_NOERROR;
}

reg_errcode_t re_node_set_init_copy(re_node_set *dest, const re_node_set *src)
{
    // dest is overwritten without freeing, so it must not own an array on entry. A null or empty
    // src gives an empty set and success.
    re_node_set_init_empty(dest);
    if (src == nullptr || src->nelem <= 0)
        return REG_NOERROR;
    dest->elems = allocElems(src->nelem);
    if (dest->elems == nullptr)
        return REG_ESPACE;
    dest->alloc = dest->nelem = src->nelem;
    memcpy(dest->elems, src->elems, (size_t)src->nelem * sizeof(int));
    return REG_NOERROR;
}

reg_errcode_t re_node_set_init_union(re_node_set *dest, const re_node_set *src1, const re_node_set *src2)
{
    bool f1 = src1 != nullptr && src1->nelem > 0;
    bool f2 = src2 != nullptr && src2->nelem > 0;
    if (!f1 || !f2)
        return re_node_set_init_copy(dest, f1 ? src1 : f2 ? src2 : nullptr);
    re_node_set_init_empty(dest);
    // Added as long long so that two large counts cannot overflow int before allocElems checks
    // them.
    long long capacity = (long long)src1->nelem + src2->nelem;
    dest->elems = allocElems(capacity);
    if (dest->elems == nullptr)
        return REG_ESPACE;
    dest->alloc = (int)capacity;
    int i1 = 0, i2 = 0, n = 0;
    while (i1 < src1->nelem && i2 < src2->nelem) {
        // Equal heads advance both sides and are stored once. For {1, 4} and {1, 6} the loop
        // stores 1 and 4, the tail copy adds 6, and nelem is 3 of a capacity of 4.
        int a = src1->elems[i1], b = src2->elems[i2];
        if (a <= b)
            i1++;
        if (b <= a)
            i2++;
        dest->elems[n++] = a <= b ? a : b;
    }
    while (i1 < src1->nelem)
        dest->elems[n++] = src1->elems[i1++];
    while (i2 < src2->nelem)
        dest->elems[n++] = src2->elems[i2++];
    dest->nelem = n;
    return REG_NOERROR;
}

reg_errcode_t re_node_set_add_intersect(re_node_set *dest, const re_node_set *src1, const re_node_set *src2)
{
    if (src1->nelem == 0 || src2->nelem == 0)
        return REG_NOERROR;
    // The common elements number at most the smaller source, so room for both sources beyond
    // dest's own keeps the staging area at the top clear of the slots mergeDown writes.
    long long need = (long long)src1->nelem + src2->nelem + dest->nelem;
    if (need > dest->alloc && !growTo(dest, (long long)dest->alloc + src1->nelem + src2->nelem))
        return REG_ESPACE;

    // The common elements not yet in dest, at the top of dest.
    int top = dest->alloc, i1 = src1->nelem - 1, i2 = src2->nelem - 1, id = dest->nelem - 1;
    // Walking from the largest down while filling from --top leaves the staged elements ascending,
    // as mergeDown requires.
    while (i1 >= 0 && i2 >= 0) {
        int a = src1->elems[i1], b = src2->elems[i2];
        if (a == b) {
            // id is not reset between matches: a only gets smaller, so elements already passed
            // cannot equal a later one.
            while (id >= 0 && dest->elems[id] > a)
                id--;
            if (id < 0 || dest->elems[id] != a)
                dest->elems[--top] = a;
            i1--;
            i2--;
        } else if (a < b) {
            i2--;
        } else {
            i1--;
        }
    }
    int cNew = dest->alloc - top;
    if (cNew == 0)
        return REG_NOERROR;

    mergeDown(dest, top);
    return REG_NOERROR;
}

reg_errcode_t re_node_set_merge(re_node_set *dest, const re_node_set *src)
{
    if (src == nullptr || src->nelem == 0)
        return REG_NOERROR;
    // Twice src's count is needed: once for the staged copies at the top and once for the slots
    // they merge into.
    if ((long long)dest->alloc < 2LL * src->nelem + dest->nelem &&
        !growTo(dest, 2LL * ((long long)src->nelem + dest->alloc)))
        return REG_ESPACE;
    if (dest->nelem == 0) {
        dest->nelem = src->nelem;
        memcpy(dest->elems, src->elems, (size_t)src->nelem * sizeof(int));
        return REG_NOERROR;
    }

    // The elements of src not in dest, at the top of dest.
    int top = dest->alloc, is = src->nelem - 1, id = dest->nelem - 1;
    while (is >= 0) {
        int e = src->elems[is];
        while (id >= 0 && dest->elems[id] > e)
            id--;
        if (id < 0 || dest->elems[id] != e)
            dest->elems[--top] = e;
        is--;
    }
    mergeDown(dest, top);
    return REG_NOERROR;
}

int re_node_set_insert(re_node_set *set, int elem)
{
    // Without an array, doubling the capacity would stay at zero, so the first element goes
    // through re_node_set_init_1.
    if (set->alloc == 0)
        return re_node_set_init_1(set, elem) == REG_NOERROR ? 1 : -1;
    if (set->nelem == set->alloc && !growTo(set, 2LL * set->alloc))
        return -1;
    int i = set->nelem;
    // Larger elements shift up one slot until elem fits. Nothing looks for duplicates, so a caller
    // that wants a strict set must know elem is absent.
    while (i > 0 && set->elems[i - 1] > elem) {
        set->elems[i] = set->elems[i - 1];
        i--;
    }
    set->elems[i] = elem;
    set->nelem++;
    return 1;
}

int re_node_set_insert_last(re_node_set *set, int elem)
{
    // The + 2 lets an empty set grow from zero. The element is appended without comparing, so the
    // order holds only if elem exceeds the current last one.
    if (set->nelem == set->alloc && !growTo(set, 2LL * set->alloc + 2))
        return -1;
    set->elems[set->nelem++] = elem;
    return 1;
}

void re_node_set_remove_at(re_node_set *set, int idx)
{
    if (idx < 0 || idx >= set->nelem)
        return;
    // With nelem already reduced, nelem - idx is the number of elements after idx: removing index
    // 2 of 5 moves two, and removing the last moves none.
    set->nelem--;
    memmove(set->elems + idx, set->elems + idx + 1, (size_t)(set->nelem - idx) * sizeof(int));
}
