/*
 * The last component of a path and the directory in front of it, purely
 * textual: both '/' and '\' separate, a leading "X:" is a drive, and
 * double-byte characters of the current code page are never split.
 */
#ifndef _LIBGEN_H_
#define _LIBGEN_H_

#ifdef __cplusplus
extern "C" {
#endif

/* "." for NULL or ""; "/" for separators only; "C:" and "C:/" unchanged;
   otherwise the last component, trailing separators ignored.  NULL with
   ENAMETOOLONG for a result over 259 characters.  The result lies in a
   static buffer, valid until the next call. */
char *basename(const char *__path) __asm__("_std_basename");
/* "." for NULL, "" or a single name; "/" when only the root is in front;
   "C:" for C:x and "C:/" for C:/x.  The same kind of static buffer (another
   one than basename's). */
char *dirname(const char *__path) __asm__("_std_dirname");

#ifdef __cplusplus
}
#endif

#endif /* _LIBGEN_H_ */
