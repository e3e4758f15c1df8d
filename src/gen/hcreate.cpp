// hcreate, hsearch and hdestroy: the one hash table of the process, keyed
// by strings, with chained buckets.
#include "libc.h"
#include <errno.h>
#include <search.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Entries sit in malloc'd nodes chained off an array of heads. hsearch returns null until hcreate
// has run, and a second hcreate fails until hdestroy has cleared the table. An entered key is kept
// as a pointer, not copied, and hdestroy frees it, so it must come from malloc.
struct Entry {
    Entry *pNext;
    ENTRY  ent;
};

constexpr size_t kMinSize = 16, kMaxSize = size_t(1) << 26;

constinit Entry **htable;
constinit size_t htablesize;

}  // namespace

extern "C" {

int _std_hcreate(size_t cElements)
{
    if (htable) {
        errno = EINVAL;
        return 0;
    }
    // Doubling from 16 keeps the size a power of two, as the mask in hsearch requires: 100
    // elements give 128 buckets.
    size_t c = kMinSize;
    while (c < cElements && c < kMaxSize)
        c <<= 1;
    htable = static_cast<Entry **>(calloc(c, sizeof(Entry *)));
    if (!htable) {
        errno = ENOMEM;
        return 0;
    }
    htablesize = c;
    return 1;
}

ENTRY *_std_hsearch(ENTRY item, ACTION action)
{
    if (!htable || !item.key)
        return nullptr;
    Entry **ppHead = &htable[__default_hash(item.key, strlen(item.key)) & (htablesize - 1)];
    // A hit returns the stored entry unchanged, even for ENTER; item's data is then ignored.
    for (Entry *p = *ppHead; p; p = p->pNext)
        if (!strcmp(p->ent.key, item.key))
            return &p->ent;
    if (action != ENTER)
        return nullptr;
    Entry *p = static_cast<Entry *>(malloc(sizeof(Entry)));
    if (!p)
        return nullptr;
    p->ent = item;
    p->pNext = *ppHead;
    *ppHead = p;
    return &p->ent;
}

void _std_hdestroy(void)
{
    if (!htable)
        return;
    for (size_t i = 0; i < htablesize; i++)
        for (Entry *p = htable[i]; p;) {
            Entry *pNext = p->pNext;
            free(p->ent.key);
            free(p);
            p = pNext;
        }
    free(htable);
    htable = nullptr;
    htablesize = 0;
}

}  // extern "C"
