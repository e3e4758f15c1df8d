/*
 * Classification and case mapping of bytes by the current locale.
 *
 * A byte's class and case are one read of the locale's character record:
 * the readers below are compiled inline, and in C the standard names are
 * macros over them.  They answer for every value from -128 to 255 except
 * EOF; a negative char indexes like its unsigned byte.
 */
#ifndef _CTYPE_H_
#define _CTYPE_H_

#include <HalvornLIBC/locale.h>

#ifndef EOF
#define EOF (-1)
#endif

/* The library defines the out-of-line copies of the readers by including
   this header with the qualifier empty. */
#ifndef __ZARVO_CTYPE_INLINE
#define __ZARVO_CTYPE_INLINE extern __inline__ __attribute__((__gnu_inline__, __always_inline__))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The class bits of c that are in mask; 0 for EOF and values out of range. */
__ZARVO_CTYPE_INLINE unsigned int __ctype(int __c, unsigned int __fMask)
{
    return (unsigned int)__c + 128u < 384u && __c != -1
         ? __libc_GLocaleCtype.aufType[__c & 0xff] & __fMask : 0u;
}

__ZARVO_CTYPE_INLINE int __istype(int __c, unsigned int __fMask)
{
    return __ctype(__c, __fMask) != 0;
}

/* Values out of range, EOF included, come back unchanged. */
__ZARVO_CTYPE_INLINE int __toupper(int __c)
{
    return (unsigned int)__c + 128u < 384u && __c != -1
         ? __libc_GLocaleCtype.auchUpper[__c & 0xff] : __c;
}

__ZARVO_CTYPE_INLINE int __tolower(int __c)
{
    return (unsigned int)__c + 128u < 384u && __c != -1
         ? __libc_GLocaleCtype.auchLower[__c & 0xff] : __c;
}

/* The "C" locale's answer, whatever the current locale. */
__ZARVO_CTYPE_INLINE int __isctype(int __c, unsigned int __fMask)
{
    return (unsigned int)__c <= 255u && (__libc_GLocaleCtypeDefault.aufType[__c] & __fMask) != 0;
}

int isalnum(int);
int isalpha(int);
int isblank(int);
int iscntrl(int);
int isdigit(int);
int isgraph(int);
int islower(int);
int isprint(int);
int ispunct(int);
int isspace(int);
int isupper(int);
int isxdigit(int);
int ishexnumber(int);
int isnumber(int);
int isideogram(int);
int isrune(int);
int isascii(int);
int toascii(int);
int digittoint(int);
int toupper(int);
int tolower(int);
int _toupper(int);
int _tolower(int);

#ifdef __cplusplus
}
#endif

#ifndef __cplusplus
#define isalnum(c)      __istype((c), __CT_ALPHA | __CT_DIGIT)
#define isalpha(c)      __istype((c), __CT_ALPHA)
#define isblank(c)      __istype((c), __CT_BLANK)
#define iscntrl(c)      __istype((c), __CT_CNTRL)
#define isdigit(c)      __istype((c), __CT_DIGIT)
#define isgraph(c)      __istype((c), __CT_GRAPH)
#define islower(c)      __istype((c), __CT_LOWER)
#define isprint(c)      __istype((c), __CT_PRINT)
#define ispunct(c)      __istype((c), __CT_PUNCT)
#define isspace(c)      __istype((c), __CT_SPACE)
#define isupper(c)      __istype((c), __CT_UPPER)
#define isxdigit(c)     __istype((c), __CT_XDIGIT)
#define ishexnumber(c)  __istype((c), __CT_XDIGIT)
#define isnumber(c)     __istype((c), __CT_DIGIT)
#define isideogram(c)   __istype((c), __CT_IDEOGRAM)
#define isrune(c)       __istype((c), __CT_ANYCLASS)
#define isascii(c)      ((unsigned int)(c) <= 0x7fu)
#define toascii(c)      ((c) & 0x7f)
#define digittoint(c)   ((int)__ctype((c), __CT_DIGITVALUE))
#define toupper(c)      __toupper(c)
#define tolower(c)      __tolower(c)
#define _toupper(c)     __toupper(c)
#define _tolower(c)     __tolower(c)
#endif

#endif
