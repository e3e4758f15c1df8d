/*
 * File-name patterns.
 *
 * A drive letter ("c:") at the start of the pattern or the name must be the
 * same in both; any other ':' is an error.  The low four bits of the flags
 * choose the rules:
 *   _FNM_UNIX   '*', '?', sets such as [a-z] or [!.], and '\' before '*'
 *               or '?' (before anything else it is dropped);
 *   _FNM_OS2    both slashes separate components, which are matched one
 *               by one: '*' stays in its component, '?' matches nothing at
 *               a '.' or at the end, and a '.' of the pattern matches the
 *               end of a component without one ("*.*" matches "README");
 *   _FNM_DOS    as _FNM_OS2, and '*' stops at a '.'.
 */
#ifndef _FNMATCH_H_
#define _FNMATCH_H_

#ifdef __cplusplus
extern "C" {
#endif

/* Results other than 0 (a match). */
#define FNM_NOMATCH     1
#define _FNM_ERROR      2

#define _FNM_UNIX       0
#define _FNM_OS2        1
#define _FNM_DOS        2

#define FNM_NOESCAPE    0x10    /* '\' is a character of its own */
#define FNM_PATHNAME    0x20    /* no wildcard matches '/' */
#define FNM_PERIOD      0x40    /* a leading '.' (of each component with FNM_PATHNAME) only by a '.' */
#define FNM_CASEFOLD    0x80    /* letters of either case are the same (never inside a set) */
#define FNM_LEADING_DIR 0x100   /* the pattern may match a part of the name that ends at a slash */

int fnmatch(const char *__pattern, const char *__name, int __flags) __asm__("_std_fnmatch");

#ifdef __cplusplus
}
#endif

#endif /* _FNMATCH_H_ */
