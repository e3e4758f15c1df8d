/*
 * Searching: binary search trees, linear search, queues and the hash
 * table.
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

/* The one hash table of the process: keys are strings, and hdestroy frees
   them, so they must come from malloc.  hcreate gives the table at least 16
   and at most 2^26 buckets (a power of two); 0 with EINVAL while a table
   exists, or ENOMEM.  ENTER returns an entry already there unchanged. */
typedef struct entry {
    char *key;
    void *data;
} ENTRY;
typedef enum { FIND, ENTER } ACTION;
int hcreate(size_t __nel) __asm__("_std_hcreate");
ENTRY *hsearch(ENTRY __item, ACTION __action) __asm__("_std_hsearch");
void hdestroy(void) __asm__("_std_hdestroy");

#ifdef __cplusplus
}
#endif

#endif /* _SEARCH_H_ */
