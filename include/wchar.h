/*
 * Wide-character strings.
 */
#ifndef _WCHAR_H_
#define _WCHAR_H_

#include <stddef.h>   /* wchar_t (16-bit UCS-2 units), size_t, NULL */

/* A wide character or WEOF: 32 bits, unsigned as the compiler has it. */
#ifndef _WINT_T_DECLARED
#define _WINT_T_DECLARED
typedef unsigned int wint_t;
#endif
#ifndef WEOF
#define WEOF ((wint_t)-1)
#endif
#ifndef WCHAR_MIN
#define WCHAR_MIN 0
#define WCHAR_MAX 65535
#endif

#include <sys/_mbstate.h>

struct tm;
struct __sFILE;

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Length, search and span ----------------------------------------------
   Units compare as unsigned 16-bit values; wcschr and wcsrchr find the
   terminator when asked for unit 0. */
size_t   wcslen(const wchar_t *__s) __asm__("_std_wcslen");
wchar_t *wcschr(const wchar_t *__s, wchar_t __c) __asm__("_std_wcschr");
wchar_t *wcsrchr(const wchar_t *__s, wchar_t __c) __asm__("_std_wcsrchr");
wchar_t *wcspbrk(const wchar_t *__s, const wchar_t *__set) __asm__("_std_wcspbrk");
size_t   wcsspn(const wchar_t *__s, const wchar_t *__set) __asm__("_std_wcsspn");
size_t   wcscspn(const wchar_t *__s, const wchar_t *__set) __asm__("_std_wcscspn");
wchar_t *wcsstr(const wchar_t *__s, const wchar_t *__sub) __asm__("_std_wcsstr");
wchar_t *wcstok(wchar_t *__s, const wchar_t *__delim, wchar_t **__pos) __asm__("_std_wcstok");
wchar_t *wmemchr(const wchar_t *__s, wchar_t __c, size_t __n) __asm__("_std_wmemchr");

/* ---- Comparison -----------------------------------------------------------
   wcscmp and wcsncmp give -1, 0 or 1; wmemcmp the difference of the first
   differing units.  wcscoll and wcsxfrm follow the current locale's
   collation; wcswidth gives the columns of at most n units, or -1 when one
   of them is not printable. */
int      wcscmp(const wchar_t *__s1, const wchar_t *__s2) __asm__("_std_wcscmp");
int      wcsncmp(const wchar_t *__s1, const wchar_t *__s2, size_t __n) __asm__("_std_wcsncmp");
int      wmemcmp(const wchar_t *__s1, const wchar_t *__s2, size_t __n) __asm__("_std_wmemcmp");
int      wcscoll(const wchar_t *__s1, const wchar_t *__s2) __asm__("_std_wcscoll");
size_t   wcsxfrm(wchar_t *__dst, const wchar_t *__src, size_t __n) __asm__("_std_wcsxfrm");
int      wcswidth(const wchar_t *__s, size_t __n) __asm__("_std_wcswidth");

/* ---- Copying --------------------------------------------------------------
   wcslcpy and wcslcat return the length they tried to make; wmemcpy,
   wmemmove and wmemset return the destination. */
wchar_t *wcscpy(wchar_t *__dst, const wchar_t *__src) __asm__("_std_wcscpy");
wchar_t *wcsncpy(wchar_t *__dst, const wchar_t *__src, size_t __n) __asm__("_std_wcsncpy");
size_t   wcslcpy(wchar_t *__dst, const wchar_t *__src, size_t __n) __asm__("_std_wcslcpy");
wchar_t *wcscat(wchar_t *__dst, const wchar_t *__src) __asm__("_std_wcscat");
wchar_t *wcsncat(wchar_t *__dst, const wchar_t *__src, size_t __n) __asm__("_std_wcsncat");
size_t   wcslcat(wchar_t *__dst, const wchar_t *__src, size_t __n) __asm__("_std_wcslcat");
wchar_t *wcsdup(const wchar_t *__s) __asm__("_std_wcsdup");
wchar_t *wmemcpy(wchar_t *__dst, const wchar_t *__src, size_t __n) __asm__("_std_wmemcpy");
wchar_t *wmemmove(wchar_t *__dst, const wchar_t *__src, size_t __n) __asm__("_std_wmemmove");
wchar_t *wmemset(wchar_t *__dst, wchar_t __c, size_t __n) __asm__("_std_wmemset");

