/*
 * The current locale's records.
 *
 * Each record starts with the "C" locale and changes only when setlocale
 * commits a new one.  Readers take no lock.  The character record, the wide
 * character record, __mb_cur_max and the type bits below are read by the
 * inline classification code compiled into programs, so their layouts are
 * part of the library's binary interface and never change.
 */
#ifndef _HALVORNLIBC_LOCALE_H_
#define _HALVORNLIBC_LOCALE_H_

#include <stddef.h>   /* size_t, wchar_t (16-bit UCS-2 units) */
#include <locale.h>

/* Character classes: one bit each in a 32-bit type word; the low byte
   holds the character's digit value, the top three bits a display width
   (wide records only). */
#define __CT_UPPER      0x00000100u
#define __CT_LOWER      0x00000200u
#define __CT_DIGIT      0x00000400u
#define __CT_SPACE      0x00000800u
#define __CT_PUNCT      0x00001000u
#define __CT_CNTRL      0x00002000u
#define __CT_BLANK      0x00004000u
#define __CT_XDIGIT     0x00008000u
#define __CT_ALPHA      0x00010000u
#define __CT_ALNUM      0x00020000u
#define __CT_GRAPH      0x00040000u
#define __CT_PRINT      0x00080000u
#define __CT_NUMBER     0x00100000u
#define __CT_SYMBOL     0x00200000u
#define __CT_IDEOGRAM   0x00400000u
#define __CT_ASCII      0x00800000u
#define __CT_DIGITVALUE 0x000000ffu
#define __CT_WIDTH      0xe0000000u
#define __CT_ANYCLASS   0xffffff00u

#include <sys/_mbstate.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Conversion between the code set's bytes and UCS-2.  A size of
   (size_t)-1 is an error with errno set, (size_t)-2 an incomplete
   character. */
typedef struct __libc_localeCTypeFuncs {
    int (*pfnmbsinit)(const mbstate_t *);
    size_t (*pfnmbrtowc)(wchar_t *, const char *, size_t, mbstate_t *);
    size_t (*pfnmbsnrtowcs)(wchar_t *, const char **, size_t, size_t, mbstate_t *);
    size_t (*pfnwcrtomb)(char *, wchar_t, mbstate_t *);
    size_t (*pfnwcsnrtombs)(char *, const wchar_t **, size_t, size_t, mbstate_t *);
} __libc_localeCTypeFuncs;

/* Reverse map of 28 consecutive UCS-2 values to bytes (0: none). */
typedef struct __libc_localeSBCS {
    unsigned short usStart;
    unsigned short cChars;
    unsigned char  auch[28];
} __libc_localeSBCS;

/* The single-byte character record. */
typedef struct __libc_LocaleCtype {
    unsigned char  auchUpper[256];
    unsigned char  auchLower[256];
    unsigned int   aufType[256];
    /* Two bits per byte value c, in entry c / 4 at bits 2 * (3 - c % 4):
       0 starts no character, 1 a one-byte character, 2 or 3 the lead byte
       of a character of that many bytes. */
    unsigned char  au2MBCSPrefixs[64];
    unsigned short aucUnicode[256];         /* 0xffff: no character */
    unsigned char  auchToSBCS0To128[128];
    __libc_localeSBCS aSBCSs[8];
    unsigned int   cSBCSs;
    __libc_localeCTypeFuncs CtypeFuncs;
    void          *uobj;                    /* conversion object of the code set */
    void          *lobj;                    /* locale object (multibyte code sets) */
    unsigned char  mbcs;                    /* bytes per character when 2 or more, else 0 */
    char           szCodeSet[32];
} __libc_LocaleCtype;

/* The wide character record for UCS-2 values 0 to 255; a value with a bit
   of uMask set is answered by the Unicode services instead. */
typedef struct __libc_localeWCType {
    unsigned short awcUpper[256];
    unsigned short awcLower[256];
    unsigned int   aufType[256];
    unsigned int   uMask;
} __libc_localeWCType;

typedef struct __libc_LocaleCollate {
    unsigned char  auchWeight[256];
    unsigned char  au2MBCSPrefixs[64];
    void          *uobj;
    void          *lobj;
    unsigned char  mbcs;
} __libc_LocaleCollate;

typedef struct __libc_localeLconv {
    struct lconv   s;
    char          *pszCrncyStr;             /* currency string with its position mark */
    int            fNumericConsts;          /* numeric strings are built-in constants */
    int            fMonetaryConsts;         /* monetary strings are built-in constants */
} __libc_localeLconv;

typedef struct __libc_LocaleTime {
    const char    *smonths[12];
    const char    *lmonths[12];
    const char    *swdays[7];               /* Sunday first */
    const char    *lwdays[7];
    const char    *date_time_fmt;
    const char    *date_fmt;
    const char    *time_fmt;
    const char    *am;
    const char    *pm;
    const char    *ampm_fmt;
    const char    *era;
    const char    *era_date_fmt;
    const char    *era_date_time_fmt;
    const char    *era_time_fmt;
    const char    *alt_digits;
    const char    *datesep;
    const char    *timesep;
    const char    *listsep;
    int            fConsts;                 /* the strings are built-in constants */
} __libc_LocaleTime;

typedef struct __libc_localeMsg {
    const char    *pszYesExpr;
    const char    *pszNoExpr;
    const char    *pszYesStr;
    const char    *pszNoStr;
    int            fConsts;
} __libc_localeMsg;

/* The live records. */
extern __libc_LocaleCtype   __libc_GLocaleCtype;
extern __libc_localeWCType  __libc_GLocaleWCtype;
extern __libc_LocaleCollate __libc_gLocaleCollate;
extern __libc_localeLconv   __libc_gLocaleLconv;
extern __libc_LocaleTime    __libc_gLocaleTime;
extern __libc_localeMsg     __libc_gLocaleMsg;
extern int                  __mb_cur_max;

/* The "C" locale's character record, which setlocale copies for "C" and
   "POSIX". */
extern const __libc_LocaleCtype   __libc_GLocaleCtypeDefault;

/* The UCS-2 name of the conversion service's code page for a character-set
   name ("UTF-8" gives "IBM-1208", "cp850" "IBM-850", "ISO-8859-1"
   "ISO8859-1"; other names are copied), NUL-terminated; pucsOut has room
   for strlen(pszName) + 23 units. */
void __libc_TranslateCodepage(const char *pszName, unsigned short *pucsOut);

#ifdef __cplusplus
}
#endif

#endif
