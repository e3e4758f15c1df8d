/*
 * Standard library: process exit and the environment.
 */
#ifndef _STDLIB_H_
#define _STDLIB_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define EXIT_SUCCESS    0
#define EXIT_FAILURE    1

void exit(int __status) __asm__("_std_exit") __attribute__((__noreturn__));
void _exit(int __status) __asm__("_exit") __attribute__((__noreturn__));
int atexit(void (*__pfn)(void)) __asm__("_std_atexit");
int on_exit(void (*__pfn)(int, void *), void *__pvUser) __asm__("_std_on_exit");
void abort(void) __asm__("_std_abort") __attribute__((__noreturn__));

char *getenv(const char *__name) __asm__("_std_getenv");
int setenv(const char *__name, const char *__value, int __overwrite) __asm__("_std_setenv");
int putenv(char *__string) __asm__("_std_putenv");
int unsetenv(const char *__name) __asm__("_std_unsetenv");

/* A variable as a number with an optional K, M, G or T suffix: 0 and the
   value stored, or -1 with the target unchanged. */
int _getenv_longlong(const char *__name, long long *__pll) __asm__("_getenv_longlong");
int _getenv_long(const char *__name, long *__pl) __asm__("_getenv_long");
int _getenv_int(const char *__name, int *__pi) __asm__("_getenv_int");

#ifdef __cplusplus
}
#endif

#endif /* _STDLIB_H_ */
