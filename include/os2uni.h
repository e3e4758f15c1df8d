/*
 * The Unicode services of the system: conversion objects (module UCONV)
 * and locale objects, character types and collation (module LIBUNI).
 * Both modules are loaded at run time and called by ordinal; the records
 * here are shared by the modules and their callers and their layouts are
 * fixed.  Text on the Unicode side is UCS-2: one 16-bit unit a character,
 * no surrogate pairs.
 */
#ifndef _OS2UNI_H_
#define _OS2UNI_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned short UniChar;
typedef struct _UconvObject *UconvObject;
typedef struct _LocaleObject *LocaleObject;

/* Result codes of both modules. */
#define UNI_SUCCESS             0
#define UNI_NOT_FOUND           0x20401 /* no code page, locale or country of that name or number */
#define UNI_ILLEGAL_SEQUENCE    0x20402 /* input that is no character of the code set */
#define UNI_NO_MORE_OBJECTS     0x20403
#define UNI_BAD_OBJECT          0x20408
#define UNI_NOT_SUPPORTED       0x2040C /* no such code page, locale or item */
#define UNI_NO_MEMORY           0x2040D
#define UNI_INCOMPLETE          0x2040E /* the input ends inside a character */
#define UNI_BUFFER_FULL         0x20412 /* the output has no room for the next character */
#define UNI_INVALID_ARGUMENT    0x20416

/* ------------------------------------------------------------------------
 * UCONV
 * --------------------------------------------------------------------- */

/* uconv_attribute_t.options */
#define UCONV_OPT_SUBST_TO_UCS      0x01    /* an unmapped character becomes subuni */
#define UCONV_OPT_SUBST_FROM_UCS    0x02    /* an unexpressible unit becomes subchar */

/* uconv_attribute_t.converttype */
#define CVTTYPE_NUL_ENDS    0x01    /* a converted NUL ends the call (result 0) */
#define CVTTYPE_CTRL7F      0x02    /* 0x7F is DEL; clear: the PC glyph U+2302 (437, 850) */

/* uconv_attribute_t.esid: how the code set encodes characters. */
#define ESID_SBCS_ASCII     0x1100
#define ESID_SBCS_PC        0x2100
#define ESID_SBCS_ISO       0x4100
#define ESID_SBCS_WIN       0x4105
#define ESID_MBCS_PC        0x2300  /* one- and two-byte characters */
#define ESID_MBCS_EUC       0x4403
#define ESID_UCS2           0x7200
#define ESID_UTF8           0x7807

/* uconv_attribute_t.endian: byte order of UCS-2 text (IBM-1200 only). */
#define UCONV_ENDIAN_LITTLE 0xFFFE  /* the unit 0xFEFF stored as FF FE */
#define UCONV_ENDIAN_BIG    0xFEFF

/*
 * The attributes of a conversion object.  UniQueryUconvObject fills it;
 * UniSetUconvObject takes options, state, converttype, subchar and subuni
 * from it and ignores the rest.  A new object substitutes both ways, has
 * the conversion type CVTTYPE_CTRL7F, state 0, subuni 0xFFFF (a value the
 * code set cannot express becomes 0xFFFF) and subchar 0x1A in byte code
 * sets.  Input that is no text of the code set is never substituted.
 */
typedef struct _uconv_attribute_t {
    unsigned long  version;         /* 0: record version */
    unsigned char  mb_min_len;      /* 4: bytes of the shortest character */
    unsigned char  mb_max_len;      /* 5: bytes of the longest character */
    unsigned char  usc_min_len;     /* 6: UCS-2 units of one character (1) */
    unsigned char  usc_max_len;     /* 7 */
    unsigned short esid;            /* 8: ESID_... */
    unsigned char  options;         /* 10: UCONV_OPT_... */
    unsigned char  state;           /* 11: shift state, 0 = initial */
    unsigned short endian;          /* 12: UCONV_ENDIAN_..., 0 for byte code sets */
    unsigned short reserved;        /* 14 */
    unsigned long  displaymask;     /* 16: reserved, 0 */
    unsigned long  converttype;     /* 20: CVTTYPE_... */
    unsigned short subchar_len;     /* 24: bytes of subchar (1 to 16) */
    unsigned short subuni_len;      /* 26: units of subuni (1 to 8) */
    unsigned char  subchar[16];     /* 28: substitute in the code set */
    UniChar        subuni[8];       /* 44: substitute in UCS-2 */
} uconv_attribute_t;                /* 60 bytes */

