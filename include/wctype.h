/*
 * Classification and case mapping of wide characters (UCS-2) by the
 * current locale.
 *
 * Values whose bits are clear in the wide record's uMask (below 0x80 in the
 * "C" locale, below 0x100 in others) are answered inline from its tables;
 * the rest go to ___wctype, ___towupper and ___towlower.  Values above
 * 0xffff, WEOF included, are no character: they have no class and map to
 * themselves.
 */
#ifndef _WCTYPE_H_
#define _WCTYPE_H_

#include <ctype.h>

/* A wide character or WEOF: 32 bits, unsigned as the compiler has it. */
#ifndef _WINT_T_DECLARED
#define _WINT_T_DECLARED
typedef unsigned int wint_t;
#endif

#ifndef WEOF
#define WEOF ((wint_t)-1)
#endif

typedef unsigned long wctype_t;
typedef unsigned long wctrans_t;

#ifdef __cplusplus
extern "C" {
#endif

unsigned int ___wctype(wint_t);
wint_t ___towupper(wint_t);
wint_t ___towlower(wint_t);

__ZARVO_CTYPE_INLINE unsigned int __wctype(wint_t __wc, unsigned int __fMask)
{
    return !((unsigned int)__wc & __libc_GLocaleWCtype.uMask)
         ? __libc_GLocaleWCtype.aufType[__wc & 0xff] & __fMask : ___wctype(__wc) & __fMask;
}

__ZARVO_CTYPE_INLINE int __iswtype(wint_t __wc, unsigned int __fMask)
{
    return __wctype(__wc, __fMask) != 0;
}

__ZARVO_CTYPE_INLINE wint_t __towupper(wint_t __wc)
{
    return !((unsigned int)__wc & __libc_GLocaleWCtype.uMask)
         ? __libc_GLocaleWCtype.awcUpper[__wc & 0xff] : ___towupper(__wc);
}

__ZARVO_CTYPE_INLINE wint_t __towlower(wint_t __wc)
{
    return !((unsigned int)__wc & __libc_GLocaleWCtype.uMask)
         ? __libc_GLocaleWCtype.awcLower[__wc & 0xff] : ___towlower(__wc);
}

/* Display columns: 0 for NUL, the width bits when set, else 1 for a
   printable character and -1 for the rest. */
__ZARVO_CTYPE_INLINE int __wcwidth(wint_t __wc)
{
    unsigned int __t;
    if (!__wc)
        return 0;
    __t = __wctype(__wc, __CT_WIDTH | __CT_PRINT);
    if (__t & __CT_WIDTH)
        return (int)(__t >> 30);
    return __t & __CT_PRINT ? 1 : -1;
}

int iswalnum(wint_t);
int iswalpha(wint_t);
int iswblank(wint_t);
int iswcntrl(wint_t);
int iswdigit(wint_t);
int iswgraph(wint_t);
int iswlower(wint_t);
int iswprint(wint_t);
int iswpunct(wint_t);
int iswspace(wint_t);
int iswupper(wint_t);
int iswxdigit(wint_t);
int iswhexnumber(wint_t);
int iswnumber(wint_t);
int iswideogram(wint_t);
int iswrune(wint_t);
int iswascii(wint_t);
int iswctype(wint_t, wctype_t);
wint_t towupper(wint_t);
wint_t towlower(wint_t);

/* The class of a name ("alpha", ... and "ascii", "ideogram", "number",
   "rune", "symbol"; exact spelling), 0 for none; the case mapping of
   "tolower" or "toupper", 0 with EINVAL for any other name.  towctrans
   with a mapping no wctrans gave sets EINVAL and returns wc. */
wctype_t wctype(const char *__name) __asm__("_std_wctype");
wctrans_t wctrans(const char *__name) __asm__("_std_wctrans");
wint_t towctrans(wint_t __wc, wctrans_t __desc) __asm__("_std_towctrans");

#ifdef __cplusplus
}
#endif

#ifndef __cplusplus
#define iswalnum(wc)     __iswtype((wc), __CT_ALPHA | __CT_DIGIT)
#define iswalpha(wc)     __iswtype((wc), __CT_ALPHA)
#define iswblank(wc)     __iswtype((wc), __CT_BLANK)
#define iswcntrl(wc)     __iswtype((wc), __CT_CNTRL)
#define iswdigit(wc)     __iswtype((wc), __CT_DIGIT)
#define iswgraph(wc)     __iswtype((wc), __CT_GRAPH)
#define iswlower(wc)     __iswtype((wc), __CT_LOWER)
#define iswprint(wc)     __iswtype((wc), __CT_PRINT)
#define iswpunct(wc)     __iswtype((wc), __CT_PUNCT)
#define iswspace(wc)     __iswtype((wc), __CT_SPACE)
#define iswupper(wc)     __iswtype((wc), __CT_UPPER)
#define iswxdigit(wc)    __iswtype((wc), __CT_XDIGIT)
#define iswhexnumber(wc) __iswtype((wc), __CT_XDIGIT)
#define iswnumber(wc)    __iswtype((wc), __CT_DIGIT)
#define iswideogram(wc)  __iswtype((wc), __CT_IDEOGRAM)
#define iswrune(wc)      __iswtype((wc), __CT_ANYCLASS)
#define iswascii(wc)     ((unsigned int)(wc) <= 0x7fu)
#define iswctype(wc, d)  __iswtype((wc), (unsigned int)(d))
#define towupper(wc)     __towupper(wc)
#define towlower(wc)     __towlower(wc)
#endif

#endif
