/*
 * File-tree walks calling a function for each entry (over fts).
 */
#ifndef _FTW_H_
#define _FTW_H_

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

struct stat;

/* The kind of entry the function is given. */
#define FTW_F           0       /* a file */
#define FTW_D           1       /* a directory */
#define FTW_DNR         2       /* a directory that cannot be read */
#define FTW_DP          3       /* a directory after its entries (FTW_DEPTH) */
#define FTW_NS          4       /* stat failed */
#define FTW_SL          5       /* a symbolic link */
#define FTW_SLN         6       /* a symbolic link to nothing (nftw) */

/* nftw flags. */
#define FTW_PHYS        0x01    /* do not follow links */
#define FTW_MOUNT       0x02    /* stay on the device */
#define FTW_DEPTH       0x04    /* directories after their entries */
#define FTW_CHDIR       0x08    /* change into each directory */

struct FTW {
    int base;                   /* offset of the last component in the path */
    int level;                  /* 0 for the root */
};

/* A non-zero result of the function ends the walk and is returned; -1 with
   errno on an error (EINVAL for a descriptor count outside 1 to 65520,
   ELOOP for a directory that repeats an ancestor in ftw). */
int ftw(const char *__path, int (*__fn)(const char *, const struct stat *, int), int __nfds) __asm__("_std_ftw");
int nftw(const char *__path, int (*__fn)(const char *, const struct stat *, int, struct FTW *), int __nfds,
         int __flags) __asm__("_std_nftw");

#ifdef __cplusplus
}
#endif

#endif /* _FTW_H_ */
