/*
 * Path-name expansion.
 *
 * '*', '?' and sets ([a-z], [!.]) match within one component; a name
 * starting with '.' is matched only by a component starting with '.'.
 * Paths are at most 259 characters.  The matches of each pattern are
 * sorted by strcmp unless GLOB_NOSORT.
 */
#ifndef _GLOB_H_
#define _GLOB_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct stat;
struct dirent;

typedef struct {
    size_t  gl_pathc;       /* paths in gl_pathv, behind the gl_offs slots */
    size_t  gl_matchc;      /* matches of the last call; with GLOB_LIMIT, on input, the limit */
    size_t  gl_offs;        /* NULL slots at the front of gl_pathv (GLOB_DOOFFS) */
    int     gl_flags;       /* the flags of the call, and GLOB_MAGCHAR */
    char  **gl_pathv;       /* the paths, ended by NULL */
    int   (*gl_errfunc)(const char *__path, int __errno);
    /* With GLOB_ALTDIRFUNC, directories are read through these. */
    void  (*gl_closedir)(void *__dir);
    struct dirent *(*gl_readdir)(void *__dir);
    void *(*gl_opendir)(const char *__path);
    int   (*gl_lstat)(const char *__path, struct stat *__st);
    int   (*gl_stat)(const char *__path, struct stat *__st);
} glob_t;

#define GLOB_APPEND     0x0001  /* add to the paths of an earlier call */
#define GLOB_DOOFFS     0x0002  /* keep gl_offs NULL slots at the front */
#define GLOB_ERR        0x0004  /* stop at a directory that cannot be read */
#define GLOB_MARK       0x0008  /* a '/' after each directory */
#define GLOB_NOCHECK    0x0010  /* the pattern itself when nothing matches */
#define GLOB_NOSORT     0x0020
#define GLOB_ALTDIRFUNC 0x0040  /* the gl_ directory functions */
#define GLOB_BRACE      0x0080  /* "{a,b}c" is "ac" and "bc" */
#define GLOB_MAGCHAR    0x0100  /* set: the pattern had a wildcard or a set */
#define GLOB_NOMAGIC    0x0200  /* the pattern itself when nothing matches and it has no wildcard */
#define GLOB_TILDE      0x0800  /* "~" and "~user" at the start are home directories */
#define GLOB_LIMIT      0x1000  /* at most gl_matchc paths (32736 when 0) */
#define GLOB_NOESCAPE   0x2000  /* '\' is a character of its own */

#define GLOB_NOSPACE    (-1)    /* out of memory, or over the limit (errno 0) */
#define GLOB_ABORTED    (-2)    /* a directory error stopped it, or a path was too long */
#define GLOB_NOMATCH    (-3)    /* also for a pattern that is no valid multibyte text */

int glob(const char *__pattern, int __flags, int (*__errfunc)(const char *, int), glob_t *__pglob)
    __asm__("_std_glob");
void globfree(glob_t *__pglob) __asm__("_std_globfree");

#ifdef __cplusplus
}
#endif

#endif /* _GLOB_H_ */
