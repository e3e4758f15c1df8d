/*
 * The line-wrapping stream of argp's help: text written to it is laid out
 * between a left margin (blanks put at the start of each line) and a right
 * margin, past which a line is broken at the last blank before it and
 * continued after wmargin blanks (a negative wmargin drops the rest of the
 * line instead); a word longer than the line stays whole.  The laid-out
 * text goes to the standard stream it was made over, which the caller
 * keeps locked or uses from one thread.
 */
#ifndef _ARGP_FMTSTREAM_H
#define _ARGP_FMTSTREAM_H

#include <stdio.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct argp_fmtstream {
    FILE *stream;
    size_t lmargin, rmargin;
    ssize_t wmargin;
    size_t point_offs;          /* how much of buf is laid out */
    ssize_t point_col;          /* the column at point_offs; -1 right after a wrap to column 0 */
    char *buf, *p, *end;        /* the buffer, the end of its text, the end of the buffer */
};
typedef struct argp_fmtstream *argp_fmtstream_t;

/* NULL when memory is short. */
argp_fmtstream_t __argp_make_fmtstream(FILE *__stream, size_t __lmargin, size_t __rmargin, ssize_t __wmargin);
/* Lays out and writes what is left, and frees the stream. */
void __argp_fmtstream_free(argp_fmtstream_t __fs);
/* Each returns what the matching stream call would: the count written, or
   a failure (memory short, or a short write of the underlying stream). */
size_t __argp_fmtstream_write(argp_fmtstream_t __fs, const char *__str, size_t __len);
int __argp_fmtstream_puts(argp_fmtstream_t __fs, const char *__str);
int __argp_fmtstream_putc(argp_fmtstream_t __fs, int __ch);
ssize_t __argp_fmtstream_printf(argp_fmtstream_t __fs, const char *__fmt, ...)
    __attribute__((__format__(__printf__, 2, 3)));
/* Each returns the previous value. */
size_t __argp_fmtstream_set_lmargin(argp_fmtstream_t __fs, size_t __lmargin);
size_t __argp_fmtstream_set_rmargin(argp_fmtstream_t __fs, size_t __rmargin);
size_t __argp_fmtstream_set_wmargin(argp_fmtstream_t __fs, size_t __wmargin);
/* The column the next character goes to. */
size_t __argp_fmtstream_point(argp_fmtstream_t __fs);
/* Lays out the text written so far. */
void __argp_fmtstream_update(argp_fmtstream_t __fs);
/* Makes room for amount more bytes: 1, or 0 when it cannot. */
int __argp_fmtstream_ensure(argp_fmtstream_t __fs, size_t __amount);

#define argp_make_fmtstream         __argp_make_fmtstream
#define argp_fmtstream_free         __argp_fmtstream_free
#define argp_fmtstream_write        __argp_fmtstream_write
#define argp_fmtstream_puts         __argp_fmtstream_puts
#define argp_fmtstream_putc         __argp_fmtstream_putc
#define argp_fmtstream_printf       __argp_fmtstream_printf
#define argp_fmtstream_set_lmargin  __argp_fmtstream_set_lmargin
#define argp_fmtstream_set_rmargin  __argp_fmtstream_set_rmargin
#define argp_fmtstream_set_wmargin  __argp_fmtstream_set_wmargin
#define argp_fmtstream_point        __argp_fmtstream_point
#define argp_fmtstream_update       __argp_fmtstream_update
#define argp_fmtstream_ensure       __argp_fmtstream_ensure
#define argp_fmtstream_lmargin(__fs) ((__fs)->lmargin)
#define argp_fmtstream_rmargin(__fs) ((__fs)->rmargin)
#define argp_fmtstream_wmargin(__fs) ((__fs)->wmargin)

#ifdef __cplusplus
}
#endif

#endif
