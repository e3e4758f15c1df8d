/*
 * Obstacks: stacks of objects in chunks that come from the program's own
 * allocation function.  An object grows at the top (obstack_grow,
 * obstack_1grow, obstack_blank, ...) and moves to a larger chunk when it
 * outgrows its own; obstack_finish fixes it and returns its address;
 * obstack_free(h, p) frees p and everything allocated after it (p NULL:
 * everything).  obstack_init needs the macros obstack_chunk_alloc and
 * obstack_chunk_free, for example malloc and free.  When a chunk cannot be
 * had, obstack_alloc_failed_handler is called; it must not return (by
 * default it prints "memory exhausted" and exits with obstack_exit_failure).
 */
#ifndef _OBSTACK_H
#define _OBSTACK_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct _obstack_chunk {
    char *limit;                        /* the end of the chunk */
    struct _obstack_chunk *prev;
    char contents[4];
};

struct obstack {
    long chunk_size;                    /* preferred size of a chunk */
    struct _obstack_chunk *chunk;       /* the current chunk */
    char *object_base;                  /* start of the growing object */
    char *next_free;                    /* where it grows */
    char *chunk_limit;
    union {
        ptrdiff_t tempint;
        void *tempptr;
    } temp;
    int alignment_mask;
    struct _obstack_chunk *(*chunkfun)(void *, long);
    void (*freefun)(void *, struct _obstack_chunk *);
    void *extra_arg;                    /* first argument of both when use_extra_arg */
    unsigned use_extra_arg : 1;
    unsigned maybe_empty_object : 1;
    unsigned alloc_failed : 1;
};

extern void (*obstack_alloc_failed_handler)(void);
extern int obstack_exit_failure;

int _obstack_begin(struct obstack *__h, int __size, int __alignment, void *(*__chunkfun)(long),
                   void (*__freefun)(void *)) __asm__("_obstack_begin");
int _obstack_begin_1(struct obstack *__h, int __size, int __alignment, void *(*__chunkfun)(void *, long),
                     void (*__freefun)(void *, void *), void *__arg) __asm__("_obstack_begin_1");
void _obstack_newchunk(struct obstack *__h, int __length) __asm__("_obstack_newchunk");
int _obstack_allocated_p(struct obstack *__h, void *__obj) __asm__("_obstack_allocated_p");
void obstack_free(struct obstack *__h, void *__obj) __asm__("obstack_free");
int _obstack_memory_used(struct obstack *__h) __asm__("_obstack_memory_used");

#define obstack_init(h) \
    _obstack_begin((h), 0, 0, (void *(*)(long))obstack_chunk_alloc, (void (*)(void *))obstack_chunk_free)
#define obstack_begin(h, size) \
    _obstack_begin((h), (size), 0, (void *(*)(long))obstack_chunk_alloc, (void (*)(void *))obstack_chunk_free)
#define obstack_specify_allocation(h, size, alignment, chunkfun, freefun) \
    _obstack_begin((h), (size), (alignment), (void *(*)(long))(chunkfun), (void (*)(void *))(freefun))
#define obstack_specify_allocation_with_arg(h, size, alignment, chunkfun, freefun, arg) \
    _obstack_begin_1((h), (size), (alignment), (void *(*)(void *, long))(chunkfun), \
                     (void (*)(void *, void *))(freefun), (arg))
#define obstack_chunkfun(h, newchunkfun) \
    ((h)->chunkfun = (struct _obstack_chunk *(*)(void *, long))(newchunkfun))
#define obstack_freefun(h, newfreefun) \
    ((h)->freefun = (void (*)(void *, struct _obstack_chunk *))(newfreefun))

#define obstack_base(h) ((void *)(h)->object_base)
#define obstack_next_free(h) ((void *)(h)->next_free)
#define obstack_chunk_size(h) ((h)->chunk_size)
#define obstack_alignment_mask(h) ((h)->alignment_mask)
#define obstack_memory_used(h) _obstack_memory_used(h)
#define obstack_object_size(h) ((unsigned)((h)->next_free - (h)->object_base))
#define obstack_room(h) ((unsigned)((h)->chunk_limit - (h)->next_free))
#define obstack_empty_p(h) \
    ((h)->chunk->prev == 0 && (h)->next_free == _obstack_align_((h), (h)->chunk->contents))

