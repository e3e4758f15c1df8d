/*
 * The BSD string functions.
 */
#ifndef _STRINGS_H_
#define _STRINGS_H_

#ifndef _SIZE_T_DECLARED
#define _SIZE_T_DECLARED
typedef __SIZE_TYPE__ size_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* 0 when the areas are equal, else 1. */
int   bcmp(const void *, const void *, size_t) __asm__("_std_bcmp");
/* Source first; overlapping areas are fine. */
void  bcopy(const void *, void *, size_t) __asm__("_std_bcopy");
void  bzero(void *, size_t) __asm__("_std_bzero");
int   ffs(int) __asm__("_std_ffs");
char *index(const char *, int) __asm__("_std_index");
char *rindex(const char *, int) __asm__("_std_rindex");
/* Case-insensitive by the current locale. */
int   strcasecmp(const char *, const char *) __asm__("_std_stricmp");
int   strncasecmp(const char *, const char *, size_t) __asm__("_std_strnicmp");

#ifdef __cplusplus
}
#endif

#endif /* _STRINGS_H_ */