/* First-byte tables: entries 1 to 4 give the length of the character a
 * byte starts (4 only in IBM-964, for its planes after the first); this
 * value marks a byte that starts none (in UTF-8 also the leads of
 * four-byte sequences, which hold no UCS-2 character). */
#define UCONV_FIRST_INVALID 255

/* Names of code pages are UCS-2: "IBM-850", "IBM-1208" (UTF-8, also
 * "UTF-8" and "UTF8"), "IBM-1200" (UCS-2, also "UCS-2" and "UCS2";
 * little-endian unless "@endian=big"), "ISO8859-1"..., in any case; "" is
 * the process code page, the first that DosQueryCp gives.  In UTF-8 every unit has its one-to-three-byte form
 * (surrogates included, as units of their own); a four-byte sequence is a
 * character UCS-2 cannot hold, substituted as unmapped. */
int UniCreateUconvObject(const UniChar *pucsName, UconvObject *puobj);
int UniFreeUconvObject(UconvObject uobj);
/* pachFirst (optional, 256 bytes): the first-byte table. */
int UniQueryUconvObject(UconvObject uobj, uconv_attribute_t *pAttr, size_t cbAttr,
                        unsigned char *pachFirst);
int UniSetUconvObject(UconvObject uobj, const uconv_attribute_t *pAttr);
/* Both directions advance the pointers and lessen the counts past whole
 * characters converted; *pcSubst receives the substitutions made.  A null
 * input pointer resets the state. */
int UniUconvToUcs(UconvObject uobj, const void **ppvIn, size_t *pcbIn,
                  UniChar **ppucsOut, size_t *pcucOut, size_t *pcSubst);
int UniUconvFromUcs(UconvObject uobj, const UniChar **ppucsIn, size_t *pcucIn,
                    void **ppvOut, size_t *pcbOut, size_t *pcSubst);
int UniMapCpToUcsCp(unsigned long ulCp, UniChar *pucsName, size_t cucName);

/* ------------------------------------------------------------------------
 * LIBUNI
 * --------------------------------------------------------------------- */

/* Locales: "C" (also "POSIX"), en_US, en_GB, de_DE, fr_FR, ja_JP; "" is
 * the locale of the system's country (DosQueryCtryInfo).  The services
 * that return no result code treat a null or unknown object as "C". */

/* UniCreateLocaleObject: how the name is given. */
#define UNI_UCS_STRING_POINTER  1
#define UNI_MBS_STRING_POINTER  2

/* UniCType.itype */
#define UNICT_UPPER     0x0001
#define UNICT_LOWER     0x0002
#define UNICT_DIGIT     0x0004  /* "0" to "9" */
#define UNICT_SPACE     0x0008
#define UNICT_PUNCT     0x0010
#define UNICT_CNTRL     0x0020
#define UNICT_BLANK     0x0040
#define UNICT_XDIGIT    0x0080
#define UNICT_ALPHA     0x0100
#define UNICT_ALNUM     0x0200
#define UNICT_GRAPH     0x0400
#define UNICT_PRINT     0x0800
#define UNICT_NUMBER    0x1000  /* any character with a numeric value */
#define UNICT_SYMBOL    0x2000  /* currency, mathematical and other symbols */
#define UNICT_MARK      0x4000  /* combining mark */
#define UNICT_ASCII     0x8000

/* UniCType.extend */
#define UNIEXT_IDEOGRAPH    0x0100
#define UNIEXT_HIRAGANA     0x0200
#define UNIEXT_KATAKANA     0x0400
#define UNIEXT_FULLWIDTH    0x0800

typedef struct UniCType {
    unsigned short itype;
    unsigned short extend;
} UNICTYPE;