/* The address p rounded up to the obstack's alignment. */
#define _obstack_align_(h, p) \
    ((char *)(((size_t)(p) + (size_t)(h)->alignment_mask) & ~(size_t)(h)->alignment_mask))

/* The fast forms assume the room is there. */
#define obstack_1grow_fast(h, ch) (*((h)->next_free)++ = (char)(ch))
#define obstack_ptr_grow_fast(h, p) (*(void **)(void *)(((h)->next_free += sizeof(void *)) - sizeof(void *)) = (p))
#define obstack_int_grow_fast(h, i) (*(int *)(void *)(((h)->next_free += sizeof(int)) - sizeof(int)) = (i))
#define obstack_blank_fast(h, n) ((h)->next_free += (n))

#define obstack_make_room(h, length) __extension__({ \
    struct obstack *__o = (h); \
    unsigned __len = (length); \
    if ((unsigned)(__o->chunk_limit - __o->next_free) < __len) \
        _obstack_newchunk(__o, (int)__len); \
    (void)0; })

#define obstack_grow(h, where, length) __extension__({ \
    struct obstack *__o = (h); \
    unsigned __len = (length); \
    if ((unsigned)(__o->chunk_limit - __o->next_free) < __len) \
        _obstack_newchunk(__o, (int)__len); \
    __builtin_memcpy(__o->next_free, (where), __len); \
    __o->next_free += __len; \
    (void)0; })

#define obstack_grow0(h, where, length) __extension__({ \
    struct obstack *__o = (h); \
    unsigned __len = (length); \
    if ((unsigned)(__o->chunk_limit - __o->next_free) < __len + 1 || __len + 1 == 0) \
        _obstack_newchunk(__o, (int)(__len + 1)); \
    __builtin_memcpy(__o->next_free, (where), __len); \
    __o->next_free += __len; \
    *(__o->next_free)++ = 0; \
    (void)0; })

#define obstack_1grow(h, datum) __extension__({ \
    struct obstack *__o = (h); \
    if (__o->next_free == __o->chunk_limit) \
        _obstack_newchunk(__o, 1); \
    obstack_1grow_fast(__o, datum); \
    (void)0; })

#define obstack_ptr_grow(h, datum) __extension__({ \
    struct obstack *__o = (h); \
    if ((unsigned)(__o->chunk_limit - __o->next_free) < sizeof(void *)) \
        _obstack_newchunk(__o, sizeof(void *)); \
    obstack_ptr_grow_fast(__o, datum); })

#define obstack_int_grow(h, datum) __extension__({ \
    struct obstack *__o = (h); \
    if ((unsigned)(__o->chunk_limit - __o->next_free) < sizeof(int)) \
        _obstack_newchunk(__o, sizeof(int)); \
    obstack_int_grow_fast(__o, datum); })

/* A negative length shrinks the object. */
#define obstack_blank(h, length) __extension__({ \
    struct obstack *__o = (h); \
    int __len = (length); \
    if (__o->chunk_limit - __o->next_free < __len) \
        _obstack_newchunk(__o, (int)__len); \
    obstack_blank_fast(__o, __len); \
    (void)0; })

#define obstack_finish(h) __extension__({ \
    struct obstack *__o1 = (h); \
    void *__value = (void *)__o1->object_base; \
    if (__o1->next_free == __value) \
        __o1->maybe_empty_object = 1; \
    __o1->next_free = _obstack_align_(__o1, __o1->next_free); \
    if ((size_t)(__o1->next_free - (char *)__o1->chunk) > (size_t)(__o1->chunk_limit - (char *)__o1->chunk)) \
        __o1->next_free = __o1->chunk_limit; \
    __o1->object_base = __o1->next_free; \
    __value; })

#define obstack_alloc(h, length) __extension__({ \
    struct obstack *__h = (h); \
    unsigned __n = (length); \
    obstack_make_room(__h, __n); \
    obstack_blank_fast(__h, __n); \
    obstack_finish(__h); })

#define obstack_copy(h, where, length) __extension__({ \
    struct obstack *__h = (h); \
    obstack_grow(__h, (where), (length)); \
    obstack_finish(__h); })

#define obstack_copy0(h, where, length) __extension__({ \
    struct obstack *__h = (h); \
    obstack_grow0(__h, (where), (length)); \
    obstack_finish(__h); })

#ifdef __cplusplus
}
#endif

#endif
