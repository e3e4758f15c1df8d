/*
 * String lists: a growing array of string pointers.
 */
#ifndef _STRINGLIST_H_
#define _STRINGLIST_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _stringlist {
    char  **sl_str;     /* the strings */
    size_t  sl_max;     /* room in sl_str */
    size_t  sl_cur;     /* strings held */
} StringList;

/* An empty list; without memory the program ends with a message. */
StringList *sl_init(void) __asm__("sl_init");
/* Appends the pointer (the string is not copied): 0, or -1 with the list
   as it was when it cannot grow. */
int sl_add(StringList *__sl, char *__string) __asm__("sl_add");
/* Frees the list, and the strings too when __all is non-zero. */
void sl_free(StringList *__sl, int __all) __asm__("sl_free");
/* The first string equal to __string, or NULL. */
char *sl_find(StringList *__sl, const char *__string) __asm__("sl_find");

#ifdef __cplusplus
}
#endif

#endif /* _STRINGLIST_H_ */
