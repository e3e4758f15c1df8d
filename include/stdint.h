/*
 * Integer types of given widths, their limits and constants (i386: int
 * and long are 32 bits, pointers 32 bits, long long 64 bits).
 */
#ifndef _STDINT_H_
#define _STDINT_H_

/* The sign is spelled out because plain char may be unsigned, and int8_t could then not hold -1. */
typedef signed char         int8_t;
typedef short               int16_t;
typedef int                 int32_t;
/* __extension__ keeps GCC from warning about long long in strict C90 builds. */
__extension__ typedef long long int64_t;
typedef unsigned char       uint8_t;
typedef unsigned short      uint16_t;
typedef unsigned int        uint32_t;
__extension__ typedef unsigned long long uint64_t;

typedef signed char         int_least8_t;
typedef short               int_least16_t;
typedef int                 int_least32_t;
__extension__ typedef long long int_least64_t;
typedef unsigned char       uint_least8_t;
typedef unsigned short      uint_least16_t;
typedef unsigned int        uint_least32_t;
__extension__ typedef unsigned long long uint_least64_t;

/* The fast types of 16 bits are full registers. */
typedef signed char         int_fast8_t;
/* Arithmetic kept in this type does not wrap at 16 bits: 65535 + 1 is 65536 in uint_fast16_t but 0
   once stored in uint16_t. */
typedef int                 int_fast16_t;
typedef int                 int_fast32_t;
__extension__ typedef long long int_fast64_t;
typedef unsigned char       uint_fast8_t;
typedef unsigned int        uint_fast16_t;
typedef unsigned int        uint_fast32_t;
__extension__ typedef unsigned long long uint_fast64_t;

#ifndef _INTPTR_T_DECLARED
#define _INTPTR_T_DECLARED
/* The guard macro lets another header declare the type first, as C before C11 rejects a repeated
   typedef. */
typedef int                 intptr_t;
#endif
typedef unsigned int        uintptr_t;
#ifndef _INTMAX_T_DECLARED
#define _INTMAX_T_DECLARED
/* One macro guards both types, so a header that defines it has to declare uintmax_t as well. */
__extension__ typedef long long intmax_t;
__extension__ typedef unsigned long long uintmax_t;
#endif

#define INT8_MIN            (-127 - 1)
#define INT16_MIN           (-32767 - 1)
/* Written as a subtraction because 2147483648 does not fit an int: negating that literal would
   give the right value in a wider or unsigned type. */
#define INT32_MIN           (-2147483647 - 1)
/* INT64_C is defined further down, which works because a macro is expanded where it is used, not
   where it is defined. */
#define INT64_MIN           (-INT64_C(9223372036854775807) - 1)
#define INT8_MAX            127
#define INT16_MAX           32767
#define INT32_MAX           2147483647
#define INT64_MAX           INT64_C(9223372036854775807)
#define UINT8_MAX           255
#define UINT16_MAX          65535
/* Without the U the constant would take a 64-bit type in C99, unlike uint32_t. */
#define UINT32_MAX          4294967295U
#define UINT64_MAX          UINT64_C(18446744073709551615)

#define INT_LEAST8_MIN      INT8_MIN
#define INT_LEAST16_MIN     INT16_MIN
#define INT_LEAST32_MIN     INT32_MIN
#define INT_LEAST64_MIN     INT64_MIN
#define INT_LEAST8_MAX      INT8_MAX
#define INT_LEAST16_MAX     INT16_MAX
#define INT_LEAST32_MAX     INT32_MAX
#define INT_LEAST64_MAX     INT64_MAX
#define UINT_LEAST8_MAX     UINT8_MAX
#define UINT_LEAST16_MAX    UINT16_MAX
#define UINT_LEAST32_MAX    UINT32_MAX
#define UINT_LEAST64_MAX    UINT64_MAX

#define INT_FAST8_MIN       INT8_MIN
/* Follows the 32-bit int_fast16_t, so the two have to change together. */
#define INT_FAST16_MIN      INT32_MIN
#define INT_FAST32_MIN      INT32_MIN
#define INT_FAST64_MIN      INT64_MIN
#define INT_FAST8_MAX       INT8_MAX
#define INT_FAST16_MAX      INT32_MAX
#define INT_FAST32_MAX      INT32_MAX
#define INT_FAST64_MAX      INT64_MAX
#define UINT_FAST8_MAX      UINT8_MAX
#define UINT_FAST16_MAX     UINT32_MAX
#define UINT_FAST32_MAX     UINT32_MAX
#define UINT_FAST64_MAX     UINT64_MAX

#define INTPTR_MIN          INT32_MIN
#define INTPTR_MAX          INT32_MAX
#define UINTPTR_MAX         UINT32_MAX
#define INTMAX_MIN          INT64_MIN
#define INTMAX_MAX          INT64_MAX
#define UINTMAX_MAX         UINT64_MAX

/* Limits of the other integer types: ptrdiff_t and sig_atomic_t are
   int, size_t unsigned int, wchar_t 16 bits unsigned (UCS-2 units),
   wint_t unsigned int (a character or WEOF, all bits set). */
#define PTRDIFF_MIN         INT32_MIN
#define PTRDIFF_MAX         INT32_MAX
#define SIG_ATOMIC_MIN      INT32_MIN
#define SIG_ATOMIC_MAX      INT32_MAX
/* The limits hold no cast or sizeof, so #if can test them. */
#define SIZE_MAX            UINT32_MAX
#ifndef WCHAR_MIN
#define WCHAR_MIN           0
#define WCHAR_MAX           65535
#endif
#define WINT_MIN            0U
#define WINT_MAX            UINT32_MAX

/* Constants of the least types of each width and of the greatest types. */
#define INT8_C(c)           c
#define INT16_C(c)          c
#define INT32_C(c)          c
/* The suffix is pasted onto the unexpanded argument, which therefore has to be a bare literal: 5
   gives 5LL, but a macro name X would give XLL. */
#define INT64_C(c)          c ## LL
/* No U here, since uint8_t promotes to int and the constant should have the promoted type. */
#define UINT8_C(c)          c
#define UINT16_C(c)         c
#define UINT32_C(c)         c ## U
#define UINT64_C(c)         c ## ULL
#define INTMAX_C(c)         c ## LL
#define UINTMAX_C(c)        c ## ULL

#endif /* _STDINT_H_ */
