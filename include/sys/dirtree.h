/*
 * Directory trees in memory: _dt_read reads a directory (with _DT_TREE
 * its subdirectories too) into a list of nodes, _dt_sort orders it,
 * _dt_free frees it; _dt_split splits a path into a canonical directory
 * and a mask.
 */
#ifndef _SYS_DIRTREE_H_
#define _SYS_DIRTREE_H_

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* _dt_read flags. */
#define _DT_TREE    0x4000      /* read subdirectories as well */
#define _DT_NOCPDIR 0x8000      /* leave out "." and ".." */

struct _dt_node {
    struct _dt_node *next;      /* the next entry of the same directory */
    struct _dt_node *sub;       /* the entries of this subdirectory, when read */
    char            *name;
    __extension__ unsigned long long size;
    unsigned long    user;      /* 0, free for the caller */
    time_t           mtime;     /* last write, UTC */
    unsigned char    attr;      /* 0x10 directory */
};

struct _dt_tree {
    struct _dt_node *tree;      /* the first entry of the top directory */
    char            *strings;
};

/* The entries of dir matching mask (files; directories are always read),
   or NULL with errno (ENAMETOOLONG for paths over 260 characters). */
struct _dt_tree *_dt_read(const char *__dir, const char *__mask, unsigned __flags);
void _dt_free(struct _dt_tree *__dt);
/* Orders every level by keys applied in turn: n name, e extension, s size,
   t time, f directories first; upper case sorts in descending order. */
void _dt_sort(struct _dt_tree *__dt, const char *__spec);
/* The canonical directory ("X:" and the path, at most 260 bytes) and the
   mask (at most 256 bytes) of src; either may be NULL.  0, or -1 with
   errno. */
int _dt_split(const char *__src, char *__dir, char *__mask);

#ifdef __cplusplus
}
#endif

#endif /* _SYS_DIRTREE_H_ */
