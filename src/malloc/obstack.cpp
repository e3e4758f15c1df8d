// Obstacks: the chunk management behind the growth macros of obstack.h.
#include <obstack.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static_assert(sizeof(obstack) == 44, "the obstack record is part of the ABI");
static_assert(offsetof(_obstack_chunk, contents) == 8, "chunk header");

namespace {

constexpr int kDefaultChunkSize = 4072;
constexpr int kDefaultAlignment = 4;

[[noreturn]] void print_and_abort()
{
    fprintf(stderr, "%s\n", "memory exhausted");
    exit(obstack_exit_failure);
}

// A handler that comes back anyway leaves no room to write into: end here
// rather than let the growth macros write past the chunk.
[[noreturn]] void allocFailed(obstack *h)
{
    h->alloc_failed = 1;
    obstack_alloc_failed_handler();
    abort();
}

_obstack_chunk *allocChunk(obstack *h, size_t cb)
{
    if (h->use_extra_arg)
        return h->chunkfun(h->extra_arg, (long)cb);
    return reinterpret_cast<_obstack_chunk *(*)(long)>(h->chunkfun)((long)cb);
}

void freeChunk(obstack *h, _obstack_chunk *pChunk)
{
    if (h->use_extra_arg)
        h->freefun(h->extra_arg, pChunk);
    else
        reinterpret_cast<void (*)(void *)>(h->freefun)(pChunk);
}

char *alignUp(const obstack *h, char *p)
{
    return (char *)(((size_t)p + (size_t)h->alignment_mask) & ~(size_t)h->alignment_mask);
}

int begin(obstack *h, int cbSize, int cbAlign)
{
    if (cbAlign == 0)
        cbAlign = kDefaultAlignment;
    if (cbSize == 0)
        cbSize = kDefaultChunkSize;
    h->chunk_size = cbSize;
    h->alignment_mask = cbAlign - 1;
    _obstack_chunk *pChunk = allocChunk(h, (size_t)cbSize);
    h->chunk = pChunk;
    if (!pChunk)
        allocFailed(h);
    h->next_free = h->object_base = alignUp(h, pChunk->contents);
    h->chunk_limit = pChunk->limit = (char *)pChunk + cbSize;
    pChunk->prev = nullptr;
    h->maybe_empty_object = 0;
    h->alloc_failed = 0;
    return 1;
}

}  // namespace

extern "C" {

void (*obstack_alloc_failed_handler)(void) = print_and_abort;
constinit int obstack_exit_failure = 1;

int _obstack_begin(obstack *h, int cbSize, int cbAlign, void *(*pfnChunk)(long), void (*pfnFree)(void *))
{
    h->chunkfun = reinterpret_cast<_obstack_chunk *(*)(void *, long)>(pfnChunk);
    h->freefun = reinterpret_cast<void (*)(void *, _obstack_chunk *)>(pfnFree);
    h->use_extra_arg = 0;
    return begin(h, cbSize, cbAlign);
}

int _obstack_begin_1(obstack *h, int cbSize, int cbAlign, void *(*pfnChunk)(void *, long),
                     void (*pfnFree)(void *, void *), void *pvArg)
{
    h->chunkfun = reinterpret_cast<_obstack_chunk *(*)(void *, long)>(pfnChunk);
    h->freefun = reinterpret_cast<void (*)(void *, _obstack_chunk *)>(pfnFree);
    h->extra_arg = pvArg;
    h->use_extra_arg = 1;
    return begin(h, cbSize, cbAlign);
}

// Moves the growing object to a new chunk with room for cbLength more
// bytes.  A size that would wrap is a failure to allocate.
void _obstack_newchunk(obstack *h, int cbLength)
{
    _obstack_chunk *pOld = h->chunk;
    const size_t cbObj = (size_t)(h->next_free - h->object_base);
    const size_t cbLen = (size_t)(unsigned)cbLength;
    // The chunk's size travels as a long to the chunk function.
    size_t cbNew;
    if (__builtin_add_overflow(cbObj, cbLen, &cbNew)
        || __builtin_add_overflow(cbNew, cbObj / 8 + (size_t)h->alignment_mask + 100, &cbNew) || cbNew > 0x7fffffff)
        allocFailed(h);
    if (cbNew < (size_t)h->chunk_size)
        cbNew = (size_t)h->chunk_size;

    _obstack_chunk *pNew = allocChunk(h, cbNew);
    if (!pNew)
        allocFailed(h);
    h->chunk = pNew;
    pNew->prev = pOld;
    pNew->limit = h->chunk_limit = (char *)pNew + cbNew;
    char *pchBase = alignUp(h, pNew->contents);
    memcpy(pchBase, h->object_base, cbObj);
    // The old chunk held only this object: it goes (unless an empty
    // object may still point into it).
    if (!h->maybe_empty_object && h->object_base == alignUp(h, pOld->contents)) {
        pNew->prev = pOld->prev;
        freeChunk(h, pOld);
    }
    h->object_base = pchBase;
    h->next_free = pchBase + cbObj;
    h->maybe_empty_object = 0;
}

int _obstack_allocated_p(obstack *h, void *pv)
{
    for (_obstack_chunk *p = h->chunk; p; p = p->prev)
        if ((void *)p < pv && pv <= (void *)p->limit)
            return 1;
    return 0;
}

void obstack_free(obstack *h, void *pv)
{
    _obstack_chunk *p = h->chunk;
    while (p && ((void *)p >= pv || (void *)p->limit < pv)) {
        _obstack_chunk *pPrev = p->prev;
        freeChunk(h, p);
        p = pPrev;
        h->maybe_empty_object = 1;
    }
    if (p) {
        h->object_base = h->next_free = (char *)pv;
        h->chunk_limit = p->limit;
        h->chunk = p;
    } else if (pv)
        abort();
    else
        h->chunk = nullptr;
}

int _obstack_memory_used(obstack *h)
{
    size_t cb = 0;
    for (_obstack_chunk *p = h->chunk; p; p = p->prev)
        cb += (size_t)(p->limit - (char *)p);
    return (int)cb;
}

}  // extern "C"
