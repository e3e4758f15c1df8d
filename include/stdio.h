/*
 * Standard input and output: the parts that exist so far, the error
 * messages of errno values.
 */
#ifndef _STDIO_H_
#define _STDIO_H_

#include <stddef.h>   /* size_t, NULL */

#ifndef EOF
#define EOF (-1)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Writes "prefix: message\n" (only the message for a NULL or empty
   prefix) for the current errno to standard error. */
void perror(const char *__prefix) __asm__("_std_perror");
/* The login name (getlogin) in __buf, which holds 9 bytes, or in a buffer of its own when NULL. */
char *cuserid(char *__buf) __asm__("_std_cuserid");

/* The messages of errno values 0 to sys_nerr - 1. */
extern const char *const sys_errlist[] __asm__("_std_sys_errlist");
extern const int sys_nerr __asm__("_std_sys_nerr");

/* Renames a file or directory, replacing an existing file or empty
   directory of the new name (which is never lost when the rename fails);
   0, or -1 with errno. */
int rename(const char *__old, const char *__new) __asm__("_std_rename");
/* Removes a file (never a directory: EISDIR); 0, or -1 with errno. */
int remove(const char *__path) __asm__("_std_remove");

#ifdef __cplusplus
}
#endif

#endif /* _STDIO_H_ */
