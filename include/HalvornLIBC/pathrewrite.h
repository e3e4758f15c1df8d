/*
 * Path rewrite rules: a path prefix mapped to another path before the path
 * is resolved.  Hook modules of the kind "pathrewrite" receive the three
 * services and may add rules of their own.
 */
#ifndef _HALVORNLIBC_PATHREWRITE_H_
#define _HALVORNLIBC_PATHREWRITE_H_

#ifdef __cplusplus
extern "C" {
#endif

/* The rule maps exactly this path. */
#define __LIBC_PRW_FILE             0x01
/* The rule maps this directory and everything below it. */
#define __LIBC_PRW_DIRECTORY        0x02
/* The components of pszFrom compare case-sensitively; a rule whose path
   starts with a separator must carry it. */
#define __LIBC_PRW_CASE_SENSITIVE   0x10

/* A rule.  pszFrom is separated by '/' or '\' and has no trailing
   separator; pszTo has none either unless it is "/" or a drive root such
   as "C:/".  The library keeps its own copy of the target, so the record
   may be reused once the call returns. */
typedef struct __libc_PathRewrite {
    unsigned    fFlags;
    const char *pszFrom;
    unsigned    cchFrom;
    const char *pszTo;
    unsigned    cchTo;
    unsigned    uReserved0;
    unsigned    uReserved1;
    unsigned    uReserved2;
} __LIBC_PATHREWRITE, *__LIBC_PPATHREWRITE;

/* 0; -1 with EINVAL when a record is malformed or conflicts with a
   registered rule (nothing is added), or with ENOMEM (the records before
   the failing one stay added).  Adding an equal rule again only counts it. */
int __libc_PathRewriteAdd(const __LIBC_PATHREWRITE *paRules, unsigned cRules);
/* 0, or -1 with EINVAL; a rule added n times stays until its n-th removal. */
int __libc_PathRewriteRemove(const __LIBC_PATHREWRITE *paRules, unsigned cRules);
/* 0 when no rule applies; otherwise the bytes the rewritten path needs with
   its NUL (an upper bound), the path stored in pszBuf when it is given;
   -1 for a NULL or empty path (EINVAL), a component over 255 characters
   (ENAMETOOLONG) or a buffer too small (ERANGE). */
int __libc_PathRewrite(const char *pszPath, char *pszBuf, unsigned cbBuf);

#ifdef __cplusplus
}
#endif

#endif /* _HALVORNLIBC_PATHREWRITE_H_ */
