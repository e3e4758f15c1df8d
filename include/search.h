/*
 * Searching: binary search trees, linear search and queues.
 */
#ifndef _SEARCH_H_
#define _SEARCH_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The order in which twalk reaches a node. */
typedef enum { preorder, postorder, endorder, leaf } VISIT;

/* Unbalanced binary search trees; a node pointer points to the key pointer. */
void *tsearch(const void *__key, void **__rootp, int (*__cmp)(const void *, const void *)) __asm__("_std_tsearch");
void *tfind(const void *__key, void *const *__rootp, int (*__cmp)(const void *, const void *)) __asm__("_std_tfind");
void *tdelete(const void *__key, void **__rootp, int (*__cmp)(const void *, const void *)) __asm__("_std_tdelete");
void twalk(const void *__root, void (*__action)(const void *, VISIT, int)) __asm__("_std_twalk");

void *lfind(const void *__key, const void *__base, size_t *__count, size_t __size,
            int (*__cmp)(const void *, const void *)) __asm__("_std_lfind");
void *lsearch(const void *__key, void *__base, size_t *__count, size_t __size,
              int (*__cmp)(const void *, const void *)) __asm__("_std_lsearch");

/* Doubly linked queues of records that start with the next and previous
   pointers. */
void insque(void *__element, void *__pred) __asm__("_std_insque");
void remque(void *__element) __asm__("_std_remque");

#ifdef __cplusplus
}
#endif

#endif /* _SEARCH_H_ */
