/*
 * Byte strings and memory areas.
 *
 * The standard names are mapped to the library's exported names, so a
 * program never binds to another C library in the same process.
 */
#ifndef _STRING_H_
#define _STRING_H_

#ifndef _SIZE_T_DECLARED
#define _SIZE_T_DECLARED
typedef __SIZE_TYPE__ size_t;
#endif
#ifndef NULL
#ifdef __cplusplus
#define NULL nullptr
#else
#define NULL ((void *)0)
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Length and search. */
size_t strlen(const char *) __asm__("_std_strlen");
size_t strnlen(const char *, size_t) __asm__("__strnlen");
char  *strchr(const char *, int) __asm__("_std_strchr");
char  *strrchr(const char *, int) __asm__("_std_strrchr");
char  *strchrnul(const char *, int) __asm__("__strchrnul");
char  *strpbrk(const char *, const char *) __asm__("_std_strpbrk");
size_t strspn(const char *, const char *) __asm__("_std_strspn");
size_t strcspn(const char *, const char *) __asm__("_std_strcspn");
char  *strstr(const char *, const char *) __asm__("_std_strstr");
char  *strnstr(const char *, const char *, size_t);
char  *strcasestr(const char *, const char *);
void  *memchr(const void *, int, size_t) __asm__("_std_memchr");
void  *rawmemchr(const void *, int) __asm__("__rawmemchr");
void  *memrchr(const void *, int, size_t) __asm__("_memrchr");

/* Comparison. */
int strcmp(const char *, const char *) __asm__("_std_strcmp");
int strncmp(const char *, const char *, size_t) __asm__("_std_strncmp");
int memcmp(const void *, const void *, size_t) __asm__("_std_memcmp");
int strcoll(const char *, const char *) __asm__("_std_strcoll");
size_t strxfrm(char *, const char *, size_t) __asm__("_std_strxfrm");
int stricmp(const char *, const char *) __asm__("_std_stricmp");
int strnicmp(const char *, const char *, size_t) __asm__("_std_strnicmp");
int memicmp(const void *, const void *, size_t) __asm__("_std_memicmp");
int strverscmp(const char *, const char *) __asm__("__strverscmp");

/* Copying. */
char  *strcpy(char *, const char *) __asm__("_std_strcpy");
char  *stpcpy(char *, const char *);
char  *strncpy(char *, const char *, size_t) __asm__("_std_strncpy");
char  *stpncpy(char *, const char *, size_t) __asm__("__stpncpy");
size_t strlcpy(char *, const char *, size_t);
char  *strcat(char *, const char *) __asm__("_std_strcat");
char  *strncat(char *, const char *, size_t) __asm__("_std_strncat");
size_t strlcat(char *, const char *, size_t);
void  *memcpy(void *, const void *, size_t) __asm__("_std_memcpy");
void  *mempcpy(void *, const void *, size_t) __asm__("__mempcpy");
void  *memmove(void *, const void *, size_t) __asm__("_std_memmove");
void  *memccpy(void *, const void *, int, size_t) __asm__("_std_memccpy");
/* Swaps each pair of bytes; a negative count or an odd last byte is ignored. */
void   swab(const void *, void *, int) __asm__("_std_swab");

/* Filling. */
void *memset(void *, int, size_t) __asm__("_std_memset");
char *strset(char *, int) __asm__("_std_strset");
char *strnset(char *, int, size_t) __asm__("_std_strnset");

/* Duplication (malloc; NULL when out of memory). */
char *strdup(const char *) __asm__("_std_strdup");
char *strndup(const char *, size_t) __asm__("__strndup");

/* Tokens. */
char *strtok(char *, const char *) __asm__("_std_strtok");
char *strtok_r(char *, const char *, char **) __asm__("_std_strtok_r");
char *strsep(char **, const char *);

/* Case mapping in place, by the current locale. */
char *strlwr(char *) __asm__("_std_strlwr");
char *strupr(char *) __asm__("_std_strupr");

/* Messages.  strerror_r returns 0, or -1 with errno EINVAL (unknown
   number) or ERANGE (truncated). */
char *strerror(int) __asm__("_std_strerror");
int   strerror_r(int, char *, size_t) __asm__("_std_strerror_r");
char *strsignal(int);

/* The mode string of ls -l: 10 characters, a blank and a NUL. */
void strmode(int, char *);

/* Extensions of this library. */
/* Copies at most n - 1 characters and always terminates; returns the
   address of the NUL (dst itself when n is 0). */
char  *_strncpy(char *, const char *, size_t);
char  *strrev(char *) __asm__("_std_strrev");
size_t _memcount(const void *, int, size_t);
/* Index of the first differing byte, or _MEMDIF_EQ for equal areas. */
size_t _memdif(const void *, const void *, size_t);
#define _MEMDIF_EQ ((size_t)-1)
void   _memswap(void *, void *, size_t);
/* memcpy for large areas with non-temporal stores. */
void  *_memcpy_amd(void *, const void *, size_t);

#ifdef __cplusplus
}
#endif

#endif /* _STRING_H_ */