/* ---- Wide text to integer -------------------------------------------------
   Radix 2 to 36 (0: from the prefix); EINVAL for a bad radix or no digits,
   ERANGE on overflow. */
long wcstol(const wchar_t *__s, wchar_t **__endp, int __base) __asm__("_std_wcstol");
__extension__ long long wcstoll(const wchar_t *__s, wchar_t **__endp, int __base) __asm__("_std_wcstoll");
unsigned long wcstoul(const wchar_t *__s, wchar_t **__endp, int __base) __asm__("_std_wcstoul");
__extension__ unsigned long long wcstoull(const wchar_t *__s, wchar_t **__endp, int __base) __asm__("_std_wcstoull");

/* ---- Wide text to floating point --------------------------------------------
   As strtod, strtof and strtold on the same characters; the end pointer
   counts wide characters. */
double wcstod(const wchar_t *__s, wchar_t **__endp) __asm__("_std_wcstod");
float wcstof(const wchar_t *__s, wchar_t **__endp) __asm__("_std_wcstof");
long double wcstold(const wchar_t *__s, wchar_t **__endp) __asm__("_std_wcstold");

/* ---- Multibyte conversion by the current locale -------------------------------
   (size_t)-1 is an error with errno (EILSEQ), (size_t)-2 an incomplete
   character; a NULL state is the function's own. */
int mbsinit(const mbstate_t *__ps) __asm__("_std_mbsinit");
size_t mbrtowc(wchar_t *__pwc, const char *__s, size_t __n, mbstate_t *__ps) __asm__("_std_mbrtowc");
size_t mbrlen(const char *__s, size_t __n, mbstate_t *__ps) __asm__("_std_mbrlen");
size_t mbsrtowcs(wchar_t *__dst, const char **__src, size_t __len, mbstate_t *__ps) __asm__("_std_mbsrtowcs");
size_t mbsnrtowcs(wchar_t *__dst, const char **__src, size_t __nms, size_t __len, mbstate_t *__ps)
    __asm__("_std_mbsnrtowcs");
size_t wcrtomb(char *__s, wchar_t __wc, mbstate_t *__ps) __asm__("_std_wcrtomb");
size_t wcsrtombs(char *__dst, const wchar_t **__src, size_t __len, mbstate_t *__ps) __asm__("_std_wcsrtombs");
size_t wcsnrtombs(char *__dst, const wchar_t **__src, size_t __nwc, size_t __len, mbstate_t *__ps)
    __asm__("_std_wcsnrtombs");
/* WEOF when the byte is no character by itself (or has no UCS-2 form);
   EOF when the character is no single byte. */
wint_t btowc(int __c) __asm__("_std_btowc");
int wctob(wint_t __wc) __asm__("_std_wctob");
/* The same string conversions over the current locale's one-character
   functions, whatever its own string functions are. */
size_t __mbsnrtowcs_std(wchar_t *__dst, const char **__src, size_t __nms, size_t __len, mbstate_t *__ps);
size_t __wcsnrtombs_std(char *__dst, const wchar_t **__src, size_t __nwc, size_t __len, mbstate_t *__ps);

/* strftime in wide characters: at most n characters, the NUL included;
   0 when the result does not fit. */
size_t wcsftime(wchar_t *__s, size_t __n, const wchar_t *__fmt, const struct tm *__ptm) __asm__("_std_wcsftime");

/* ---- Wide characters on streams ---------------------------------------------
   Converted one by one to and from the current locale's multibyte form (a
   character without one gives WEOF with errno EILSEQ); the _unlocked forms
   take no lock. */
