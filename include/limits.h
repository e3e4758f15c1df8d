/*
 * Limits of the integer types (i386: 8-bit char, signed unless the
 * compiler is told otherwise; 16-bit short; 32-bit int and long; 64-bit
 * long long) and the limits of the system that programs size buffers by.
 */
/* Host code of the system layer, which names include/ for its quoted
   headers, reaches this file from the compiler's own limits.h looking for
   the host's: it is sent on to that. */
#ifdef _GCC_NEXT_LIMITS_H
#include_next <limits.h>
#else
#ifndef _LIMITS_H_
#define _LIMITS_H_

#define CHAR_BIT    8
#define SCHAR_MIN   (-128)
#define SCHAR_MAX   127
#define UCHAR_MAX   255
#ifdef __CHAR_UNSIGNED__
#define CHAR_MIN    0
#define CHAR_MAX    UCHAR_MAX
#else
#define CHAR_MIN    SCHAR_MIN
#define CHAR_MAX    SCHAR_MAX
#endif
/* The longest character of any code set the library converts (a UCS-2
   character takes at most 3 bytes in UTF-8, 4 in the largest multibyte
   code sets). */
#define MB_LEN_MAX  4

#define SHRT_MIN    (-32767 - 1)
#define SHRT_MAX    32767
#define USHRT_MAX   65535
#define INT_MIN     (-2147483647 - 1)
#define INT_MAX     2147483647
#define UINT_MAX    4294967295U
#define LONG_MIN    (-2147483647L - 1L)
#define LONG_MAX    2147483647L
#define ULONG_MAX   4294967295UL
#if !defined(__STRICT_ANSI__) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L) \
    || (defined(__cplusplus) && __cplusplus >= 201103L)
#define LLONG_MIN   (-9223372036854775807LL - 1LL)
#define LLONG_MAX   9223372036854775807LL
#define ULLONG_MAX  18446744073709551615ULL
#endif

/* The POSIX names of the same limits. */
#define SSIZE_MAX   INT_MAX
#define WORD_BIT    32
#define LONG_BIT    32

/*
 * The system.  A path holds at most 259 characters and its NUL, a name
 * 256 characters (the longest any drive allows; pathconf answers for each
 * drive, 12 on FAT); an argument list and
 * environment together at most 32736 bytes; a process may have 65520
 * descriptors, 25 children and 8 supplementary groups; a pipe writes
 * 512 bytes at once; a time-zone name has at most 6 characters.  PAGESIZE
 * is the unit of memory protection.
 */
#define PATH_MAX    260
#define NAME_MAX    256
#define ARG_MAX     32736
#define OPEN_MAX    65520
#define CHILD_MAX   25
#define NGROUPS_MAX 8
#define PIPE_BUF    512
#define TZNAME_MAX  6
#define PAGESIZE    4096
#define PAGE_SIZE   PAGESIZE

/* The smallest values POSIX allows for those limits. */
#define _POSIX_ARG_MAX          4096
#define _POSIX_CHILD_MAX        25
#define _POSIX_NAME_MAX         14
#define _POSIX_NGROUPS_MAX      8
#define _POSIX_OPEN_MAX         20
#define _POSIX_PATH_MAX         256
#define _POSIX_PIPE_BUF         512
#define _POSIX_SSIZE_MAX        32767
#define _POSIX_TZNAME_MAX       6

#endif /* _LIMITS_H_ */
#endif /* _GCC_NEXT_LIMITS_H */