/* Locale items: the numbering of nl_langinfo. */
#define UNI_ITEM_D_T_FMT        1
#define UNI_ITEM_D_FMT          2
#define UNI_ITEM_T_FMT          3
#define UNI_ITEM_AM_STR         4
#define UNI_ITEM_PM_STR         5
#define UNI_ITEM_ABDAY_1        6       /* to 12, Sunday first */
#define UNI_ITEM_DAY_1          13      /* to 19 */
#define UNI_ITEM_ABMON_1        20      /* to 31 */
#define UNI_ITEM_MON_1          32      /* to 43 */
#define UNI_ITEM_RADIXCHAR      44
#define UNI_ITEM_THOUSEP        45
#define UNI_ITEM_YESSTR         46
#define UNI_ITEM_NOSTR          47
#define UNI_ITEM_CRNCYSTR       48      /* "-" before the amount, "+" after, "." for the radix */
#define UNI_ITEM_CODESET        49
#define UNI_ITEM_T_FMT_AMPM     55
#define UNI_ITEM_ERA            56
#define UNI_ITEM_ERA_D_FMT      57
#define UNI_ITEM_ERA_D_T_FMT    58
#define UNI_ITEM_ERA_T_FMT      59
#define UNI_ITEM_ALT_DIGITS     60
#define UNI_ITEM_YESEXPR        61
#define UNI_ITEM_NOEXPR         62
#define UNI_ITEM_DATESEP        63
#define UNI_ITEM_TIMESEP        64
#define UNI_ITEM_LISTSEP        65
#define UNI_ITEM_LAST           65

/* Numeric and monetary conventions.  Grouping arrays end with 0 (repeat
 * the last group) or -1 (no further grouping); numbers are 0xFF where the
 * locale gives none. */
typedef struct UniLconv {
    UniChar *decimal_point;
    UniChar *thousands_sep;
    short   *grouping;
    UniChar *int_curr_symbol;
    UniChar *currency_symbol;
    UniChar *mon_decimal_point;
    UniChar *mon_thousands_sep;
    short   *mon_grouping;
    UniChar *positive_sign;
    UniChar *negative_sign;
    short    int_frac_digits;
    short    frac_digits;
    short    p_cs_precedes;
    short    p_sep_by_space;
    short    n_cs_precedes;
    short    n_sep_by_space;
    short    p_sign_posn;
    short    n_sign_posn;
} UniLconv;

int UniCreateLocaleObject(int iSpecType, const void *pvName, LocaleObject *plobj);
int UniFreeLocaleObject(LocaleObject lobj);
int UniQueryLocaleInfo(LocaleObject lobj, UniLconv **ppLconv);
int UniFreeLocaleInfo(UniLconv *pLconv);
int UniQueryLocaleItem(LocaleObject lobj, int iItem, UniChar **ppucsItem);
int UniFreeMem(void *pv);
int UniMapCtryToLocale(unsigned long ulCountry, UniChar *pucsName, size_t cucName);
const UNICTYPE *UniQueryCharType(UniChar uc);
/* The value of a digit or other numeric character, -1 when it has none. */
int UniQueryNumericValue(UniChar uc);
UniChar UniToupper(UniChar uc);
UniChar UniTolower(UniChar uc);
UniChar UniTransUpper(LocaleObject lobj, UniChar uc);
UniChar UniTransLower(LocaleObject lobj, UniChar uc);
/* Writes at most cucOut units of the key of pucs (a 0 unit after it when
 * there is room) and returns the key's full length in units. */
size_t UniStrxfrm(LocaleObject lobj, UniChar *pucsOut, const UniChar *pucs, size_t cucOut);
int UniStrncmp(const UniChar *pucs1, const UniChar *pucs2, size_t cuc);
int UniStrcoll(LocaleObject lobj, const UniChar *pucs1, const UniChar *pucs2);
size_t UniStrlen(const UniChar *pucs);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(uconv_attribute_t) == 60, "uconv_attribute_t is 60 bytes");
static_assert(offsetof(uconv_attribute_t, esid) == 8 && offsetof(uconv_attribute_t, options) == 10
              && offsetof(uconv_attribute_t, state) == 11 && offsetof(uconv_attribute_t, converttype) == 20
              && offsetof(uconv_attribute_t, subchar) == 28 && offsetof(uconv_attribute_t, subuni) == 44,
              "uconv_attribute_t layout");
static_assert(sizeof(UNICTYPE) == 4, "UniCType layout");
static_assert(sizeof(UniLconv) == 56 && offsetof(UniLconv, int_frac_digits) == 40, "UniLconv layout");
#else
__extension__ _Static_assert(sizeof(uconv_attribute_t) == 60, "uconv_attribute_t is 60 bytes");
#endif

#endif
