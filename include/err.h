/*
 * Formatted error messages: "progname: message: error text\n" on standard
 * error (or the stream given to err_set_file).  The err forms then call
 * the exit hook, when one is set, and exit with the status.
 */
#ifndef _ERR_H_
#define _ERR_H_

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

void err(int __status, const char *__fmt, ...) __asm__("_err")
    __attribute__((__noreturn__, __format__(__printf__, 2, 3)));
void verr(int __status, const char *__fmt, va_list __va) __asm__("verr")
    __attribute__((__noreturn__, __format__(__printf__, 2, 0)));
void errc(int __status, int __code, const char *__fmt, ...) __asm__("errc")
    __attribute__((__noreturn__, __format__(__printf__, 3, 4)));
void verrc(int __status, int __code, const char *__fmt, va_list __va) __asm__("verrc")
    __attribute__((__noreturn__, __format__(__printf__, 3, 0)));
void errx(int __status, const char *__fmt, ...) __asm__("errx")
    __attribute__((__noreturn__, __format__(__printf__, 2, 3)));
void verrx(int __status, const char *__fmt, va_list __va) __asm__("verrx")
    __attribute__((__noreturn__, __format__(__printf__, 2, 0)));

void warn(const char *__fmt, ...) __asm__("_warn") __attribute__((__format__(__printf__, 1, 2)));
void vwarn(const char *__fmt, va_list __va) __asm__("vwarn") __attribute__((__format__(__printf__, 1, 0)));
void warnc(int __code, const char *__fmt, ...) __asm__("warnc") __attribute__((__format__(__printf__, 2, 3)));
void vwarnc(int __code, const char *__fmt, va_list __va) __asm__("vwarnc")
    __attribute__((__format__(__printf__, 2, 0)));
void warnx(const char *__fmt, ...) __asm__("warnx") __attribute__((__format__(__printf__, 1, 2)));
void vwarnx(const char *__fmt, va_list __va) __asm__("vwarnx") __attribute__((__format__(__printf__, 1, 0)));

/* The output stream (a FILE *; NULL: standard error) and the exit hook. */
void err_set_file(void *__fp) __asm__("err_set_file");
void err_set_exit(void (*__pfn)(int)) __asm__("err_set_exit");

#ifdef __cplusplus
}
#endif

#endif /* _ERR_H_ */
