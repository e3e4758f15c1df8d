/*
 * File-tree walks: every root and, depth first, what lies below it; a
 * directory comes before its entries (FTS_D) and after them (FTS_DP).
 * Without FTS_NOCHDIR the walk changes into each directory it reads
 * (checking that it is the one it stat'ed) and fts_accpath is relative to
 * it; fts_path is the whole path, in a buffer that the next fts_read may
 * move.
 */
#ifndef _FTS_H_
#define _FTS_H_

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

struct stat;
struct _ftsent;

typedef struct {
    struct _ftsent  *fts_cur;       /* the entry fts_read returned last */
    struct _ftsent  *fts_child;     /* the list fts_children made */
    struct _ftsent **fts_array;     /* the array the entries are sorted in */
    dev_t            fts_dev;       /* the device of the root being walked */
    char            *fts_path;      /* the path buffer */
    int              fts_rfd;       /* descriptor of the starting directory */
    int              fts_pathlen;   /* size of the path buffer */
    int              fts_nitems;    /* entries fts_array has room for */
    int            (*fts_compar)(const struct _ftsent *const *, const struct _ftsent *const *);
    int              fts_options;
    void            *fts_clientptr; /* the caller's */
} FTS;

typedef struct _ftsent {
    struct _ftsent  *fts_cycle;     /* the ancestor an FTS_DC entry repeats */
    struct _ftsent  *fts_parent;
    struct _ftsent  *fts_link;      /* the next entry of the directory */
    long             fts_number;    /* the caller's */
    void            *fts_pointer;   /* the caller's */
    char            *fts_accpath;   /* the path to reach the entry by */
    char            *fts_path;      /* the path from the root */
    int              fts_errno;     /* errno of a failure on this entry */
    int              fts_symfd;     /* descriptor to come back through a followed link */
    unsigned short   fts_pathlen;
    unsigned short   fts_namelen;
    ino_t            fts_ino;
    dev_t            fts_dev;
    nlink_t          fts_nlink;
    short            fts_level;     /* 0 for the roots, -1 above them */
    unsigned short   fts_info;
    unsigned short   fts_flags;
    unsigned short   fts_instr;
    struct stat     *fts_statp;     /* NULL with FTS_NOSTAT */
    char            *fts_name;      /* the last component */
    FTS             *fts_fts;
} FTSENT;

/* fts_open options. */
#define FTS_COMFOLLOW   0x001   /* follow links given as roots */
#define FTS_LOGICAL     0x002   /* follow every link (and do not change directories) */
#define FTS_NOCHDIR     0x004
#define FTS_NOSTAT      0x008   /* no stat where a directory read tells a file from a directory */
#define FTS_PHYSICAL    0x010
#define FTS_SEEDOT      0x020   /* return "." and ".." */
#define FTS_XDEV        0x040   /* stay on the roots' devices */
#define FTS_WHITEOUT    0x080
#define FTS_OPTIONMASK  0x0ff
#define FTS_NAMEONLY    0x100   /* fts_children: names only */

#define FTS_ROOTPARENTLEVEL (-1)
#define FTS_ROOTLEVEL   0

/* fts_info */
#define FTS_D           1       /* a directory, before its entries */
#define FTS_DC          2       /* a directory that repeats an ancestor */
#define FTS_DEFAULT     3       /* neither a file, a directory nor a link */
#define FTS_DNR         4       /* a directory that cannot be read */
#define FTS_DOT         5       /* "." or ".." */
#define FTS_DP          6       /* a directory, after its entries */
#define FTS_ERR         7
#define FTS_F           8       /* a regular file */
#define FTS_INIT        9
#define FTS_NS          10      /* stat failed */
#define FTS_NSOK        11      /* not stat'ed */
#define FTS_SL          12      /* a symbolic link */
#define FTS_SLNONE      13      /* a symbolic link to nothing */
#define FTS_W           14      /* a whiteout */

/* fts_flags */
#define FTS_DONTCHDIR   0x01    /* the walk could not change into it */
#define FTS_SYMFOLLOW   0x02    /* reached through a followed link */
#define FTS_ISW         0x04

/* fts_set instructions */
#define FTS_AGAIN       1       /* return the entry again */
#define FTS_FOLLOW      2       /* follow the link */
#define FTS_NOINSTR     3
#define FTS_SKIP        4       /* do not read the directory */

/* NULL with errno (EINVAL for options above 0xff, ENOENT for an empty
   root). */
FTS *fts_open(char *const *__argv, int __options,
              int (*__compar)(const FTSENT *const *, const FTSENT *const *)) __asm__("fts_open");
/* The next entry; NULL at the end (errno 0) or on an error. */
FTSENT *fts_read(FTS *__sp) __asm__("fts_read");
/* The entries of the directory fts_read returned last (__instr 0 or
   FTS_NAMEONLY); NULL with errno 0 when there are none. */
FTSENT *fts_children(FTS *__sp, int __instr) __asm__("fts_children");
int fts_set(FTS *__sp, FTSENT *__p, int __instr) __asm__("fts_set");
int fts_close(FTS *__sp) __asm__("fts_close");
void *fts_get_clientptr(FTS *__sp) __asm__("fts_get_clientptr");
void fts_set_clientptr(FTS *__sp, void *__clientptr) __asm__("fts_set_clientptr");
FTS *fts_get_stream(FTSENT *__p) __asm__("fts_get_stream");

#ifdef __cplusplus
}
#endif

#endif /* _FTS_H_ */
