/*
 * Conversion of text between two character sets.
 */
#ifndef _ICONV_H_
#define _ICONV_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A conversion descriptor; (iconv_t)-1 is the invalid one. */
typedef struct __libc_iconv_s *iconv_t;

/* Names are those of the locale's code sets ("UTF-8", "IBM-850", "cp850",
   "ISO-8859-1", "EUC-JP", "UCS-2", "UCS-2BE"...). */
iconv_t iconv_open(const char *__tocode, const char *__fromcode) __asm__("_std_iconv_open");
/* The number of characters converted non-reversibly, or (size_t)-1 with
   errno E2BIG, EILSEQ or EINVAL and the pointers past what reached the
   output.  A null input puts the descriptor back in its initial state. */
size_t  iconv(iconv_t __cd, char **__restrict __inbuf, size_t *__restrict __inbytesleft,
              char **__restrict __outbuf, size_t *__restrict __outbytesleft) __asm__("_std_iconv");
int     iconv_close(iconv_t __cd) __asm__("_std_iconv_close");

#ifdef __cplusplus
}
#endif

#endif
