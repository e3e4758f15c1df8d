/*
 * argz vectors: NUL-terminated strings stored back to back in one buffer
 * allocated with malloc, given as the buffer and its length in bytes.  An
 * empty vector is a NULL buffer of length 0.  Functions that can fail
 * return 0 or an errno value (ENOMEM, EINVAL) and leave the vector as it
 * was on failure.
 */
#ifndef _ARGZ_H_
#define _ARGZ_H_

#include <stddef.h>

#ifndef _ERROR_T_DECLARED
#define _ERROR_T_DECLARED
typedef int error_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A vector from a NULL-terminated array of strings, or from a string split
   at sep (empty entries are dropped). */
error_t argz_create(char *const __argv[], char **__argz, size_t *__len) __asm__("__argz_create");
error_t argz_create_sep(const char *__s, int __sep, char **__argz, size_t *__len) __asm__("__argz_create_sep");

/* Walking: the number of entries; their addresses and a closing NULL into
   argv (room for argz_count + 1); the entry after entry (the first for
   NULL, NULL after the last). */
size_t argz_count(const char *__argz, size_t __len) __asm__("__argz_count");
void   argz_extract(const char *__argz, size_t __len, char **__argv) __asm__("__argz_extract");
char  *argz_next(const char *__argz, size_t __len, const char *__entry) __asm__("__argz_next");

/* Every NUL but the last becomes sep, making one string of the vector. */
void   argz_stringify(char *__argz, size_t __len, int __sep) __asm__("__argz_stringify");

/* Adding: cb raw bytes; one string; the entries of s split at sep; one
   string inserted before the entry that holds before (appended when before
   is NULL, EINVAL when before is not in the vector). */
error_t argz_append(char **__argz, size_t *__len, const char *__buf, size_t __cb) __asm__("__argz_append");
error_t argz_add(char **__argz, size_t *__len, const char *__s) __asm__("__argz_add");
error_t argz_add_sep(char **__argz, size_t *__len, const char *__s, int __sep) __asm__("__argz_add_sep");
error_t argz_insert(char **__argz, size_t *__len, char *__before, const char *__s) __asm__("__argz_insert");

/* Removes entry; a vector left empty is freed and becomes NULL. */
void    argz_delete(char **__argz, size_t *__len, char *__entry) __asm__("argz_delete");

/* Replaces every occurrence of str by with in every entry; *count, when
   count is not NULL, grows by one per entry that changed. */
error_t argz_replace(char **__argz, size_t *__len, const char *__str, const char *__with,
                     unsigned *__count) __asm__("__argz_replace");

#ifdef __cplusplus
}
#endif

#endif /* _ARGZ_H_ */
