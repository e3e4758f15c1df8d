/*
 * Integer types of the greatest width: text conversion, division and
 * absolute value.
 */
#ifndef _INTTYPES_H_
#define _INTTYPES_H_

#include <stddef.h>

/* The same types as <stdint.h> gives (a repeated typedef is allowed). */
typedef __INTMAX_TYPE__ intmax_t;
typedef __UINTMAX_TYPE__ uintmax_t;

#ifdef __cplusplus
extern "C" {
#endif

intmax_t wcstoimax(const wchar_t *__pwsz, wchar_t **__ppwszEnd, int __base) __asm__("_std_wcstoimax");
uintmax_t wcstoumax(const wchar_t *__pwsz, wchar_t **__ppwszEnd, int __base) __asm__("_std_wcstoumax");

typedef struct { intmax_t quot, rem; } imaxdiv_t;
intmax_t imaxabs(intmax_t __v) __asm__("_std_imaxabs");
imaxdiv_t imaxdiv(intmax_t __num, intmax_t __den) __asm__("_std_imaxdiv");

#ifdef __cplusplus
}
#endif

#endif /* _INTTYPES_H_ */
