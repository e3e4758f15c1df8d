/*
 * Diagnostics in the GNU form: error prints "program: message", then
 * ": " and the text of errnum when it is not 0, and a newline, on standard
 * error (standard output is flushed first); a non-zero status then exits
 * with it.  error_at_line puts "file:line: " in front of the message and,
 * with error_one_per_line set, says nothing for the location it reported
 * last.  error_print_progname, when set, prints the program name instead;
 * error_message_count counts the messages.
 */
#ifndef _ERROR_H
#define _ERROR_H

#ifdef __cplusplus
extern "C" {
#endif

void error(int __status, int __errnum, const char *__format, ...) __asm__("__error")
    __attribute__((__format__(__printf__, 3, 4)));
void error_at_line(int __status, int __errnum, const char *__fname, unsigned int __lineno,
                   const char *__format, ...) __asm__("__error_at_line")
    __attribute__((__format__(__printf__, 5, 6)));

extern void (*error_print_progname)(void);
extern unsigned int error_message_count;
extern int error_one_per_line;

#ifdef __cplusplus
}
#endif

#endif
