/*
 * The allocation functions and their families: the regular heap (malloc),
 * the high heap (_h*, above 512 MB when the system has such memory), the
 * low heap (_l*, below 512 MB) and tiled blocks (_t*, below 512 MB and
 * never crossing a 64 KB boundary unless they start on one).  The families
 * choose the heap of new blocks only: any block may be resized or freed by
 * any of the functions.
 */
#ifndef _MALLOC_H_
#define _MALLOC_H_

#include <stddef.h>
#include <vaq/umalloc.h>

#ifdef __cplusplus
extern "C" {
#endif

void *malloc(size_t __size) __asm__("_std_malloc");
void *calloc(size_t __count, size_t __size) __asm__("_std_calloc");
void *realloc(void *__block, size_t __size) __asm__("_std_realloc");
void free(void *__block) __asm__("_std_free");
int posix_memalign(void **__memptr, size_t __alignment, size_t __size) __asm__("_std_posix_memalign");
void *memalign(size_t __alignment, size_t __size) __asm__("_std_memalign");
void *valloc(size_t __size) __asm__("_std_valloc");

/* Resizes in place only: NULL with ENOMEM when the block cannot grow where
   it is. */
void *_expand(void *__block, size_t __size) __asm__("_std_expand");
/* The size last asked for (0 for NULL). */
size_t _msize(const void *__block) __asm__("_msize");

/* ENOMEM on failure for _hmalloc, _lmalloc and the resizers; the calloc
   forms, _tmalloc and _tcalloc leave errno alone. */
void *_hmalloc(size_t __size) __asm__("_hmalloc");
void *_hcalloc(size_t __count, size_t __size) __asm__("_hcalloc");
void *_hrealloc(void *__block, size_t __size) __asm__("_hrealloc");
char *_hstrdup(const char *__s) __asm__("_hstrdup");
void *_lmalloc(size_t __size) __asm__("_lmalloc");
void *_lcalloc(size_t __count, size_t __size) __asm__("_lcalloc");
void *_lrealloc(void *__block, size_t __size) __asm__("_lrealloc");
void *_tmalloc(size_t __size) __asm__("_tmalloc");
void *_tcalloc(size_t __count, size_t __size) __asm__("_tcalloc");
void *_trealloc(void *__block, size_t __size) __asm__("_trealloc");
void _tfree(void *__block) __asm__("_tfree");
int _theapmin(void) __asm__("_theapmin");

/* The calling thread's default heaps: regular first, then tiled when it
   is another heap; results as _uheapchk. */
int _heapchk(void) __asm__("_heapchk");
int _heapset(unsigned __fill) __asm__("_heapset");
int _heap_walk(_um_walk1_fn __callback) __asm__("_heap_walk");
int _heapmin(void) __asm__("_heapmin");

#ifdef __cplusplus
}
#endif

#endif /* _MALLOC_H_ */
