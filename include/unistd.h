/*
 * POSIX system interface: the process break, the environment, the
 * immediate exit and swab.
 */
#ifndef _UNISTD_H_
#define _UNISTD_H_

#include <stddef.h>   /* size_t, NULL */

#ifndef _INTPTR_T_DECLARED
#define _INTPTR_T_DECLARED
typedef int intptr_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The environment as "NAME=value" strings, ended by NULL. */
extern char **environ __asm__("_std_environ");

/* Ends the process at once with the status, running no atexit handlers. */
void _exit(int __status) __asm__("_exit") __attribute__((__noreturn__));

/* The process break moves through up to 16 reserved heap objects.  sbrk
   returns where the new memory starts (the old break when shrinking), or
   (void *)-1 with ENOMEM; brk returns 0, or -1 with ENOMEM. */
void *sbrk(intptr_t __incr) __asm__("_std_sbrk");
int brk(void *__addr) __asm__("_std_brk");

/* Swaps each pair of bytes; a negative count or an odd last byte is ignored. */
void swab(const void *__from, void *__to, int __cb) __asm__("_std_swab");
/* ---- The current directory ------------------------------------------------ */

/* The current directory with its drive, forward slashes (relative to the
   Unix root while the process is confined inside it).  buf NULL: a new block
   of size bytes, or just the result's when size is 0.  NULL with ERANGE
   when it does not fit, EINVAL for a buffer of size 0. */
char *getcwd(char *__buf, size_t __size) __asm__("_std_getcwd");
/* getcwd into 260 bytes; on failure the error's text is left in buf. */
char *getwd(char *__buf) __asm__("_std_getwd");

#ifdef __cplusplus
}
#endif

#endif /* _UNISTD_H_ */