wint_t fgetwc(struct __sFILE *__stream) __asm__("_std_fgetwc");
wint_t getwc(struct __sFILE *__stream) __asm__("_std_getwc");
wint_t getwchar(void) __asm__("_std_getwchar");
wint_t fgetwc_unlocked(struct __sFILE *__stream) __asm__("_std_fgetwc_unlocked");
wint_t getwc_unlocked(struct __sFILE *__stream) __asm__("_std_getwc_unlocked");
wint_t getwchar_unlocked(void) __asm__("_std_getwchar_unlocked");
wint_t fputwc(wchar_t __wc, struct __sFILE *__stream) __asm__("_std_fputwc");
wint_t putwc(wchar_t __wc, struct __sFILE *__stream) __asm__("_std_putwc");
wint_t putwchar(wchar_t __wc) __asm__("_std_putwchar");
wint_t fputwc_unlocked(wchar_t __wc, struct __sFILE *__stream) __asm__("_std_fputwc_unlocked");
wint_t putwc_unlocked(wchar_t __wc, struct __sFILE *__stream) __asm__("_std_putwc_unlocked");
wint_t putwchar_unlocked(wchar_t __wc) __asm__("_std_putwchar_unlocked");
wint_t ungetwc(wint_t __wc, struct __sFILE *__stream) __asm__("_std_ungetwc");
wint_t _ungetwc_nolock(wint_t __wc, struct __sFILE *__stream);
wchar_t *fgetws(wchar_t *__buf, int __n, struct __sFILE *__stream) __asm__("_std_fgetws");
wchar_t *fgetws_unlocked(wchar_t *__buf, int __n, struct __sFILE *__stream) __asm__("_std_fgetws_unlocked");
/* 0 or -1. */
int fputws(const wchar_t *__s, struct __sFILE *__stream) __asm__("_std_fputws");
int fputws_unlocked(const wchar_t *__s, struct __sFILE *__stream) __asm__("_std_fputws_unlocked");

/* ---- Wide formatted output and input ------------------------------------------------
   The conversions of printf and scanf on wide formats: %s and %c take
   bytes, %ls, %lc, %S and %C wide characters; a byte stream gets (and
   gives) the multibyte form of each wide character.  swprintf stores at
   most n - 1 wide characters and the NUL: -1 with EOVERFLOW when the
   output does not fit.  wscanf has no scan sets ("%[" matches '['). */
int _woutput(struct __sFILE *__stream, const wchar_t *__format, __builtin_va_list __ap);
int fwprintf(struct __sFILE *__stream, const wchar_t *__format, ...) __asm__("_std_fwprintf");
int vfwprintf(struct __sFILE *__stream, const wchar_t *__format, __builtin_va_list __ap) __asm__("_std_vfwprintf");
int wprintf(const wchar_t *__format, ...) __asm__("_std_wprintf");
int vwprintf(const wchar_t *__format, __builtin_va_list __ap) __asm__("_std_vwprintf");
int swprintf(wchar_t *__buf, size_t __n, const wchar_t *__format, ...) __asm__("_std_swprintf");
int vswprintf(wchar_t *__buf, size_t __n, const wchar_t *__format, __builtin_va_list __ap) __asm__("_std_vswprintf");
int _winput(struct __sFILE *__stream, const wchar_t *__format, __builtin_va_list __ap);
int fwscanf(struct __sFILE *__stream, const wchar_t *__format, ...) __asm__("_std_fwscanf");
int vfwscanf(struct __sFILE *__stream, const wchar_t *__format, __builtin_va_list __ap) __asm__("_std_vfwscanf");
int wscanf(const wchar_t *__format, ...) __asm__("_std_wscanf");
int vwscanf(const wchar_t *__format, __builtin_va_list __ap) __asm__("_std_vwscanf");
int swscanf(const wchar_t *__s, const wchar_t *__format, ...) __asm__("_std_swscanf");
int vswscanf(const wchar_t *__s, const wchar_t *__format, __builtin_va_list __ap) __asm__("_std_vswscanf");

#ifdef __cplusplus
}
#endif

#endif /* _WCHAR_H_ */
